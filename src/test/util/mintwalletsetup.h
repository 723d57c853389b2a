#ifndef ZELQUENT_TEST_UTIL_MINTWALLETSETUP_H
#define ZELQUENT_TEST_UTIL_MINTWALLETSETUP_H

// Header-only: the ground of the minting and spend-input tests. The spending tests'
// wallet with a zerocoin wallet on a fixed seed, a mint tracker, and a peer network that
// takes every relay.

#include "chainlocks.h"
#include "peernetwork.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"
#include "test/util/walletspendsetup.h"
#include "uint256.h"
#include "wallet/wallet.h"
#include "wallet/zzelqtracker.h"
#include "wallet/zzelqwallet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class MintWalletTestingSetup : public WalletSpendTestingSetup
{
protected:
    static uint256 Seed()
    {
        return uint256(std::string("3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c07"));
    }

    FakePeerNetwork network;
    ScopedSeam<CPeerNetwork> installNetwork{SetPeerNetwork, network};

    void SetUp() override
    {
        WalletSpendTestingSetup::SetUp();
        LOCK2(cs_main, wallet->cs_wallet);
        zwallet.reset(new CzZELQWallet(*wallet));
        ASSERT_TRUE(zwallet->SetMasterSeed(Seed(), true));
        wallet->zwalletMain = zwallet.get();
        wallet->zzelqTracker = new CzZELQTracker("wallet.dat");
        wallet->zzelqTracker->SetZerocoinWallet(zwallet.get());
    }

    void TearDown() override
    {
        wallet.reset();
        zwallet.reset();
        WalletSpendTestingSetup::TearDown();
    }

    std::unique_ptr<CzZELQWallet> zwallet;
};

#endif // ZELQUENT_TEST_UTIL_MINTWALLETSETUP_H
