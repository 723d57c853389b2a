#ifndef ZELQUENT_CRYPTO_RIPEMD160_H
#define ZELQUENT_CRYPTO_RIPEMD160_H

#include <cstddef>
#include <cstdint>

/** Incremental RIPEMD-160; with SHA-256 it gives the ids of keys and scripts. */
class CRIPEMD160
{
private:
    uint32_t s[5];
    unsigned char buf[64];
    uint64_t bytes;

public:
    static constexpr size_t OUTPUT_SIZE = 20;

    CRIPEMD160();
    CRIPEMD160& Write(const unsigned char* data, size_t len);
    /** Writes the digest; the context must be Reset before further use. */
    void Finalize(unsigned char hash[OUTPUT_SIZE]);
    CRIPEMD160& Reset();
};

#endif // ZELQUENT_CRYPTO_RIPEMD160_H
