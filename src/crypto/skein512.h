#ifndef ZELQUENT_CRYPTO_SKEIN512_H
#define ZELQUENT_CRYPTO_SKEIN512_H

#include "crypto/hash512context.h"

#include <cstddef>
#include <cstdint>

/** Skein-512-512, Skein version 1.3: 512-bit state, 512-bit output, Threefish-512 (72 rounds). */
struct Skein512Context {
    unsigned char buffer[64];
    size_t nBuffered;      //!< 0 to 64; a full block is held back until more bytes arrive
    uint64_t chain[8];
    uint64_t nBlocks;      //!< message blocks compressed so far
};

void Skein512Init(Skein512Context& ctx);
void Skein512Update(Skein512Context& ctx, const unsigned char* data, size_t len);
/** Writes the 64-byte digest and leaves the context ready for a new message. */
void Skein512Close(Skein512Context& ctx, unsigned char out[64]);

/** Skein-512-512 in the common hash-context shape. */
using CSkein512 = CHash512Context<Skein512Context, Skein512Init, Skein512Update, Skein512Close>;

#endif // ZELQUENT_CRYPTO_SKEIN512_H
