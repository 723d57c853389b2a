#ifndef ZELQUENT_CRYPTO_SCRYPT_H
#define ZELQUENT_CRYPTO_SCRYPT_H

#include <cstddef>
#include <cstdint>

/**
 * scrypt (RFC 7914) of a pass phrase and a salt into dkLen bytes. N must be a power
 * of two of at least 2, r and p at least 1, and the work buffers (128*r*p and
 * 128*r*N bytes) must stay within 32 bits; other parameters throw
 * std::invalid_argument. A failed allocation of the work buffers throws
 * std::bad_alloc. Every buffer is wiped before it is freed.
 */
void ScryptDerive(const void* pass, uint32_t passlen, const void* salt, uint32_t saltlen, void* out,
                  uint32_t N, uint32_t r, uint32_t p, uint32_t dkLen);

/** The entry the key-encryption code calls; the same as ScryptDerive. */
void ScryptHash(const void* pass, uint32_t passlen, const void* salt, uint32_t saltlen, void* out,
                uint32_t N, uint32_t r, uint32_t p, uint32_t dkLen);

// The building blocks, exposed for their own test vectors.

/** PBKDF2 (RFC 8018) with HMAC-SHA256 and c iterations, writing dkLen bytes to buf. */
void Pbkdf2HmacSha256(const unsigned char* passwd, uint32_t passwdlen, const unsigned char* salt,
                      uint32_t saltlen, uint64_t c, unsigned char* buf, uint32_t dkLen);

/** The Salsa20/8 core on sixteen words, in place. */
void Salsa20_8(uint32_t B[16]);

/**
 * scryptBlockMix of the 2r 64-byte blocks in Bin (32*r words) into Bout (32*r words,
 * distinct from Bin); X is a 16-word scratch block.
 */
void scryptBlockMix(const uint32_t* Bin, uint32_t* Bout, uint32_t* X, uint32_t r);

/**
 * scryptROMix of one 128*r-byte block B, in place. V holds 32*r*N words, XY 64*r+16
 * words of scratch.
 */
void scryptROMix(unsigned char* B, uint32_t r, uint32_t N, uint32_t* V, uint32_t* XY);

#endif // ZELQUENT_CRYPTO_SCRYPT_H
