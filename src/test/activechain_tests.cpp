/*
 * Builds trees of block-index entries in memory and checks skip pointers, active-chain lookups,
 * locators, fork finding and block trust against hand-computed heights or a plain walk along
 * pprev. The pool-based tests link entries by parent without touching the global index. The last
 * test uses BlockTreeTest instead, because finding a fork from a locator resolves hashes through
 * the global block index.
 */
#include "chain.h"
#include "chainstate.h"
#include "test/util/chainsetup.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

namespace
{
// Entries outside the block index, with stable addresses and hashes.
class EntryPool
{
public:
    // The parent must already be complete, since the new entry's height and skip pointer derive
    // from it. A null parent starts another tree at height 0, and one pool may hold several trees.
    CBlockIndex* Add(CBlockIndex* pprev)
    {
        // Counting from 1 keeps the hashes distinct and keeps the first entry from getting the
        // null hash.
        hashes.push_back(uint256(hashes.size() + 1));
        entries.emplace_back();
        CBlockIndex* pindex = &entries.back();
        pindex->phashBlock = &hashes.back();
        pindex->pprev = pprev;
        pindex->nHeight = pprev ? pprev->nHeight + 1 : 0;
        // Runs last because the skip target depends on both pprev and nHeight.
        pindex->BuildSkip();
        return pindex;
    }

    // Returns the last entry added, or pprev itself when n is 0.
    CBlockIndex* AddChain(CBlockIndex* pprev, int n)
    {
        for (int i = 0; i < n; i++)
            pprev = Add(pprev);
        return pprev;
    }

    // Entries point at each other and at their hashes. Appending to a deque leaves existing
    // elements in place, whereas a growing vector would move them and leave those pointers
    // dangling.
    std::deque<CBlockIndex> entries;
    std::deque<uint256> hashes;
};

// The reference answer for GetAncestor: it follows pprev alone, so a wrong skip pointer cannot
// affect it. A height outside 0 to the entry's own gives null.
const CBlockIndex* LinearAncestor(const CBlockIndex* pindex, int nHeight)
{
    if (nHeight < 0 || nHeight > pindex->nHeight)
        return nullptr;
    while (pindex->nHeight > nHeight)
        pindex = pindex->pprev;
    return pindex;
}

// Keeps the locator's order. A hash that the pool does not hold adds nothing, so it shows up as a
// missing height in the comparison.
std::vector<int> Heights(const CBlockLocator& locator, const EntryPool& pool)
{
    std::vector<int> vHeights;
    for (const uint256& hash : locator.vHave) {
        for (const CBlockIndex& entry : pool.entries) {
            if (entry.GetBlockHash() == hash)
                vHeights.push_back(entry.nHeight);
        }
    }
    return vHeights;
}
} // namespace

TEST(SkipList, SkipHeights)
{
    // An even height clears its lowest set bit: 100 is 1100100 in binary and gives 1100000, or 96.
    // An odd height clears the two lowest set bits of the height below it and adds one: 101 goes
    // from 100 to 96 to 64, giving 65.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 4}, {7, 1}, {8, 0},
                                         {12, 8}, {13, 1}, {100, 96}, {101, 65}, {1001, 961}, {1024, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetSkipHeight(c.first), c.second) << "height " << c.first;
}

TEST(SkipList, AncestorsOfABranchingTreeMatchALinearWalk)
{
    // 100,000 entries: mostly a chain, often a fork from a recent entry, sometimes from
    // anywhere earlier.
    std::mt19937 rng(12345);
    // The generator's fixed seed grows the same tree on each run, so a failure can be repeated.
    EntryPool pool;
    std::vector<CBlockIndex*> all;
    all.push_back(pool.Add(nullptr));
    while (all.size() < 100000) {
        // Rolls 0 to 9 fork from one of the last 50 entries, 10 and 11 from anywhere, and the rest
        // extend the newest entry. The modulus is capped by the current size so that the index
        // cannot run below 0 while the tree is small.
        const unsigned int nRoll = rng() % 100;
        CBlockIndex* pprev = all.back();
        if (nRoll < 10)
            pprev = all[all.size() - 1 - rng() % std::min<size_t>(all.size(), 50)];
        else if (nRoll < 12)
            pprev = all[rng() % all.size()];
        all.push_back(pool.Add(pprev));
    }

    for (CBlockIndex* pindex : all) {
        if (pindex->nHeight >= 2) {
            ASSERT_NE(pindex->pskip, nullptr);
            ASSERT_EQ(pindex->pskip->nHeight, GetSkipHeight(pindex->nHeight));
            // The right height is not enough in a branching tree: the skip target must also lie on
            // this entry's own branch.
            ASSERT_EQ(pindex->pskip, LinearAncestor(pindex, pindex->pskip->nHeight));
        }
    }

    for (int i = 0; i < 20000; i++) {
        const CBlockIndex* pindex = all[rng() % all.size()];
        // Every height from -1 to one above the entry's own, edges included.
        const int nTarget = static_cast<int>(rng() % (pindex->nHeight + 3)) - 1;
        ASSERT_EQ(pindex->GetAncestor(nTarget), LinearAncestor(pindex, nTarget))
            << "height " << pindex->nHeight << " target " << nTarget;
    }
    // The random targets may miss the edges, so the deepest entry is checked at both ends and one
    // step beyond each.
    const CBlockIndex* pdeepest = all[0];
    for (const CBlockIndex* pindex : all) {
        if (pindex->nHeight > pdeepest->nHeight)
            pdeepest = pindex;
    }
    EXPECT_EQ(pdeepest->GetAncestor(0), all[0]);
    EXPECT_EQ(pdeepest->GetAncestor(pdeepest->nHeight), pdeepest);
    EXPECT_EQ(pdeepest->GetAncestor(pdeepest->nHeight + 1), nullptr);
    EXPECT_EQ(pdeepest->GetAncestor(-1), nullptr);
}

TEST(ActiveChain, SetTipAcrossBranches)
{
    // The fork is at height 10, tip A at 20 and tip B at 25, with heights 0 to 10 shared.
    EntryPool pool;
    CBlockIndex* pgenesis = pool.Add(nullptr);
    CBlockIndex* pfork = pool.AddChain(pgenesis, 10);
    CBlockIndex* ptipA = pool.AddChain(pfork, 10);
    CBlockIndex* ptipB = pool.AddChain(pfork, 15);

    CChain chain;
    EXPECT_EQ(chain.Tip(), nullptr);
    EXPECT_EQ(chain.Genesis(), nullptr);
    EXPECT_EQ(chain.Height(), -1);

    chain.SetTip(ptipA);
    EXPECT_EQ(chain.Height(), 20);
    EXPECT_EQ(chain.Genesis(), pgenesis);
    EXPECT_EQ(chain.Tip(), ptipA);
    EXPECT_EQ(chain[-1], nullptr);
    EXPECT_EQ(chain[21], nullptr);
    EXPECT_EQ(chain.Next(ptipA), nullptr);
    EXPECT_EQ(chain.Next(pfork), ptipA->GetAncestor(11));
    // A side entry is not contained even though its parent is, and has no next.
    EXPECT_FALSE(chain.Contains(ptipB->GetAncestor(11)));
    EXPECT_EQ(chain.Next(ptipB->GetAncestor(11)), nullptr);

    // Switching branches directly must replace heights 11 to 20 and add 21 to 25, so each height
    // is compared below.
    chain.SetTip(ptipB);
    EXPECT_EQ(chain.Height(), 25);
    for (int h = 0; h <= 25; h++)
        EXPECT_EQ(chain[h], ptipB->GetAncestor(h)) << "height " << h;
    EXPECT_TRUE(chain.Contains(pfork));
    // Height 20 still exists in the chain but holds another entry, so containment has to compare
    // entries and not heights.
    EXPECT_FALSE(chain.Contains(ptipA));
    EXPECT_EQ(chain.Next(pfork), ptipB->GetAncestor(11));

    // Back to a lower entry of the same branch: the chain ends there.
    chain.SetTip(ptipB->GetAncestor(12));
    EXPECT_EQ(chain.Height(), 12);
    EXPECT_EQ(chain.Tip(), ptipB->GetAncestor(12));

    chain.SetTip(nullptr);
    EXPECT_EQ(chain.Height(), -1);
    EXPECT_EQ(chain.Tip(), nullptr);
}

TEST(ActiveChain, LocatorOfAThousandBlocks)
{
    EntryPool pool;
    CBlockIndex* ptip = pool.AddChain(pool.Add(nullptr), 1000);
    CChain chain;
    chain.SetTip(ptip);

    // Twelve consecutive heights come first, then the step doubles: 989 - 2 = 987, 987 - 4 = 983,
    // and so on down to 479. The next step of 512 would pass below 0, so it stops at genesis.
    const std::vector<int> expected = {1000, 999, 998, 997, 996, 995, 994, 993, 992, 991, 990, 989,
                                       987, 983, 975, 959, 927, 863, 735, 479, 0};
    EXPECT_EQ(Heights(chain.GetLocator(), pool), expected);
    EXPECT_EQ(Heights(chain.GetLocator(ptip), pool), expected);

    // Genesis is listed once even when it is the start, and a short chain ends before the steps
    // begin to double.
    EXPECT_EQ(Heights(chain.GetLocator(chain.Genesis()), pool), std::vector<int>{0});
    EXPECT_EQ(Heights(chain.GetLocator(chain[5]), pool), (std::vector<int>{5, 4, 3, 2, 1, 0}));
    EXPECT_TRUE(CChain().GetLocator().IsNull());

    // Off the chain: starts at the entry, reaches genesis through its ancestors.
    CBlockIndex* pside = pool.AddChain(chain[900], 30);
    const CBlockLocator side = chain.GetLocator(pside);
    EXPECT_EQ(side.vHave.front(), pside->GetBlockHash());
    EXPECT_EQ(side.vHave.back(), chain.Genesis()->GetBlockHash());
    // The side branch leaves the chain at 900, so heights 930 to 905 are side entries and those
    // from 889 down belong to the chain.
    const std::vector<int> sideHeights = Heights(side, pool);
    EXPECT_EQ(sideHeights, (std::vector<int>{930, 929, 928, 927, 926, 925, 924, 923, 922, 921, 920, 919,
                                             917, 913, 905, 889, 857, 793, 665, 409, 0}));
}

TEST(ActiveChain, FindFork)
{
    // The fork is at height 10, the tip at 20, the side tip at 40 and pabove at 25, so two of the
    // starting points are higher than the chain itself.
    EntryPool pool;
    CBlockIndex* pgenesis = pool.Add(nullptr);
    CBlockIndex* pfork = pool.AddChain(pgenesis, 10);
    CBlockIndex* ptip = pool.AddChain(pfork, 10);
    CBlockIndex* pside = pool.AddChain(pfork, 30);
    CBlockIndex* pabove = pool.AddChain(ptip, 5);

    CChain chain;
    EXPECT_EQ(chain.FindFork(ptip), nullptr);
    chain.SetTip(ptip);
    EXPECT_EQ(chain.FindFork(chain[15]), chain[15]);
    EXPECT_EQ(chain.FindFork(pabove), ptip);
    EXPECT_EQ(chain.FindFork(pside), pfork);
    EXPECT_EQ(chain.FindFork(pside->GetAncestor(12)), pfork);

    // Another tree meets the chain nowhere.
    EXPECT_EQ(chain.FindFork(pool.AddChain(pool.Add(nullptr), 3)), nullptr);
}

TEST(ActiveChain, BlockTrust)
{
    CBlockIndex entry;
    entry.nBits = 0;
    EXPECT_EQ(GetBlockTrust(entry), uint256());
    entry.SetProofOfStake();
    EXPECT_EQ(GetBlockTrust(entry), uint256());

    // A proof-of-work target of 2^235 or more gets the minimum trust of 1.
    entry.nFlags = 0;
    entry.nBits = uint256(uint256(1) << 235).GetCompact();
    EXPECT_EQ(GetBlockTrust(entry), uint256(1));
    // The quotient is just under 64, and integer division drops the fraction.
    entry.nBits = uint256(uint256(1) << 230).GetCompact();
    EXPECT_EQ(GetBlockTrust(entry), uint256(63)); // (2^236 - 1) / (2^230 + 1)
}

class ActiveChainIndexTest : public BlockTreeTest
{
};

TEST_F(ActiveChainIndexTest, LookupsThroughTheBlockIndex)
{
    LOCK(cs_main);
    // Heights are 0 for genesis, 5 for the fork, 10 for the tip and 8 for the side tip.
    CBlockIndex* pgenesis = AddBlocks(nullptr, 1);
    CBlockIndex* pfork = AddBlocks(pgenesis, 5);
    CBlockIndex* ptip = AddBlocks(pfork, 5);
    CBlockIndex* pside = AddBlocks(pfork, 3);
    Activate(ptip);

    EXPECT_TRUE(IsBlockHashInChain(ptip->GetBlockHash()));
    EXPECT_TRUE(IsBlockHashInChain(pfork->GetBlockHash()));
    EXPECT_FALSE(IsBlockHashInChain(pside->GetBlockHash()));
    EXPECT_FALSE(IsBlockHashInChain(uint256()));
    EXPECT_FALSE(IsBlockHashInChain(uint256(424242)));

    CBlockLocator locator;
    // With no hash, or with unknown hashes alone, the search falls back to the chain's genesis.
    EXPECT_EQ(chainActive.FindForkInGlobalIndex(locator), pgenesis);
    locator.vHave = {uint256(424242), uint256(77)};
    EXPECT_EQ(chainActive.FindForkInGlobalIndex(locator), pgenesis);
    // The side entries at heights 8 to 6 are in the index but off the chain, so they are passed
    // over until the fork at 5.
    locator = chainActive.GetLocator(pside);
    EXPECT_EQ(chainActive.FindForkInGlobalIndex(locator), pfork);
    // The first hash on the chain wins, so one put in front takes precedence over the fork.
    locator.vHave.insert(locator.vHave.begin(), ptip->pprev->GetBlockHash());
    EXPECT_EQ(chainActive.FindForkInGlobalIndex(locator), ptip->pprev);

    // An empty chain has no genesis to fall back on, so the result is null.
    EXPECT_EQ(CChain().FindForkInGlobalIndex(locator), nullptr);
}
