#ifndef ZELQUENT_CRYPTO_BLAKE512_H
#define ZELQUENT_CRYPTO_BLAKE512_H

#include "crypto/hash512context.h"

#include <cstddef>
#include <cstdint>

/** BLAKE-512 as in the final round of the SHA-3 competition (16 rounds). */
struct Blake512Context {
    unsigned char buffer[128];
    uint64_t nBuffered;
    uint64_t chain[8];
    uint64_t salt[4];     //!< always zero
    uint64_t counter[2];  //!< message bits compressed so far, low word first
};

void Blake512Init(Blake512Context& ctx);
void Blake512Update(Blake512Context& ctx, const unsigned char* data, size_t len);
/** Writes the 64-byte digest and leaves the context ready for a new message. */
void Blake512Close(Blake512Context& ctx, unsigned char out[64]);

/** BLAKE-512 in the common hash-context shape. */
using CBlake512 = CHash512Context<Blake512Context, Blake512Init, Blake512Update, Blake512Close>;

#endif // ZELQUENT_CRYPTO_BLAKE512_H
