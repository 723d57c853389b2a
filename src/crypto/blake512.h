#ifndef ZELQUENT_CRYPTO_BLAKE512_H
#define ZELQUENT_CRYPTO_BLAKE512_H

#include <cstddef>
#include <cstdint>

/** BLAKE-512 as in the final round of the SHA-3 competition (16 rounds). */
struct Blake512Context {
    unsigned char buffer[128];
    uint64_t nBuffered;
    uint64_t chain[8];
    uint64_t salt[4];     //!< always zero
    uint64_t counter[2];  //!< message bits compressed so far, low word first
};

void Blake512Init(Blake512Context& ctx);
void Blake512Update(Blake512Context& ctx, const unsigned char* data, size_t len);
/** Writes the 64-byte digest and leaves the context ready for a new message. */
void Blake512Close(Blake512Context& ctx, unsigned char out[64]);

/** BLAKE-512 in the common hash-context shape. */
class CBlake512
{
private:
    Blake512Context ctx;

public:
    static constexpr size_t OUTPUT_SIZE = 64;

    CBlake512() { Blake512Init(ctx); }
    CBlake512& Write(const unsigned char* data, size_t len)
    {
        Blake512Update(ctx, data, len);
        return *this;
    }
    /** Writes the digest; the context is then ready for a new message. */
    void Finalize(unsigned char hash[OUTPUT_SIZE]) { Blake512Close(ctx, hash); }
    CBlake512& Reset()
    {
        Blake512Init(ctx);
        return *this;
    }
};

#endif // ZELQUENT_CRYPTO_BLAKE512_H
