#ifndef ZELQUENT_TEST_UTIL_STAKINGWALLETSETUP_H
#define ZELQUENT_TEST_UTIL_STAKINGWALLETSETUP_H

// Header-only: a regression-test node's chain state at its proof-of-stake switch (the last
// proof-of-work height), with the mined coinbases in a real wallet that owns their keys.

#include "blockrecords.h"
#include "chainstate.h"
#include "miner.h"
#include "pow.h"
#include "utiltime.h"
#include "wallet/blockwithkey.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"

#include "test/regtestblocks.h"
#include "test/util/regtestchainsetup.h"
#include "test/util/walletdbsetup.h"

#include <gtest/gtest.h>

#include <memory>

class StakingWalletTest : public ActivationTest
{
protected:
    StakingWalletTest()
    {
        AddProcessStateReset(&ResetWalletState);
        AddProcessStateReset(&ResetBlockProductionState);
    }

    void SetUp() override
    {
        ActivationTest::SetUp();
        Extend(Params().LastProofOfWorkHeight() - HeightBelowSwitch());
        CWalletDB("wallet.dat", "cr+");
        wallet.reset(new CWallet("wallet.dat"));
        AddRegtestCoinKeys(*wallet);
        LOCK2(cs_main, wallet->cs_wallet);
        for (int h = 1; h <= chainActive.Height(); h++) {
            CBlock block;
            ASSERT_TRUE(ReadBlockFromDisk(block, chainActive[h]));
            ASSERT_TRUE(wallet->AddToWalletIfInvolvingMe(block.vtx[0], &block, true));
        }
    }

    void TearDown() override
    {
        wallet.reset();
        ResetWalletState();
        ActivationTest::TearDown();
    }

    /** How many blocks below the switch the chain stops; 0: at it, so the next block is staked. */
    virtual int HeightBelowSwitch() const { return 0; }

    /** The wallet's coin-stake on the tip, the clock stepped a search window at a time
     *  until a kernel hits; false when none does in nWindows. */
    bool CreateCoinStake(CMutableTransaction& txNew, unsigned int& nTime, uint32_t& nBits, int nWindows = 200)
    {
        const CBlockIndex* pindexTip = Tip();
        nBits = GetNextWorkRequired(pindexTip, nullptr);
        for (int i = 0; i < nWindows; i++) {
            SetMockedTime(pindexTip->GetBlockTime() + 61 + i * 60);
            if (wallet->CreateCoinStake(*wallet, nBits, 0, txNew, nTime))
                return true;
        }
        return false;
    }

    /** A proof-of-stake template on the tip through reservekey, the clock stepped as above;
     *  null when no kernel hits. */
    std::unique_ptr<CNewBlockTemplate> StakedTemplate(CReserveKey& reservekey, int nWindows = 200)
    {
        const CBlockIndex* pindexTip = Tip();
        std::unique_ptr<CNewBlockTemplate> ptemplate;
        for (int i = 0; i < nWindows && !ptemplate; i++) {
            SetMockedTime(pindexTip->GetBlockTime() + 61 + i * 60);
            ptemplate = CreateNewBlockWithKey(reservekey, wallet.get(), true);
        }
        return ptemplate;
    }

    std::unique_ptr<CWallet> wallet;
};

#endif // ZELQUENT_TEST_UTIL_STAKINGWALLETSETUP_H
