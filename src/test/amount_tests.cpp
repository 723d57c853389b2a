/*
 * Checks fee rates in both directions, fee and size to rate and rate and size to fee, then a
 * rate's text and byte forms.
 */
#include <gtest/gtest.h>

#include <limits>

#include "amount.h"
#include "feerate.h"
#include "streams.h"
#include "utilstrencodings.h"

TEST(FeeRate, RateFromFeeAndSize)
{
    // The rate is the fee times 1000 over the size, rounded down: 1 over 3000 gives 0, and so does
    // size 0.
    const struct {
        CAmount nFee;
        size_t nSize;
        CAmount nRate;
    } cases[] = {
        {1000, 250, 4000}, {999, 1000, 999}, {1, 3000, 0}, {12345, 0, 0}, {0, 100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFeeRate(c.nFee, c.nSize).GetFeePerK(), c.nRate) << c.nFee << "/" << c.nSize;
}

TEST(FeeRate, FeeForSize)
{
    // A quotient of 0 under a non-zero rate becomes the whole rate: 1000 for size 0 gives 1000,
    // not 0.
    const struct {
        CAmount nRate;
        size_t nSize;
        CAmount nFee;
    } cases[] = {
        {4000, 250, 1000}, {1, 100, 1}, {1000, 0, 1000}, {0, 100, 0}, {0, 0, 0}, {10000, 1000, 10000}, {10000, 1500, 15000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFeeRate(c.nRate).GetFee(c.nSize), c.nFee) << c.nRate << " x " << c.nSize;

    // Products beyond 64 bits do not wrap into nonsense.
    EXPECT_EQ(CFeeRate(std::numeric_limits<CAmount>::max()).GetFee(2000), std::numeric_limits<CAmount>::max());
}

TEST(FeeRate, TextAndSerialization)
{
    EXPECT_EQ(CFeeRate(10000).ToString(), "0.00010000 ZELQ/kB");
    EXPECT_EQ(CFeeRate(150000000).ToString(), "1.50000000 ZELQ/kB");

    CDataStream ss(SER_TYPE_DISK, 0);
    ss << CFeeRate(0x0102);
    // Eight bytes, lowest first.
    EXPECT_EQ(BytesToHex(ss.begin(), ss.end()), "0201000000000000");
    CFeeRate rate;
    ss >> rate;
    EXPECT_EQ(rate, CFeeRate(0x0102));
    EXPECT_TRUE(CFeeRate(1) < CFeeRate(2));
}
