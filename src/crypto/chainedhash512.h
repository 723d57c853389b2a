#ifndef ZELQUENT_CRYPTO_CHAINEDHASH512_H
#define ZELQUENT_CRYPTO_CHAINEDHASH512_H

#include "uint256.h"

/**
 * The chained 512-bit hash: nine steps over BLAKE-512, BMW-512, Grøstl-512, JH-512,
 * Keccak-512 and Skein-512, three of them choosing between two functions by bit 0x08 of
 * the previous digest's first byte. Returns the low 256 bits of the last digest.
 * The identity hash of block headers below version 4 and of spork messages.
 *
 * [pbegin, pend) is read as raw bytes; an empty range is allowed.
 */
uint256 ChainedHash512(const void* pbegin, const void* pend);

#endif // ZELQUENT_CRYPTO_CHAINEDHASH512_H
