#ifndef ZELQUENT_CRYPTO_BLOCKBUFFER_H
#define ZELQUENT_CRYPTO_BLOCKBUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

// The shared write path of the Merkle-Damgard hashes: bytes collect in a block buffer, and
// whole blocks are compressed straight from the caller's memory, each run of them in one
// call (`transformBlocks(blocks, n)`), so a transform can keep its state in registers.
// `bytes` counts everything written so far.
template <size_t BLOCK_SIZE, typename TransformBlocks>
inline void WriteThroughBlockBufferRuns(unsigned char (&buf)[BLOCK_SIZE], uint64_t& bytes,
                                        const unsigned char* data, size_t len, TransformBlocks transformBlocks)
{
    const unsigned char* end = data + len;
    size_t bufsize = bytes % BLOCK_SIZE;
    if (bufsize && bufsize + len >= BLOCK_SIZE) {
        // Complete the buffered block first.
        std::memcpy(buf + bufsize, data, BLOCK_SIZE - bufsize);
        bytes += BLOCK_SIZE - bufsize;
        data += BLOCK_SIZE - bufsize;
        transformBlocks(buf, 1);
        bufsize = 0;
    }
    const size_t nBlocks = static_cast<size_t>(end - data) / BLOCK_SIZE;
    if (nBlocks) {
        transformBlocks(data, nBlocks);
        bytes += nBlocks * BLOCK_SIZE;
        data += nBlocks * BLOCK_SIZE;
    }
    if (end > data) {
        std::memcpy(buf + bufsize, data, end - data);
        bytes += end - data;
    }
}

// The same with a transform of one block at a time (`transform(block)`).
template <size_t BLOCK_SIZE, typename Transform>
inline void WriteThroughBlockBuffer(unsigned char (&buf)[BLOCK_SIZE], uint64_t& bytes,
                                    const unsigned char* data, size_t len, Transform transform)
{
    WriteThroughBlockBufferRuns(buf, bytes, data, len, [&transform](const unsigned char* blocks, size_t n) {
        for (; n; --n, blocks += BLOCK_SIZE) transform(blocks);
    });
}

#endif // ZELQUENT_CRYPTO_BLOCKBUFFER_H
