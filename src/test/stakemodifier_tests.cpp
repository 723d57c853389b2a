/*
 * Checks how stake modifiers are generated, inherited and looked up for a kernel, using synthetic
 * block index entries where a chain is needed. AddEntry computes an entry's modifier from its
 * parent and makes it the tip, so entries go in by height, under cs_main. Expected values come
 * from small cases worked out in seconds from T0, from pinned constants and from a separate
 * reference model.
 */
#include "stakemodifier.h"

#include "chain.h"
#include "chainstate.h"
#include "crypto/byteorder.h"
#include "crypto/sha256.h"

#include "test/util/options.h"
#include "test/util/outputcapture.h"
#include "test/util/stakingsetup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Divisible by 60, so that interval arithmetic in the tests is easy to follow.
const uint32_t T0 = 1599999960;

// Gives repeatable, distinct hashes: 7 hashes the text "entry7". The modifiers pinned in the
// reference test rest on these hashes, so changing the text invalidates them.
uint256 EntryHash(int i)
{
    const std::string strText = "entry" + std::to_string(i);
    uint256 hash;
    CSHA256().Write(reinterpret_cast<const unsigned char*>(strText.data()), strText.size()).Finalize(hash.begin());
    return hash;
}

using StakeModifierTest = StakingChainSetup;
} // namespace

TEST(StakeModifierIntervals, SectionsGrowFromTwentyToSixtySeconds)
{
    // The lengths fit 60 * 63 / (63 + 2 * (63 - section)) in integer division. Section 4 gives
    // 3780 / 181 = 20 and section 5 gives 3780 / 179 = 21.
    const std::vector<std::pair<int, int64_t>> vCases = {{0, 20}, {4, 20}, {5, 21}, {32, 30}, {62, 58}, {63, 60}};
    for (const auto& c : vCases)
        EXPECT_EQ(SelectionIntervalSection(c.first), c.second) << "section " << c.first;
    // The sum of sections 0 to 63, each rounded down before adding.
    EXPECT_EQ(SelectionInterval(), 2087);
}

TEST(StakeModifierIntervals, StartValueIsTheSha256OfItsName)
{
    const std::string strName = "stakemodifier";
    unsigned char digest[CSHA256::OUTPUT_SIZE];
    CSHA256().Write(reinterpret_cast<const unsigned char*>(strName.data()), strName.size()).Finalize(digest);
    // The first eight digest bytes are read lowest byte first, so the constant's final 01 is the
    // digest's first byte.
    EXPECT_EQ(ReadLE64(digest), STAKE_MODIFIER_START_VALUE);
    EXPECT_EQ(STAKE_MODIFIER_START_VALUE, 0xa95a63f3a6fbc801ULL);
}

TEST_F(StakeModifierTest, GenesisAndFirstBlockGenerate)
{
    LOCK(cs_main);
    // Both variables start at values the call must change, so an output left unwritten would show.
    uint64_t nModifier = 1;
    bool fGenerated = false;
    ASSERT_TRUE(ComputeNextStakeModifier(nullptr, nModifier, fGenerated));
    EXPECT_EQ(nModifier, 0u);
    EXPECT_TRUE(fGenerated);

    const CBlockIndex* pindexGenesis = AddEntry(uint256(), T0);
    // Equality holds because Link sets the entropy bit only on entries with a parent, leaving
    // genesis with this one flag.
    EXPECT_EQ(pindexGenesis->nFlags, static_cast<uint32_t>(BLOCK_STAKE_MODIFIER));
    EXPECT_EQ(pindexGenesis->nStakeModifierChecksum, 0xfd11f4e7u);

    ASSERT_TRUE(ComputeNextStakeModifier(pindexGenesis, nModifier, fGenerated));
    EXPECT_EQ(nModifier, STAKE_MODIFIER_START_VALUE);
    EXPECT_TRUE(fGenerated);
}

// The parent's time decides whether a block generates, not the block's own time. Minutes are
// counted from T0: 600 and 659 seconds both fall in minute 10, while 2000 seconds falls in minute
// 33.
TEST_F(StakeModifierTest, BlockInTheModifiersIntervalInherits)
{
    LOCK(cs_main);
    AddEntry(uint256(), T0);
    const CBlockIndex* pindex1 = AddEntry(EntryHash(1), T0 + 600);
    // Parent in the same minute as the last generation: inherited, not generated.
    const CBlockIndex* pindex2 = AddEntry(EntryHash(2), T0 + 659);
    EXPECT_TRUE(pindex1->GeneratedStakeModifier());
    EXPECT_FALSE(pindex2->GeneratedStakeModifier());
    EXPECT_EQ(pindex2->nStakeModifier, STAKE_MODIFIER_START_VALUE);
    // The parent pindex2 lies in the same minute as pindex1, the last generation.
    const CBlockIndex* pindex3 = AddEntry(EntryHash(3), T0 + 2000);
    EXPECT_FALSE(pindex3->GeneratedStakeModifier());
    // Now the parent's minute is later than the last generation's.
    const CBlockIndex* pindex4 = AddEntry(EntryHash(4), T0 + 2100);
    EXPECT_TRUE(pindex4->GeneratedStakeModifier());
}

TEST_F(StakeModifierTest, ThreeCandidatesFillThreeBitsOnceEach)
{
    LOCK(cs_main);
    // Genesis goes in first and the loop adds heights 1 and 2, so a position in vEntries is also a
    // height.
    std::vector<const CBlockIndex*> vEntries{AddEntry(uint256(), T0)};
    for (int i = 1; i <= 2; i++)
        vEntries.push_back(AddEntry(EntryHash(i), T0 + 1000 * i));

    // The window of a block on top of height 2 starts at T0 + 2000 - 2087: heights 0 to 2.
    ParseArgs({"-printstakemodifier"});
    uint64_t nModifier = 0;
    bool fGenerated = false;
    const std::string strLog = CaptureLog([&] { LOCK(cs_main);
        ASSERT_TRUE(ComputeNextStakeModifier(chainActive.Tip(), nModifier, fGenerated));
    });
    // Turns the option off again so that it does not affect the log of later tests.
    ParseArgs({});
    EXPECT_TRUE(fGenerated);
    // Three candidates allow three rounds, which set bits 0 to 2 at most.
    EXPECT_LT(nModifier, 8u);

    std::vector<int> vSelectedHeights;
    std::istringstream lines(strLog);
    for (std::string strLine; std::getline(lines, strLine);) {
        const size_t nPos = strLine.find("ComputeNextStakeModifier: selected round ");
        if (nPos == std::string::npos)
            continue;
        const size_t nHeightPos = strLine.find("height=", nPos);
        ASSERT_NE(nHeightPos, std::string::npos) << strLine;
        // Skips the seven characters of "height="; stoi then stops at the first character that is
        // not a digit.
        vSelectedHeights.push_back(std::stoi(strLine.substr(nHeightPos + 7)));
    }
    ASSERT_EQ(vSelectedHeights.size(), 3u) << strLog;
    uint64_t nExpected = 0;
    for (size_t nRound = 0; nRound < vSelectedHeights.size(); nRound++) {
        const int nHeight = vSelectedHeights[nRound];
        ASSERT_GE(nHeight, 0);
        ASSERT_LE(nHeight, 2);
        // The entry picked in round r supplies bit r. Entropy bits 1, 0, 1 in that order would
        // give 1 + 4 = 5.
        nExpected |= static_cast<uint64_t>(vEntries[nHeight]->GetStakeEntropyBit()) << nRound;
    }
    std::vector<int> vSorted = vSelectedHeights;
    std::sort(vSorted.begin(), vSorted.end());
    EXPECT_EQ(vSorted, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(nModifier, nExpected);
    EXPECT_NE(strLog.find("ComputeNextStakeModifier: selection height [0, 2] map "), std::string::npos) << strLog;
}

// The chain of src/test/data/stake_modifier_reference.py, an independent model of the
// modifier: 60-second blocks up to height 100, then 15-second blocks (windows of more
// than 64 candidates), every third block proof of stake.
TEST_F(StakeModifierTest, MatchesTheReferenceModel)
{
    LOCK(cs_main);
    uint32_t nTime = 1600000000;
    AddEntry(uint256(), nTime);
    uint32_t nBase = nTime;
    for (int i = 1; i <= 300; i++) {
        nBase = chainActive.Tip()->nTime + (i <= 100 ? 60 : 15);
        // Shifts each time by -5 to +5 seconds: for i = 1, 37 % 11 is 4, so the shift is -1. Even
        // at 15-second spacing a block stays at least 10 seconds after its parent.
        nTime = nBase + (i * 37 % 11) - 5;
        AddEntry(EntryHash(i), nTime, i % 3 == 0);
    }

    struct Expected {
        int nHeight;
        uint64_t nModifier;
        uint32_t nChecksum;
    };
    // At 60-second spacing a window of 2087 seconds holds about 35 blocks, so heights 50 and 100
    // leave the upper bits zero. Height 2 still has the start value, because its parent is itself
    // the last generation.
    const Expected vExpected[] = {
        {2, 0xa95a63f3a6fbc801ULL, 0x4611be4au},   {50, 0x0000000cc039c30cULL, 0x481a3045u},
        {100, 0x0000000280116f8fULL, 0x3408efcfu}, {150, 0xb8fc21da098a0045ULL, 0xe7c67454u},
        {300, 0xf7ec48eecf033c89ULL, 0x35949f46u},
    };
    for (const Expected& e : vExpected) {
        const CBlockIndex* pindex = chainActive[e.nHeight];
        EXPECT_EQ(pindex->nStakeModifier, e.nModifier) << "height " << e.nHeight;
        EXPECT_EQ(pindex->nStakeModifierChecksum, e.nChecksum) << "height " << e.nHeight;
    }
}

TEST_F(StakeModifierTest, NoGenerationDownToGenesisFails)
{
    LOCK(cs_main);
    // These entries are inserted without Link, so neither is marked as having generated a modifier
    // and the walk back finds none.
    CBlockIndex* pindexGenesis = InsertBlockIndex(Params().HashGenesisBlock());
    CBlockIndex* pindex1 = InsertBlockIndex(EntryHash(1));
    pindex1->pprev = pindexGenesis;
    pindex1->nHeight = 1;
    uint64_t nModifier = 0;
    bool fGenerated = false;
    const std::string strLog = CaptureLog([&] {
        LOCK(cs_main);
        EXPECT_FALSE(ComputeNextStakeModifier(pindex1, nModifier, fGenerated));
    });
    EXPECT_EQ(strLog, "ERROR: GetLastStakeModifier: no generation at genesis block\n"
                      "ERROR: ComputeNextStakeModifier: unable to get last modifier\n");
    EXPECT_FALSE(fGenerated);
}

TEST_F(StakeModifierTest, KernelModifierComesFromTheFirstGenerationAnIntervalLater)
{
    LOCK(cs_main);
    const uint32_t t = T0 + 60;
    AddEntry(uint256(), T0);
    const CBlockIndex* pindexCoin = AddEntry(EntryHash(1), t);
    AddEntry(EntryHash(2), t + 1000);
    // One second short of the 2087-second interval, so this generation must be passed over. The
    // next entry, at 2200 seconds, is late enough but only inherits, which leaves height 5 as the
    // first match.
    const CBlockIndex* pindex2086 = AddEntry(EntryHash(3), t + 2086);
    AddEntry(EntryHash(4), t + 2200);
    const CBlockIndex* pindexLater = AddEntry(EntryHash(5), t + 3000);
    ASSERT_TRUE(pindex2086->GeneratedStakeModifier());
    ASSERT_FALSE(chainActive[4]->GeneratedStakeModifier());
    ASSERT_TRUE(pindexLater->GeneratedStakeModifier());
    // Without this difference the check below could not tell which generation was used.
    ASSERT_NE(pindex2086->nStakeModifier, pindexLater->nStakeModifier);

    uint64_t nModifier = 0;
    int nHeight = 0;
    int64_t nTime = 0;
    ASSERT_TRUE(GetKernelStakeModifier(pindexCoin->GetBlockHash(), nModifier, nHeight, nTime, chainActive.Tip()));
    EXPECT_EQ(nModifier, pindexLater->nStakeModifier);
    EXPECT_EQ(nHeight, 5);
    EXPECT_EQ(nTime, static_cast<int64_t>(t + 3000));

    // The tip's coin has nothing after it yet, nor has the coin on a chain that ends before
    // that generation, whatever the active chain holds; an unknown hash is not indexed.
    const std::pair<const CBlockIndex*, const CBlockIndex*> vCoinAndChainTip[] = {{pindexLater, pindexLater},
                                                                                {pindexCoin, chainActive[4]}};
    for (const auto& coinAndChainTip : vCoinAndChainTip) {
        const std::string strLog = CaptureLog([&] {
            LOCK(cs_main);
            EXPECT_FALSE(GetKernelStakeModifier(coinAndChainTip.first->GetBlockHash(), nModifier, nHeight, nTime,
                                                coinAndChainTip.second));
        });
        EXPECT_EQ(strLog, "ERROR: Null pindexNext\n\n") << coinAndChainTip.second->nHeight;
    }
    const std::string strLog = CaptureLog([&] {
        LOCK(cs_main);
        EXPECT_FALSE(GetKernelStakeModifier(EntryHash(99), nModifier, nHeight, nTime, chainActive.Tip()));
    });
    EXPECT_EQ(strLog, "ERROR: GetKernelStakeModifier() : block not indexed\n");
}

TEST_F(StakeModifierTest, RegTestKernelModifierIsTheCoinBlocksOwn)
{
    // Replaces the network chosen in SetUp. It also empties the block index, so it must come
    // before any entry is added.
    UseNetwork(CBaseChainParams::REGTEST);
    LOCK(cs_main);
    AddEntry(uint256(), T0);
    const CBlockIndex* pindexCoin = AddEntry(EntryHash(1), T0 + 60);
    uint64_t nModifier = 0;
    int nHeight = 0;
    int64_t nTime = 0;
    // The coin's block is the tip, with no later generation to find; here the lookup succeeds with
    // that block's own modifier and height.
    ASSERT_TRUE(GetKernelStakeModifier(pindexCoin->GetBlockHash(), nModifier, nHeight, nTime, chainActive.Tip()));
    EXPECT_EQ(nModifier, STAKE_MODIFIER_START_VALUE);
    EXPECT_EQ(nHeight, 1);
}

TEST(StakeModifierCheckpoints, OnlyHeightZeroIsPinned)
{
    // The same checksum that the genesis entry gets in GenesisAndFirstBlockGenerate. The later
    // heights accept whatever value they are given.
    EXPECT_TRUE(CheckModifierCheckpoint(0, 0xfd11f4e7u));
    EXPECT_FALSE(CheckModifierCheckpoint(0, 0));
    EXPECT_TRUE(CheckModifierCheckpoint(1, 0));
    EXPECT_TRUE(CheckModifierCheckpoint(250, 0x12345678u));
}
