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
#include "wallet/coincontrol.h"
#include "wallet/coinselection.h"
#include "wallet/wallet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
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

/** Shuffles and seeds from an engine of its own: two selections from engines seeded alike
 *  draw alike while they ask alike. */
class SeededSelectionRandom : public CSelectionRandom
{
public:
    explicit SeededSelectionRandom(uint32_t nSeed) : engine(nSeed) {}
    int ShuffleIndex(int k) override { return std::uniform_int_distribution<int>(0, k)(engine); }
    CSubsetGenerator NewSubsetGenerator() override
    {
        std::uniform_int_distribution<uint32_t> word(1, 0x40000000U);
        const uint32_t z = word(engine);
        return CSubsetGenerator(z, word(engine));
    }

private:
    std::mt19937 engine;
};

TEST_F(WalletCoinsTest, SelectionFromTheCandidatesByValueIsSelectionFromTheWholeListing)
{
    std::mt19937 engine(7321);
    const auto uniform = [&](int nLow, int nHigh) { return std::uniform_int_distribution<int>(nLow, nHigh)(engine); };
    // Values tied, mixing denominations, values below and near the targets; depths below
    // and above six; the wallet's own transactions (spending its coins) and others'; watched
    // outputs, locked ones, ones that an unconfirmed transaction spends, unconfirmed ones.
    const CAmount anDenominations[] = {100001000, 10000100, 1000010000};
    std::vector<CAmount> vValues;
    std::vector<const CWalletTx*> vCoins;
    const CScript scriptWatched = GetScriptForDestination(NewKey().GetPubKey().GetID());
    {
        LOCK(wallet->cs_wallet);
        wallet->AddWatchOnly(scriptWatched);
    }
    for (int i = 0; i < 160; i++) {
        CAmount nValue;
        switch (uniform(0, 5)) {
        case 0:
            nValue = !vValues.empty() ? vValues[uniform(0, static_cast<int>(vValues.size()) - 1)] : COIN;
            break;
        case 1:
            nValue = anDenominations[uniform(0, 2)];
            break;
        case 2:
            nValue = uniform(1, 40) * CENT / 4;
            break;
        default:
            nValue = uniform(1, 3000) * CENT;
        }
        vValues.push_back(nValue);
        const int nDepth = uniform(0, 9) == 0 ? 0 : uniform(1, 12);
        const CScript script = uniform(0, 9) == 0 ? scriptWatched : MyScript();
        if (uniform(0, 3) == 0 && !vCoins.empty()) {
            // Spends one of the wallet's outputs: a transaction of the wallet's own.
            const CWalletTx* pparent = vCoins[uniform(0, static_cast<int>(vCoins.size()) - 1)];
            CMutableTransaction spend;
            spend.vin.emplace_back(COutPoint(pparent->GetHash(), 0));
            spend.vout.emplace_back(nValue, script);
            vCoins.push_back(&chain.AddMutableTx(*wallet, spend, nDepth));
        } else {
            vCoins.push_back(&AddTx({CTxOut(nValue, script)}, nDepth));
        }
        if (uniform(0, 15) == 0) {
            LOCK(wallet->cs_wallet);
            wallet->LockCoin(COutPoint(vCoins.back()->GetHash(), 0));
        }
    }
    bSpendZeroConfChange = true;
    LOCK2(cs_main, wallet->cs_wallet);
    const int anConf[3][2] = {{1, 6}, {1, 1}, {0, 1}};
    int nSelected = 0;
    for (int nCase = 0; nCase < 400; nCase++) {
        // Now and then a block: outputs become 6 deep. Now and then a coin more, and one
        // spent in a block: the settled records merge.
        if (nCase % 50 == 49)
            Extend(1);
        if (nCase % 50 == 24) {
            const CAmount nValue = uniform(1, 3000) * CENT;
            vValues.push_back(nValue);
            vCoins.push_back(&AddTx({CTxOut(nValue, MyScript())}, uniform(1, 8)));
            CMutableTransaction spend;
            spend.vin.emplace_back(COutPoint(vCoins[uniform(0, 100)]->GetHash(), 0));
            spend.vout.emplace_back(COIN, GetScriptForDestination(NewKey().GetPubKey().GetID()));
            chain.AddMutableTx(*wallet, spend, uniform(1, 3));
        }
        const bool fUseIX = nCase % 7 == 0;
        const AvailableCoinsType nType = nCase % 5 == 0 ? COINS_NOT_MN_COLLATERAL : COINS_ALL;
        CAmount nTarget;
        switch (uniform(0, 3)) {
        case 0:
            nTarget = vValues[uniform(0, static_cast<int>(vValues.size()) - 1)];
            break;
        case 1:
            nTarget = vValues[uniform(0, static_cast<int>(vValues.size()) - 1)] - CENT + uniform(-1, 1);
            break;
        default:
            nTarget = uniform(1, 4000) * CENT / 3;
        }
        std::vector<COutput> vCandidates;
        ASSERT_TRUE(wallet->SelectionCandidates(vCandidates, nTarget, nullptr, nType, fUseIX));
        std::vector<COutput> vListing;
        wallet->AvailableCoins(vListing, true, nullptr, false, nType, fUseIX, 1);
        const std::string strCase = "case " + std::to_string(nCase) + " at " + std::to_string(nTarget);
        ASSERT_LE(vCandidates.size(), vListing.size()) << strCase;
        for (const auto& conf : anConf) {
            SeededSelectionRandom randomCandidates(static_cast<uint32_t>(nCase));
            SeededSelectionRandom randomListing(static_cast<uint32_t>(nCase));
            CSelectedCoins setFromCandidates;
            CSelectedCoins setFromListing;
            CAmount nFromCandidates = 0;
            CAmount nFromListing = 0;
            const bool fFromCandidates = wallet->SelectCoinsMinConf(nTarget, conf[0], conf[1], vCandidates,
                                                                    setFromCandidates, nFromCandidates,
                                                                    &randomCandidates);
            const bool fFromListing = wallet->SelectCoinsMinConf(nTarget, conf[0], conf[1], vListing, setFromListing,
                                                                 nFromListing, &randomListing);
            ASSERT_EQ(fFromCandidates, fFromListing) << strCase;
            ASSERT_EQ(setFromCandidates, setFromListing) << strCase;
            ASSERT_EQ(nFromCandidates, nFromListing) << strCase;
            nSelected += fFromListing;
        }
    }
    // The cases select something, and the candidates leave out most of the listing.
    EXPECT_GT(nSelected, 600);
    std::vector<COutput> vCandidates;
    ASSERT_TRUE(wallet->SelectionCandidates(vCandidates, CENT, nullptr, COINS_ALL, false));
    std::vector<COutput> vListing;
    wallet->AvailableCoins(vListing);
    EXPECT_LT(vCandidates.size() * 4, vListing.size());
}

TEST_F(WalletCoinsTest, SelectionCandidatesLeaveACoinControlSelectionToTheListing)
{
    const CWalletTx& coin = AddCoin(5 * COIN);
    AddCoin(6 * COIN);
    CCoinControl coinControl;
    std::vector<COutput> vCandidates;
    EXPECT_TRUE(wallet->SelectionCandidates(vCandidates, COIN, &coinControl, COINS_ALL, false));
    coinControl.Select(COutPoint(coin.GetHash(), 0));
    EXPECT_FALSE(wallet->SelectionCandidates(vCandidates, COIN, &coinControl, COINS_ALL, false));
}

} // namespace
