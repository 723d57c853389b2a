// A coin-stake built by the wallet on a regression-test node's chain state past its
// proof-of-stake switch: the mined coinbases pay the wallet, the block around the
// wallet's coin-stake is accepted by block processing.

#include "blockrecords.h"
#include "blockreward.h"
#include "blocksignature.h"
#include "chainstate.h"
#include "miner.h"
#include "pow.h"
#include "utiltime.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"

#include "test/regtestblocks.h"
#include "test/stakingtestchain.h"
#include "test/util/stakingwalletsetup.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using WalletCoinStakeTest = StakingWalletTest;

// Walks the manual path: the wallet builds and signs the coin-stake, the test assembles a block
// around it by hand, and block processing must make that block the new tip.
TEST_F(WalletCoinStakeTest, TheWalletsCoinStakeMakesAnAcceptedBlock)
{
    const CAmount nBalance = wallet->GetBalance();
    ASSERT_GT(nBalance, 0);
    CMutableTransaction txNew;
    unsigned int nTime = 0;
    uint32_t nBits = 0;
    ASSERT_TRUE(CreateCoinStake(txNew, nTime, nBits));

    const CTransaction txCoinStake(txNew);
    ASSERT_TRUE(txCoinStake.IsCoinStake());
    ASSERT_EQ(txCoinStake.vin.size(), 1u);
    {
        // Both locks stay held to the end of the scope, since pwtxFrom and outFrom point into the
        // wallet's own records.
        LOCK2(cs_main, wallet->cs_wallet);
        const CWalletTx* pwtxFrom = wallet->GetWalletTx(txCoinStake.vin[0].prevout.hash);
        ASSERT_NE(pwtxFrom, nullptr);
        // The stake comes back with the reward, to the staked key itself.
        const CTxOut& outFrom = pwtxFrom->vout[txCoinStake.vin[0].prevout.n];
        // Equality, not a lower bound: the outputs total the staked value plus the full block
        // value at the next height, so no fee is taken from the stake.
        EXPECT_EQ(txCoinStake.GetValueOut(), outFrom.nValue + GetBlockValue(Height() + 1));
        EXPECT_TRUE(wallet->IsMine(txCoinStake.vout[1]));
    }

    CBlock block;
    block.hashPrevBlock = Tip()->GetBlockHash();
    // Time and bits must be the ones CreateCoinStake returned, as the stake was found for them.
    block.nTime = nTime;
    block.nBits = nBits;
    block.vtx.push_back(StakingTestChain::CoinbaseAt(Height() + 1, {}));
    block.vtx.push_back(txCoinStake);
    // The root needs both transactions in place and must be set before signing, because the block
    // hash covers it.
    block.hashMerkleRoot = block.BuildMerkleTree();
    ASSERT_TRUE(SignBlock(block, *wallet));
    ASSERT_TRUE(Process(block)) << stateLast.GetRejectReason();
    EXPECT_EQ(Tip()->GetBlockHash(), block.GetHash());
}

TEST_F(WalletCoinStakeTest, ALockedWalletStakesNothingUntilUnlockedForStakingOnly)
{
    ASSERT_TRUE(wallet->EncryptWallet(LockedString("correct horse")));
    ASSERT_TRUE(wallet->IsLocked());
    CMutableTransaction txNew;
    unsigned int nTime = 0;
    uint32_t nBits = 0;
    EXPECT_FALSE(CreateCoinStake(txNew, nTime, nBits, 3));
    // The failed attempt leaves txNew without inputs, so the same object can be reused below and
    // end up with exactly one.
    EXPECT_TRUE(txNew.vin.empty());

    // Unlocked for staking (and mixing) only: the coin-stake is signed.
    ASSERT_TRUE(wallet->Unlock(LockedString("correct horse"), true));
    ASSERT_TRUE(CreateCoinStake(txNew, nTime, nBits));
    ASSERT_EQ(txNew.vin.size(), 1u);
    EXPECT_FALSE(txNew.vin[0].scriptSig.empty());
}

TEST_F(WalletCoinStakeTest, AProofOfStakeTemplateIsAcceptedAsItIs)
{
    const CBlockIndex* pindexTip = Tip();
    std::unique_ptr<CNewBlockTemplate> ptemplate;
    // Each failed try moves the clock on 60 seconds, from 61 past the tip to at most 61 + 199 * 60
    // = 12001; the first template ends the loop.
    for (int i = 0; i < 200 && !ptemplate; i++) {
        SetMockedTime(pindexTip->GetBlockTime() + 61 + i * 60);
        ptemplate = CreateNewBlock(CScript(), wallet.get(), true);
    }
    ASSERT_TRUE(ptemplate);
    const CBlock& block = ptemplate->block;
    ASSERT_TRUE(block.IsProofOfStake());
    EXPECT_TRUE(block.vtx[0].vout[0].IsEmpty());
    // Height, then the extra nonce 1.
    EXPECT_EQ(block.vtx[0].vin[0].scriptSig, CScript().PushInt64(pindexTip->nHeight + 1) << CScriptNum(1).getvch());
    // A single entry, although the block also holds the coin-stake.
    EXPECT_EQ(ptemplate->vFeePerTx, std::vector<CAmount>{-1});
    EXPECT_TRUE(CheckBlockSignature(block));
    // The template goes in unchanged, so its merkle root and signature must already be final.
    ASSERT_TRUE(Process(block)) << stateLast.GetRejectReason();
    EXPECT_EQ(Tip()->GetBlockHash(), block.GetHash());
}

} // namespace
