#ifndef ZELQUENT_CRYPTO_JH512_H
#define ZELQUENT_CRYPTO_JH512_H

#include <cstddef>
#include <cstdint>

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
};

void Jh512Init(Jh512Context& ctx);
void Jh512Update(Jh512Context& ctx, const unsigned char* data, size_t len);
/** Writes the 64-byte digest and leaves the context ready for a new message. */
void Jh512Close(Jh512Context& ctx, unsigned char out[64]);

/** JH-512 in the common hash-context shape. */
class CJh512
{
private:
    Jh512Context ctx;

public:
    static constexpr size_t OUTPUT_SIZE = 64;

    CJh512() { Jh512Init(ctx); }
    CJh512& Write(const unsigned char* data, size_t len)
    {
        Jh512Update(ctx, data, len);
        return *this;
    }
    /** Writes the digest; the context is then ready for a new message. */
    void Finalize(unsigned char hash[OUTPUT_SIZE]) { Jh512Close(ctx, hash); }
    CJh512& Reset()
    {
        Jh512Init(ctx);
        return *this;
    }
};

#endif // ZELQUENT_CRYPTO_JH512_H
