#ifndef ZELQUENT_CRYPTO_HASH512CONTEXT_H
#define ZELQUENT_CRYPTO_HASH512CONTEXT_H

#include <cstddef>

/**
 * The common hash-context shape (Write, Finalize, Reset, OUTPUT_SIZE) over a 512-bit hash
 * kept as a plain state struct and three functions: Init starts a message, Update adds
 * bytes, Close writes the 64-byte digest and leaves the state ready for a new message.
 * The functions are template arguments, so every call is direct and can be inlined.
 */
template <typename State, void (*Init)(State&), void (*Update)(State&, const unsigned char*, size_t),
          void (*Close)(State&, unsigned char*)>
class CHash512Context
{
private:
    State ctx;

public:
    static constexpr size_t OUTPUT_SIZE = 64;

    CHash512Context() { Init(ctx); }
    CHash512Context& Write(const unsigned char* data, size_t len)
    {
        Update(ctx, data, len);
        return *this;
    }
    /** Writes the digest; the context is then ready for a new message. */
    void Finalize(unsigned char hash[OUTPUT_SIZE]) { Close(ctx, hash); }
    CHash512Context& Reset()
    {
        Init(ctx);
        return *this;
    }
};

#endif // ZELQUENT_CRYPTO_HASH512CONTEXT_H
