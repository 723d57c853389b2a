/*
 * Absorbs the two padded keys in the constructor, so that Finalize only has to close the inner
 * hash and pass its 32-byte digest through the outer one.
 */
#include "crypto/hmac_sha256.h"

#include "allocators.h"

#include <cstring>

CHMAC_SHA256::CHMAC_SHA256(const unsigned char* key, size_t keylen)
{
    unsigned char rkey[64];
    if (keylen <= sizeof(rkey)) {
        if (keylen) std::memcpy(rkey, key, keylen);
        std::memset(rkey + keylen, 0, sizeof(rkey) - keylen);
    } else {
        CSHA256().Write(key, keylen).Finalize(rkey);
        std::memset(rkey + 32, 0, 32);
    }

    for (unsigned char& c : rkey) c ^= 0x5c;
    outer.Write(rkey, sizeof(rkey));

    // One pass removes the first mask and applies the second, since 0x5c ^ 0x5c ^ 0x36 = 0x36.
    for (unsigned char& c : rkey) c ^= 0x5c ^ 0x36;
    inner.Write(rkey, sizeof(rkey));

    // The padded key is as secret as the key itself.
    WipeMemory(rkey, sizeof(rkey));
}

void CHMAC_SHA256::Finalize(unsigned char hash[OUTPUT_SIZE])
{
    unsigned char temp[32];
    inner.Finalize(temp);
    outer.Write(temp, sizeof(temp)).Finalize(hash);
    WipeMemory(temp, sizeof(temp));
}
