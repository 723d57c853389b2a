/*
 * Raises one fixed base to secret exponents with a precomputed table. The constructor stores, for
 * each 5-bit digit position, the base's powers for all 32 digit values; Pow selects one entry per
 * row and multiplies them together, without squarings. The number of steps depends on the table's
 * exponent width, not on the exponent, provided the exponent fits.
 */
#include "zerocoin/fixedbasepow.h"

#include "allocators.h"

#include <algorithm>
#include <cstring>

namespace zerocoin
{
namespace
{
const size_t LIMB_BITS = static_cast<size_t>(GMP_NUMB_BITS);

/** The limbs of a number below 2^(64 * nLimbs), zero-padded to nLimbs. */
void CopyLimbs(const CBigNum& bn, mp_limb_t* pOut, size_t nLimbs)
{
    // Zero-filling first gives short numbers a fixed width: 1 in four limbs becomes 1, 0, 0, 0. A
    // number with more than nLimbs limbs would be written past the buffer.
    std::fill(pOut, pOut + nLimbs, mp_limb_t(0));
    const size_t nSize = mpz_size(bn.bn);
    std::copy(mpz_limbs_read(bn.bn), mpz_limbs_read(bn.bn) + nSize, pOut);
}

/** Scratch limbs wiped when released: they hold powers of partial secret exponents. */
class WipedLimbs
{
public:
    // The size is fixed here and never grows, so no reallocation can leave an unwiped copy behind.
    explicit WipedLimbs(size_t nSize) : v(nSize, 0) {}
    ~WipedLimbs() { WipeMemory(v.data(), v.size() * sizeof(mp_limb_t)); }
    WipedLimbs(const WipedLimbs&) = delete;
    WipedLimbs& operator=(const WipedLimbs&) = delete;
    mp_limb_t* data() { return v.data(); }

private:
    std::vector<mp_limb_t> v;
};
} // namespace

FixedBasePowTable::FixedBasePowTable(const CBigNum& base, const CBigNum& modulus, unsigned int nExponentBitsIn)
    : bnModulus(modulus), nExponentBits(nExponentBitsIn)
{
    if (modulus < CBigNum(2)) throw bignum_error("FixedBasePowTable: the modulus is below 2");
    if (nExponentBits == 0) throw bignum_error("FixedBasePowTable: no exponent bits");
    bnBase = base % modulus;
    nLimbs = mpz_size(bnModulus.bn);
    // Rounded up so the top bits get a row too: 256 exponent bits need 52 rows.
    nRows = (nExponentBits + WINDOW_BITS - 1) / WINDOW_BITS;
    vTable.assign(nRows * WINDOW_ENTRIES * nLimbs, 0);

    // Public values: the plain arithmetic builds the rows.
    CBigNum bnRowBase = bnBase;
    for (size_t i = 0; i < nRows; i++) {
        CBigNum bnPower(1);
        for (size_t d = 0; d < WINDOW_ENTRIES; d++) {
            CopyLimbs(bnPower, &vTable[(i * WINDOW_ENTRIES + d) * nLimbs], nLimbs);
            bnPower = bnPower.MulMod(bnRowBase, bnModulus);
        }
        bnRowBase = bnPower; // rowBase^32, the base of the next digit position
    }
}

CBigNum FixedBasePowTable::Pow(const CBigNum& e) const
{
    // The table has no rows for such exponents, so they take the general exponentiation.
    if (e < CBigNum(0) || static_cast<unsigned int>(e.BitSize()) > nExponentBits) return bnBase.PowMod(e, bnModulus);

    const size_t nExponentLimbs = (nExponentBits + LIMB_BITS - 1) / LIMB_BITS;
    const mp_size_t n = static_cast<mp_size_t>(nLimbs);
    const size_t nScratch =
        static_cast<size_t>(std::max(mpn_sec_mul_itch(n, n), mpn_sec_div_r_itch(2 * n, n)));
    // The extra limb stays zero and is read when the last digit crosses the end: with 256 bits and
    // 64-bit limbs, row 51 starts at bit 255 and also reads limb 4.
    WipedLimbs exponent(nExponentLimbs + 1);
    WipedLimbs acc(nLimbs);
    WipedLimbs entry(nLimbs);
    WipedLimbs product(2 * nLimbs);
    WipedLimbs scratch(std::max<size_t>(nScratch, 1));
    CopyLimbs(e, exponent.data(), nExponentLimbs);

    const mp_limb_t* pModulus = mpz_limbs_read(bnModulus.bn);
    for (size_t i = 0; i < nRows; i++) {
        // The digit's position is public; only its value is secret, and it is only ever
        // used as the index of a full-table select.
        const size_t nBit = i * WINDOW_BITS;
        const size_t nLimb = nBit / LIMB_BITS;
        const size_t nShift = nBit % LIMB_BITS;
        mp_limb_t digit = exponent.data()[nLimb] >> nShift;
        // A digit can straddle two limbs: with 64-bit limbs, row 12 starts at bit 60 and takes
        // four bits from limb 0 and one from limb 1.
        if (nShift + WINDOW_BITS > LIMB_BITS) digit |= exponent.data()[nLimb + 1] << (LIMB_BITS - nShift);
        digit &= WINDOW_ENTRIES - 1;

        const mp_limb_t* pRow = &vTable[i * WINDOW_ENTRIES * nLimbs];
        // The first row's entry becomes the starting product. In later rows a zero digit selects
        // the entry 1 and is still multiplied in, so it costs the same as any other digit.
        mpn_sec_tabselect(i == 0 ? acc.data() : entry.data(), pRow, n, static_cast<mp_size_t>(WINDOW_ENTRIES),
                          static_cast<mp_size_t>(digit));
        if (i == 0) continue;
        mpn_sec_mul(product.data(), acc.data(), n, entry.data(), n, scratch.data());
        // The remainder is left in the low nLimbs limbs of product, which are the only ones copied
        // back.
        mpn_sec_div_r(product.data(), 2 * n, pModulus, n, scratch.data());
        std::copy(product.data(), product.data() + nLimbs, acc.data());
    }

    CBigNum result;
    mp_limb_t* pResult = mpz_limbs_write(result.bn, n);
    std::copy(acc.data(), acc.data() + nLimbs, pResult);
    // Drops leading zero limbs, which the fixed-width accumulator may hold but a normalised GMP
    // number may not.
    mpz_limbs_finish(result.bn, n);
    return result;
}

} // namespace zerocoin
