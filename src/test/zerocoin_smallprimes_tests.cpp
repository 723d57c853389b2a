// The trial division in front of the probable-prime test: it may refuse composites only.

#include "zerocoinsetup.h"

#include "zerocoin/smallprimes.h"

#include <gtest/gtest.h>

using namespace zerocoin;

TEST(ZerocoinSmallPrimes, RefusesExactlyTheNumbersWithAFactorBelowTheBound)
{
    const CBigNum p = ZerocoinParamsV2()->coinCommitmentGroup.modulus; // a large prime
    const CBigNum mersenne127 = (CBigNum(1) << 127) - CBigNum(1);     // prime
    struct Case {
        CBigNum n;
        bool fRefused;
    };
    const Case cases[] = {
        {CBigNum(0), false},
        {CBigNum(2), false},
        {CBigNum(32749), false},                 // the largest prime below the bound: itself
        {CBigNum(32768), false},                 // at the bound: left to the caller's test
        {CBigNum(32770), true},                  // even, above the bound
        {CBigNum(32771), false},                 // the first prime above the bound
        {CBigNum(32749) * CBigNum(32749), true}, // the square of the largest small prime
        {CBigNum(32771) * CBigNum(32779), false}, // composite, but of primes above the bound
        {p, false},
        {p * CBigNum(3), true},
        {p * CBigNum(32749), true},
        {p * mersenne127, false},
        {mersenne127 * CBigNum(7919), true},
        {CBigNum(0) - p * CBigNum(3), false}, // negative: left to the caller's test
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasSmallPrimeFactor(c.n), c.fRefused) << c.n.GetHex();

    // Random large numbers against a plain division by every number from 2 to the bound.
    for (int i = 0; i < 200; i++) {
        const CBigNum n = CBigNum::RandomBits(1024) + (CBigNum(1) << 1024);
        bool fDivisible = false;
        for (unsigned long d = 2; d < SMALL_PRIME_BOUND && !fDivisible; d++)
            fDivisible = mpz_divisible_ui_p(n.bn, d) != 0;
        EXPECT_EQ(HasSmallPrimeFactor(n), fDivisible) << n.GetHex();
        if (fDivisible) {
            EXPECT_FALSE(n.IsPrime(15));
        }
    }
}
