// What the wallet keeps of its outputs between walks, through the changes it must follow:
// a spender leaving the memory pool or the wallet, blocks that mature or confirm, blocks
// that leave the active chain, keys and watched scripts added and removed. Every read below is also
// compared with a full walk by the cross-check these test programs turn on.

#include "test/util/walletspendsetup.h"

#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "key.h"
#include "script/standard.h"
#include "txmempool.h"
#include "wallet/availablecoins.h"
#include "wallet/wallet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

CKey NewKey()
{
    CKey key;
    key.MakeNewKey(true);
    return key;
}

class WalletCoinsTest : public WalletSpendTestingSetup
{
protected:
    /** The values of the confirmed listing (AvailableCoins with fOnlyConfirmed), in order. */
    std::vector<CAmount> ListedValues(bool fOnlyConfirmed = true)
    {
        std::vector<COutput> vCoins;
        wallet->AvailableCoins(vCoins, fOnlyConfirmed);
        std::vector<CAmount> vValues;
        for (const COutput& out : vCoins)
            vValues.push_back(out.Value());
        return vValues;
    }

    /** n more blocks on the tip. */
    void Extend(int n)
    {
        LOCK(cs_main);
        for (int i = 0; i < n; i++)
            chainActive.SetTip(chain.AddBlock(chainActive.Tip()));
    }
};

TEST_F(WalletCoinsTest, ASpenderThatLeavesThePoolGivesItsOutputBack)
{
    const CWalletTx& coin = AddCoin(5 * COIN);
    EXPECT_EQ(wallet->GetBalance(), 5 * COIN);
    CMutableTransaction spend;
    spend.vin.emplace_back(COutPoint(coin.GetHash(), 0));
    spend.vout.emplace_back(5 * COIN, GetScriptForDestination(NewKey().GetPubKey().GetID()));
    chain.AddMutableTx(*wallet, spend, 0);
    EXPECT_EQ(wallet->GetBalance(), 0);
    EXPECT_TRUE(ListedValues().empty());

    // The spender is dropped from the pool (a conflict, an expiry): it spends nothing.
    mempool.Clear();
    EXPECT_EQ(ListedValues(), std::vector<CAmount>{5 * COIN});
    EXPECT_EQ(wallet->GetBalance(), 5 * COIN);
}

TEST_F(WalletCoinsTest, SpendersErasedTogetherGiveTheirOutputsBack)
{
    std::vector<uint256> vSpends;
    for (CAmount nValue : {2 * COIN, 3 * COIN}) {
        const CWalletTx& coin = AddCoin(nValue);
        CMutableTransaction spend;
        spend.vin.emplace_back(COutPoint(coin.GetHash(), 0));
        spend.vout.emplace_back(nValue, MyScript());
        vSpends.push_back(chain.AddMutableTx(*wallet, spend, 0).GetHash());
    }
    EXPECT_EQ(wallet->GetUnconfirmedBalance(), 5 * COIN);
    EXPECT_EQ(wallet->GetBalance(), 0);

    // Both leave the wallet (as a refused commit takes its transaction out) before a read.
    {
        LOCK2(cs_main, wallet->cs_wallet);
        for (const uint256& hash : vSpends) {
            const auto it = wallet->mapWallet.find(hash);
            for (auto ito = wallet->wtxOrdered.begin(); ito != wallet->wtxOrdered.end(); ++ito) {
                if (ito->second.first == &it->second) {
                    wallet->wtxOrdered.erase(ito);
                    break;
                }
            }
            wallet->mapTxSpends.erase(it->second.vin[0].prevout);
            wallet->mapWallet.erase(it);
        }
    }
    mempool.Clear();
    EXPECT_EQ(wallet->GetUnconfirmedBalance(), 0);
    EXPECT_EQ(wallet->GetBalance(), 5 * COIN);
    EXPECT_EQ(ListedValues().size(), 2u);
}

TEST_F(WalletCoinsTest, FollowsBlocksThatMatureConfirmOrLeaveTheChain)
{
    const int nMaturity = Params().CoinbaseMaturity();
    AddCoin(1 * COIN, 1);
    AddTx({CTxOut(7 * COIN, MyScript())}, nMaturity, true);
    EXPECT_EQ(ListedValues(), std::vector<CAmount>{1 * COIN});
    EXPECT_EQ(wallet->GetImmatureBalance(), 7 * COIN);

    // One block more and the coinstake is mature.
    Extend(1);
    std::vector<CAmount> vBoth = ListedValues();
    std::sort(vBoth.begin(), vBoth.end());
    EXPECT_EQ(vBoth, (std::vector<CAmount>{1 * COIN, 7 * COIN}));
    EXPECT_EQ(wallet->GetImmatureBalance(), 0);
    EXPECT_EQ(wallet->GetBalance(), 8 * COIN);

    // The block of the one-coin output and the one after leave the chain: in no block and
    // not in the pool, the output is no longer trusted, and the coinstake is immature again.
    {
        LOCK(cs_main);
        chainActive.SetTip(chainActive[chainActive.Height() - 2]);
    }
    EXPECT_TRUE(ListedValues().empty());
    // A coinstake's credit is available while it matures (only a coinbase's is not).
    EXPECT_EQ(wallet->GetBalance(), 7 * COIN);
    EXPECT_EQ(wallet->GetImmatureBalance(), 7 * COIN);
    std::vector<COutput> vAll;
    wallet->AvailableCoins(vAll, false);
    ASSERT_EQ(vAll.size(), 1u);
    EXPECT_EQ(vAll[0].Value(), 1 * COIN);
    EXPECT_EQ(vAll[0].nDepth, -1);

    // A branch of its own, longer than the old chain: the coinstake's block is in it, the
    // one-coin output's is not.
    Extend(3);
    EXPECT_EQ(ListedValues(), std::vector<CAmount>{7 * COIN});
    EXPECT_EQ(wallet->GetBalance(), 7 * COIN);
    EXPECT_EQ(wallet->GetImmatureBalance(), 0);
}

TEST_F(WalletCoinsTest, FollowsKeysAndWatchedScriptsAddedAndRemoved)
{
    const CKey key = NewKey();
    const CScript scriptKey = GetScriptForDestination(key.GetPubKey().GetID());
    const CScript scriptWatched = GetScriptForDestination(NewKey().GetPubKey().GetID());
    AddCoin(1 * COIN);
    AddTx({CTxOut(2 * COIN, scriptKey), CTxOut(4 * COIN, scriptWatched)}, 10);
    EXPECT_EQ(wallet->GetBalance(), 1 * COIN);

    // The wallet's new keys own nothing it holds.
    for (int i = 0; i < 3; i++)
        wallet->GenerateNewKey();
    EXPECT_EQ(wallet->GetBalance(), 1 * COIN);

    ASSERT_TRUE(wallet->AddKeyPubKey(key, key.GetPubKey()));
    EXPECT_EQ(wallet->GetBalance(), 3 * COIN);
    EXPECT_EQ(ListedValues().size(), 2u);

    ASSERT_TRUE(wallet->AddWatchOnly(scriptWatched));
    EXPECT_EQ(wallet->GetWatchOnlyBalance(), 4 * COIN);
    EXPECT_EQ(wallet->GetBalance(), 3 * COIN);
    std::vector<COutput> vWatched;
    wallet->AvailableCoins(vWatched, true, nullptr, false, COINS_ALL, false, 2);
    ASSERT_EQ(vWatched.size(), 1u);
    EXPECT_EQ(vWatched[0].Value(), 4 * COIN);
    EXPECT_FALSE(vWatched[0].fSpendable);

    ASSERT_TRUE(wallet->RemoveWatchOnly(scriptWatched));
    EXPECT_EQ(wallet->GetWatchOnlyBalance(), 0);
}

} // namespace
