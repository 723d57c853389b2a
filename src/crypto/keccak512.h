#ifndef ZELQUENT_CRYPTO_KECCAK512_H
#define ZELQUENT_CRYPTO_KECCAK512_H

#include "crypto/hash512context.h"

#include <cstddef>
#include <cstdint>

/**
 * Keccak-512 as submitted to the SHA-3 competition: Keccak[r=576, c=1024] with the
 * original pad10*1 padding (first padding byte 0x01). This is NOT FIPS 202 SHA3-512,
 * whose 0x06 domain suffix gives different digests; block and spork hashes rely on
 * the original form.
 */
struct Keccak512Context {
    unsigned char buffer[144]; //!< room for the largest rate of the family; Keccak-512 uses 72
    size_t nBuffered;
    size_t nRate;              //!< block size in bytes: 72 for Keccak-512
    uint64_t state[25];        //!< lane (x, y) at index x + 5y
};

void Keccak512Init(Keccak512Context& ctx);
void Keccak512Update(Keccak512Context& ctx, const unsigned char* data, size_t len);
/** Writes the 64-byte digest and leaves the context ready for a new message. */
void Keccak512Close(Keccak512Context& ctx, unsigned char out[64]);

/** Keccak-512 in the common hash-context shape. */
using CKeccak512 = CHash512Context<Keccak512Context, Keccak512Init, Keccak512Update, Keccak512Close>;

#endif // ZELQUENT_CRYPTO_KECCAK512_H
