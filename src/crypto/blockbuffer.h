#ifndef ZELQUENT_CRYPTO_BLOCKBUFFER_H
#define ZELQUENT_CRYPTO_BLOCKBUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

// The shared write path of the Merkle-Damgard hashes: bytes collect in a block buffer, and
// whole blocks are compressed straight from the caller's memory. `bytes` counts everything
// written so far; `transform` compresses one block.
template <size_t BLOCK_SIZE, typename Transform>
inline void WriteThroughBlockBuffer(unsigned char (&buf)[BLOCK_SIZE], uint64_t& bytes,
                                    const unsigned char* data, size_t len, Transform transform)
{
    const unsigned char* end = data + len;
    size_t bufsize = bytes % BLOCK_SIZE;
    if (bufsize && bufsize + len >= BLOCK_SIZE) {
        // Complete the buffered block first.
        std::memcpy(buf + bufsize, data, BLOCK_SIZE - bufsize);
        bytes += BLOCK_SIZE - bufsize;
        data += BLOCK_SIZE - bufsize;
        transform(buf);
        bufsize = 0;
    }
    while (static_cast<size_t>(end - data) >= BLOCK_SIZE) {
        transform(data);
        bytes += BLOCK_SIZE;
        data += BLOCK_SIZE;
    }
    if (end > data) {
        std::memcpy(buf + bufsize, data, end - data);
        bytes += end - data;
    }
}

#endif // ZELQUENT_CRYPTO_BLOCKBUFFER_H
