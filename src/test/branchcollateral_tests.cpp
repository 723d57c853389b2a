#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "headeraccept.h"
#include "masternode/budgetcollateral.h"
#include "masternode/refusedbranches.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "test/util/fakecollateralsource.h"
#include "test/util/regtestchainsetup.h"
#include "test/util/seams.h"
#include "validationstate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

/**
 * A regression-test chain on disk, tip at 8, and a branch stored beside it from 4 (5' to
 * 9', with their data); fee transactions the fake source serves from blocks of the active
 * chain or from the pool, and one inside block 6' only. The fee confirmations are 3.
 */
class BranchCollateralTest : public RegtestChainTest
{
protected:
    FakeCollateralSource source;
    ScopedSeam<CBudgetCollateralSource> installSource{SetBudgetCollateralSource, source};
    std::vector<CBlockIndex*> vSide; // vSide[h] is h' (from 5)
    uint32_t nFees = 0;

    /** A transaction that no check sees: only its id matters. */
    CTransaction Fee()
    {
        CMutableTransaction mtx;
        mtx.vin.emplace_back(COutPoint(ArithHash(3000 + nFees++), 0));
        mtx.vout.emplace_back(5 * COIN, BudgetCommitmentScript(ArithHash(nFees)));
        return CTransaction(mtx);
    }

    /** A fee the source serves from the active chain's block at nHeight (-1: the pool). */
    uint256 ServedFee(int nHeight)
    {
        const CTransaction tx = Fee();
        LOCK(cs_main);
        source.mapTxs[tx.GetHash()] = {tx, nHeight < 0 ? uint256() : chainActive[nHeight]->GetBlockHash()};
        return tx.GetHash();
    }

    CBlockIndex* StoreOn(const CBlockIndex* pprev, const std::vector<CTransaction>& vtx)
    {
        CValidationState state;
        CBlockIndex* pindex = chain->Store(chain->CreateBlock(vtx, pprev), state);
        EXPECT_NE(nullptr, pindex) << state.GetRejectReason();
        return pindex;
    }

    static bool Counts(const CBlockIndex* pindexPrev, const uint256& txid)
    {
        LOCK(cs_main);
        CBranchCollateral fees(pindexPrev);
        return fees.Counts(txid);
    }

    static CBlockIndex* Active(int nHeight)
    {
        LOCK(cs_main);
        return chainActive[nHeight];
    }

    /** A finalized budget's fee committing to nHash. */
    CTransaction FeeFor(const uint256& nHash)
    {
        CMutableTransaction mtx;
        mtx.vin.emplace_back(COutPoint(ArithHash(4000 + nFees++), 0));
        mtx.vout.emplace_back(BUDGET_FEE_TX, BudgetCommitmentScript(nHash));
        return CTransaction(mtx);
    }

    /** The side branch 5' to 9' off 4, the given transactions in 6'. */
    void StoreSideBranch(const std::vector<CTransaction>& vtxIn6)
    {
        vSide.assign(10, nullptr);
        const CBlockIndex* pprev = Active(4);
        for (int h = 5; h <= 9; h++)
            pprev = vSide[h] = StoreOn(pprev, h == 6 ? vtxIn6 : std::vector<CTransaction>{});
    }

    static BudgetCollateralStatus Check(const uint256& txid, const uint256& nHash, int* pnConf = nullptr)
    {
        LOCK(cs_main);
        std::string strError;
        int64_t nTime = 0;
        int nConf = 0;
        const BudgetCollateralStatus status = CheckBudgetCollateral(txid, nHash, strError, nTime, nConf, true);
        if (pnConf != nullptr)
            *pnConf = nConf;
        return status;
    }

    static void Note(const CBlockIndex* pindexPrev)
    {
        LOCK(cs_main);
        refusedBranches.Note(pindexPrev);
    }

    void TearDown() override
    {
        {
            LOCK(cs_main);
            refusedBranches.Clear();
        }
        RegtestChainTest::TearDown();
    }
};

TEST_F(BranchCollateralTest, AFeeCountsOnlyWhereTheBlocksOwnBranchHoldsItDeepEnough)
{
    ASSERT_EQ(3u, Params().BudgetFeeConfirmations());
    chain->ExtendEmpty(8);
    const uint256 feeLow = ServedFee(3);
    const uint256 feeHigh = ServedFee(6); // above the branch's fork
    const uint256 feePool = ServedFee(-1);
    const uint256 feeUnknown = Fee().GetHash();
    const CTransaction txSide = Fee();
    // Beside the branch, the node has the side block's fee in its pool, as after a reorganisation.
    source.mapTxs[txSide.GetHash()] = {txSide, uint256()};

    vSide.resize(10, nullptr);
    const CBlockIndex* pprev = Active(4);
    for (int h = 5; h <= 9; h++)
        pprev = vSide[h] = StoreOn(pprev, h == 6 ? std::vector<CTransaction>{txSide} : std::vector<CTransaction>{});

    const struct {
        const char* pszParent;
        const CBlockIndex* pindexPrev;
        uint256 txid;
        bool fCounts;
    } cases[] = {
        // The active tip: the collateral check's own count.
        {"tip", Active(8), feeLow, true},
        {"tip", Active(8), feeHigh, true},
        {"tip", Active(8), feePool, false},
        {"tip", Active(8), feeUnknown, true},
        // Lower on the active chain: three confirmations below the parent, not two.
        {"5", Active(5), feeLow, true},
        {"4", Active(4), feeLow, false},
        {"5", Active(5), feeHigh, false},
        // The side branch: the active chain below its fork, and its own blocks.
        {"8'", vSide[8], feeLow, true},
        {"8'", vSide[8], feeHigh, false},
        {"8'", vSide[8], txSide.GetHash(), true},
        {"7'", vSide[7], txSide.GetHash(), false},
        {"8'", vSide[8], feePool, false},
        {"8'", vSide[8], feeUnknown, true},
        // A tip elsewhere has none of the side block's transactions.
        {"tip", Active(8), txSide.GetHash(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fCounts, Counts(c.pindexPrev, c.txid)) << "parent " << c.pszParent << ", fee " << c.txid.ToString();

    // An instant lock's depth counts as on the active chain.
    source.nLockDepth = 3;
    EXPECT_TRUE(Counts(vSide[8], feePool));
    EXPECT_TRUE(Counts(vSide[8], feeHigh));
    source.nLockDepth = 0;

    // A branch the node cannot read to its fork leaves every fee counting.
    CBlockIndex* pindexHeaderOnly = nullptr;
    {
        const CBlock block = chain->CreateBlock({}, vSide[9]);
        LOCK(cs_main);
        CValidationState state;
        ASSERT_TRUE(AcceptBlockHeader(block, state, &pindexHeaderOnly));
    }
    const CBlockIndex* pindexAbove = StoreOn(pindexHeaderOnly, {});
    EXPECT_TRUE(Counts(pindexAbove, feeHigh));
    EXPECT_TRUE(Counts(pindexAbove, feePool));
}

// Only a block's own side blocks confirm a fee strictly: a fee elsewhere, or a branch that
// cannot be read, gives no count (where Counts leaves the fee counting).
TEST_F(BranchCollateralTest, SideConfirmationsCountOnlyTheBranchsOwnBlocks)
{
    chain->ExtendEmpty(8);
    const uint256 feeLow = ServedFee(3);
    const uint256 feePool = ServedFee(-1);
    const CTransaction txSide = Fee();
    StoreSideBranch({txSide});

    LOCK(cs_main);
    CBranchCollateral fees8(vSide[8]);
    CTransaction tx;
    EXPECT_EQ(std::optional<int>(3), fees8.SideConfirmations(txSide.GetHash(), &tx));
    EXPECT_EQ(txSide.GetHash(), tx.GetHash()) << "read from 6'";
    EXPECT_EQ(std::nullopt, fees8.SideConfirmations(feeLow)) << "below the fork";
    EXPECT_EQ(std::nullopt, fees8.SideConfirmations(feePool));
    CBranchCollateral fees6(vSide[6]);
    EXPECT_EQ(std::optional<int>(1), fees6.SideConfirmations(txSide.GetHash()));
    CBranchCollateral feesTip(Active(8));
    EXPECT_EQ(std::nullopt, feesTip.SideConfirmations(txSide.GetHash()));
}

// A budget whose fee only a stored side branch holds: the collateral check finds and counts
// it once a block on that branch was refused for its payee, as that block's check does.
TEST_F(BranchCollateralTest, AFeeOnARefusedBlocksBranchCountsForTheCollateralCheck)
{
    chain->ExtendEmpty(8);
    const uint256 nBudget = ArithHash(900);
    const uint256 nPooled = ArithHash(901);
    const CTransaction txSide = FeeFor(nBudget);
    const CTransaction txPooled = FeeFor(nPooled);
    // The pool holds one of the side block's fees again, as after a reorganisation.
    source.mapTxs[txPooled.GetHash()] = {txPooled, uint256()};
    StoreSideBranch({txSide, txPooled});

    EXPECT_EQ(BudgetCollateralStatus::NotFound, Check(txSide.GetHash(), nBudget));
    EXPECT_EQ(BudgetCollateralStatus::Unconfirmed, Check(txPooled.GetHash(), nPooled));
    EXPECT_TRUE(Counts(Active(8), txSide.GetHash())) << "found nowhere: admitted by the check, so counted";
    const uint64_t nGeneration = refusedBranches.Generation();
    Note(vSide[7]);
    EXPECT_EQ(nGeneration + 1, refusedBranches.Generation());
    int nConf = 0;
    EXPECT_EQ(BudgetCollateralStatus::Unconfirmed, Check(txSide.GetHash(), nBudget, &nConf))
        << "two confirmations below 8'";
    EXPECT_EQ(0, nConf);
    EXPECT_EQ(BudgetCollateralStatus::Invalid, Check(txSide.GetHash(), ArithHash(902))) << "committing to another";
    Note(vSide[8]);
    EXPECT_EQ(nGeneration + 2, refusedBranches.Generation()) << "the branch grew";
    EXPECT_EQ(BudgetCollateralStatus::Valid, Check(txSide.GetHash(), nBudget, &nConf));
    EXPECT_EQ(3, nConf);
    EXPECT_EQ(BudgetCollateralStatus::Valid, Check(txPooled.GetHash(), nPooled));
    // Taken in for the side branch only: the active chain's blocks do not count it.
    EXPECT_FALSE(Counts(Active(8), txSide.GetHash()));
    EXPECT_TRUE(Counts(vSide[8], txSide.GetHash()));
    Note(vSide[6]);
    EXPECT_EQ(nGeneration + 2, refusedBranches.Generation()) << "covered: nothing new";

    // Branches refused later push it out: its fees are found no more.
    for (size_t i = 0; i < CRefusedBranches::MAX_BRANCHES - 1; i++)
        Note(StoreOn(Active(7), {Fee()}));
    EXPECT_EQ(BudgetCollateralStatus::Valid, Check(txSide.GetHash(), nBudget)) << "eight kept";
    Note(StoreOn(Active(7), {Fee()}));
    EXPECT_EQ(BudgetCollateralStatus::NotFound, Check(txSide.GetHash(), nBudget));
}

} // namespace
