#include "zerocoin/bignum.h"

#include "allocators.h"
#include "random.h"

#include <cstring>

namespace
{
// k uniformly random bits (a non-negative number below 2^k) from the process-wide
// secure source. Every bit of the top byte that belongs to the range is drawn: the sign
// bit of the byte-vector form is not taken from it.
CBigNum RandomUniformBits(unsigned int k)
{
    CBigNum ret;
    if (k == 0) return ret;
    std::vector<unsigned char> buf((k + 7) / 8);
    SeedRandFromPerfCounter();
    GetRandBytes(buf.data(), static_cast<int>(buf.size()));
    if (k % 8) buf.back() &= static_cast<unsigned char>((1u << (k % 8)) - 1);
    mpz_import(ret.bn, buf.size(), -1, 1, 0, 0, buf.data());
    WipeMemory(buf.data(), buf.size());
    return ret;
}
} // namespace

CBigNum CBigNum::RandomBelow(const CBigNum& range)
{
    if (range < CBigNum(2)) return CBigNum(0);

    // Draws of the range's bit length until one falls below it: uniform in [0, range),
    // fewer than two draws on average.
    const unsigned int nBits = static_cast<unsigned int>(range.BitSize());
    for (;;) {
        CBigNum ret = RandomUniformBits(nBits);
        if (ret < range) return ret;
    }
}

CBigNum CBigNum::RandomBits(int k)
{
    return RandomUniformBits(k > 0 ? static_cast<unsigned int>(k) : 0);
}

CBigNum CBigNum::GeneratePrime(unsigned int k)
{
    CBigNum ret = RandomBits(static_cast<int>(k));
    mpz_nextprime(ret.bn, ret.bn);
    return ret;
}

unsigned long CBigNum::GetULong() const
{
    return mpz_getlimbn(bn, 0) & 0xffffffffUL;
}

void CBigNum::SetULong(unsigned long n)
{
    mpz_set_ui(bn, n & 0xffffffffUL);
}

uint256 CBigNum::GetUint256() const
{
    if (mpz_sizeinbase(bn, 2) > 256) {
        throw std::range_error("cannot convert to uint256, bignum longer than 256 bits");
    }
    uint256 n;
    size_t count = 0;
    // Least significant byte first, which is the byte image of a uint256.
    mpz_export(n.begin(), &count, -1, 1, 0, 0, bn);
    return n;
}

void CBigNum::SetUint256(const uint256& n)
{
    mpz_import(bn, n.size(), -1, 1, 0, 0, n.begin());
}

void CBigNum::SetByteVector(const std::vector<unsigned char>& vch)
{
    if (vch.empty()) {
        mpz_set_ui(bn, 0);
        return;
    }
    const bool fNegative = (vch.back() & 0x80) != 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The byte image is the limbs' memory (see GetByteVector): copied in, the sign bit
    // cleared, the top limb's unused bytes zero.
    const size_t nLimbs = (vch.size() + sizeof(mp_limb_t) - 1) / sizeof(mp_limb_t);
    mp_limb_t* pLimbs = mpz_limbs_write(bn, static_cast<mp_size_t>(nLimbs));
    pLimbs[nLimbs - 1] = 0;
    unsigned char* pBytes = reinterpret_cast<unsigned char*>(pLimbs);
    std::memcpy(pBytes, vch.data(), vch.size());
    pBytes[vch.size() - 1] &= 0x7f;
    mpz_limbs_finish(bn, static_cast<mp_size_t>(nLimbs));
#else
    std::vector<unsigned char> magnitude(vch);
    magnitude.back() &= 0x7f;
    mpz_import(bn, magnitude.size(), -1, 1, 0, 0, magnitude.data());
#endif
    if (fNegative) mpz_neg(bn, bn);
}

std::vector<unsigned char> CBigNum::GetByteVector() const
{
    if (mpz_sgn(bn) == 0) return {};

    const size_t nBytes = (mpz_sizeinbase(bn, 2) + 7) / 8;
    std::vector<unsigned char> vch(nBytes);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The limbs hold the magnitude least significant first, so on a little-endian machine
    // their memory is already the byte image; a byte-wise export costs far more on large
    // numbers (a peer can send 150 KB of public-spend randomness to be hashed).
    std::memcpy(vch.data(), mpz_limbs_read(bn), nBytes);
#else
    size_t count = 0;
    mpz_export(vch.data(), &count, -1, 1, 0, 0, bn);
    vch.resize(count);
#endif

    const bool fNegative = mpz_sgn(bn) < 0;
    if (vch.back() & 0x80) {
        vch.push_back(fNegative ? 0x80 : 0x00);
    } else if (fNegative) {
        vch.back() |= 0x80;
    }
    return vch;
}

int CBigNum::SetText(const std::string& str, int nBase)
{
    // GMP reads up to the first NUL; a text with one inside is not one number.
    if (str.find('\0') != std::string::npos) return -1;
    mpz_t parsed;
    mpz_init(parsed);
    const int ret = mpz_set_str(parsed, str.c_str(), nBase);
    // A refused text leaves the value as it was.
    if (ret == 0) mpz_swap(bn, parsed);
    mpz_clear(parsed);
    return ret;
}

std::string CBigNum::ToString(int nBase) const
{
    char* text = mpz_get_str(nullptr, nBase, bn);
    std::string ret(text);
    void (*freefunc)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freefunc);
    freefunc(text, ret.size() + 1);
    return ret;
}

CBigNum& CBigNum::operator/=(const CBigNum& b)
{
    if (b.IsZero()) throw bignum_error("CBigNum: division by zero");
    mpz_tdiv_q(bn, bn, b.bn);
    return *this;
}

CBigNum& CBigNum::operator%=(const CBigNum& b)
{
    if (b.IsZero()) throw bignum_error("CBigNum: modulus is zero");
    mpz_fdiv_r(bn, bn, b.bn);
    return *this;
}

CBigNum CBigNum::Pow(const CBigNum& e) const
{
    CBigNum ret;
    mpz_pow_ui(ret.bn, bn, e.GetULong());
    return ret;
}

CBigNum CBigNum::Pow(int e) const
{
    return Pow(CBigNum(e));
}

CBigNum CBigNum::MulMod(const CBigNum& b, const CBigNum& m) const
{
    if (m.IsZero()) throw bignum_error("CBigNum::MulMod: modulus is zero");
    CBigNum ret;
    mpz_mul(ret.bn, bn, b.bn);
    mpz_mod(ret.bn, ret.bn, m.bn);
    return ret;
}

CBigNum CBigNum::PowMod(const CBigNum& e, const CBigNum& m) const
{
    if (m.IsZero()) throw bignum_error("CBigNum::PowMod: modulus is zero");
    CBigNum ret;
    if (mpz_sgn(e.bn) < 0) {
        // A negative exponent raises the inverse to the magnitude.
        CBigNum inverse = Inverse(m);
        CBigNum magnitude = -e;
        if (mpz_odd_p(m.bn))
            mpz_powm_sec(ret.bn, inverse.bn, magnitude.bn, m.bn);
        else
            mpz_powm(ret.bn, inverse.bn, magnitude.bn, m.bn);
    } else if (mpz_sgn(e.bn) > 0 && mpz_odd_p(m.bn)) {
        // Constant time: exponents here are often secret.
        mpz_powm_sec(ret.bn, bn, e.bn, m.bn);
    } else {
        mpz_powm(ret.bn, bn, e.bn, m.bn);
    }
    return ret;
}

CBigNum CBigNum::Inverse(const CBigNum& m) const
{
    if (m.IsZero()) throw bignum_error("CBigNum::Inverse: modulus is zero");
    CBigNum ret;
    if (mpz_invert(ret.bn, bn, m.bn) == 0) throw bignum_error("CBigNum::Inverse: no inverse exists");
    return ret;
}

CBigNum CBigNum::Gcd(const CBigNum& b) const
{
    CBigNum ret;
    mpz_gcd(ret.bn, bn, b.bn);
    return ret;
}

bool CBigNum::IsPrime(int checks) const
{
    return mpz_probab_prime_p(bn, checks) != 0;
}
