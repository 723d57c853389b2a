#ifndef ZELQUENT_ZEROCOIN_PUBLICARITH_H
#define ZELQUENT_ZEROCOIN_PUBLICARITH_H

#include "zerocoin/bignum.h"

/**
 * Modular arithmetic for verifiers. Everything a verifier computes is public, so these
 * use GMP's faster variable-time exponentiation; and since the numbers come from peers,
 * none of them throws: a power or inverse that does not exist is a false result. Where
 * the base's order is known, exponents are reduced by it first, so that an oversized
 * exponent costs no more than an honest one; modulo N (order unknown) nothing can be
 * reduced, and the proofs bound those exponents' sizes before any power is taken. Every
 * modulus passed is positive (a parameter-set number).
 */
namespace zerocoin
{
/** a^-1 mod m in [0, m); false when a and m are not coprime. */
bool PublicInverse(const CBigNum& a, const CBigNum& m, CBigNum& result);

/** base^e mod m; a negative e raises the inverse; false when that inverse does not exist. */
bool PublicPowMod(const CBigNum& base, const CBigNum& e, const CBigNum& m, CBigNum& result);

/** g^e mod p for a g whose order divides `order` (a derived group's generator): e is
 *  reduced modulo the order, exactly. Never fails. */
CBigNum PublicGroupPow(const CBigNum& g, const CBigNum& e, const CBigNum& p, const CBigNum& order);

/** base^e mod a prime p for any base: e is reduced modulo p - 1 when base is not 0 mod p
 *  (exact by Fermat); for base 0 mod p the result is 0 (e > 0) or 1 (e = 0), and a
 *  negative e fails. */
bool PublicPrimePowMod(const CBigNum& base, const CBigNum& e, const CBigNum& p, CBigNum& result);

} // namespace zerocoin

#endif // ZELQUENT_ZEROCOIN_PUBLICARITH_H
