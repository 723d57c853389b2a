// Fixed-base powers from a table against the plain exponentiation they replace.

#include "zerocoinsetup.h"

#include "zerocoin/fixedbasepow.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zerocoin;

namespace
{
/** Exponents at the edges of the 5-bit digits and of the 64-bit limbs, for a 256-bit table. */
std::vector<CBigNum> EdgeExponents()
{
    const CBigNum one(1);
    std::vector<CBigNum> v = {CBigNum(0), one, CBigNum(31), CBigNum(32), CBigNum(33)};
    for (int nBit : {59, 60, 63, 64, 65, 127, 128, 250, 254, 255})
        v.push_back(one << nBit);
    v.push_back((CBigNum(0x1f) << 60));   // a digit split across the first two limbs
    v.push_back((one << 256) - one);      // every digit 31
    v.push_back((CBigNum(0xf) << 252) + CBigNum(12345)); // a serial's shape
    return v;
}
} // namespace

TEST(ZerocoinFixedBasePow, AgreesWithPowModOnTheCommitmentGroup)
{
    const IntegerGroupParams& group = ZerocoinParamsV2()->coinCommitmentGroup;
    const FixedBasePowTable table(group.h, group.modulus, 256);
    std::vector<CBigNum> vExponents = EdgeExponents();
    for (int i = 0; i < 40; i++)
        vExponents.push_back(CBigNum::RandomBits(256));
    // Outside the table's range the plain path answers: 2^256, a larger one, a negative one.
    vExponents.push_back(CBigNum(1) << 256);
    vExponents.push_back(CBigNum::RandomBits(1000));
    vExponents.push_back(CBigNum(0) - CBigNum(77));
    for (const CBigNum& e : vExponents)
        EXPECT_EQ(table.Pow(e), group.h.PowMod(e, group.modulus)) << e.GetHex();
}

TEST(ZerocoinFixedBasePow, SmallModuliAndUnreducedBases)
{
    struct Case {
        CBigNum base;
        CBigNum modulus;
        unsigned int nBits;
    };
    const CBigNum p = ZerocoinParamsV2()->coinCommitmentGroup.modulus;
    const Case cases[] = {
        {CBigNum(3), CBigNum(1000003), 64},          // one limb, prime
        {CBigNum(7), CBigNum(1000), 64},             // even modulus
        {CBigNum(2000001), CBigNum(1000003), 64},    // base above the modulus
        {CBigNum(0), CBigNum(1000003), 64},          // base 0: 1 for e = 0, else 0
        {p + CBigNum(5), p, 256},                    // base above a large modulus
        {CBigNum(5), CBigNum(2), 7},                 // the smallest modulus, fewer bits than a digit row
        {CBigNum(6), (CBigNum(1) << 64) + CBigNum(13), 70}, // two limbs, the top one 1
    };
    for (const Case& c : cases) {
        const FixedBasePowTable table(c.base, c.modulus, c.nBits);
        std::vector<CBigNum> vExponents = {CBigNum(0), CBigNum(1), CBigNum(2),
                                           (CBigNum(1) << c.nBits) - CBigNum(1), CBigNum(1) << c.nBits};
        for (int i = 0; i < 10; i++)
            vExponents.push_back(CBigNum::RandomBits(static_cast<int>(c.nBits)));
        for (const CBigNum& e : vExponents)
            EXPECT_EQ(table.Pow(e), c.base.PowMod(e, c.modulus)) << c.modulus.GetHex() << " " << e.GetHex();
    }
}

TEST(ZerocoinFixedBasePow, RefusesAModulusBelowTwoAndAnEmptyRange)
{
    EXPECT_THROW(FixedBasePowTable(CBigNum(3), CBigNum(1), 64), bignum_error);
    EXPECT_THROW(FixedBasePowTable(CBigNum(3), CBigNum(0), 64), bignum_error);
    EXPECT_THROW(FixedBasePowTable(CBigNum(3), CBigNum(0) - CBigNum(7), 64), bignum_error);
    EXPECT_THROW(FixedBasePowTable(CBigNum(3), CBigNum(11), 0), bignum_error);
}
