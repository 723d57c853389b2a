// The staking thread beside the wallet's other users: sends that unlock the wallet fully
// and lock it again, while the loop searches on every step of the clock.

#include "chainlocks.h"
#include "script/standard.h"
#include "utiltime.h"
#include "wallet/wallet.h"
#include "wallet/walletrelock.h"

#include "test/minerlooptest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

TEST_F(MinerLoopTest, TheStakingThreadRunsBesideSendsAndWalletLocks)
{
    const LockedString strPass("staking pass");
    ASSERT_TRUE(wallet->EncryptWallet(strPass));
    ASSERT_TRUE(wallet->Unlock(strPass, true));
    AddPeer();
    SetMockedTime(Tip()->GetBlockTime() + 3700);
    StartLoop(true);

    CKey keyTo;
    keyTo.MakeNewKey(true);
    const CScript scriptTo = GetScriptForDestination(keyTo.GetPubKey().GetID());
    std::atomic<bool> fStop{false};
    std::atomic<int> nSent{0};
    std::vector<uint256> vSent;
    boost::thread sender([&] {
        while (!fStop) {
            if (!wallet->Unlock(strPass, false))
                return;
            CWalletTx wtx;
            CReserveKey reservekey(wallet.get());
            CAmount nFee = 0;
            std::string strFail;
            if (wallet->CreateTransaction(scriptTo, COIN, wtx, reservekey, nFee, strFail) &&
                wallet->CommitTransaction(wtx, reservekey)) {
                vSent.push_back(wtx.GetHash());
                nSent++;
            }
            LockWalletNow(*wallet);
            wallet->Unlock(strPass, true);
        }
    });
    // The clock moves a search window at a time, so each pass of the loop searches anew.
    const int64_t nStart = GetTimeMilliseconds();
    for (int i = 0; GetTimeMilliseconds() - nStart < 6000; i++) {
        SetMockedTime(Tip()->GetBlockTime() + 3700 + 61 * i);
        boost::this_thread::sleep_for(boost::chrono::milliseconds(50));
    }
    fStop = true;
    sender.join();
    StopLoop();

    EXPECT_GT(nSent, 0);
    LOCK2(cs_main, wallet->cs_wallet);
    for (const uint256& hash : vSent)
        EXPECT_EQ(wallet->mapWallet.count(hash), 1u);
}

} // namespace
