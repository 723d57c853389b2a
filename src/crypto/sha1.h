#ifndef ZELQUENT_CRYPTO_SHA1_H
#define ZELQUENT_CRYPTO_SHA1_H

#include <cstddef>
#include <cstdint>

/** Incremental SHA-1 (FIPS 180-4); only the script opcode OP_SHA1 needs it. */
class CSHA1
{
private:
    uint32_t s[5];
    unsigned char buf[64];
    uint64_t bytes;

public:
    static constexpr size_t OUTPUT_SIZE = 20;

    CSHA1();
    CSHA1& Write(const unsigned char* data, size_t len);
    /** Writes the digest; the context must be Reset before further use. */
    void Finalize(unsigned char hash[OUTPUT_SIZE]);
    CSHA1& Reset();
};

#endif // ZELQUENT_CRYPTO_SHA1_H
