#ifndef ZELQUENT_CRYPTO_JH512_H
#define ZELQUENT_CRYPTO_JH512_H

#include "crypto/hash512context.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/**
 * One form of JH-512's compression: for each 64-byte block, H ^= M on the first half of
 * the state, E8, H ^= M on the second half.
 */
struct Jh512Implementation {
    const char* name;
    void (*compress)(uint64_t state[16], const unsigned char* data, size_t nBlocks);
};

/** The landed 64-bit form first, then the vectorised one (for tests and benchmarks). */
std::vector<Jh512Implementation> Jh512AvailableImplementations();
/** The one every context starts with: chosen on first use, after it matched the first on a self-test. */
const Jh512Implementation& Jh512Selected();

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
    const Jh512Implementation* impl;
};

void Jh512Init(Jh512Context& ctx);
/** Starts a message on the given implementation, which the context keeps after Close. */
void Jh512InitWith(Jh512Context& ctx, const Jh512Implementation& impl);
void Jh512Update(Jh512Context& ctx, const unsigned char* data, size_t len);
/** Writes the 64-byte digest and leaves the context ready for a new message. */
void Jh512Close(Jh512Context& ctx, unsigned char out[64]);

/** JH-512 in the common hash-context shape. */
using CJh512 = CHash512Context<Jh512Context, Jh512Init, Jh512Update, Jh512Close>;

#endif // ZELQUENT_CRYPTO_JH512_H
