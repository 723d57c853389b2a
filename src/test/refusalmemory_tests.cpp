#include "refusalmemory.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using Evicted = std::optional<std::pair<uint256, CRefusedBlock>>;

CRefusedBlock Refusal(BlockRefusal reason, bool fChecked, uint64_t nView = 0)
{
    CRefusedBlock refusal;
    refusal.reason = reason;
    refusal.fChecked = fChecked;
    refusal.nView = nView;
    return refusal;
}

CBlockVariantKey Maker(uint32_t n)
{
    return CBlockVariantKey{COutPoint(uint256(n), 0), -1, 0};
}

std::vector<uint256> Hashes(uint64_t nFrom, uint64_t nTo)
{
    std::vector<uint256> v;
    for (uint64_t n = nFrom; n < nTo; n++)
        v.push_back(uint256(n));
    return v;
}

TEST(RefusalMemory, ReasonsAndWhetherTheyRestOnTheView)
{
    const struct {
        BlockRefusal reason;
        bool fView;
        CRefusalMemory::Pool poolJudged;
    } vCases[] = {
        {BlockRefusal::PAYEE, true, CRefusalMemory::JUDGED_VIEW},
        {BlockRefusal::VALUE, true, CRefusalMemory::JUDGED_VIEW},
        {BlockRefusal::DEEP_FORK, false, CRefusalMemory::JUDGED_LASTING},
        {BlockRefusal::LONG_BRANCH, false, CRefusalMemory::JUDGED_LASTING},
    };
    for (const auto& test : vCases) {
        EXPECT_EQ(test.fView, DependsOnPayeeView(test.reason));
        EXPECT_EQ(test.poolJudged, CRefusalMemory::PoolOf(Refusal(test.reason, true)));
        EXPECT_EQ(CRefusalMemory::UNCHECKED, CRefusalMemory::PoolOf(Refusal(test.reason, false)));
    }
}

// Each pool drops its own oldest entry: blocks made for nothing (unchecked) can fill theirs
// over and over without pushing out a refusal of a block that passed every other check.
TEST(RefusalMemory, EachPoolIsBoundedOnItsOwnAndLetsItsOldestGo)
{
    CRefusalMemory memory(3);
    Evicted evicted;
    memory.Remember(uint256(100), Refusal(BlockRefusal::PAYEE, true), evicted);
    memory.Remember(uint256(200), Refusal(BlockRefusal::DEEP_FORK, true), evicted);
    for (uint64_t n = 1; n <= 50; n++) {
        memory.Remember(uint256(n), Refusal(BlockRefusal::PAYEE, false), evicted);
        if (n > 3) {
            ASSERT_TRUE(evicted);
            EXPECT_EQ(uint256(n - 3), evicted->first) << "the oldest goes";
        } else {
            EXPECT_FALSE(evicted);
        }
    }
    EXPECT_EQ(Hashes(48, 51), memory.PoolEntries(CRefusalMemory::UNCHECKED));
    EXPECT_NE(nullptr, memory.Find(uint256(100)));
    EXPECT_NE(nullptr, memory.Find(uint256(200)));
    EXPECT_EQ(5u, memory.size());

    for (uint64_t n = 101; n <= 103; n++)
        memory.Remember(uint256(n), Refusal(BlockRefusal::VALUE, true), evicted);
    ASSERT_TRUE(evicted);
    EXPECT_EQ(uint256(100), evicted->first);
    EXPECT_EQ(BlockRefusal::PAYEE, evicted->second.reason) << "handed out as it was";
    EXPECT_EQ(Hashes(101, 104), memory.PoolEntries(CRefusalMemory::JUDGED_VIEW));
    EXPECT_EQ(1u, memory.PoolSize(CRefusalMemory::JUDGED_LASTING));
}

// Refused again, a block keeps its age, its place in the order and its sources; judged
// after it was remembered for its parent, it moves to the judged pool and stays judged.
TEST(RefusalMemory, RememberingAgainKeepsOrderAndSourcesAndPromotesAJudgedBlock)
{
    CRefusalMemory memory(2);
    Evicted evicted;
    memory.Remember(uint256(1), Refusal(BlockRefusal::PAYEE, false, 1), evicted);
    memory.Remember(uint256(2), Refusal(BlockRefusal::PAYEE, false, 1), evicted);
    memory.AddSource(uint256(1), 7);
    const uint64_t nOrder = memory.Find(uint256(1))->nOrder;
    EXPECT_LT(nOrder, memory.Find(uint256(2))->nOrder);

    CRefusedBlock again = Refusal(BlockRefusal::VALUE, false, 5);
    again.nOrder = 99;
    again.vSources = {3};
    const CRefusedBlock& entry = memory.Remember(uint256(1), again, evicted);
    EXPECT_FALSE(evicted);
    EXPECT_EQ(nOrder, entry.nOrder);
    EXPECT_EQ(std::vector<NodeId>{7}, entry.vSources);
    EXPECT_EQ(BlockRefusal::VALUE, entry.reason);
    EXPECT_EQ(5u, entry.nView);
    EXPECT_EQ(Hashes(1, 3), memory.PoolEntries(CRefusalMemory::UNCHECKED)) << "the same age";

    memory.Remember(uint256(1), Refusal(BlockRefusal::VALUE, true, 6), evicted);
    EXPECT_EQ(Hashes(2, 3), memory.PoolEntries(CRefusalMemory::UNCHECKED));
    EXPECT_EQ(Hashes(1, 2), memory.PoolEntries(CRefusalMemory::JUDGED_VIEW));
    memory.Remember(uint256(1), Refusal(BlockRefusal::VALUE, false, 7), evicted);
    EXPECT_TRUE(memory.Find(uint256(1))->fChecked);
    EXPECT_EQ(Hashes(1, 2), memory.PoolEntries(CRefusalMemory::JUDGED_VIEW));
    EXPECT_EQ(nOrder, memory.Find(uint256(1))->nOrder);
}

TEST(RefusalMemory, SourcesAreTheNewestFourAndAPeerAgainMovesToTheEnd)
{
    CRefusalMemory memory(4);
    Evicted evicted;
    memory.AddSource(uint256(1), 1);
    EXPECT_EQ(nullptr, memory.Find(uint256(1))) << "nothing for a block not remembered";
    memory.Remember(uint256(1), Refusal(BlockRefusal::PAYEE, true), evicted);
    for (NodeId id : {1, 2, 3, 4, 2, 5})
        memory.AddSource(uint256(1), id);
    EXPECT_EQ((std::vector<NodeId>{3, 4, 2, 5}), memory.Find(uint256(1))->vSources);
}

// Only a judged refusal that rests on the view names its maker; the name goes with it.
TEST(RefusalMemory, TheMakerOfAJudgedViewRefusalIsFoundUntilItGoes)
{
    CRefusalMemory memory(2);
    Evicted evicted;
    const struct {
        BlockRefusal reason;
        bool fChecked;
        bool fFound;
    } vCases[] = {
        {BlockRefusal::VALUE, true, true},
        {BlockRefusal::PAYEE, false, false},
        {BlockRefusal::DEEP_FORK, true, false},
    };
    uint32_t n = 0;
    for (const auto& test : vCases) {
        CRefusedBlock refusal = Refusal(test.reason, test.fChecked);
        refusal.variant = Maker(++n);
        memory.Remember(uint256(n), refusal, evicted);
        const uint256* pFound = memory.FindVariant(Maker(n));
        EXPECT_EQ(test.fFound, pFound != nullptr);
        if (pFound != nullptr) {
            EXPECT_EQ(uint256(n), *pFound);
        }
    }
    EXPECT_EQ(nullptr, memory.FindVariant(Maker(9)));

    CRefusedBlock refusal = Refusal(BlockRefusal::PAYEE, true);
    refusal.variant = Maker(20);
    memory.Remember(uint256(20), refusal, evicted);
    refusal.variant = Maker(21);
    memory.Remember(uint256(21), refusal, evicted);
    ASSERT_TRUE(evicted);
    EXPECT_EQ(uint256(1), evicted->first);
    EXPECT_EQ(nullptr, memory.FindVariant(Maker(1))) << "pushed out";
    memory.Forget(uint256(20));
    EXPECT_EQ(nullptr, memory.FindVariant(Maker(20))) << "forgotten";
    EXPECT_NE(nullptr, memory.FindVariant(Maker(21)));
    memory.clear();
    EXPECT_TRUE(memory.empty());
    EXPECT_EQ(nullptr, memory.FindVariant(Maker(21)));
}

} // namespace
