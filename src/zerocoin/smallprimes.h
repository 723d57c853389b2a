#ifndef ZELQUENT_ZEROCOIN_SMALLPRIMES_H
#define ZELQUENT_ZEROCOIN_SMALLPRIMES_H

#include "zerocoin/bignum.h"

namespace zerocoin
{
/** The bound of the trial division: every prime below it is tried. */
static const unsigned long SMALL_PRIME_BOUND = 32768;

/**
 * True when a prime below SMALL_PRIME_BOUND divides n and n is larger than that prime:
 * then n is composite. A cheap first test for a search of large primes: the probable-prime
 * test divides by far fewer primes before its exponentiations, so about a third of the
 * candidates it would have to exponentiate are refused here for the cost of a few
 * divisions by a machine word. Variable time: for public values only.
 */
bool HasSmallPrimeFactor(const CBigNum& n);

} // namespace zerocoin

#endif // ZELQUENT_ZEROCOIN_SMALLPRIMES_H
