#include "blockspamfilter.h"

#include "validationstate.h"
#include "test/util/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Feeds the filter one failed block per height in vHeights; the index of the first block
// after which the filter reported spam, or -1.
int FirstBan(CBlockSpamFilter& filter, const std::vector<int>& vHeights, CValidationState& stateBan)
{
    for (size_t i = 0; i < vHeights.size(); i++) {
        CValidationState state;
        filter.RecordHeight(vHeights[i]);
        if (!filter.CheckForSpam(state, true)) {
            stateBan = state;
            return static_cast<int>(i);
        }
        EXPECT_TRUE(state.IsValid());
    }
    return -1;
}

std::vector<int> Repeat(int nHeight, int nCount) { return std::vector<int>(nCount, nHeight); }

std::vector<int> Ascending(int nFrom, int nCount)
{
    std::vector<int> v;
    for (int i = 0; i < nCount; i++)
        v.push_back(nFrom + i);
    return v;
}

} // namespace

TEST(BlockSpamFilter, BansAtTheThresholds)
{
    struct Case {
        const char* name;
        uint64_t nMaxSize;
        uint64_t nMaxAvg;
        std::vector<int> vHeights;
        int nFirstBan;
        const char* pszLogReason = ""; // of the ban
    };
    std::vector<int> vTwoHeights;
    for (int i = 0; i < 15; i++) {
        vTwoHeights.push_back(100);
        vTwoHeights.push_back(101);
    }
    const std::vector<Case> cases = {
        // One height, defaults: the sum reaches 20 with an average of 20 at the 20th block.
        {"one height", 20, 10, Repeat(7, 25), 19, "block spam: failed blocks 20, heights 1"},
        // Blocks at distinct heights never accumulate: at most 20 heights of count 1.
        {"distinct heights", 20, 10, Ascending(1, 200), -1},
        // Two heights: average 10 with a sum of 20 at the 20th block.
        {"two heights", 20, 10, vTwoHeights, 19, "block spam: failed blocks 20, heights 2"},
        // An average of 1.5 x maxavg over at least maxavg heights: maxavg 1, two blocks at one height.
        {"average rule", 100, 1, {1, 1, 2}, 1, "block spam: failed blocks 2, heights 1"},
        // A single-height map restarts every count at 1; the sum rule needs 3 x maxsize.
        {"maxsize 1", 1, 10, Repeat(9, 50), -1},
        // Heights 0 and below are never counted.
        {"height 0", 20, 10, Repeat(0, 100), -1},
        // A zero limit switches the filter off.
        {"off by maxavg", 20, 0, Repeat(5, 100), -1},
        {"off by maxsize", 0, 10, Repeat(5, 100), -1},
    };
    for (const Case& c : cases) {
        CBlockSpamFilter filter(c.nMaxSize, c.nMaxAvg);
        CValidationState stateBan;
        EXPECT_EQ(FirstBan(filter, c.vHeights, stateBan), c.nFirstBan) << c.name;
        if (c.nFirstBan >= 0) {
            int nDoS = 0;
            EXPECT_TRUE(stateBan.IsInvalid(nDoS)) << c.name;
            EXPECT_EQ(nDoS, 100) << c.name;
            EXPECT_EQ(stateBan.GetRejectCode(), 0) << c.name;
            EXPECT_EQ(stateBan.GetRejectReason(), "") << c.name;
            EXPECT_EQ(stateBan.GetLogReason(), c.pszLogReason) << c.name;
            EXPECT_TRUE(filter.HeightCounts().empty()) << c.name; // a ban empties the history
        }
    }
}

TEST(BlockSpamFilter, FullMapDropsTheLowestHeightFirst)
{
    CBlockSpamFilter filter(3, 10);
    for (int nHeight : {5, 3, 4, 4})
        filter.RecordHeight(nHeight);
    // Full with 3, 4, 5: a new height drops 3, even when the new one is itself the lowest.
    filter.RecordHeight(6);
    EXPECT_EQ(filter.HeightCounts(), (std::map<int, int>{{4, 2}, {5, 1}, {6, 1}}));
    filter.RecordHeight(4);
    EXPECT_EQ(filter.HeightCounts(), (std::map<int, int>{{5, 1}, {6, 1}, {4, 1}}));
}

TEST(BlockSpamFilter, ErrorStateKeepsItsModeAndAnAnswerWithoutSpamIsTheGivenOne)
{
    CBlockSpamFilter filter(20, 10);
    CValidationState state;
    EXPECT_FALSE(filter.CheckForSpam(state, false)); // empty: the given answer
    for (int i = 0; i < 20; i++)
        filter.RecordHeight(3);
    state.Error("disk");
    EXPECT_FALSE(filter.CheckForSpam(state, true));
    EXPECT_TRUE(state.IsError());
}

TEST(BlockSpamFilter, LimitsComeFromTheOptions)
{
    ParseArgs({"-blockspamfiltermaxsize=2", "-blockspamfiltermaxavg=1"});
    CBlockSpamFilter filter = CBlockSpamFilter::FromOptions();
    ParseArgs({});
    CValidationState state;
    filter.RecordHeight(8);
    EXPECT_TRUE(filter.CheckForSpam(state, true)); // sum 1 below maxsize 2
    filter.RecordHeight(8);
    EXPECT_FALSE(filter.CheckForSpam(state, true)); // average 2 >= 1.5 x 1 over 1 height

    // A negative limit switches the filter off; a huge one stops at the bound.
    ParseArgs({"-blockspamfiltermaxsize=-1"});
    CBlockSpamFilter filterOff = CBlockSpamFilter::FromOptions();
    ParseArgs({"-blockspamfiltermaxsize=99999999", "-blockspamfiltermaxavg=99999999"});
    CBlockSpamFilter filterBounded = CBlockSpamFilter::FromOptions();
    ParseArgs({});
    for (int i = 1; i <= MAX_BLOCK_SPAM_FILTER_MAX_SIZE + 5; i++) {
        filterOff.RecordHeight(8);
        filterBounded.RecordHeight(i);
    }
    EXPECT_TRUE(filterOff.HeightCounts().empty());
    EXPECT_TRUE(filterOff.CheckForSpam(state, true));
    EXPECT_EQ(size_t(MAX_BLOCK_SPAM_FILTER_MAX_SIZE), filterBounded.HeightCounts().size());
}
