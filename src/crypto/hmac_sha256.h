/*
 * Declares an HMAC-SHA256 that keeps two running hashes: Write feeds message bytes to the inner
 * one alone, while the outer one takes no part until Finalize.
 */
#ifndef ZELQUENT_CRYPTO_HMAC_SHA256_H
#define ZELQUENT_CRYPTO_HMAC_SHA256_H

#include "crypto/sha256.h"

#include <cstddef>
#include <cstdint>

/** HMAC-SHA256 (RFC 2104). Keyed once, written, finalized once. */
class CHMAC_SHA256
{
private:
    CSHA256 outer;
    CSHA256 inner;

public:
    static constexpr size_t OUTPUT_SIZE = 32;

    CHMAC_SHA256(const unsigned char* key, size_t keylen);
    CHMAC_SHA256& Write(const unsigned char* data, size_t len)
    {
        inner.Write(data, len);
        return *this;
    }
    void Finalize(unsigned char hash[OUTPUT_SIZE]);
};

#endif // ZELQUENT_CRYPTO_HMAC_SHA256_H
