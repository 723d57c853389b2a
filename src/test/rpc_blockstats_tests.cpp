#include "rpc/blockstats.h"

#include "chainlocks.h"
#include "sync.h"

#include "test/rpccalls.h"
#include "test/util/chainsetup.h"

#include <univalue.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace {

UniValue Range(int64_t nStart, int64_t nRange)
{
    UniValue params(UniValue::VARR);
    params.push_back(nStart);
    params.push_back(nRange);
    return params;
}

class RangeTest : public BlockTreeTest
{
protected:
    void SetUp() override
    {
        BlockTreeTest::SetUp();
        LOCK(cs_main);
        Activate(AddBlocks(nullptr, 11)); // heights 0 to 10
    }
};

TEST_F(RangeTest, ValidRanges)
{
    const struct {
        int nStart, nRange, nMin;
        int nFirst, nLast;
    } cases[] = {
        {0, 1, 1, 0, 0},   // ends below the minimum: left as it is (the genesis block alone)
        {0, 2, 1, 1, 1},   // reaches the minimum: raised to it
        {-3, 4, 1, -3, 0}, // no block at the start; the caller refuses it
        {-3, 6, 1, 1, 2},
        {3, 8, 1, 3, 10},  // up to the tip
        {10, 1, 1, 10, 10},
        {2, 3, 5, 2, 4},
        {2, 4, 5, 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nStart) + " " + std::to_string(c.nRange) + " " + std::to_string(c.nMin));
        int nFirst = -100, nLast = -100;
        validaterange(Range(c.nStart, c.nRange), nFirst, nLast, c.nMin);
        EXPECT_EQ(nFirst, c.nFirst);
        EXPECT_EQ(nLast, c.nLast);
    }
}

TEST_F(RangeTest, Refusals)
{
    int nFirst, nLast;
    auto Check = [&](const UniValue& params) { return ErrorOf([&] { validaterange(params, nFirst, nLast, 1); }); };
    UniValue one(UniValue::VARR);
    one.push_back(1);
    EXPECT_EQ(Check(one), "-8 Not enough parameters in validaterange");
    EXPECT_EQ(Check(Range(11, 1)), "-8 Invalid starting block (11). Out of range.");
    EXPECT_EQ(Check(Range(INT_MAX, 1)), "-8 Invalid starting block (2147483647). Out of range.");
    EXPECT_EQ(Check(Range(5, 0)), "-8 Invalid block range. Must be strictly positive.");
    EXPECT_EQ(Check(Range(5, -1)), "-8 Invalid block range. Must be strictly positive.");
    EXPECT_EQ(Check(Range(5, 7)), "-8 Invalid ending block (11). Out of range.");
    // The end of a range that passes the 32-bit limit is named as it is, not wrapped.
    EXPECT_EQ(Check(Range(5, INT_MAX)), "-8 Invalid ending block (2147483651). Out of range.");
    // A range that ends at -2 names no block, but is the caller's to refuse.
    EXPECT_EQ(Check(Range(INT_MIN, INT_MAX)), "no error");
    EXPECT_EQ(nFirst, INT_MIN);
    EXPECT_EQ(nLast, -2);
}

TEST_F(RangeTest, FeeInfoStart)
{
    auto FeeInfo = [](int64_t nBlocks) {
        UniValue params(UniValue::VARR);
        params.push_back(nBlocks);
        return ErrorOf([&] { getfeeinfo(params, false); });
    };
    // Chain height 10: the range is [10 - blocks, 9], and its start must be above 0.
    for (int64_t nBlocks : {int64_t(10), int64_t(11), int64_t(-1), int64_t(INT_MIN), int64_t(INT_MAX)})
        EXPECT_EQ(FeeInfo(nBlocks), "-8 invalid start height") << nBlocks;
    EXPECT_EQ(FeeInfo(0), "-8 Invalid block range. Must be strictly positive.");
}

TEST_F(RangeTest, StatsRangeRefusals)
{
    auto Stats = [](const UniValue& params) { return ErrorOf([&] { getblockindexstats(params, false); }); };
    EXPECT_EQ(Stats(Range(5, 0)), "-8 Invalid block range. Must be strictly positive.");
    EXPECT_EQ(Stats(Range(6, 6)), "-8 Invalid ending block (11). Out of range.");
    EXPECT_EQ(Stats(Range(-5, 3)), "-8 invalid block height") << "a start that names no block";
}

} // namespace
