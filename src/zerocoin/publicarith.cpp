/*
 * Wraps GMP's modular functions so that a missing inverse becomes a false return.
 */
#include "zerocoin/publicarith.h"

namespace zerocoin
{
bool PublicInverse(const CBigNum& a, const CBigNum& m, CBigNum& result)
{
    return mpz_invert(result.bn, a.bn, m.bn) != 0;
}

bool PublicPowMod(const CBigNum& base, const CBigNum& e, const CBigNum& m, CBigNum& result)
{
    // mpz_powm raises a division by zero when a negative exponent has no inverse, so the inverse
    // is tested first.
    if (mpz_sgn(e.bn) < 0) {
        CBigNum inverse;
        if (!PublicInverse(base, m, inverse)) return false;
        CBigNum magnitude;
        mpz_neg(magnitude.bn, e.bn);
        mpz_powm(result.bn, inverse.bn, magnitude.bn, m.bn);
        return true;
    }
    mpz_powm(result.bn, base.bn, e.bn, m.bn);
    return true;
}

CBigNum PublicGroupPow(const CBigNum& g, const CBigNum& e, const CBigNum& p, const CBigNum& order)
{
    CBigNum reduced;
    // mpz_mod is never negative: e = -1 with order 11 becomes 10, so no inverse is needed.
    mpz_mod(reduced.bn, e.bn, order.bn);
    CBigNum result;
    mpz_powm(result.bn, g.bn, reduced.bn, p.bn);
    return result;
}

bool PublicPrimePowMod(const CBigNum& base, const CBigNum& e, const CBigNum& p, CBigNum& result)
{
    CBigNum b;
    mpz_mod(b.bn, base.bn, p.bn);
    // Zero must be handled before the reduction: e = p - 1 would reduce to 0 and give 1 instead of
    // 0.
    if (b.IsZero()) {
        if (mpz_sgn(e.bn) < 0) return false;
        mpz_set_ui(result.bn, mpz_sgn(e.bn) == 0 ? 1 : 0);
        mpz_mod(result.bn, result.bn, p.bn);
        return true;
    }
    CBigNum pMinusOne;
    mpz_sub_ui(pMinusOne.bn, p.bn, 1);
    CBigNum reduced;
    mpz_mod(reduced.bn, e.bn, pMinusOne.bn);
    mpz_powm(result.bn, b.bn, reduced.bn, p.bn);
    return true;
}

} // namespace zerocoin
