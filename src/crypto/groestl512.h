#ifndef ZELQUENT_CRYPTO_GROESTL512_H
#define ZELQUENT_CRYPTO_GROESTL512_H

#include "crypto/hash512context.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/**
 * One form of Grøstl-512's two state functions, on the 8x16 byte state (one column per
 * word, row 0 in the low byte).
 */
struct Groestl512Implementation {
    const char* name;
    /** h = P(h xor M) xor Q(M) xor h for each 128-byte block M. */
    void (*compress)(uint64_t h[16], const unsigned char* blocks, size_t nBlocks);
    /** The digest: the last 64 bytes of P(h) xor h. */
    void (*output)(const uint64_t h[16], unsigned char out[64]);
};

/** The landed table form first, then each one this CPU can run (for tests and benchmarks). */
std::vector<Groestl512Implementation> Groestl512AvailableImplementations();
/**
 * The one every context starts with: chosen on first use by CPU detection (AES-NI with
 * SSSE3, else the tables), after it matched the tables on a self-test.
 */
const Groestl512Implementation& Groestl512Selected();

/** Grøstl-512, final (tweaked, third-round) form: P1024 and Q1024 with 14 rounds each. */
struct Groestl512Context {
    unsigned char buffer[128];
    uint64_t nBuffered;
    /** 8x16 byte matrix, one column per word with row 0 in the low byte. */
    uint64_t state[16];
    uint64_t nBlocks;  //!< 128-byte blocks compressed so far
    const Groestl512Implementation* impl;
};

void Groestl512Init(Groestl512Context& ctx);
/** Starts a message on the given implementation, which the context keeps after Close. */
void Groestl512InitWith(Groestl512Context& ctx, const Groestl512Implementation& impl);
void Groestl512Update(Groestl512Context& ctx, const unsigned char* data, size_t len);
/** Writes the 64-byte digest and leaves the context ready for a new message. */
void Groestl512Close(Groestl512Context& ctx, unsigned char out[64]);

/** Grøstl-512 in the common hash-context shape. */
using CGroestl512 = CHash512Context<Groestl512Context, Groestl512Init, Groestl512Update, Groestl512Close>;

#endif // ZELQUENT_CRYPTO_GROESTL512_H
