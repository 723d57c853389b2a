#ifndef ZELQUENT_CRYPTO_JH512_H
#define ZELQUENT_CRYPTO_JH512_H

#include "crypto/hash512context.h"

#include <cstddef>
#include <cstdint>

/** JH-512 as in the final round of the SHA-3 competition (E8 with 42 rounds). */
struct Jh512Context {
    unsigned char buffer[64];
    size_t nBuffered;   //!< 0 to 63 between calls
    /**
     * The 1024-bit state; laid out little-endian the words are the state's bytes in order.
     * Words 0 to 7 take the message block before E8, words 8 to 15 after it.
     */
    uint64_t state[16];
    uint64_t nBlocks;   //!< 64-byte blocks compressed so far
};

void Jh512Init(Jh512Context& ctx);
void Jh512Update(Jh512Context& ctx, const unsigned char* data, size_t len);
/** Writes the 64-byte digest and leaves the context ready for a new message. */
void Jh512Close(Jh512Context& ctx, unsigned char out[64]);

/** JH-512 in the common hash-context shape. */
using CJh512 = CHash512Context<Jh512Context, Jh512Init, Jh512Update, Jh512Close>;

#endif // ZELQUENT_CRYPTO_JH512_H
