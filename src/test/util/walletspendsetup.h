#ifndef ZELQUENT_TEST_UTIL_WALLETSPENDSETUP_H
#define ZELQUENT_TEST_UTIL_WALLETSPENDSETUP_H

// Header-only: the ground of the spending tests. A wallet on its own file over the
// synthetic chain of spendchain.h, with coins that pay the wallet's keys.

#include "chainlocks.h"
#include "chainstate.h"
#include "coins.h"
#include "script/standard.h"
#include "test/util/spendchain.h"
#include "test/util/walletdbsetup.h"
#include "txmempool.h"
#include "utiltime.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class WalletSpendTestingSetup : public WalletDbTestingSetup
{
protected:
    void SetUp() override
    {
        WalletDbTestingSetup::SetUp();
        chain.SetUp();
        CWalletDB("wallet.dat", "cr+");
        wallet.reset(new CWallet("wallet.dat"));
        wallet->TopUpKeyPool();
    }

    void TearDown() override
    {
        wallet.reset();
        chain.TearDown();
        WalletDbTestingSetup::TearDown();
    }

    /** A small key pool keeps the set-up quick. */
    std::vector<std::string> ExtraArgs() const override { return {"-keypool=3"}; }

    CScript MyScript() { return GetScriptForDestination(wallet->GenerateNewKey().GetID()); }

    const CWalletTx& AddTx(const std::vector<CTxOut>& vout, int nDepth, bool fCoinStake = false)
    {
        return chain.AddTx(*wallet, vout, nDepth, fCoinStake);
    }

    /** One coin of nValue paying a new key of the wallet. */
    const CWalletTx& AddCoin(CAmount nValue, int nDepth = 10) { return AddTx({CTxOut(nValue, MyScript())}, nDepth); }

    SpendChain chain;
    std::unique_ptr<CWallet> wallet;
};

#endif // ZELQUENT_TEST_UTIL_WALLETSPENDSETUP_H
