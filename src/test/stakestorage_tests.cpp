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
// A staked block checked against blocks stored in block files, through the default
// stake storage (regression-test network: the kernel uses the coin block's modifier).
class StakeStorageTest : public ChainStorageTest
{
protected:
    StakingTestChain staking;

    void TearDown() override
    {
        fTxIndex = true;
        ChainStorageTest::TearDown();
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

TEST_F(StakeStorageTest, StakedBlockChecksAgainstStoredBlocks)
{
    LOCK(cs_main);
    // Funding transactions are found through their coins and their block, not an index.
    fTxIndex = false;
    const uint32_t T0 = 1600000000;
    CBlock genesis;
    genesis.nTime = T0;
    genesis.vtx.push_back(staking.Coinbase({}));
    StoreAndConnect(genesis);
    CBlock blockFunding;
    blockFunding.nTime = T0 + 60;
    blockFunding.vtx.push_back(staking.Coinbase({CTxOut(1000 * COIN, staking.StakerScriptKeyHash())}));
    const CBlockIndex* pindexFunding = StoreAndConnect(blockFunding);
    for (int i = 0; i < 3; i++) {
        CBlock block;
        block.nTime = chainActive.Tip()->nTime + 60;
        block.vtx.push_back(staking.Coinbase({}));
        StoreAndConnect(block);
    }

    CBlock block;
    const uint32_t nBits = StakingTestChain::TargetForOdds(1000 * COIN, 50);
    ASSERT_TRUE(staking.CreateStakedBlock(blockFunding.vtx[0], 0, nBits, chainActive.Tip()->nTime + 1, block));
    CValidationState state;
    std::unique_ptr<CStakeInput> stake;
    uint256 hashProofOfStake;
    ASSERT_TRUE(CheckProofOfStake(block, hashProofOfStake, stake, chainActive.Height(), state));
    EXPECT_EQ(stake->GetIndexFrom(), pindexFunding);
    EXPECT_TRUE(CheckBlockSignature(block));
}
