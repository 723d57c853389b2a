#ifndef ZELQUENT_CRYPTO_SHA512_H
#define ZELQUENT_CRYPTO_SHA512_H

#include <cstddef>
#include <cstdint>

/** Incremental SHA-512 (FIPS 180-4). A plain value: copy it to fork a hash state. */
class CSHA512
{
private:
    uint64_t s[8];
    unsigned char buf[128];
    uint64_t bytes;

public:
    static constexpr size_t OUTPUT_SIZE = 64;

    CSHA512();
    CSHA512& Write(const unsigned char* data, size_t len);
    /** Writes the digest; the context must be Reset before further use. */
    void Finalize(unsigned char hash[OUTPUT_SIZE]);
    CSHA512& Reset();
};

#endif // ZELQUENT_CRYPTO_SHA512_H
