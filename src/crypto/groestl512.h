#ifndef ZELQUENT_CRYPTO_GROESTL512_H
#define ZELQUENT_CRYPTO_GROESTL512_H

#include "crypto/hash512context.h"

#include <cstddef>
#include <cstdint>

/** Grøstl-512, final (tweaked, third-round) form: P1024 and Q1024 with 14 rounds each. */
struct Groestl512Context {
    unsigned char buffer[128];
    uint64_t nBuffered;
    /** 8x16 byte matrix, one column per word with row 0 in the low byte. */
    uint64_t state[16];
    uint64_t nBlocks;  //!< 128-byte blocks compressed so far
};

void Groestl512Init(Groestl512Context& ctx);
void Groestl512Update(Groestl512Context& ctx, const unsigned char* data, size_t len);
/** Writes the 64-byte digest and leaves the context ready for a new message. */
void Groestl512Close(Groestl512Context& ctx, unsigned char out[64]);

/** Grøstl-512 in the common hash-context shape. */
using CGroestl512 = CHash512Context<Groestl512Context, Groestl512Init, Groestl512Update, Groestl512Close>;

#endif // ZELQUENT_CRYPTO_GROESTL512_H
