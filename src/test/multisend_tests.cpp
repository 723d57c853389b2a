// The wallet's spends after a block: multisend forwards shares of the rewards maturing in
// this block (once per coin-stake, a masternode reward's shares from its own output),
// dust combining merges an address's small outputs, and the outputs by address.

#include "base58.h"
#include "chainparams.h"
#include "chainstate.h"
#include "primitives/transaction.h"
#include "test/util/outputcapture.h"
#include "test/util/setup.h"
#include "test/util/walletspendsetup.h"
#include "utiltime.h"
#include "wallet/multisend.h"
#include "wallet/wallet.h"
#include "wallet/walletsettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

CScript ForeignScript()
{
    CKey key;
    key.MakeNewKey(true);
    return GetScriptForDestination(key.GetPubKey().GetID());
}

std::string AddressOf(const CScript& script)
{
    CDestination dest;
    EXPECT_TRUE(ExtractDestination(script, dest));
    return CBase58Address(dest).ToString();
}

class MultiSendTest : public WalletSpendTestingSetup
{
protected:
    void SetUp() override
    {
        WalletSpendTestingSetup::SetUp();
        // The passes run only while the tip is recent.
        LOCK(cs_main);
        SetMockedTime(chainActive.Tip()->GetBlockTime() + 60);
    }

    static int MaturedDepth() { return Params().CoinbaseMaturity() + 1; }

    /** A coin-stake paying the outputs (after its empty marker). */
    const CWalletTx& Stake(const std::vector<CTxOut>& vout, int nDepth) { return AddTx(vout, nDepth, true); }

    /** The wallet's transactions spending an output of hashTx, by the index they spend. */
    std::map<unsigned int, CTransaction> SpendsOf(const uint256& hashTx)
    {
        std::map<unsigned int, CTransaction> mapSpends;
        LOCK(wallet->cs_wallet);
        for (const auto& item : wallet->mapWallet) {
            for (const CTxIn& txin : item.second.vin) {
                if (txin.prevout.hash == hashTx)
                    mapSpends.emplace(txin.prevout.n, item.second);
            }
        }
        return mapSpends;
    }

    /** What the transaction pays to the script. */
    static CAmount PaidTo(const CTransaction& tx, const CScript& script)
    {
        CAmount n = 0;
        for (const CTxOut& txout : tx.vout)
            n += txout.scriptPubKey == script ? txout.nValue : 0;
        return n;
    }

    CAmount FeeOf(const CTransaction& tx)
    {
        CAmount nIn = 0;
        for (const CTxIn& txin : tx.vin)
            nIn += wallet->GetWalletTx(txin.prevout.hash)->vout[txin.prevout.n].nValue;
        return nIn - tx.GetValueOut();
    }

    void SetEntries(const std::vector<std::pair<CScript, int>>& vEntries)
    {
        LOCK(wallet->cs_wallet);
        wallet->vMultiSend.clear();
        for (const auto& entry : vEntries)
            wallet->vMultiSend.emplace_back(AddressOf(entry.first), entry.second);
    }

    void SetSwitches(bool fStake, bool fMasternode)
    {
        wallet->fMultiSendStake = fStake;
        wallet->fMultiSendMasternodeReward = fMasternode;
        LOCK(wallet->cs_wallet);
        wallet->nLastMultiSendHeight = 0;
    }

    /** Keeps every output of the transaction out of later passes. */
    void Retire(const CWalletTx& wtx)
    {
        for (unsigned int i = 0; i < wtx.vout.size(); i++)
            wallet->LockCoin(COutPoint(wtx.GetHash(), i));
    }

    const CScript scriptA = ForeignScript();
    const CScript scriptB = ForeignScript();
};

TEST_F(MultiSendTest, ARewardIsForwardedOnlyInTheBlockWhereItMatures)
{
    SetEntries({{scriptA, 10}});
    SetSwitches(true, false);
    const CWalletTx& young = Stake({CTxOut(100 * COIN, MyScript())}, MaturedDepth() - 1);
    const CWalletTx& old = Stake({CTxOut(100 * COIN, MyScript())}, MaturedDepth() + 1);
    const CWalletTx& matured = Stake({CTxOut(100 * COIN, MyScript())}, MaturedDepth());

    EXPECT_TRUE(wallet->MultiSend());
    EXPECT_TRUE(SpendsOf(young.GetHash()).empty());
    EXPECT_TRUE(SpendsOf(old.GetHash()).empty());
    ASSERT_EQ(SpendsOf(matured.GetHash()).size(), 1u);
    {
        LOCK(cs_main);
        EXPECT_EQ(wallet->nLastMultiSendHeight, chainActive.Height());
    }
    EXPECT_TRUE(wallet->fMultiSendNotify);

    // Once per tip height.
    Stake({CTxOut(100 * COIN, MyScript())}, MaturedDepth());
    EXPECT_FALSE(wallet->MultiSend());

    // A tip older than five minutes: no pass.
    SetSwitches(true, false);
    {
        LOCK(cs_main);
        SetMockedTime(chainActive.Tip()->GetBlockTime() + 301);
    }
    EXPECT_FALSE(wallet->MultiSend());
}

TEST_F(MultiSendTest, EachEntryGetsItsShareAndTheLastPaysTheFeeAndTheMargin)
{
    SetEntries({{scriptA, 10}, {scriptB, 20}});
    SetSwitches(true, false);
    const CScript scriptSource = MyScript();
    const CWalletTx& stake = Stake({CTxOut(500 * COIN, scriptSource)}, MaturedDepth());
    ASSERT_TRUE(wallet->MultiSend());

    const auto mapSpends = SpendsOf(stake.GetHash());
    ASSERT_EQ(mapSpends.size(), 1u);
    const CTransaction& tx = mapSpends.begin()->second;
    ASSERT_EQ(tx.vin.size(), 1u);
    const CAmount nFee = FeeOf(tx);
    EXPECT_GT(nFee, 0);
    EXPECT_EQ(PaidTo(tx, scriptA), 50 * COIN);
    // The fee the trial creation found, give or take a byte of signature.
    EXPECT_NEAR(PaidTo(tx, scriptB), 100 * COIN - (nFee + MULTISEND_FEE_MARGIN), nFee / 20 + 1);
    // The rest, the margin included, goes back to the source.
    EXPECT_EQ(PaidTo(tx, scriptSource), 500 * COIN - 50 * COIN - PaidTo(tx, scriptB) - nFee);
}

TEST_F(MultiSendTest, NothingIsSentWhenTheFeeDoesNotFitTheLastShare)
{
    SetEntries({{scriptA, 10}});
    SetSwitches(true, false);
    // A fee of about a fifth of a coin against a share of a tenth.
    const CFeeRate savedPayTxFee = payTxFee;
    payTxFee = CFeeRate(COIN);
    const CWalletTx& stake = Stake({CTxOut(1 * COIN, MyScript())}, MaturedDepth());
    LogCapture capture;
    const bool fSent = wallet->MultiSend();
    payTxFee = savedPayTxFee;
    EXPECT_FALSE(fSent);
    const std::string strLog = capture.TakeLog();
    EXPECT_NE(strLog.find("MultiSend: fee of "), std::string::npos) << strLog;
    EXPECT_NE(strLog.find(" is too large to insert into last output"), std::string::npos) << strLog;
    EXPECT_TRUE(SpendsOf(stake.GetHash()).empty());
    LOCK(wallet->cs_wallet);
    EXPECT_EQ(wallet->nLastMultiSendHeight, 0);
}

TEST_F(MultiSendTest, ADisabledSourceEndsThePassAndAnEmptyListSkipsIt)
{
    // The disabled output is listed first: the later output of the same stake is not sent
    // either.
    const CScript scriptDisabled = MyScript();
    const CWalletTx& stake = Stake({CTxOut(100 * COIN, scriptDisabled), CTxOut(100 * COIN, MyScript())},
                                   MaturedDepth());
    SetEntries({{scriptA, 10}});
    SetSwitches(true, false);
    {
        LOCK(wallet->cs_wallet);
        wallet->vDisabledAddresses.push_back(AddressOf(scriptDisabled));
    }
    EXPECT_FALSE(wallet->MultiSend());
    EXPECT_TRUE(SpendsOf(stake.GetHash()).empty());

    // No entries: nothing to forward, whatever the switches say.
    {
        LOCK(wallet->cs_wallet);
        wallet->vDisabledAddresses.clear();
    }
    SetEntries({});
    SetSwitches(true, true);
    EXPECT_FALSE(wallet->MultiSend());
    EXPECT_TRUE(SpendsOf(stake.GetHash()).empty());
}

TEST_F(MultiSendTest, ASplitStakeIsForwardedOnceAndAMasternodeRewardFromItsOwnOutput)
{
    SetEntries({{scriptA, 10}});
    const struct {
        bool fStake;
        bool fMasternode;
        std::vector<unsigned int> vSpent; // the outputs that paid a multisend
    } cases[] = {
        {true, false, {1}},
        {false, true, {3}},
        {true, true, {1, 3}}, // not output 2: the split's second half carries the same reward
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fStake) + std::to_string(c.fMasternode));
        // A split stake (outputs 1 and 2 pay one script) and a masternode reward (output 3).
        const CScript scriptStake = MyScript();
        const CWalletTx& stake = Stake({CTxOut(300 * COIN, scriptStake), CTxOut(300 * COIN, scriptStake),
                                        CTxOut(40 * COIN, MyScript())},
                                       MaturedDepth());
        SetSwitches(c.fStake, c.fMasternode);
        EXPECT_TRUE(wallet->MultiSend());
        const auto mapSpends = SpendsOf(stake.GetHash());
        std::vector<unsigned int> vSpent;
        for (const auto& spend : mapSpends)
            vSpent.push_back(spend.first);
        EXPECT_EQ(vSpent, c.vSpent);
        for (const auto& spend : mapSpends) {
            const CAmount nFee = FeeOf(spend.second);
            // The stake's share is of the whole coin-stake's credit; the masternode's of
            // its own output only.
            const CAmount nReward = spend.first == 3 ? 40 * COIN : 640 * COIN;
            EXPECT_NEAR(PaidTo(spend.second, scriptA), nReward / 10 - nFee - MULTISEND_FEE_MARGIN, nFee / 20 + 1)
                << spend.first;
        }
        Retire(stake);
    }
}

// --- Dust combining ---------------------------------------------------------------------

class AutoCombineDustTest : public MultiSendTest
{
protected:
    void TearDown() override
    {
        minRelayTxFee = savedRelayFee;
        minTxFee = savedTxFee;
        MultiSendTest::TearDown();
    }

    void SetThreshold(CAmount nCoins)
    {
        wallet->fCombineDust = true;
        wallet->nAutoCombineThreshold = nCoins;
    }

    const CFeeRate savedRelayFee = minRelayTxFee;
    const CFeeRate savedTxFee = minTxFee;
};

TEST_F(AutoCombineDustTest, OutputsAreCombinedUpToTheThresholdIntoOneOnTheSameAddress)
{
    const CScript script = MyScript();
    const CWalletTx& coins =
        AddTx({CTxOut(1 * COIN, script), CTxOut(2 * COIN, script), CTxOut(3 * COIN, script), CTxOut(9 * COIN, script)},
              10);

    // Threshold 0: the first output already passes it, and one output is never combined.
    SetThreshold(0);
    wallet->AutoCombineDust();
    EXPECT_TRUE(SpendsOf(coins.GetHash()).empty());

    // At 10 all four are taken (the sum first passes 10 at 15), fee or not.
    SetThreshold(10);
    wallet->AutoCombineDust();
    const auto mapSpends = SpendsOf(coins.GetHash());
    ASSERT_EQ(mapSpends.size(), 4u);
    const CTransaction& tx = mapSpends.begin()->second;
    EXPECT_EQ(tx.vin.size(), 4u);
    ASSERT_EQ(tx.vout.size(), 1u);
    EXPECT_EQ(tx.vout[0].scriptPubKey, script);
    EXPECT_GT(FeeOf(tx), 0);
    EXPECT_EQ(tx.vout[0].nValue, 15 * COIN - FeeOf(tx));
}

TEST_F(AutoCombineDustTest, ASetBelowTheThresholdIsCombinedOnlyWithoutAFee)
{
    SetThreshold(10);
    for (const bool fFree : {false, true}) {
        SCOPED_TRACE(fFree);
        if (fFree) {
            minRelayTxFee = CFeeRate(0);
            minTxFee = CFeeRate(0);
        }
        const CScript script = MyScript();
        const CWalletTx& coins = AddTx({CTxOut(1 * COIN, script), CTxOut(2 * COIN, script)}, 10);
        wallet->AutoCombineDust();
        const auto mapSpends = SpendsOf(coins.GetHash());
        EXPECT_EQ(mapSpends.size(), fFree ? 2u : 0u);
        if (fFree) {
            ASSERT_EQ(mapSpends.begin()->second.vout.size(), 1u);
            EXPECT_EQ(mapSpends.begin()->second.vout[0].nValue, 3 * COIN);
        }
    }
}

TEST_F(AutoCombineDustTest, OutputsByAddressKeepTheListingOrderAndTheLimit)
{
    const CScript script1 = MyScript();
    const CScript script2 = MyScript();
    AddTx({CTxOut(5 * COIN, script1), CTxOut(1 * COIN, script2), CTxOut(3 * COIN, script1),
           CTxOut(50 * COIN, script1)},
          10);
    auto mapCoins = wallet->AvailableCoinsByAddress(true, 10 * COIN);
    ASSERT_EQ(mapCoins.size(), 2u);
    std::vector<CAmount> vValues;
    for (const COutput& out : mapCoins[CBase58Address(AddressOf(script1))])
        vValues.push_back(out.Value());
    EXPECT_EQ(vValues, (std::vector<CAmount>{5 * COIN, 3 * COIN}));
    // No limit: the large one too.
    EXPECT_EQ(wallet->AvailableCoinsByAddress(true, 0)[CBase58Address(AddressOf(script1))].size(), 3u);
}

typedef BasicTestingSetup MultiSendLimits;

TEST_F(MultiSendLimits, SharesAndThresholds)
{
    const struct {
        int64_t nSum;
        int64_t nPercent;
        bool fFits;
    } shares[] = {
        {0, 1, true}, {0, 100, true}, {60, 40, true}, {60, 41, false},
        {0, 0, false}, {0, -1, false}, {0, 101, false}, {-5, 10, false},
    };
    for (const auto& c : shares)
        EXPECT_EQ(MultiSendShareFits(c.nSum, c.nPercent), c.fFits) << c.nSum << " " << c.nPercent;
    EXPECT_TRUE(CoinThresholdInRange(0));
    EXPECT_TRUE(CoinThresholdInRange(Params().MaxMoneyOut() / COIN));
    EXPECT_FALSE(CoinThresholdInRange(Params().MaxMoneyOut() / COIN + 1));
    EXPECT_FALSE(CoinThresholdInRange(-1));
    EXPECT_FALSE(CoinThresholdInRange(INT64_MAX));
}

} // namespace
