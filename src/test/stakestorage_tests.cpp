#include "kernel.h"

#include "blocksignature.h"
#include "chainstate.h"
#include "stakeinput.h"
#include "validationstate.h"

#include "test/stakingtestchain.h"
#include "test/storagechain.h"
#include "test/util/eccenvironment.h"
#include "test/util/storagesetup.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The default storage, counting the lookups that read block files.
class CountingStakeStorage : public CDefaultStakeStorage
{
public:
    mutable int nBlockFileReads = 0;

    bool GetTransaction(const uint256& hash, CTransaction& tx, uint256& hashBlock) const override
    {
        ++nBlockFileReads;
        return CDefaultStakeStorage::GetTransaction(hash, tx, hashBlock);
    }
};

// A staked block checked against blocks stored in block files, through the default
// stake storage (regression-test network: the kernel uses the coin block's modifier).
class StakeStorageTest : public ChainStorageTest
{
protected:
    StakingTestChain staking;

    CountingStakeStorage counting;

    void TearDown() override
    {
        SetStakeStorage(nullptr);
        fTxIndex = true;
        ChainStorageTest::TearDown();
    }

    /** A genesis block, then a block whose coinbase pays vout, then three more; the
     *  funding block's entry. Funding transactions are found through their coins and their
     *  block, not an index. */
    const CBlockIndex* BuildFundedChain(const std::vector<CTxOut>& vout, CBlock& blockFunding)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        fTxIndex = false;
        CBlock genesis;
        genesis.nTime = T0;
        genesis.vtx.push_back(staking.Coinbase({}));
        StoreAndConnect(genesis);
        blockFunding.nTime = T0 + 60;
        blockFunding.vtx.push_back(staking.Coinbase(vout));
        const CBlockIndex* pindexFunding = StoreAndConnect(blockFunding);
        for (int i = 0; i < 3; i++) {
            CBlock block;
            block.nTime = chainActive.Tip()->nTime + 60;
            block.vtx.push_back(staking.Coinbase({}));
            StoreAndConnect(block);
        }
        return pindexFunding;
    }

    static const uint32_t T0 = 1600000000;
    /** A target at which the funding output of 1,000 coins hits about once in 50 tries. */
    const uint32_t STAKE_BITS = StakingTestChain::TargetForOdds(1000 * COIN, 50);

    /** A signed block on the tip staking output 0 of the funding block's coinbase. */
    CBlock StakedBlock(const CBlock& blockFunding) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        CBlock block;
        EXPECT_TRUE(staking.CreateStakedBlock(blockFunding.vtx[0], 0, STAKE_BITS, chainActive.Tip()->nTime + 1, block));
        return block;
    }

    /** Connects a block on the tip that spends output n of tx. */
    void SpendOnTip(const CTransaction& tx, uint32_t n) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        CMutableTransaction mtxSpend;
        mtxSpend.vin.emplace_back(tx.GetHash(), n);
        mtxSpend.vout.emplace_back(tx.vout[n].nValue - COIN, CScript() << OP_TRUE);
        CBlock block;
        block.nTime = chainActive.Tip()->nTime + 60;
        block.vtx.push_back(staking.Coinbase({}));
        block.vtx.push_back(CTransaction(mtxSpend));
        StoreAndConnect(block);
    }

    CBlockIndex* StoreAndConnect(CBlock& block) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        CBlockIndex* pprev = chainActive.Tip();
        if (pprev)
            block.hashPrevBlock = pprev->GetBlockHash();
        block.nBits = 0x207fffff;
        block.hashMerkleRoot = block.BuildMerkleTree();
        CBlockIndex* pindex = StoreTestBlock(block, pprev);
        EXPECT_NE(pindex, nullptr);
        EXPECT_TRUE(ConnectTestBlock(block, pindex));
        return pindex;
    }
};
} // namespace

// A block on the tip stakes an output the tip's coins hold: the stake is read from them,
// and neither the funding transaction nor its block comes from a block file.
TEST_F(StakeStorageTest, StakeOnTheTipReadsNoBlockFile)
{
    LOCK(cs_main);
    CBlock blockFunding;
    const CBlockIndex* pindexFunding =
        BuildFundedChain({CTxOut(1000 * COIN, staking.StakerScriptKeyHash())}, blockFunding);
    const CBlock block = StakedBlock(blockFunding);

    SetStakeStorage(&counting);
    CValidationState state;
    std::unique_ptr<CStakeInput> stake;
    uint256 hashProofOfStake;
    ASSERT_TRUE(CheckProofOfStake(block, hashProofOfStake, stake, chainActive.Height(), state));
    EXPECT_TRUE(CheckBlockSignature(block));
    EXPECT_EQ(stake->GetIndexFrom(), pindexFunding);
    EXPECT_EQ(stake->GetValue(), 1000 * COIN);
    uint256 hashKernel;
    uint64_t nModifier = 0;
    ASSERT_TRUE(stake->GetModifier(nModifier));
    CheckKernelHash(stake->GetUniqueness(), 1000 * COIN, nModifier, uint256().SetCompact(STAKE_BITS),
                    pindexFunding->nTime, block.nTime, hashKernel);
    EXPECT_EQ(hashProofOfStake, hashKernel);
    EXPECT_EQ(counting.nBlockFileReads, 0);
}

// An output the tip has spent since (as a fork's block may stake it) is not in the coins:
// its transaction is looked up whole, and the block is judged as it always was. Block
// acceptance, not this check, refuses spent stakes, and only off a fork.
TEST_F(StakeStorageTest, StakeSpentSinceIsLookedUpWhole)
{
    LOCK(cs_main);
    CBlock blockFunding;
    const CTxOut txoutStake(1000 * COIN, staking.StakerScriptKeyHash());
    const CBlockIndex* pindexFunding = BuildFundedChain({txoutStake, txoutStake}, blockFunding);
    const CBlock block = StakedBlock(blockFunding);
    const int nHeightPrev = chainActive.Height();
    SpendOnTip(blockFunding.vtx[0], 0);

    SetStakeStorage(&counting);
    CValidationState state;
    std::unique_ptr<CStakeInput> stake;
    uint256 hashProofOfStake;
    EXPECT_TRUE(CheckProofOfStake(block, hashProofOfStake, stake, nHeightPrev, state));
    EXPECT_GT(counting.nBlockFileReads, 0);
    EXPECT_EQ(stake->GetIndexFrom(), pindexFunding);

    // Both outputs spent: the transaction is gone from the coins, and without an index
    // the lookup fails as before, with no score.
    SpendOnTip(blockFunding.vtx[0], 1);
    CValidationState stateGone;
    EXPECT_FALSE(CheckProofOfStake(block, hashProofOfStake, stake, nHeightPrev, stateGone));
    EXPECT_TRUE(stateGone.IsError());
    EXPECT_EQ(stateGone.GetRejectReason(), "cs-prevtx-not-found");
}
