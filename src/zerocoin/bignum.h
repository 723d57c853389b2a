#ifndef ZELQUENT_ZEROCOIN_BIGNUM_H
#define ZELQUENT_ZEROCOIN_BIGNUM_H

#include "textformat.h"
#include "uint256.h"

#include <gmp.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Raised where GMP has no defined result (division by zero, a zero modulus, a missing inverse)
// instead of letting the library abort the process.
class bignum_error : public std::runtime_error
{
public:
    explicit bignum_error(const std::string& str) : std::runtime_error(str) {}
};

// Arbitrary-precision signed integer of the zerocoin code: one GMP integer, nothing else.
class CBigNum
{
public:
    mpz_t bn;

    CBigNum() { mpz_init(bn); }
    CBigNum(const CBigNum& b)
    {
        mpz_init(bn);
        mpz_set(bn, b.bn);
    }
    CBigNum& operator=(const CBigNum& b)
    {
        if (this != &b) mpz_set(bn, b.bn);
        return *this;
    }
    ~CBigNum() { mpz_clear(bn); }

    CBigNum(signed char n) { mpz_init_set_si(bn, n); }
    CBigNum(short n) { mpz_init_set_si(bn, n); }
    CBigNum(int n) { mpz_init_set_si(bn, n); }
    CBigNum(unsigned char n) { mpz_init_set_ui(bn, n); }
    CBigNum(unsigned short n) { mpz_init_set_ui(bn, n); }
    CBigNum(unsigned int n) { mpz_init_set_ui(bn, n); }
    explicit CBigNum(const uint256& n)
    {
        mpz_init(bn);
        SetUint256(n);
    }
    explicit CBigNum(const std::vector<unsigned char>& vch)
    {
        mpz_init(bn);
        SetByteVector(vch);
    }

    // Uniform random draws from the process-wide secure source: RandomBelow in
    // [0, range) (0 for a range below 2), RandomBits below 2^k.
    static CBigNum RandomBelow(const CBigNum& range);
    static CBigNum RandomBits(int k);
    static CBigNum GeneratePrime(unsigned int k);

    unsigned long GetULong() const;
    void SetULong(unsigned long n);

    uint256 GetUint256() const;
    void SetUint256(const uint256& n);

    // Byte-vector form: least significant byte first, the sign in the top bit of the last byte.
    void SetByteVector(const std::vector<unsigned char>& vch);
    std::vector<unsigned char> GetByteVector() const;

    // Both return 0 when the whole text is a valid number and -1 otherwise (also for a
    // text with a NUL inside); a refused text leaves the value unchanged.
    int SetHex(const std::string& str) { return SetText(str, 16); }
    int SetDec(const std::string& str) { return SetText(str, 10); }
    bool TrySetHex(const std::string& str) { return SetHex(str) != -1; }

    std::string ToString(int nBase = 10) const;
    std::string GetHex() const { return ToString(16); }
    std::string GetDec() const { return ToString(10); }

    int BitSize() const { return static_cast<int>(mpz_sizeinbase(bn, 2)); }

    CBigNum Pow(const CBigNum& e) const;
    CBigNum Pow(int e) const;
    CBigNum MulMod(const CBigNum& b, const CBigNum& m) const;
    // Constant time (mpz_powm_sec) for a non-zero exponent and an odd modulus, also when
    // the exponent is negative: provers pass secret exponents here. Verifiers working on
    // public numbers use the variable-time forms of zerocoin/publicarith.h.
    CBigNum PowMod(const CBigNum& e, const CBigNum& m) const;
    CBigNum Inverse(const CBigNum& m) const;
    CBigNum Gcd(const CBigNum& b) const;
    bool IsPrime(int checks = 20) const;
    bool IsZero() const { return mpz_sgn(bn) == 0; }
    bool IsOne() const { return mpz_cmp_si(bn, 1) == 0; }

    bool operator!() const { return IsZero(); }

    CBigNum& operator+=(const CBigNum& b)
    {
        mpz_add(bn, bn, b.bn);
        return *this;
    }
    CBigNum& operator-=(const CBigNum& b)
    {
        mpz_sub(bn, bn, b.bn);
        return *this;
    }
    CBigNum& operator*=(const CBigNum& b)
    {
        mpz_mul(bn, bn, b.bn);
        return *this;
    }
    CBigNum& operator/=(const CBigNum& b);
    CBigNum& operator%=(const CBigNum& b);
    CBigNum& operator<<=(unsigned int shift)
    {
        mpz_mul_2exp(bn, bn, shift);
        return *this;
    }
    CBigNum& operator>>=(unsigned int shift)
    {
        mpz_fdiv_q_2exp(bn, bn, shift);
        return *this;
    }
    CBigNum& operator++()
    {
        mpz_add_ui(bn, bn, 1);
        return *this;
    }
    CBigNum operator++(int)
    {
        CBigNum ret = *this;
        ++*this;
        return ret;
    }
    CBigNum& operator--()
    {
        mpz_sub_ui(bn, bn, 1);
        return *this;
    }
    CBigNum operator--(int)
    {
        CBigNum ret = *this;
        --*this;
        return ret;
    }

    // Stream form: a compact size and the byte-vector form.
    template <typename Stream>
    void Serialize(Stream& s) const
    {
        s << GetByteVector();
    }
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        std::vector<unsigned char> vch;
        s >> vch;
        SetByteVector(vch);
    }

private:
    int SetText(const std::string& str, int nBase);

public:
    friend bool operator==(const CBigNum& a, const CBigNum& b) { return mpz_cmp(a.bn, b.bn) == 0; }
    friend bool operator!=(const CBigNum& a, const CBigNum& b) { return mpz_cmp(a.bn, b.bn) != 0; }
    friend bool operator<=(const CBigNum& a, const CBigNum& b) { return mpz_cmp(a.bn, b.bn) <= 0; }
    friend bool operator>=(const CBigNum& a, const CBigNum& b) { return mpz_cmp(a.bn, b.bn) >= 0; }
    friend bool operator<(const CBigNum& a, const CBigNum& b) { return mpz_cmp(a.bn, b.bn) < 0; }
    friend bool operator>(const CBigNum& a, const CBigNum& b) { return mpz_cmp(a.bn, b.bn) > 0; }
};

inline CBigNum operator+(const CBigNum& a, const CBigNum& b)
{
    CBigNum r;
    mpz_add(r.bn, a.bn, b.bn);
    return r;
}
inline CBigNum operator-(const CBigNum& a, const CBigNum& b)
{
    CBigNum r;
    mpz_sub(r.bn, a.bn, b.bn);
    return r;
}
inline CBigNum operator-(const CBigNum& a)
{
    CBigNum r;
    mpz_neg(r.bn, a.bn);
    return r;
}
inline CBigNum operator*(const CBigNum& a, const CBigNum& b)
{
    CBigNum r;
    mpz_mul(r.bn, a.bn, b.bn);
    return r;
}
inline CBigNum operator/(const CBigNum& a, const CBigNum& b)
{
    CBigNum r = a;
    r /= b;
    return r;
}
inline CBigNum operator%(const CBigNum& a, const CBigNum& b)
{
    CBigNum r = a;
    r %= b;
    return r;
}
inline CBigNum operator<<(const CBigNum& a, unsigned int shift)
{
    CBigNum r = a;
    r <<= shift;
    return r;
}
inline CBigNum operator>>(const CBigNum& a, unsigned int shift)
{
    CBigNum r = a;
    r >>= shift;
    return r;
}

// A big number given to the formatter is written as its decimal text, whatever the letter.
template <>
struct textformat::ArgKind<CBigNum> : textformat::NoIntegerValue<CBigNum> {
    static void Write(std::ostream& out, const char*, const CBigNum& bn) { out << bn.ToString(10); }
};

#endif // ZELQUENT_ZEROCOIN_BIGNUM_H
