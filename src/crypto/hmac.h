#ifndef ZELQUENT_CRYPTO_HMAC_H
#define ZELQUENT_CRYPTO_HMAC_H

#include "allocators.h"

#include <cstddef>
#include <cstring>

/** HMAC (RFC 2104) over a hash context with the given block size. Keyed once, written,
 *  finalized once. */
template <typename Hash, size_t BLOCK_SIZE>
class CHMAC
{
private:
    Hash outer;
    Hash inner;

public:
    static constexpr size_t OUTPUT_SIZE = Hash::OUTPUT_SIZE;

    CHMAC(const unsigned char* key, size_t keylen)
    {
        unsigned char rkey[BLOCK_SIZE];
        if (keylen <= sizeof(rkey)) {
            if (keylen) std::memcpy(rkey, key, keylen);
            std::memset(rkey + keylen, 0, sizeof(rkey) - keylen);
        } else {
            Hash().Write(key, keylen).Finalize(rkey);
            std::memset(rkey + OUTPUT_SIZE, 0, sizeof(rkey) - OUTPUT_SIZE);
        }

        for (unsigned char& c : rkey) c ^= 0x5c;
        outer.Write(rkey, sizeof(rkey));

        for (unsigned char& c : rkey) c ^= 0x5c ^ 0x36;
        inner.Write(rkey, sizeof(rkey));

        // The padded key is as secret as the key itself.
        WipeMemory(rkey, sizeof(rkey));
    }

    CHMAC& Write(const unsigned char* data, size_t len)
    {
        inner.Write(data, len);
        return *this;
    }

    void Finalize(unsigned char hash[OUTPUT_SIZE])
    {
        unsigned char temp[OUTPUT_SIZE];
        inner.Finalize(temp);
        outer.Write(temp, sizeof(temp)).Finalize(hash);
        WipeMemory(temp, sizeof(temp));
    }
};

#endif // ZELQUENT_CRYPTO_HMAC_H
