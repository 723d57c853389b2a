/*
 * Declares the HMAC with a 64-byte digest over two SHA-512 states; message bytes go to the inner
 * state alone, in as many chained Write calls as needed before Finalize.
 */
#ifndef ZELQUENT_CRYPTO_HMAC_SHA512_H
#define ZELQUENT_CRYPTO_HMAC_SHA512_H

#include "crypto/sha512.h"

#include <cstddef>
#include <cstdint>

/** HMAC-SHA512 (RFC 2104). Keyed once, written, finalized once. */
class CHMAC_SHA512
{
private:
    CSHA512 outer;
    CSHA512 inner;

public:
    static constexpr size_t OUTPUT_SIZE = 64;

    CHMAC_SHA512(const unsigned char* key, size_t keylen);
    CHMAC_SHA512& Write(const unsigned char* data, size_t len)
    {
        inner.Write(data, len);
        return *this;
    }
    void Finalize(unsigned char hash[OUTPUT_SIZE]);
};

#endif // ZELQUENT_CRYPTO_HMAC_SHA512_H
