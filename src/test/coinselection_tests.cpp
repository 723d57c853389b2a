// Listing the wallet's spendable outputs and selecting coins from them: the filters, the
// hand-picked selection cases, pinned results of the seeded subset search, and the rules
// of selection checked over many random wallets.

#include "wallet/availablecoins.h"
#include "wallet/coincontrol.h"
#include "wallet/coinselection.h"

#include "chainparams.h"
#include "keystore.h"
#include "masternode/obfuscationpool.h"
#include "test/util/walletspendsetup.h"
#include "utilmoneystr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

/** No swaps in the shuffle; every search starts at z = w = 11; counts the searches. */
class FixedSelectionRandom : public CSelectionRandom
{
public:
    // The value returned for step k is k itself, so an exchange of element k with this index
    // leaves the list as it was. The pinned results therefore depend on the order in which coins
    // are listed.
    int ShuffleIndex(int k) override { return k; }
    CSubsetGenerator NewSubsetGenerator() override
    {
        // One generator is requested per subset search, so this count tells a test whether a
        // result came from a search or from one of the shortcuts before it.
        nSearches++;
        return CSubsetGenerator(11, 11);
    }
    int nSearches = 0;
};

/** Shuffle and seeds drawn from a seeded engine: reproducible, yet varied. */
class EngineSelectionRandom : public CSelectionRandom
{
public:
    // The engine is held by reference, so it must outlive this object. Draws made by a selection
    // also advance the caller's engine, so a change in how many draws a selection makes changes
    // the random wallets that follow it.
    explicit EngineSelectionRandom(std::mt19937& engineIn) : engine(engineIn) {}
    int ShuffleIndex(int k) override { return std::uniform_int_distribution<int>(0, k)(engine); }
    CSubsetGenerator NewSubsetGenerator() override
    {
        // The lower bound of 1 keeps both seed words nonzero.
        std::uniform_int_distribution<uint32_t> word(1, 0x40000000U);
        // The first word is drawn in its own statement because C++ does not fix the order in which
        // function arguments are evaluated. With both draws inside the call, z and w could swap
        // between compilers.
        const uint32_t z = word(engine);
        return CSubsetGenerator(z, word(engine));
    }
    std::mt19937& engine;
};

// Sorting makes the comparison independent of the order in which the set holds its coins. Equal
// values from different outputs stay as separate entries, so two coins of 0.3 show up twice.
std::vector<CAmount> SortedValues(const CSelectedCoins& setCoins)
{
    std::vector<CAmount> v;
    for (const CSelectedCoin& coin : setCoins)
        v.push_back(coin.first->vout[coin.second].nValue);
    std::sort(v.begin(), v.end());
    return v;
}

std::string Show(const std::vector<CAmount>& v)
{
    std::string str;
    for (CAmount n : v)
        str += FormatAmount(n) + " ";
    return str;
}

class CoinSelectionTest : public WalletSpendTestingSetup
{
protected:
    /** A new wallet (on its own file) holding one coin per value, at depth 10. */
    void NewWalletWith(const std::vector<CAmount>& vValues)
    {
        // The counter gives each wallet of a test a new file name, w1.dat, w2.dat and so on, so a
        // wallet does not load coins stored by the one before it.
        const std::string strFile = "w" + std::to_string(++nWallets) + ".dat";
        CWalletDB(strFile, "cr+");
        // This destroys the previous wallet along with its mutex and transactions. No lock on the
        // old wallet may be held here, and no COutput or selected coin from it may be used
        // afterwards, since they point into its transactions.
        wallet.reset(new CWallet(strFile));
        for (CAmount n : vValues)
            AddCoin(n);
    }

    std::vector<COutput> List()
    {
        std::vector<COutput> vCoins;
        wallet->AvailableCoins(vCoins);
        return vCoins;
    }

    // GoogleTest builds a new fixture object for each test, so the numbering starts again with
    // every test.
    int nWallets = 0;
};

const CAmount CENTS = CENT;
// A tenth of a cent is fine enough to write change just under a cent as a whole number: 605
// against a target of 600 is half a cent over.
const CAmount MILLI = CENT / 10;

TEST_F(CoinSelectionTest, HandPickedCases)
{
    struct Case {
        std::vector<CAmount> vValues;
        CAmount nTarget;
        std::vector<CAmount> vExpected; // sorted; empty: the selection fails
        // Zero when a single coin matches, the small coins sum to the target or fall short of it.
        // The two 1.00001 coins total 2.00002, below 2.01, so one search is enough. The 1.1 case
        // misses 1.00 exactly but can reach 1.01, so a second search runs at the target plus a
        // cent.
        int nSearches;
    };
    // 1.00001 and 10.0001 are mixing denominations.
    const Case cases[] = {
        {{1 * COIN, 2 * COIN, 5 * COIN}, 2 * COIN, {2 * COIN}, 0},
        {{5 * COIN, 1 * COIN, 2 * COIN}, 2 * COIN, {2 * COIN}, 0},
        // 1.1 is the best subset: not below 1.01, and 10 is above it.
        {{30 * CENTS, 30 * CENTS, 50 * CENTS, 10 * COIN}, 1 * COIN, {30 * CENTS, 30 * CENTS, 50 * CENTS}, 2},
        // Only denominations: the first pass finds nothing, the second uses them.
        {{100001000, 1000010000}, 2 * COIN, {1000010000}, 0},
        {{100001000, 100001000}, 2 * COIN, {100001000, 100001000}, 1},
        // The small outputs sum to the target: all of them, no search.
        {{50 * CENTS, 25 * CENTS, 25 * CENTS, 3 * COIN}, 1 * COIN, {25 * CENTS, 25 * CENTS, 50 * CENTS}, 0},
        // Not enough.
        {{50 * CENTS, 25 * CENTS}, 1 * COIN, {}, 0},
        // Nothing small enough: the lowest larger output.
        {{3 * COIN, 2 * COIN, 7 * COIN}, 1 * COIN, {2 * COIN}, 0},
    };
    for (const Case& c : cases) {
        NewWalletWith(c.vValues);
        FixedSelectionRandom random;
        CSelectedCoins setCoins;
        CAmount nValue = 0;
        // The locks are taken after NewWalletWith has replaced the wallet and are released at the
        // end of each pass. Moving them out of the loop would leave a lock held on a wallet that
        // the next pass destroys.
        LOCK2(cs_main, wallet->cs_wallet);
        // The coins are at depth 10, so they pass both depth limits, 1 for own and 6 for foreign
        // coins, and the outcome depends on the values alone.
        const bool fOk = wallet->SelectCoinsMinConf(c.nTarget, 1, 6, List(), setCoins, nValue, &random);
        const std::string strCase = Show(c.vValues) + "for " + FormatAmount(c.nTarget);
        EXPECT_EQ(fOk, !c.vExpected.empty()) << strCase;
        // Checked on failure too: a failed selection must leave the set empty, as vExpected is
        // then empty.
        EXPECT_EQ(SortedValues(setCoins), c.vExpected) << strCase;
        EXPECT_EQ(random.nSearches, c.nSearches) << strCase;
        if (fOk) {
            EXPECT_EQ(nValue, std::accumulate(c.vExpected.begin(), c.vExpected.end(), CAmount(0))) << strCase;
        }
    }
}

// Several subsets are often equally good, and the pinned one depends on the coin order, the seeds
// and the generator's sequence. For 600 from {300, 200, 100, 500, 400}, both 100 + 500 and 200 +
// 400 are exact, and the first is expected. A change to any of these inputs can break the test
// while the selection still obeys its rules.
TEST_F(CoinSelectionTest, SeededSearchGivesPinnedResults)
{
    struct Case {
        std::vector<CAmount> vValues; // in tenths of a cent: a cent is 10
        CAmount nTarget;              // in tenths of a cent
        // For 600 from {400, 205}, the sum 605 leaves half a cent of change and is accepted, as
        // there is nothing else. With a 2000 coin added, that coin is taken instead. For 72 from
        // {7, 13, 29, 41, 53}, the result 29 + 53 = 82 hits the target plus a cent exactly.
        std::vector<CAmount> vExpected;
    };
    // Exact subsets (600, 70, 400, 10, 30, 100, 3000, 111), none (950, 72, 350, 405, 100
    // of 33s), the lowest larger output taken (620, 2000: the best subset would leave less
    // than a cent) or not (5000, 1000, 115, 150), and the second search at the target plus
    // a cent (950 to 960, 72 to 82, 600 to 610 with 205, 1000 with 510 but not with 505).
    const Case cases[] = {
        {{300, 200, 100, 500, 400}, 600, {100, 500}},
        {{300, 200, 100, 500, 400}, 950, {100, 400, 500}},
        {{7, 13, 29, 41, 53}, 70, {29, 41}},
        {{7, 13, 29, 41, 53}, 72, {29, 53}},
        {{400, 300, 250, 5000}, 600, {250, 400}},
        {{400, 300, 250, 620}, 600, {620}},
        {{400, 300, 205, 5000}, 600, {300, 400}},
        {{400, 205}, 600, {205, 400}},
        {{400, 205, 2000}, 600, {2000}},
        {{100, 100, 100, 100, 100, 100, 100}, 350, {100, 100, 100, 100}},
        {{110, 120, 130, 140, 150, 160}, 400, {110, 140, 150}},
        {{110, 120, 130, 140, 150, 160}, 405, {130, 140, 150}},
        {{999, 1, 2, 3, 4, 5}, 10, {1, 4, 5}},
        {{15, 15, 15, 15, 31}, 30, {15, 15}},
        {{25, 35, 45, 55, 1000}, 100, {45, 55}},
        {{25, 35, 45, 55, 115}, 100, {45, 55}},
        {{33, 33, 33, 33, 33, 33}, 100, {33, 33, 33, 33}},
        {{600, 1200, 1800, 2400}, 3000, {600, 2400}},
        {{500, 510}, 1000, {500, 510}},
        {{500, 505}, 1000, {500, 505}},
        {{17, 19, 23, 29, 31, 37, 41, 43}, 111, {31, 37, 43}},
        {{17, 19, 23, 29, 31, 37, 41, 43, 150}, 130, {17, 29, 41, 43}},
    };
    int nCase = 0;
    for (const Case& c : cases) {
        std::vector<CAmount> vValues;
        for (CAmount n : c.vValues)
            vValues.push_back(n * MILLI);
        NewWalletWith(vValues);
        FixedSelectionRandom random;
        CSelectedCoins setCoins;
        CAmount nValue = 0;
        LOCK2(cs_main, wallet->cs_wallet);
        ASSERT_TRUE(wallet->SelectCoinsMinConf(c.nTarget * MILLI, 1, 6, List(), setCoins, nValue, &random));
        std::vector<CAmount> vGot;
        // The division is exact, because every value was built as a multiple of MILLI.
        for (CAmount n : SortedValues(setCoins))
            vGot.push_back(n / MILLI);
        // The result is printed in the units and layout of the table, so a mismatch can be
        // compared with its row directly.
        std::string strGot;
        for (CAmount n : vGot)
            strGot += std::to_string(n) + ", ";
        EXPECT_EQ(vGot, c.vExpected) << "case " << nCase << ": {" << strGot << "}";
        nCase++;
    }
}

TEST_F(CoinSelectionTest, ListingFilters)
{
    const CWalletTx& locked = AddCoin(1 * COIN);
    wallet->LockCoin(COutPoint(locked.GetHash(), 0));
    // Locked like the coin above, but worth the collateral amount: it must be missing from the
    // general listing and still appear in the collateral one.
    const CWalletTx& collateral = AddCoin(MASTERNODE_COLLATERAL);
    wallet->LockCoin(COutPoint(collateral.GetHash(), 0));
    // A coinstake with maturity left, and one of maturity depth.
    AddTx({CTxOut(3 * COIN, MyScript())}, 5, true);
    const CWalletTx& matureStake = AddTx({CTxOut(4 * COIN, MyScript())}, Params().CoinbaseMaturity() + 1, true);
    // Depths 5 and 6 sit on either side of the limit that applies with fUseIX, which drops the
    // first and keeps the second.
    const CWalletTx& five = AddCoin(5 * COIN, 5);
    const CWalletTx& six = AddCoin(6 * COIN, 6);
    // Depth -1 stands for a transaction in neither the chain nor the pool, depth 0 for one in the
    // pool. Both are absent from a confirmed-only listing and present in the other.
    const CWalletTx& nowhere = AddCoin(7 * COIN, -1);
    const CWalletTx& pooled = AddCoin(8 * COIN, 0);
    // A multisig-class output: the wallet watches the script but holds no key for it.
    CKey other;
    // This key is never added to the wallet. Only the script is registered below, which is why the
    // output is listed but not spendable.
    other.MakeNewKey(true);
    const CScript multisig = GetScriptForMultisig(1, {other.GetPubKey()});
    ASSERT_TRUE(wallet->AddMultiSig(multisig));
    const CWalletTx& shared = AddTx({CTxOut(9 * COIN, multisig)}, 10);

    const auto Listed = [&](bool fOnlyConfirmed, AvailableCoinsType type, bool fUseIX) {
        std::vector<COutput> vCoins;
        wallet->AvailableCoins(vCoins, fOnlyConfirmed, nullptr, false, type, fUseIX, 1);
        // Keying by transaction id works because each transaction here has one output. A second
        // output of the same transaction would be dropped by emplace.
        std::map<uint256, COutput> mapListed;
        for (const COutput& out : vCoins)
            mapListed.emplace(out.tx->GetHash(), out);
        return mapListed;
    };
    auto listed = Listed(true, COINS_ALL, false);
    EXPECT_EQ(listed.count(locked.GetHash()), 0u);
    EXPECT_EQ(listed.count(collateral.GetHash()), 0u);
    EXPECT_EQ(listed.count(nowhere.GetHash()), 0u);
    EXPECT_EQ(listed.count(pooled.GetHash()), 0u) << "unconfirmed and not the wallet's own: not trusted";
    EXPECT_EQ(listed.count(matureStake.GetHash()), 1u);
    EXPECT_EQ(listed.count(five.GetHash()), 1u);
    // The four are the mature coinstake, the coins at depths 5 and 6, and the multisig output.
    EXPECT_EQ(listed.size(), 4u) << "the immature coinstake is never listed";
    ASSERT_EQ(listed.count(shared.GetHash()), 1u);
    EXPECT_FALSE(listed.at(shared.GetHash()).fSpendable) << "no key to sign with";
    EXPECT_TRUE(listed.at(six.GetHash()).fSpendable);

    listed = Listed(true, COINS_ALL, true);
    EXPECT_EQ(listed.count(five.GetHash()), 0u);
    EXPECT_EQ(listed.count(six.GetHash()), 1u);

    listed = Listed(false, COINS_ALL, false);
    ASSERT_EQ(listed.count(nowhere.GetHash()), 1u);
    EXPECT_EQ(listed.at(nowhere.GetHash()).nDepth, -1);
    EXPECT_EQ(listed.count(pooled.GetHash()), 1u);

    listed = Listed(true, COINS_MN_COLLATERAL, false);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.count(collateral.GetHash()), 1u) << "the collateral listing includes locked outputs";

    // The multisig-class output is never selected, though it alone would cover the target.
    CSelectedCoins setCoins;
    CAmount nValue = 0;
    LOCK2(cs_main, wallet->cs_wallet);
    // The confirmed, unlocked coins with a key are worth 4 + 5 + 6 = 15, one short of the target
    // of 16. A success would mean that an excluded output, such as the multisig one worth 9, had
    // been counted.
    EXPECT_FALSE(wallet->SelectCoins(9 * COIN + 7 * COIN, setCoins, nValue));
}

TEST_F(CoinSelectionTest, ListingFollowsTheKeyStoreAtOnce)
{
    // Outputs the wallet first sees as not its own, or as spendable, listed before and
    // after each change of the key store: no answer from before a change may stay.
    CKey imported;
    imported.MakeNewKey(true);
    const CScript toImported = GetScriptForDestination(imported.GetPubKey().GetID());
    // The wallet can already satisfy this inner script, but it cannot link the script hash output
    // to it until AddCScript stores the script.
    const CScript redeem = MyScript();
    const CScript toRedeem = GetScriptForDestination(CScriptID(redeem));
    CKey watched;
    watched.MakeNewKey(true);
    const CScript toWatched = GetScriptForDestination(watched.GetPubKey().GetID());
    CKey mine;
    mine.MakeNewKey(true);
    // The key is added before the transactions, so the bare 1-of-1 multisig output is spendable
    // from the first listing on.
    ASSERT_TRUE(wallet->AddKey(mine));
    const CScript bare = GetScriptForMultisig(1, {mine.GetPubKey()});
    const uint256 hashImported = AddTx({CTxOut(1 * COIN, toImported)}, 10).GetHash();
    const uint256 hashRedeem = AddTx({CTxOut(2 * COIN, toRedeem)}, 10).GetHash();
    const uint256 hashWatched = AddTx({CTxOut(3 * COIN, toWatched)}, 10).GetHash();
    const uint256 hashBare = AddTx({CTxOut(4 * COIN, bare)}, 10).GetHash();

    // Every class, watch-only included: each listed output's spendability by its tx id.
    const auto Listed = [&]() {
        // There is no MarkDirty here, unlike in Balance below: the listing has to follow a key
        // store change by itself. Adding one would hide a stale answer.
        std::vector<COutput> vCoins;
        wallet->AvailableCoins(vCoins, true, nullptr, false, COINS_ALL, false, 0);
        std::map<uint256, bool> mapListed;
        for (const COutput& out : vCoins)
            mapListed.emplace(out.tx->GetHash(), out.fSpendable);
        return mapListed;
    };
    const auto Balance = [&]() {
        // Balances are cached amounts, so they are dropped before each reading to get a figure for
        // the current key store.
        wallet->MarkDirty();
        return wallet->GetBalance();
    };
    using Listing = std::map<uint256, bool>;
    // The extra parentheses are needed because the preprocessor would otherwise split the braced
    // list into several macro arguments at its commas.
    EXPECT_EQ(Listed(), (Listing{{hashBare, true}}));
    EXPECT_EQ(Balance(), 4 * COIN);

    ASSERT_TRUE(wallet->AddKey(imported));
    EXPECT_EQ(Listed(), (Listing{{hashBare, true}, {hashImported, true}})) << "an imported key's coin at once";
    EXPECT_EQ(Balance(), 5 * COIN);

    ASSERT_TRUE(wallet->AddCScript(redeem));
    EXPECT_EQ(Listed(), (Listing{{hashBare, true}, {hashImported, true}, {hashRedeem, true}}));
    EXPECT_EQ(Balance(), 7 * COIN);

    ASSERT_TRUE(wallet->AddWatchOnly(toWatched));
    EXPECT_EQ(Listed(), (Listing{{hashBare, true}, {hashImported, true}, {hashRedeem, true}, {hashWatched, false}}));
    // The watched coin stays out of the spendable balance and shows up here alone, while the
    // listing carries it as not spendable.
    EXPECT_EQ(wallet->GetWatchOnlyBalance(), 3 * COIN);
    ASSERT_TRUE(wallet->RemoveWatchOnly(toWatched));
    EXPECT_EQ(Listed(), (Listing{{hashBare, true}, {hashImported, true}, {hashRedeem, true}})) << "no longer watched";
    wallet->MarkDirty();
    EXPECT_EQ(wallet->GetWatchOnlyBalance(), 0);

    // The multisig set comes before the keys: a spendable output becomes multisig-class.
    ASSERT_TRUE(wallet->AddMultiSig(bare));
    EXPECT_EQ(Listed(), (Listing{{hashBare, false}, {hashImported, true}, {hashRedeem, true}}));
    // Of the 7 coins counted before, the 4 of the bare multisig output leave the balance, and the
    // 1 and 2 of the other two outputs remain.
    EXPECT_EQ(Balance(), 3 * COIN);
    ASSERT_TRUE(wallet->RemoveMultiSig(bare));
    EXPECT_EQ(Listed(), (Listing{{hashBare, true}, {hashImported, true}, {hashRedeem, true}}));
}

TEST_F(CoinSelectionTest, UnconfirmedChangeOnlyWithSpendZeroConfChange)
{
    // The spend below consumes this coin whole, so its 9 coin output is the sole candidate for the
    // target of 5.
    const CWalletTx& parent = AddCoin(10 * COIN);
    CMutableTransaction spend;
    spend.vin.emplace_back(COutPoint(parent.GetHash(), 0));
    spend.vout.emplace_back(9 * COIN, MyScript());
    CWalletTx wtx(wallet.get(), CTransaction(spend));
    // The pool entry comes first, so that the wallet sees the transaction as unconfirmed at depth
    // 0 and not as one found nowhere.
    mempool.AddUnchecked(wtx.GetHash(), CTxMemPoolEntry(wtx, 0, 0, 0, 1));
    ASSERT_TRUE(wallet->AddToWallet(wtx));
    for (const bool fZeroConf : {false, true}) {
        // This is a global that outlives the test. The loop ends on true, and that value is left
        // behind for whatever runs next; reversing the order would leave false.
        bSpendZeroConfChange = fZeroConf;
        wallet->MarkDirty();
        CSelectedCoins setCoins;
        CAmount nValue = 0;
        LOCK2(cs_main, wallet->cs_wallet);
        EXPECT_EQ(wallet->SelectCoins(5 * COIN, setCoins, nValue), fZeroConf);
    }
}

TEST_F(CoinSelectionTest, OwnCoinsNeedTheirDepthOthersTheirs)
{
    // A coin of a transaction the wallet funded, and one from outside, each the target
    // alone: at (1, 6) the own one counts from one confirmation, the other from six.
    const CWalletTx& parent = AddCoin(10 * COIN);
    CMutableTransaction spend;
    spend.vin.emplace_back(COutPoint(parent.GetHash(), 0));
    spend.vout.emplace_back(2 * COIN, MyScript());
    // Neither transaction is added to the wallet. The depth under test is handed over in each
    // COutput, so one transaction can serve for several depths without a chain.
    const CWalletTx own(wallet.get(), CTransaction(spend));
    CMutableTransaction receive;
    receive.vin.emplace_back(COutPoint(uint256(7), 0));
    receive.vout.emplace_back(2 * COIN, MyScript());
    const CWalletTx other(wallet.get(), CTransaction(receive));
    const struct {
        const CWalletTx* pwtx;
        int nDepth;
        bool fTaken;
    } cases[] = {
        {&own, 0, false}, {&own, 1, true}, {&other, 1, false}, {&other, 5, false}, {&other, 6, true}, {&own, 6, true},
    };
    LOCK2(cs_main, wallet->cs_wallet);
    for (const auto& c : cases) {
        SCOPED_TRACE((c.pwtx == &own ? "own at " : "other at ") + std::to_string(c.nDepth));
        CSelectedCoins setCoins;
        CAmount nValue = 0;
        EXPECT_EQ(wallet->SelectCoinsMinConf(2 * COIN, 1, 6, {COutput(c.pwtx, 0, c.nDepth, true)}, setCoins, nValue),
                  c.fTaken);
    }
}

TEST_F(CoinSelectionTest, CoinControlTakesExactlyTheSelection)
{
    std::vector<COutPoint> vOutpoints;
    // Entry i is worth (i + 1) tenths of a coin, from 0.1 to 2.0, and all twenty together make 21
    // coins, the upper end of the random targets below.
    for (int i = 1; i <= 20; i++)
        vOutpoints.emplace_back(AddCoin(i * 10 * CENTS).GetHash(), 0);
    // Two outputs worth 3 coins for a target of 5 fail, though the others would cover it.
    {
        CCoinControl coinControl;
        coinControl.Select(vOutpoints[19]);
        coinControl.Select(vOutpoints[9]);
        CSelectedCoins setCoins;
        CAmount nValue = 0;
        LOCK2(cs_main, wallet->cs_wallet);
        EXPECT_FALSE(wallet->SelectCoins(5 * COIN, setCoins, nValue, &coinControl));
    }
    std::mt19937 engine(47);
    for (int nRun = 0; nRun < 200; nRun++) {
        CCoinControl coinControl;
        CAmount nSelected = 0;
        std::vector<CAmount> vExpected;
        for (size_t i = 0; i < vOutpoints.size(); i++) {
            // Each output is picked with a chance of about one in three, so the picked sum
            // averages near 7 coins and falls on both sides of the targets.
            if (engine() % 3 == 0) {
                coinControl.Select(vOutpoints[i]);
                nSelected += (i + 1) * 10 * CENTS;
                // The index rises with the value, so this list is already in the order that
                // SortedValues returns.
                vExpected.push_back((i + 1) * 10 * CENTS);
            }
        }
        const CAmount nTarget = std::uniform_int_distribution<CAmount>(1, 21 * COIN)(engine);
        CSelectedCoins setCoins;
        CAmount nValue = 0;
        LOCK2(cs_main, wallet->cs_wallet);
        const bool fOk = wallet->SelectCoins(nTarget, setCoins, nValue, &coinControl);
        // With a coin control that has nothing selected the call must fail, and not fall back to
        // choosing coins itself.
        EXPECT_EQ(fOk, coinControl.HasSelected() && nSelected >= nTarget);
        if (coinControl.HasSelected()) {
            // The set holds all picked outputs, whether they exceed the target or miss it. Picks
            // of 1.0 and 2.0 for a target of 0.5 are both spent, although one would do.
            EXPECT_EQ(SortedValues(setCoins), vExpected);
        }
    }
}

TEST_F(CoinSelectionTest, SelectionRulesHoldOverRandomWallets)
{
    std::mt19937 engine(1047);
    // The selection draws from the same engine as the wallets, so one seed fixes the whole run for
    // a given standard library. Distribution results may differ between libraries, so the checks
    // below test rules and not particular subsets.
    EngineSelectionRandom random(engine);
    std::uniform_int_distribution<int> count(1, 25);
    // One draw in ten steps: values 0 and 1 repeat an existing coin value, about a fifth of the
    // time. The target switch below reuses the same draw.
    std::uniform_int_distribution<int> form(0, 9);
    LOCK2(cs_main, wallet->cs_wallet);
    for (int nWallet = 0; nWallet < 1000; nWallet++) {
        // Values from a few cents to a few coins, some repeated.
        std::list<CWalletTx> lTx;
        std::vector<COutput> vCoins;
        std::vector<CAmount> vValues;
        const int nCoins = count(engine);
        for (int i = 0; i < nCoins; i++) {
            CAmount n = form(engine) < 2 && !vValues.empty()
                            ? vValues[engine() % vValues.size()]
                            : std::uniform_int_distribution<CAmount>(1, 5 * COIN)(engine);
            // Raising a denomination by one unit, such as 100001000 to 100001001, keeps it an
            // ordinary coin. Denominations are left to a second pass, which the expectations below
            // do not model.
            if (IsMixingDenomination(n))
                n++;
            CMutableTransaction mtx;
            // The lock time makes each transaction id distinct even when values repeat, as the
            // scripts are all empty. With at most 25 coins per wallet the factor 100 prevents
            // overlaps: coin 7 of wallet 3 gets 307.
            mtx.nLockTime = static_cast<uint32_t>(nWallet * 100 + i);
            mtx.vout.emplace_back(n, CScript());
            lTx.emplace_back(wallet.get(), CTransaction(mtx));
            // COutput keeps a pointer to the transaction. A std::list does not move its elements
            // as it grows, whereas a vector could reallocate and leave earlier pointers dangling.
            vCoins.emplace_back(&lTx.back(), 0, 10, true);
            vValues.push_back(n);
        }
        const CAmount nTotal = std::accumulate(vValues.begin(), vValues.end(), CAmount(0));
        CAmount nTarget;
        switch (form(engine)) {
        case 0:
        case 1:
            nTarget = vValues[engine() % vValues.size()];
            break;
        case 2:
            nTarget = nTotal;
            break;
        default:
            // The range runs to about 120% of the total, so roughly one in six of these targets
            // cannot be met and the failure path is exercised too.
            nTarget = std::uniform_int_distribution<CAmount>(1, nTotal + nTotal / 5 + 1)(engine);
        }

        CSelectedCoins setCoins;
        CAmount nValue = 0;
        const bool fOk = wallet->SelectCoinsMinConf(nTarget, 1, 6, vCoins, setCoins, nValue, &random);
        const std::string strCase = Show(vValues) + "for " + FormatAmount(nTarget);
        // All coins are spendable and deep enough, so success depends on the total alone.
        ASSERT_EQ(fOk, nTotal >= nTarget) << strCase;
        if (!fOk)
            continue;
        const std::vector<CAmount> vGot = SortedValues(setCoins);
        ASSERT_EQ(nValue, std::accumulate(vGot.begin(), vGot.end(), CAmount(0))) << strCase;
        ASSERT_GE(nValue, nTarget) << strCase;

        CAmount nSmall = 0;
        size_t nSmallCount = 0;
        CAmount nLowestLarger = -1;
        for (CAmount n : vValues) {
            // Small means below the target plus a cent, which includes coins slightly above the
            // target. For a target of 1.00, a coin of 1.005 is small and one of 1.01 is larger.
            // The -1 marks that no larger coin exists.
            if (n < nTarget + CENT) {
                nSmall += n;
                nSmallCount++;
            } else if (nLowestLarger < 0 || n < nLowestLarger) {
                nLowestLarger = n;
            }
        }
        // The branches follow the order of precedence. A single coin equal to the target wins even
        // if the small coins also add up to it.
        if (std::count(vValues.begin(), vValues.end(), nTarget) > 0) {
            ASSERT_EQ(vGot, std::vector<CAmount>{nTarget}) << strCase;
        } else if (nSmall == nTarget) {
            ASSERT_EQ(vGot.size(), nSmallCount) << strCase;
        } else if (vGot.size() == 1 && vGot[0] >= nTarget + CENT) {
            // A lone coin this large cannot come from the small group, so it has to be the
            // cheapest of the larger ones.
            ASSERT_EQ(vGot[0], nLowestLarger) << strCase << ": only the lowest larger output";
        } else if (nLowestLarger >= 0) {
            // A subset is taken over the lowest larger output only when it is cheaper and
            // either exact or at least a cent of change.
            ASSERT_LT(nValue, nLowestLarger) << strCase;
            // For a target of 6.00, small coins of 4.00 and 2.05 give 6.05: taken if the lowest
            // larger coin is 7.00, but not if it is 6.02, which costs less. Without a larger coin
            // neither check applies, because a subset with less than a cent of change may be the
            // best there is.
            ASSERT_TRUE(nValue == nTarget || nValue >= nTarget + CENT) << strCase;
        }
    }
}

} // namespace
