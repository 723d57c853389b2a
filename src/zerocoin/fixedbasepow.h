#ifndef ZELQUENT_ZEROCOIN_FIXEDBASEPOW_H
#define ZELQUENT_ZEROCOIN_FIXEDBASEPOW_H

#include "zerocoin/bignum.h"

#include <gmp.h>

#include <cstddef>
#include <vector>

namespace zerocoin
{
/**
 * Powers of one fixed base modulo one fixed modulus, for secret exponents below
 * 2^nExponentBits. The table holds, for every 5-bit digit position i of the exponent, the
 * powers base^(d * 2^(5i)) for d = 0 to 31, so a power is one multiplication per digit and
 * no squarings: under half the time of a constant-time exponentiation of the same size.
 * The digit's entry is read with mpn_sec_tabselect, and products are formed and reduced
 * with mpn_sec_mul and mpn_sec_div_r, so time and memory access depend only on the sizes,
 * never on the exponent's bits. The table holds public values only; building it costs
 * about a millisecond. Read-only after construction: safe for concurrent use.
 */
class FixedBasePowTable
{
public:
    /** Throws bignum_error when the modulus is below 2 or nExponentBits is 0. */
    FixedBasePowTable(const CBigNum& base, const CBigNum& modulus, unsigned int nExponentBits);

    /** base^e mod modulus, the value CBigNum::PowMod gives. An exponent that is negative or
     *  not below 2^nExponentBits takes CBigNum::PowMod itself. */
    CBigNum Pow(const CBigNum& e) const;

private:
    static const unsigned int WINDOW_BITS = 5;
    static const size_t WINDOW_ENTRIES = size_t(1) << WINDOW_BITS;

    CBigNum bnBase;
    CBigNum bnModulus;
    unsigned int nExponentBits;
    size_t nLimbs;
    size_t nRows;
    /** Row i, entry d at ((i * WINDOW_ENTRIES) + d) * nLimbs: base^(d * 2^(5i)), nLimbs limbs. */
    std::vector<mp_limb_t> vTable;
};

} // namespace zerocoin

#endif // ZELQUENT_ZEROCOIN_FIXEDBASEPOW_H
