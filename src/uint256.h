#ifndef ZELQUENT_UINT256_H
#define ZELQUENT_UINT256_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

// The byte image of a value is its word array in memory; that only holds on a
// little-endian host.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "base_uint needs a little-endian host");

class uint_error : public std::runtime_error
{
public:
    explicit uint_error(const std::string& str) : std::runtime_error(str) {}
};

// Unsigned integer of BITS bits (a multiple of 32), arithmetic modulo 2^BITS.
// Word 0 is the least significant; the byte image is the words in
// little-endian order, least significant byte first.
template <unsigned int BITS>
class base_uint
{
protected:
    static_assert(BITS % 32 == 0 && BITS > 64, "width must be a multiple of 32 above 64");
    static constexpr int WIDTH = BITS / 32;
    uint32_t pn[WIDTH];

public:
    base_uint()
    {
        for (int i = 0; i < WIDTH; i++)
            pn[i] = 0;
    }

    base_uint(uint64_t b)
    {
        pn[0] = static_cast<uint32_t>(b);
        pn[1] = static_cast<uint32_t>(b >> 32);
        for (int i = 2; i < WIDTH; i++)
            pn[i] = 0;
    }

    explicit base_uint(const std::string& str);
    explicit base_uint(const std::vector<unsigned char>& vch);

    base_uint& operator=(uint64_t b)
    {
        pn[0] = static_cast<uint32_t>(b);
        pn[1] = static_cast<uint32_t>(b >> 32);
        for (int i = 2; i < WIDTH; i++)
            pn[i] = 0;
        return *this;
    }

    const base_uint operator~() const
    {
        base_uint ret;
        for (int i = 0; i < WIDTH; i++)
            ret.pn[i] = ~pn[i];
        return ret;
    }

    const base_uint operator-() const
    {
        base_uint ret;
        for (int i = 0; i < WIDTH; i++)
            ret.pn[i] = ~pn[i];
        for (int i = 0; i < WIDTH; i++) {
            if (++ret.pn[i] != 0)
                break;
        }
        return ret;
    }

    base_uint& operator^=(const base_uint& b)
    {
        for (int i = 0; i < WIDTH; i++)
            pn[i] ^= b.pn[i];
        return *this;
    }

    base_uint& operator&=(const base_uint& b)
    {
        for (int i = 0; i < WIDTH; i++)
            pn[i] &= b.pn[i];
        return *this;
    }

    base_uint& operator|=(const base_uint& b)
    {
        for (int i = 0; i < WIDTH; i++)
            pn[i] |= b.pn[i];
        return *this;
    }

    base_uint& operator<<=(unsigned int shift);
    base_uint& operator>>=(unsigned int shift);

    base_uint& operator+=(const base_uint& b)
    {
        uint64_t carry = 0;
        for (int i = 0; i < WIDTH; i++) {
            const uint64_t n = carry + pn[i] + b.pn[i];
            pn[i] = static_cast<uint32_t>(n);
            carry = n >> 32;
        }
        return *this;
    }

    base_uint& operator-=(const base_uint& b)
    {
        *this += -b;
        return *this;
    }

    base_uint& operator+=(uint64_t b64) { return *this += base_uint(b64); }
    base_uint& operator-=(uint64_t b64) { return *this -= base_uint(b64); }

    base_uint& operator*=(uint32_t b32);
    base_uint& operator*=(const base_uint& b);
    base_uint& operator/=(const base_uint& b);

    // -1, 0 or +1; the most significant differing word decides.
    int CompareTo(const base_uint& b) const
    {
        for (int i = WIDTH - 1; i >= 0; i--) {
            if (pn[i] < b.pn[i])
                return -1;
            if (pn[i] > b.pn[i])
                return 1;
        }
        return 0;
    }

    bool EqualTo(uint64_t b) const
    {
        for (int i = WIDTH - 1; i >= 2; i--) {
            if (pn[i])
                return false;
        }
        return pn[1] == static_cast<uint32_t>(b >> 32) && pn[0] == static_cast<uint32_t>(b);
    }

    friend inline const base_uint operator+(const base_uint& a, const base_uint& b) { return base_uint(a) += b; }
    friend inline const base_uint operator-(const base_uint& a, const base_uint& b) { return base_uint(a) -= b; }
    friend inline const base_uint operator*(const base_uint& a, const base_uint& b) { return base_uint(a) *= b; }
    friend inline const base_uint operator/(const base_uint& a, const base_uint& b) { return base_uint(a) /= b; }
    friend inline const base_uint operator|(const base_uint& a, const base_uint& b) { return base_uint(a) |= b; }
    friend inline const base_uint operator&(const base_uint& a, const base_uint& b) { return base_uint(a) &= b; }
    friend inline const base_uint operator^(const base_uint& a, const base_uint& b) { return base_uint(a) ^= b; }
    friend inline const base_uint operator>>(const base_uint& a, unsigned int shift) { return base_uint(a) >>= shift; }
    friend inline const base_uint operator<<(const base_uint& a, unsigned int shift) { return base_uint(a) <<= shift; }
    friend inline const base_uint operator*(const base_uint& a, uint32_t b) { return base_uint(a) *= b; }
    friend inline bool operator==(const base_uint& a, const base_uint& b) { return a.CompareTo(b) == 0; }
    friend inline bool operator!=(const base_uint& a, const base_uint& b) { return a.CompareTo(b) != 0; }
    friend inline bool operator>(const base_uint& a, const base_uint& b) { return a.CompareTo(b) > 0; }
    friend inline bool operator<(const base_uint& a, const base_uint& b) { return a.CompareTo(b) < 0; }
    friend inline bool operator>=(const base_uint& a, const base_uint& b) { return a.CompareTo(b) >= 0; }
    friend inline bool operator<=(const base_uint& a, const base_uint& b) { return a.CompareTo(b) <= 0; }
    friend inline bool operator==(const base_uint& a, uint64_t b) { return a.EqualTo(b); }
    friend inline bool operator!=(const base_uint& a, uint64_t b) { return !a.EqualTo(b); }

    // Most significant byte first, BITS / 4 lower-case digits.
    std::string GetHex() const;
    // Least significant byte first: the byte image as hex.
    std::string GetHexStorageOrder() const;
    // Never fails: see the parsing rules in the source.
    void SetHex(const char* psz);
    void SetHex(const std::string& str);
    std::string ToString() const;

    double GetDouble() const;
    unsigned int BitLength() const;

    unsigned char* begin() { return reinterpret_cast<unsigned char*>(&pn[0]); }
    unsigned char* end() { return reinterpret_cast<unsigned char*>(&pn[WIDTH]); }
    const unsigned char* begin() const { return reinterpret_cast<const unsigned char*>(&pn[0]); }
    const unsigned char* end() const { return reinterpret_cast<const unsigned char*>(&pn[WIDTH]); }
    static constexpr unsigned int size() { return BITS / 8; }

};

class uint160 : public base_uint<160>
{
public:
    uint160() {}
    uint160(const base_uint<160>& b) : base_uint<160>(b) {}
    uint160(uint64_t b) : base_uint<160>(b) {}
    explicit uint160(const std::string& str) : base_uint<160>(str) {}
    explicit uint160(const std::vector<unsigned char>& vch) : base_uint<160>(vch) {}
};

class uint256 : public base_uint<256>
{
public:
    uint256() {}
    uint256(const base_uint<256>& b) : base_uint<256>(b) {}
    uint256(uint64_t b) : base_uint<256>(b) {}
    explicit uint256(const std::string& str) : base_uint<256>(str) {}
    explicit uint256(const std::vector<unsigned char>& vch) : base_uint<256>(vch) {}

    // The 32-bit "bits" form of a target: size byte, sign bit 0x00800000,
    // 23-bit mantissa. Flags are written only when their pointers are given.
    uint256& SetCompact(uint32_t nCompact, bool* pfNegative = nullptr, bool* pfOverflow = nullptr);
    uint32_t GetCompact(bool fNegative = false) const;

    // lookup3 mix over the words XOR-ed with the salt; on the hot path of
    // every hash-keyed table, so kept inline.
    uint64_t GetSaltedHash(const uint256& salt) const
    {
        uint32_t a, b, c;
        a = b = c = 0xdeadbeef + (WIDTH << 2);

        a += pn[0] ^ salt.pn[0];
        b += pn[1] ^ salt.pn[1];
        c += pn[2] ^ salt.pn[2];
        SaltedHashMix(a, b, c);
        a += pn[3] ^ salt.pn[3];
        b += pn[4] ^ salt.pn[4];
        c += pn[5] ^ salt.pn[5];
        SaltedHashMix(a, b, c);
        a += pn[6] ^ salt.pn[6];
        b += pn[7] ^ salt.pn[7];
        SaltedHashFinal(a, b, c);

        return (static_cast<uint64_t>(b) << 32) | c;
    }

private:
    static inline uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

    static inline void SaltedHashMix(uint32_t& a, uint32_t& b, uint32_t& c)
    {
        a -= c; a ^= Rotl(c, 4);  c += b;
        b -= a; b ^= Rotl(a, 6);  a += c;
        c -= b; c ^= Rotl(b, 8);  b += a;
        a -= c; a ^= Rotl(c, 16); c += b;
        b -= a; b ^= Rotl(a, 19); a += c;
        c -= b; c ^= Rotl(b, 4);  b += a;
    }

    static inline void SaltedHashFinal(uint32_t& a, uint32_t& b, uint32_t& c)
    {
        c ^= b; c -= Rotl(b, 14);
        a ^= c; a -= Rotl(c, 11);
        b ^= a; b -= Rotl(a, 25);
        c ^= b; c -= Rotl(b, 16);
        a ^= c; a -= Rotl(c, 4);
        b ^= a; b -= Rotl(a, 14);
        c ^= b; c -= Rotl(b, 24);
    }
};

class uint512 : public base_uint<512>
{
public:
    uint512() {}
    uint512(const base_uint<512>& b) : base_uint<512>(b) {}
    uint512(uint64_t b) : base_uint<512>(b) {}
    explicit uint512(const std::string& str) : base_uint<512>(str) {}
    explicit uint512(const std::vector<unsigned char>& vch) : base_uint<512>(vch) {}

    // The low 256 bits (the first 32 bytes of the image).
    uint256 Truncate256() const
    {
        uint256 ret;
        std::memcpy(ret.begin(), begin(), ret.size());
        return ret;
    }
};

// Hasher for unordered containers keyed by uint256. The owner picks the salt
// (a random one, so that peers cannot aim collisions at the table).
class SaltedUint256Hasher
{
    uint256 salt;

public:
    explicit SaltedUint256Hasher(const uint256& saltIn) : salt(saltIn) {}
    size_t operator()(const uint256& v) const { return static_cast<size_t>(v.GetSaltedHash(salt)); }
};

#endif // ZELQUENT_UINT256_H
