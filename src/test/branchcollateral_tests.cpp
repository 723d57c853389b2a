#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "headeraccept.h"
#include "masternode/budgetcollateral.h"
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

} // namespace
