#ifndef ZELQUENT_CRYPTO_SHA256_H
#define ZELQUENT_CRYPTO_SHA256_H

#include <cstddef>
#include <cstdint>
#include <vector>

/**
 * One SHA-256 implementation: the compression of whole 64-byte blocks into a state, and
 * the double hash of a batch of 64-byte inputs (the Merkle node function). Each CPU
 * offers the portable one and those whose instructions it has.
 */
struct SHA256Implementation {
    const char* name;
    /** Compresses `blocks` consecutive 64-byte blocks from chunk into s[8]. */
    void (*transform)(uint32_t* s, const unsigned char* chunk, size_t blocks);
    /** For i < blocks: out[32i..32i+31] = SHA-256(SHA-256(in[64i..64i+63])). */
    void (*transformD64)(unsigned char* out, const unsigned char* in, size_t blocks);
};

/** Every implementation this CPU can run, the portable one first (for tests and benchmarks). */
std::vector<SHA256Implementation> SHA256AvailableImplementations();

/**
 * The implementation every hash uses: chosen once, on first use, by CPU detection (the SHA
 * extensions, else AVX2 for the batches, else portable), and only after it matched the
 * portable code on a self-test.
 */
const SHA256Implementation& SHA256Selected();

/** Incremental SHA-256 (FIPS 180-4). A plain value: copy it to fork a hash state. */
class CSHA256
{
private:
    uint32_t s[8];
    unsigned char buf[64];
    uint64_t bytes;
    void (*transform)(uint32_t* s, const unsigned char* chunk, size_t blocks);

public:
    static constexpr size_t OUTPUT_SIZE = 32;

    /** With the selected implementation. */
    CSHA256();
    /** With a given one (tests compare each against the portable code). */
    explicit CSHA256(const SHA256Implementation& impl);
    CSHA256& Write(const unsigned char* data, size_t len);
    /** Writes the digest; the context must be Reset before further use. */
    void Finalize(unsigned char hash[OUTPUT_SIZE]);
    CSHA256& Reset();
};

/** Double SHA-256 of `blocks` 64-byte inputs, 32 bytes out for each, in one batch. */
void SHA256D64(unsigned char* out, const unsigned char* in, size_t blocks);

#endif // ZELQUENT_CRYPTO_SHA256_H
