#ifndef ZELQUENT_CRYPTO_SHA256_H
#define ZELQUENT_CRYPTO_SHA256_H

#include <cstddef>
#include <cstdint>

/** Incremental SHA-256 (FIPS 180-4). A plain value: copy it to fork a hash state. */
class CSHA256
{
private:
    uint32_t s[8];
    unsigned char buf[64];
    uint64_t bytes;

public:
    static constexpr size_t OUTPUT_SIZE = 32;

    CSHA256();
    CSHA256& Write(const unsigned char* data, size_t len);
    /** Writes the digest; the context must be Reset before further use. */
    void Finalize(unsigned char hash[OUTPUT_SIZE]);
    CSHA256& Reset();
};

#endif // ZELQUENT_CRYPTO_SHA256_H
