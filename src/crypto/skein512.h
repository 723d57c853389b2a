#ifndef ZELQUENT_CRYPTO_SKEIN512_H
#define ZELQUENT_CRYPTO_SKEIN512_H

#include <cstddef>
#include <cstdint>

/** Skein-512-512, Skein version 1.3: 512-bit state, 512-bit output, Threefish-512 (72 rounds). */
struct Skein512Context {
    unsigned char buffer[64];
    size_t nBuffered;      //!< 0 to 64; a full block is held back until more bytes arrive
    uint64_t chain[8];
    uint64_t nBlocks;      //!< message blocks compressed so far
};

void Skein512Init(Skein512Context& ctx);
void Skein512Update(Skein512Context& ctx, const unsigned char* data, size_t len);
/** Writes the 64-byte digest and leaves the context ready for a new message. */
void Skein512Close(Skein512Context& ctx, unsigned char out[64]);

/** Skein-512-512 in the common hash-context shape. */
class CSkein512
{
private:
    Skein512Context ctx;

public:
    static constexpr size_t OUTPUT_SIZE = 64;

    CSkein512() { Skein512Init(ctx); }
    CSkein512& Write(const unsigned char* data, size_t len)
    {
        Skein512Update(ctx, data, len);
        return *this;
    }
    /** Writes the digest; the context is then ready for a new message. */
    void Finalize(unsigned char hash[OUTPUT_SIZE]) { Skein512Close(ctx, hash); }
    CSkein512& Reset()
    {
        Skein512Init(ctx);
        return *this;
    }
};

#endif // ZELQUENT_CRYPTO_SKEIN512_H
