#ifndef ZELQUENT_CRYPTO_BMW512_H
#define ZELQUENT_CRYPTO_BMW512_H

#include "crypto/hash512context.h"

#include <cstddef>
#include <cstdint>

/** BMW-512 (Blue Midnight Wish), final tweaked second-round form with the closing compression. */
struct Bmw512Context {
    unsigned char buffer[128];
    uint64_t nBuffered;
    uint64_t chain[16];
    uint64_t nBitCount;  //!< message bits added so far, modulo 2^64
};

void Bmw512Init(Bmw512Context& ctx);
void Bmw512Update(Bmw512Context& ctx, const unsigned char* data, size_t len);
/** Writes the 64-byte digest and leaves the context ready for a new message. */
void Bmw512Close(Bmw512Context& ctx, unsigned char out[64]);

/** BMW-512 in the common hash-context shape. */
using CBmw512 = CHash512Context<Bmw512Context, Bmw512Init, Bmw512Update, Bmw512Close>;

#endif // ZELQUENT_CRYPTO_BMW512_H
