#ifndef ZELQUENT_CRYPTO_KECCAK512_H
#define ZELQUENT_CRYPTO_KECCAK512_H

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
class CKeccak512
{
private:
    Keccak512Context ctx;

public:
    static constexpr size_t OUTPUT_SIZE = 64;

    CKeccak512() { Keccak512Init(ctx); }
    CKeccak512& Write(const unsigned char* data, size_t len)
    {
        Keccak512Update(ctx, data, len);
        return *this;
    }
    /** Writes the digest; the context is then ready for a new message. */
    void Finalize(unsigned char hash[OUTPUT_SIZE]) { Keccak512Close(ctx, hash); }
    CKeccak512& Reset()
    {
        Keccak512Init(ctx);
        return *this;
    }
};

#endif // ZELQUENT_CRYPTO_KECCAK512_H
