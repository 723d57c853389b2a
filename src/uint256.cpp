
/*
 * Arithmetic and text conversion for unsigned integers of fixed width, kept as 32-bit words with
 * the least significant first. Shifts and products drop whatever passes the top word, without
 * notice. Division is built from the shifts, comparison and subtraction, while the hex routines
 * see the same words as bytes. The compact form packs a 256-bit value into a byte count and a
 * short mantissa, so it keeps only the leading bytes.
 */
#include "uint256.h"

#include "utilstrencodings.h"

#include <cassert>
#include <cctype>

static const char HEX_DIGITS[] = "0123456789abcdef";

template <unsigned int BITS>
base_uint<BITS>::base_uint(const std::string& str)
{
    SetHex(str);
}

template <unsigned int BITS>
base_uint<BITS>::base_uint(const std::vector<unsigned char>& vch)
{
    if (vch.size() != sizeof(pn))
        throw uint_error("Converting vector of wrong size to base_uint");
    std::memcpy(pn, vch.data(), sizeof(pn));
}

template <unsigned int BITS>
base_uint<BITS>& base_uint<BITS>::operator<<=(unsigned int shift)
{
    base_uint<BITS> a(*this);
    for (int i = 0; i < WIDTH; i++)
        pn[i] = 0;
    // For a shift of 40, k is 1 and s is 8: each word moves up one place and its top 8 bits spill
    // into the word after. The s != 0 test below matters because shifting a 32-bit word by 32 is
    // undefined.
    const unsigned int k = shift / 32;
    const unsigned int s = shift % 32;
    if (k >= static_cast<unsigned int>(WIDTH))
        return *this;
    for (unsigned int i = 0; i + k < static_cast<unsigned int>(WIDTH); i++) {
        if (i + k + 1 < static_cast<unsigned int>(WIDTH) && s != 0)
            pn[i + k + 1] |= (a.pn[i] >> (32 - s));
        pn[i + k] |= (a.pn[i] << s);
    }
    return *this;
}

template <unsigned int BITS>
base_uint<BITS>& base_uint<BITS>::operator>>=(unsigned int shift)
{
    base_uint<BITS> a(*this);
    for (int i = 0; i < WIDTH; i++)
        pn[i] = 0;
    const unsigned int k = shift / 32;
    const unsigned int s = shift % 32;
    if (k >= static_cast<unsigned int>(WIDTH))
        return *this;
    for (unsigned int i = k; i < static_cast<unsigned int>(WIDTH); i++) {
        if (i >= k + 1 && s != 0)
            pn[i - k - 1] |= (a.pn[i] << (32 - s));
        pn[i - k] |= (a.pn[i] >> s);
    }
    return *this;
}

template <unsigned int BITS>
base_uint<BITS>& base_uint<BITS>::operator*=(uint32_t b32)
{
    uint64_t carry = 0;
    for (int i = 0; i < WIDTH; i++) {
        const uint64_t n = carry + static_cast<uint64_t>(b32) * pn[i];
        pn[i] = static_cast<uint32_t>(n);
        carry = n >> 32;
    }
    return *this;
}

template <unsigned int BITS>
base_uint<BITS>& base_uint<BITS>::operator*=(const base_uint& b)
{
    // Collected in a separate value, since *this and b are read throughout and may be the same
    // object.
    base_uint<BITS> a;
    for (int j = 0; j < WIDTH; j++) {
        uint64_t carry = 0;
        for (int i = 0; i + j < WIDTH; i++) {
            // The sum cannot overflow: (2^32-1)^2 plus two terms of at most 2^32-1 is at most
            // 2^64-1.
            const uint64_t n = carry + a.pn[i + j] + static_cast<uint64_t>(pn[j]) * b.pn[i];
            a.pn[i + j] = static_cast<uint32_t>(n);
            carry = n >> 32;
        }
    }
    *this = a;
    return *this;
}

template <unsigned int BITS>
base_uint<BITS>& base_uint<BITS>::operator/=(const base_uint& b)
{
    base_uint<BITS> div = b;     // shifted divisor
    base_uint<BITS> num = *this; // running remainder
    base_uint<BITS> quot;
    const unsigned int nDivBits = div.BitLength();
    const unsigned int nNumBits = num.BitLength();
    if (nDivBits == 0)
        throw uint_error("Division by zero");
    if (nDivBits > nNumBits) {
        *this = quot;
        return *this;
    }
    // Binary long division, starting with the top bits of divisor and remainder lined up. For 13 /
    // 3 the lengths are 4 and 2, so shift is 2 and div 12: subtracting leaves 1 and sets quotient
    // bit 2; then 6 and 3 do not fit, giving 4.
    int shift = static_cast<int>(nNumBits - nDivBits);
    div <<= shift;
    while (shift >= 0) {
        if (num >= div) {
            num -= div;
            quot.pn[shift / 32] |= (1U << (shift & 31));
        }
        div >>= 1;
        shift--;
    }
    *this = quot;
    return *this;
}

template <unsigned int BITS>
double base_uint<BITS>::GetDouble() const
{
    double ret = 0.0;
    double fact = 1.0;
    for (int i = 0; i < WIDTH; i++) {
        ret += fact * pn[i];
        fact *= 4294967296.0;
    }
    return ret;
}

// 256 has only bit 8 set, so its length is 9; zero gives 0.
template <unsigned int BITS>
unsigned int base_uint<BITS>::BitLength() const
{
    for (int pos = WIDTH - 1; pos >= 0; pos--) {
        if (pn[pos]) {
            for (int nbits = 31; nbits > 0; nbits--) {
                if (pn[pos] & (1U << nbits))
                    return 32 * pos + nbits + 1;
            }
            return 32 * pos + 1;
        }
    }
    return 0;
}

template <unsigned int BITS>
std::string base_uint<BITS>::GetHex() const
{
    std::string str(2 * size(), '0');
    const unsigned char* p = begin();
    for (unsigned int i = 0; i < size(); i++) {
        const unsigned char c = p[size() - 1 - i];
        str[2 * i] = HEX_DIGITS[c >> 4];
        str[2 * i + 1] = HEX_DIGITS[c & 15];
    }
    return str;
}

template <unsigned int BITS>
std::string base_uint<BITS>::GetHexStorageOrder() const
{
    return BytesToHex(begin(), end());
}

template <unsigned int BITS>
void base_uint<BITS>::SetHex(const char* psz)
{
    for (int i = 0; i < WIDTH; i++)
        pn[i] = 0;

    while (std::isspace(static_cast<unsigned char>(*psz)))
        psz++;
    if (psz[0] == '0' && std::tolower(static_cast<unsigned char>(psz[1])) == 'x')
        psz += 2;

    // The run of digits; everything after its end is ignored.
    size_t nDigits = 0;
    while (HexDigitValue(psz[nDigits]) != -1)
        nDigits++;

    // Fill from the least significant byte, walking the digits backwards.
    unsigned char* p1 = begin();
    unsigned char* const pend = p1 + size();
    // For "abc" the first byte becomes 0xbc and the second 0x0a, so an odd digit count works. When
    // there are too many digits, the leading ones are dropped.
    while (nDigits > 0 && p1 < pend) {
        *p1 = static_cast<unsigned char>(HexDigitValue(psz[--nDigits]));
        if (nDigits > 0)
            *p1 |= static_cast<unsigned char>(HexDigitValue(psz[--nDigits]) << 4);
        p1++;
    }
}

template <unsigned int BITS>
void base_uint<BITS>::SetHex(const std::string& str)
{
    SetHex(str.c_str());
}

template <unsigned int BITS>
std::string base_uint<BITS>::ToString() const
{
    return GetHex();
}

// The member templates are defined in this source file, so another width needs its own line here
// to link elsewhere.
template class base_uint<160>;
template class base_uint<256>;
template class base_uint<512>;

uint256& uint256::SetCompact(uint32_t nCompact, bool* pfNegative, bool* pfOverflow)
{
    // 0x05012345 has size 5 and mantissa 0x012345, which is shifted left by 16 bits to
    // 0x0123450000. Only the magnitude is stored; the sign goes to pfNegative alone.
    const int nSize = nCompact >> 24;
    uint32_t nWord = nCompact & 0x007fffff;
    if (nSize <= 3) {
        nWord >>= 8 * (3 - nSize);
        *this = nWord;
    } else {
        *this = nWord;
        *this <<= 8 * (nSize - 3);
    }
    if (pfNegative)
        *pfNegative = nWord != 0 && (nCompact & 0x00800000) != 0;
    // The mantissa's length sets the limit: one byte still fits in 256 bits at size 34, two bytes
    // at 33, three at 32.
    if (pfOverflow)
        *pfOverflow = nWord != 0 && ((nSize > 34) ||
                                     (nWord > 0xff && nSize > 33) ||
                                     (nWord > 0xffff && nSize > 32));
    return *this;
}

uint32_t uint256::GetCompact(bool fNegative) const
{
    int nSize = (BitLength() + 7) / 8;
    uint32_t nCompact = 0;
    if (nSize <= 3) {
        nCompact = static_cast<uint32_t>(pn[0]) << (8 * (3 - nSize));
    } else {
        // Bytes below the top three are cut off, so encoding and decoding again can give a smaller
        // value.
        const uint256 bn = *this >> (8 * (nSize - 3));
        nCompact = bn.pn[0];
    }
    // Keep the sign bit free: move the mantissa down a byte instead.
    if (nCompact & 0x00800000) {
        // 0x80 first gives size 1 and mantissa 0x800000, which would read as negative; it becomes
        // size 2 and 0x008000, encoded as 0x02008000.
        nCompact >>= 8;
        nSize++;
    }
    assert((nCompact & ~0x007fffffU) == 0);
    assert(nSize < 256);
    nCompact |= static_cast<uint32_t>(nSize) << 24;
    nCompact |= (fNegative && (nCompact & 0x007fffff) ? 0x00800000 : 0);
    return nCompact;
}
