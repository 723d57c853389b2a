#ifndef ZELQUENT_CRYPTO_BYTEORDER_H
#define ZELQUENT_CRYPTO_BYTEORDER_H

#include <cstdint>
#include <cstring>

// Fixed byte-order loads and stores for the hash functions. memcpy keeps them free of
// alignment and aliasing assumptions; the compiler turns each into one load or store,
// plus a byte swap where the host order differs from the one asked for.

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define ZELQ_HOST_BIG_ENDIAN 1
#else
#define ZELQ_HOST_BIG_ENDIAN 0
#endif

inline uint32_t HostToLE32(uint32_t x) { return ZELQ_HOST_BIG_ENDIAN ? __builtin_bswap32(x) : x; }
inline uint64_t HostToLE64(uint64_t x) { return ZELQ_HOST_BIG_ENDIAN ? __builtin_bswap64(x) : x; }
inline uint32_t HostToBE32(uint32_t x) { return ZELQ_HOST_BIG_ENDIAN ? x : __builtin_bswap32(x); }
inline uint64_t HostToBE64(uint64_t x) { return ZELQ_HOST_BIG_ENDIAN ? x : __builtin_bswap64(x); }

inline uint32_t ReadLE32(const unsigned char* p)
{
    uint32_t x;
    std::memcpy(&x, p, 4);
    return HostToLE32(x);
}

inline uint64_t ReadLE64(const unsigned char* p)
{
    uint64_t x;
    std::memcpy(&x, p, 8);
    return HostToLE64(x);
}

inline uint32_t ReadBE32(const unsigned char* p)
{
    uint32_t x;
    std::memcpy(&x, p, 4);
    return HostToBE32(x);
}

inline uint64_t ReadBE64(const unsigned char* p)
{
    uint64_t x;
    std::memcpy(&x, p, 8);
    return HostToBE64(x);
}

inline void WriteLE32(unsigned char* p, uint32_t x)
{
    x = HostToLE32(x);
    std::memcpy(p, &x, 4);
}

inline void WriteLE64(unsigned char* p, uint64_t x)
{
    x = HostToLE64(x);
    std::memcpy(p, &x, 8);
}

inline void WriteBE32(unsigned char* p, uint32_t x)
{
    x = HostToBE32(x);
    std::memcpy(p, &x, 4);
}

inline void WriteBE64(unsigned char* p, uint64_t x)
{
    x = HostToBE64(x);
    std::memcpy(p, &x, 8);
}

#endif // ZELQUENT_CRYPTO_BYTEORDER_H
