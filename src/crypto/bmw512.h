#ifndef ZELQUENT_CRYPTO_BMW512_H
#define ZELQUENT_CRYPTO_BMW512_H

#include <cstddef>
#include <cstdint>

/** BMW-512 (Blue Midnight Wish), final tweaked second-round form with the closing compression. */
struct Bmw512Context {
    unsigned char buffer[128];
    uint64_t nBuffered;
    uint64_t chain[16];
    uint64_t nBitCount;  //!< message bits added so far, modulo 2^64
};

void Bmw512Init(Bmw512Context& ctx);
void Bmw512Update(Bmw512Context& ctx, const unsigned char* data, size_t len);
/** Writes the 64-byte digest and leaves the context ready for a new message. */
void Bmw512Close(Bmw512Context& ctx, unsigned char out[64]);

/** BMW-512 in the common hash-context shape. */
class CBmw512
{
private:
    Bmw512Context ctx;

public:
    static constexpr size_t OUTPUT_SIZE = 64;

    CBmw512() { Bmw512Init(ctx); }
    CBmw512& Write(const unsigned char* data, size_t len)
    {
        Bmw512Update(ctx, data, len);
        return *this;
    }
    /** Writes the digest; the context is then ready for a new message. */
    void Finalize(unsigned char hash[OUTPUT_SIZE]) { Bmw512Close(ctx, hash); }
    CBmw512& Reset()
    {
        Bmw512Init(ctx);
        return *this;
    }
};

#endif // ZELQUENT_CRYPTO_BMW512_H
