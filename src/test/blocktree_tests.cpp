/*
 * Checks the bookkeeping of the block tree: creating entries, linking blocks whose data comes
 * before that of their parents, keeping the candidates for the best tip, clearing failures,
 * unloading, and the consistency check over the whole tree. The tests build small trees with
 * helpers of the base fixture and then look directly at the global maps, sets and counters, which
 * are guarded by cs_main. The last fixture builds one tree with every kind of entry; its tests
 * show that the intact tree passes, and then damage one thing at a time in a child process and
 * expect the matching assertion to stop it.
 */
#include "blocktree.h"
#include "chainstate.h"
#include "test/util/chainsetup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// A death-test pattern (POSIX extended) matching the text literally.
std::string Literal(const std::string& str)
{
    std::string strOut;
    for (char c : str) {
        // Assertion texts are full of parentheses, bars and stars, which a pattern would read as
        // operators. With this, a.b() becomes a\.b\(\).
        if (std::string(".[]()*+?{}|^$\\").find(c) != std::string::npos)
            strOut += '\\';
        strOut += c;
    }
    return strOut;
}

// Several children can wait under the same parent, so the whole range of that key is searched and
// not just its first element.
bool IsUnlinked(CBlockIndex* pparent, CBlockIndex* pchild) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    auto range = mapBlocksUnlinked.equal_range(pparent);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == pchild)
            return true;
    }
    return false;
}
} // namespace

// Adds nothing to the base fixture but a suite name for the tests below.
class BlockTreeBookkeepingTest : public BlockTreeTest
{
};

namespace {
// A global, because a plain function added as a step has no other place to keep its count.
int nPlainStepRuns = 0;
void CountPlainStepRun()
{
    nPlainStepRuns++;
}
} // namespace

TEST_F(BlockTreeBookkeepingTest, InsertBlockIndex)
{
    LOCK(cs_main);
    // The null hash stands for no block, so no entry is made for it.
    EXPECT_EQ(InsertBlockIndex(uint256()), nullptr);
    EXPECT_TRUE(mapBlockIndex.empty());

    CBlockIndex* pindex = InsertBlockIndex(uint256(5));
    ASSERT_NE(pindex, nullptr);
    EXPECT_EQ(pindex->GetBlockHash(), uint256(5));
    // The entry refers to the key inside the map and holds no copy, so its hash is valid only as
    // long as the map element exists.
    EXPECT_EQ(&pindex->GetBlockHash(), &mapBlockIndex.find(uint256(5))->first);
    EXPECT_EQ(pindex->nStatus, 0u);
    EXPECT_TRUE(pindex->prevoutStake.IsNull());
    // A known hash gives back the existing entry, so pointers to it held elsewhere stay good.
    EXPECT_EQ(InsertBlockIndex(uint256(5)), pindex);
    EXPECT_EQ(mapBlockIndex.size(), 1u);
}

TEST_F(BlockTreeBookkeepingTest, DataArrivingBeforeTheParentsWaitsAndIsLinkedLater)
{
    LOCK(cs_main);
    CBlockIndex* pgenesis = AddBlocks(nullptr, 1);
    EXPECT_EQ(pgenesis->nSequenceId, 1u);
    EXPECT_EQ(pgenesis->nChainTx, 1u);
    Activate(pgenesis);

    // Headers only for now: genesis, a, b, and then c and c2 side by side on b.
    CBlockIndex* pa = AddHeader(pgenesis);
    CBlockIndex* pb = AddHeader(pa);
    CBlockIndex* pc = AddHeader(pb);
    CBlockIndex* pc2 = AddHeader(pb);

    // c and c2 arrive first: they wait under b; b waits under a.
    ReceiveData(pc);
    ReceiveData(pc2);
    EXPECT_TRUE(pc->nStatus & BLOCK_HAVE_DATA);
    // The entry reaches the transactions level by its own data. The count of chain transactions
    // and the sequence id stay 0 until all ancestors have their data too.
    EXPECT_TRUE(pc->IsValid(BLOCK_VALID_TRANSACTIONS));
    EXPECT_EQ(pc->nChainTx, 0u);
    EXPECT_EQ(pc->nSequenceId, 0u);
    EXPECT_TRUE(setDirtyBlockIndex.count(pc));
    EXPECT_TRUE(IsUnlinked(pb, pc));
    EXPECT_TRUE(IsUnlinked(pb, pc2));
    ReceiveData(pb);
    EXPECT_TRUE(IsUnlinked(pa, pb));
    // Only the active genesis block; blocks that wait are not candidates.
    EXPECT_EQ(setBlockIndexCandidates.size(), 1u);
    CheckBlockIndex();

    // a links the whole subtree, breadth first: a, b, then c and c2.
    ReceiveData(pa);
    EXPECT_TRUE(mapBlocksUnlinked.empty());
    EXPECT_EQ(pa->nSequenceId, 2u);
    EXPECT_EQ(pb->nSequenceId, 3u);
    EXPECT_EQ(pc->nSequenceId, 4u);
    EXPECT_EQ(pc2->nSequenceId, 5u);
    // The count runs from genesis with one transaction in each block: 2 for a, 3 for b and 4 for c
    // and c2.
    EXPECT_EQ(pa->nChainTx, 2u);
    EXPECT_EQ(pc->nChainTx, 4u);
    EXPECT_EQ(pc2->nChainTx, 4u);
    EXPECT_TRUE(setBlockIndexCandidates.count(pc));
    EXPECT_TRUE(setBlockIndexCandidates.count(pc2));
    // Equal work: c was linked first, so it is the best candidate.
    EXPECT_EQ(*setBlockIndexCandidates.rbegin(), pc);
    CheckBlockIndex();

    // Behind a failed parent nothing waits.
    CBlockIndex* pbad = AddHeader(pgenesis);
    CBlockIndex* pbadChild = AddHeader(pbad);
    // The mark has to be there before the data of the child arrives, because that is when it is
    // decided whether the child waits.
    pbad->nStatus |= BLOCK_FAILED_VALID;
    ReceiveData(pbadChild);
    EXPECT_FALSE(IsUnlinked(pbad, pbadChild));
    EXPECT_EQ(pbadChild->nChainTx, 0u);
}

TEST_F(BlockTreeBookkeepingTest, CandidatesBelowTheTipAreLeftOutAndPruned)
{
    LOCK(cs_main);
    CBlockIndex* pgenesis = AddBlocks(nullptr, 1);
    // Heights: the fork at 2, the tip at 5 and the side block at 3.
    CBlockIndex* pfork = AddBlocks(pgenesis, 2);
    CBlockIndex* ptip = AddBlocks(pfork, 3);
    CBlockIndex* pside = AddBlocks(pfork, 1);
    EXPECT_TRUE(setBlockIndexCandidates.count(pside)); // no tip yet when it came
    Activate(ptip);
    // Activating the tip prunes the candidates with less work, the side block among them.
    EXPECT_EQ(setBlockIndexCandidates.size(), 1u);
    EXPECT_EQ(*setBlockIndexCandidates.begin(), ptip);

    // Arriving below the tip: never a candidate.
    CBlockIndex* pside2 = AddBlocks(pside, 1);
    EXPECT_FALSE(setBlockIndexCandidates.count(pside2));
    CheckBlockIndex();
}

TEST_F(BlockTreeBookkeepingTest, ReconsiderBlockClearsTheFailureOfABranch)
{
    LOCK(cs_main);
    // Heights: the fork at 3, the tip at 5, the failed block at 4, pmid at 5 and pbest at 7; the
    // block with a header only is at 6.
    CBlockIndex* pgenesis = AddBlocks(nullptr, 1);
    CBlockIndex* pfork = AddBlocks(pgenesis, 3);
    CBlockIndex* ptip = AddBlocks(pfork, 2);
    Activate(ptip);

    // A heavier branch that failed at its first block; its children carry the mark of
    // the failed ancestor, one of them without data.
    CBlockIndex* pfailed = AddBlocks(pfork, 1);
    CBlockIndex* pmid = AddBlocks(pfailed, 1);
    CBlockIndex* pbest = AddBlocks(pmid, 2);
    CBlockIndex* pheaderOnly = AddHeader(pmid);
    CBlockIndex* pother = AddBlocks(pfork, 1); // a sibling that did not fail
    pfailed->nStatus |= BLOCK_FAILED_VALID;
    for (CBlockIndex* pindex : {pmid, pbest, pbest->pprev, pheaderOnly})
        pindex->nStatus |= BLOCK_FAILED_CHILD;
    // They were added as good blocks and became candidates then. They are taken out by hand, so
    // that the reconsidering has to put them back.
    for (CBlockIndex* pindex : {pfailed, pmid, pbest, pbest->pprev})
        setBlockIndexCandidates.erase(pindex);
    pindexBestInvalid = pbest;
    // Emptied so that what is found in it later was marked by ReconsiderBlock and not by the
    // building of the tree.
    setDirtyBlockIndex.clear();
    CheckBlockIndex();

    CValidationState state;
    // Called on a block in the middle of the branch: the failure is cleared in both directions, up
    // to pfailed and down to all descendants.
    EXPECT_TRUE(ReconsiderBlock(state, pmid));
    EXPECT_TRUE(state.IsValid());
    for (CBlockIndex* pindex : {pfailed, pmid, pbest, pbest->pprev, pheaderOnly}) {
        EXPECT_EQ(pindex->nStatus & BLOCK_FAILED_MASK, 0u);
        EXPECT_TRUE(setDirtyBlockIndex.count(pindex));
    }
    EXPECT_FALSE(setDirtyBlockIndex.count(pother));
    EXPECT_EQ(pindexBestInvalid, nullptr);
    // The blocks of the branch above the tip's work are candidates again; pmid has the
    // tip's work but arrived later, the header has no data, and pfailed, above pmid, was
    // not a descendant.
    EXPECT_TRUE(setBlockIndexCandidates.count(pbest));
    EXPECT_TRUE(setBlockIndexCandidates.count(pbest->pprev));
    EXPECT_FALSE(setBlockIndexCandidates.count(pmid));
    EXPECT_FALSE(setBlockIndexCandidates.count(pheaderOnly));
    EXPECT_FALSE(setBlockIndexCandidates.count(pfailed));
    EXPECT_EQ(*setBlockIndexCandidates.rbegin(), pbest);
}

// An owner that adds its step at every set-up (opening the block tree database does)
// still has it run once per unload; the reset between cases removes it.
TEST_F(BlockTreeBookkeepingTest, APlainFunctionStepAddedAgainRunsOnce)
{
    nPlainStepRuns = 0;
    // The second call must not add a second run: steps that are the same plain function count as
    // one.
    AddUnloadBlockIndexStep(CountPlainStepRun);
    AddUnloadBlockIndexStep(CountPlainStepRun);
    UnloadBlockIndex();
    EXPECT_EQ(nPlainStepRuns, 1);
    ClearUnloadBlockIndexSteps();
    UnloadBlockIndex();
    EXPECT_EQ(nPlainStepRuns, 1);
}

TEST_F(BlockTreeBookkeepingTest, UnloadEmptiesTheStateAndRunsTheOwnersSteps)
{
    // The step (removed again between cases) keeps its state in statics.
    static int nStepRuns = 0;
    static size_t nEntriesDuringStep = 0;
    // Without captures, hence the statics. The size is read without the lock annotation, as the
    // lambda cannot state what its caller holds.
    AddUnloadBlockIndexStep([]() NO_THREAD_SAFETY_ANALYSIS {
        nStepRuns++;
        nEntriesDuringStep = mapBlockIndex.size();
    });
    // Statics keep their value when the test is repeated in one process, so the count starts over
    // here.
    nStepRuns = 0;

    {
        LOCK(cs_main);
        // Four blocks and the header on top make the five entries that the step is expected to
        // see.
        CBlockIndex* ptip = AddBlocks(nullptr, 4);
        Activate(ptip);
        AddHeader(ptip);
        pindexBestHeader = ptip;
        pindexBestInvalid = ptip;
        pindexBestForkTip = ptip;
        // From here on each variable gets some value other than its empty one, or the checks after
        // the unload would prove nothing.
        mapBlockSource[ptip->GetBlockHash()] = 3;
        nSyncRequestedPeers = 2;
        nPreferredSources = 1;
        nValidatedInFlight = 5;
    }

    UnloadBlockIndex();
    LOCK(cs_main);
    EXPECT_EQ(nStepRuns, 1);
    EXPECT_EQ(nEntriesDuringStep, 5u); // the steps run before the entries go
    EXPECT_TRUE(mapBlockIndex.empty());
    EXPECT_EQ(chainActive.Tip(), nullptr);
    EXPECT_TRUE(setBlockIndexCandidates.empty());
    EXPECT_TRUE(setDirtyBlockIndex.empty());
    EXPECT_TRUE(mapBlocksUnlinked.empty());
    EXPECT_TRUE(mapBlockSource.empty());
    EXPECT_EQ(pindexBestHeader, nullptr);
    EXPECT_EQ(pindexBestInvalid, nullptr);
    EXPECT_EQ(pindexBestForkTip, nullptr);
    EXPECT_EQ(nSyncRequestedPeers, 0);
    EXPECT_EQ(nPreferredSources, 0);
    EXPECT_EQ(nValidatedInFlight, 0);

    // The sequence counter starts again at 1.
    CBlockIndex* pgenesis = AddBlocks(nullptr, 1);
    EXPECT_EQ(pgenesis->nSequenceId, 1u);
}

TEST_F(BlockTreeBookkeepingTest, SuperMajorityCountsVersionsInTheWindow)
{
    LOCK(cs_main);
    // Ten entries in all, five of each version once the loop below is done.
    CBlockIndex* ptip = AddHeaders(AddHeader(nullptr), 9);
    int nVersion = 1;
    for (CBlockIndex* pindex = ptip; pindex; pindex = pindex->pprev)
        pindex->nVersion = (nVersion++ % 2) ? 4 : 3; // 4, 3, 4, 3, ... from the tip

    // With the main network's window of 0 only a required count of 0 passes.
    EXPECT_TRUE(CBlockIndex::IsSuperMajority(4, nullptr, 0));
    EXPECT_FALSE(CBlockIndex::IsSuperMajority(4, ptip, 1));

    ModifiableParams()->SetToCheckBlockUpgradeMajority(6);
    // The window covers 4, 3, 4, 3, 4, 3 from the tip down, so three of the six reach version 4.
    EXPECT_TRUE(CBlockIndex::IsSuperMajority(4, ptip, 3));
    EXPECT_FALSE(CBlockIndex::IsSuperMajority(4, ptip, 4));
    // Higher versions count as well: all six entries are at least 3.
    EXPECT_TRUE(CBlockIndex::IsSuperMajority(3, ptip, 6));
    // The chain (10 entries) ends before a window of 20 does.
    ModifiableParams()->SetToCheckBlockUpgradeMajority(20);
    // The walk stops at the first entry, and the five of version 4 in the whole chain are all
    // there is to count.
    EXPECT_TRUE(CBlockIndex::IsSuperMajority(4, ptip, 5));
    EXPECT_FALSE(CBlockIndex::IsSuperMajority(4, ptip, 6));
    // Back to the value the test started with, as the parameters are global.
    ModifiableParams()->SetToCheckBlockUpgradeMajority(0);
}

TEST_F(BlockTreeBookkeepingTest, PruningEveryCandidateAway)
{
    // The child process runs the test anew up to the statement, so the tree is built and damaged
    // in the child only.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Once the tip is active it is the only candidate that pruning would keep. With it erased,
    // nothing is left, which the assertion forbids.
    EXPECT_DEATH(
        {
            LOCK(cs_main);
            CBlockIndex* ptip = AddBlocks(nullptr, 2);
            Activate(ptip);
            setBlockIndexCandidates.erase(ptip);
            PruneBlockIndexCandidates();
        },
        Literal("!setBlockIndexCandidates.empty()"));
}

// A tree with every kind of entry: the active chain, a complete side branch below the
// tip, a heavier branch of headers only, a block waiting for the data of its parent, a
// heavier failed branch still among the candidates, and a waiting block whose parent
// failed.
class CheckBlockIndexTest : public BlockTreeTest
{
public:
    // Heights, with genesis at 0: the fork is at 5, the tip at 11, the side branch ends at 7 and
    // the branch of headers at 17. The gap is at 9 with the waiting block at 10, the failed block
    // at 10 with its last descendant at 13, and the invalid gap at 8 with its waiting child at 9.
    // The rows of the death test below count on this layout.
    void Build() EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        pgenesis = AddBlocks(nullptr, 1);
        pfork = AddBlocks(pgenesis, 5);
        ptip = AddBlocks(pfork, 6);
        pside = AddBlocks(pfork, 2);
        pheaders = AddHeaders(pfork, 12);
        pgap = AddHeader(ptip->GetAncestor(8));
        pwaiting = AddHeader(pgap);
        // Data for the child but none for pgap: this is what puts it into the unlinked map.
        ReceiveData(pwaiting);
        pfailed = AddBlocks(ptip->GetAncestor(9), 1);
        pfailedChild = AddBlocks(pfailed, 3);
        pinvalidGap = AddHeader(ptip->GetAncestor(7));
        pinvalidWaiting = AddHeader(pinvalidGap);
        ReceiveData(pinvalidWaiting);
        // Has to come before the failure marks. At 13 the end of the later failed branch has more
        // work than the tip, so pruning leaves it among the candidates.
        Activate(ptip);
        // Failed after the fact: the candidates and the waiting child stay where they are.
        pfailed->nStatus |= BLOCK_FAILED_VALID;
        // From height 13 down to 11; pfailed itself carries the other mark.
        for (CBlockIndex* pindex = pfailedChild; pindex != pfailed; pindex = pindex->pprev)
            pindex->nStatus |= BLOCK_FAILED_CHILD;
        pinvalidGap->nStatus |= BLOCK_FAILED_VALID;
        pinvalidWaiting->nStatus |= BLOCK_FAILED_CHILD;
    }

    // Set by Build and not owned: the entries belong to the block index. Public, because the
    // functions in the table below reach them through a reference to this class, which a derived
    // test class may not do with protected members.
    CBlockIndex* pgenesis = nullptr;
    CBlockIndex* pfork = nullptr;
    CBlockIndex* ptip = nullptr;
    CBlockIndex* pside = nullptr;
    CBlockIndex* pheaders = nullptr;
    CBlockIndex* pgap = nullptr;
    CBlockIndex* pwaiting = nullptr;
    CBlockIndex* pfailed = nullptr;
    CBlockIndex* pfailedChild = nullptr;
    CBlockIndex* pinvalidGap = nullptr;
    CBlockIndex* pinvalidWaiting = nullptr;
};

TEST_F(CheckBlockIndexTest, AGoodTreePassesAndDeepChainsNeedNoRecursion)
{
    {
        LOCK(cs_main);
        Build();
        EXPECT_TRUE(IsUnlinked(pgap, pwaiting));
        EXPECT_TRUE(IsUnlinked(pinvalidGap, pinvalidWaiting));
        EXPECT_TRUE(setBlockIndexCandidates.count(pfailedChild));
    }
    CheckBlockIndex();

    // A chain far deeper than a recursive walk could go.
    {
        LOCK(cs_main);
        // On top of the tip at 11, which makes a single line of more than 100,000 entries.
        CBlockIndex* pdeep = AddBlocks(ptip, 100000);
        Activate(pdeep);
    }
    CheckBlockIndex();

    // Switched off it checks nothing.
    {
        LOCK(cs_main);
        // The tip is at 11, so this breaks the height rule. The check would abort if it still ran.
        ptip->nHeight = 1;
    }
    fCheckBlockIndex = false;
    CheckBlockIndex();
}

// For each row a child process builds the tree, applies the damage and runs the check. The row
// passes if the child dies with exactly the named assertion.
TEST_F(CheckBlockIndexTest, EachBrokenInvariantStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    // fnBreak damages the freshly built tree. pszAssertion is the asserted expression as the
    // program prints it, so it has to be changed along with the wording of the assertion, spaces
    // included.
    struct Breakage {
        const char* name;
        std::function<void(CheckBlockIndexTest&)> fnBreak;
        const char* pszAssertion;
    };
    // Only the first assertion to fail is printed, so each row must leave intact whatever is
    // checked before the rule it aims at.
    const Breakage breakages[] = {
        {"genesis with another hash",
         [](CheckBlockIndexTest& t) NO_THREAD_SAFETY_ANALYSIS {
             // The same entry goes back in under another hash. Its phashBlock pointed at the key
             // just erased, so it is set to the key of the new element.
             mapBlockIndex.erase(t.pgenesis->GetBlockHash());
             t.pgenesis->phashBlock = &mapBlockIndex.emplace(uint256(1), t.pgenesis).first->first;
         },
         "pindex->GetBlockHash() == Params().HashGenesisBlock()"},
        {"active chain starting elsewhere",
         [](CheckBlockIndexTest&) NO_THREAD_SAFETY_ANALYSIS {
             // Static, because chainActive keeps the pointer after the function has returned.
             static CBlockIndex otherGenesis;
             chainActive.SetTip(&otherGenesis);
         },
         "pindex == chainActive.Genesis()"},
        {"data without transactions",
         [](CheckBlockIndexTest& t) { t.pside->nTx = 0; },
         "!(pindex->nStatus & BLOCK_HAVE_DATA) == (pindex->nTx == 0)"},
        {"transactions below the transactions level",
         [](CheckBlockIndexTest& t) { t.pside->nStatus = (t.pside->nStatus & ~BLOCK_VALID_MASK) | BLOCK_VALID_TREE; },
         "((pindex->nStatus & BLOCK_VALID_MASK) >= BLOCK_VALID_TRANSACTIONS) == (pindex->nTx > 0)"},
        {"a sequence id without chain transactions",
         [](CheckBlockIndexTest& t) { t.pheaders->nSequenceId = 9; },
         "pindex->nSequenceId == 0"},
        {"chain transactions above missing data",
         [](CheckBlockIndexTest& t) { t.pheaders->nChainTx = 40; },
         "(pindexFirstMissing != NULL) == (pindex->nChainTx == 0)"},
        {"a wrong height",
         [](CheckBlockIndexTest& t) { t.pside->nHeight += 1; },
         "pindex->nHeight == nHeight"},
        {"less work than the parent",
         [](CheckBlockIndexTest& t) { t.pside->nChainWork = t.pside->pprev->nChainWork - 1; },
         "pindex->pprev == NULL || pindex->nChainWork >= pindex->pprev->nChainWork"},
        {"no skip pointer",
         [](CheckBlockIndexTest& t) { t.pside->pskip = nullptr; },
         "nHeight < 2 || (pindex->pskip && (pindex->pskip->nHeight < nHeight))"},
        {"a header below the tree level",
         [](CheckBlockIndexTest& t) { t.pheaders->nStatus &= ~BLOCK_VALID_MASK; },
         "pindexFirstNotTreeValid == NULL"},
        {"chain level above an entry below it",
         [](CheckBlockIndexTest& t) { t.pside->nStatus = (t.pside->nStatus & ~BLOCK_VALID_MASK) | BLOCK_VALID_CHAIN; },
         "pindexFirstNotChainValid == NULL"},
        {"scripts level above an entry below it",
         [](CheckBlockIndexTest& t) {
             // The parent is raised to the chain level, so that the check of that level passes for
             // pside and only the one for scripts is left to fail.
             t.pside->pprev->nStatus = (t.pside->pprev->nStatus & ~BLOCK_VALID_MASK) | BLOCK_VALID_CHAIN;
             t.pside->nStatus = (t.pside->nStatus & ~BLOCK_VALID_MASK) | BLOCK_VALID_SCRIPTS;
         },
         "pindexFirstNotScriptsValid == NULL"},
        {"a failure mark without a failed ancestor",
         [](CheckBlockIndexTest& t) { t.pside->nStatus |= BLOCK_FAILED_CHILD; },
         "(pindex->nStatus & BLOCK_FAILED_MASK) == 0"},
        {"the tip missing from the candidates",
         [](CheckBlockIndexTest& t) NO_THREAD_SAFETY_ANALYSIS { setBlockIndexCandidates.erase(t.ptip); },
         "setBlockIndexCandidates.count(pindex)"},
        {"a candidate below the tip",
         [](CheckBlockIndexTest& t) NO_THREAD_SAFETY_ANALYSIS { setBlockIndexCandidates.insert(t.pside); },
         "setBlockIndexCandidates.count(pindex) == 0"},
        {"a waiting block missing from the unlinked map",
         [](CheckBlockIndexTest& t) NO_THREAD_SAFETY_ANALYSIS { mapBlocksUnlinked.erase(t.pgap); },
         "foundInUnlinked"},
        {"a linked block in the unlinked map",
         [](CheckBlockIndexTest& t) NO_THREAD_SAFETY_ANALYSIS {
             // All ancestors of pside have their data, so it is already linked and has no place
             // among the waiting blocks.
             mapBlocksUnlinked.insert(std::make_pair(t.pside->pprev, t.pside));
         },
         "!foundInUnlinked"},
        {"a second entry without a parent",
         [](CheckBlockIndexTest& t) NO_THREAD_SAFETY_ANALYSIS { t.pside->pprev = nullptr; },
         "rangeGenesis.first == rangeGenesis.second"},
        {"an entry the walk cannot reach",
         [](CheckBlockIndexTest& t) {
             // The parent is not in the block index. The walk goes from genesis to children and
             // never meets this entry, so it ends with fewer nodes than there are entries.
             static CBlockIndex outside;
             t.pheaders->pprev = &outside;
         },
         "nNodes == forward.size()"},
        {"entries but no active chain",
         [](CheckBlockIndexTest&) NO_THREAD_SAFETY_ANALYSIS { chainActive.SetTip(nullptr); },
         "mapBlockIndex.size() <= 1"},
    };

    for (const Breakage& breakage : breakages) {
        SCOPED_TRACE(breakage.name);
        // Building and breaking are both part of the statement, so they happen in the child. The
        // tree of the parent process stays empty and no row sees the damage of another.
        EXPECT_DEATH(
            {
                {
                    LOCK(cs_main);
                    Build();
                    breakage.fnBreak(*this);
                }
                CheckBlockIndex();
            },
            Literal(std::string("Assertion `") + breakage.pszAssertion + "' failed"));
    }
}
