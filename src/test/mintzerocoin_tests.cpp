// Zerocoin minting: the rounds of denominations, the change and its script, the mint
// output and its count, the count that a short coin value uses up, and the mint
// operation's refusals.

#include "wallet/mintzerocoin.h"

#include "chainparams.h"
#include "test/util/mintwalletsetup.h"
#include "test/util/setup.h"
#include "validationstate.h"
#include "wallet/coincontrol.h"
#include "wallet/deterministicmint.h"
#include "wallet/wallet.h"
#include "wallet/zzelqtracker.h"
#include "wallet/zzelqwallet.h"
#include "zerocoin/coin.h"
#include "zzelq/zerocoinlookups.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(MintRules, DenominationOfEachRound)
{
    const struct {
        CAmount nRemaining;
        ZerocoinDenomination expected;
    } cases[] = {
        {COIN - 1, ZQ_ERROR},     {COIN, ZQ_ONE},           {5 * COIN - 1, ZQ_ONE},
        {5 * COIN, ZQ_FIVE},      {16 * COIN, ZQ_TEN},      {6666 * COIN, ZQ_FIVE_THOUSAND},
        {4999 * COIN, ZQ_ONE_THOUSAND}, {1000000 * COIN, ZQ_FIVE_THOUSAND}, {-COIN, ZQ_ERROR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZerocoinDenominationAtMost(c.nRemaining), c.expected) << c.nRemaining;
}

class MintScriptTest : public BasicTestingSetup
{
};

TEST_F(MintScriptTest, OnlyValuesOf128To255BytesFitAMintScript)
{
    // The byte form carries a sign bit: 2^1014 takes 127 bytes, 2^1015 128 with its sign
    // byte, 2^2038 255 and 2^2039 256.
    const struct {
        int nBits;
        bool fFits;
    } cases[] = {{1014, false}, {1015, true}, {2038, true}, {2039, false}};
    for (const auto& c : cases) {
        const CBigNum bnValue = CBigNum(1) << c.nBits;
        EXPECT_EQ(MintScriptHoldsValue(bnValue), c.fFits) << c.nBits;
        if (!c.fFits)
            continue;
        // Where it fits, the reader gets the value back from the script.
        CTxOut out(ZerocoinDenominationToAmount(ZQ_ONE), zzelq::ZerocoinMintScript(bnValue));
        zerocoin::PublicCoin pubCoin(Params().GetZerocoinParams(false));
        CValidationState state;
        ASSERT_TRUE(zzelq::TxOutToPublicCoin(out, pubCoin, state));
        EXPECT_EQ(pubCoin.GetValue(), bnValue) << c.nBits;
    }
}

class MintZerocoinTest : public MintWalletTestingSetup
{
protected:
    // The one network whose 300-block test chain is below the height from which blocks
    // refuse mints (350; on the others it is 1).
    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }

    struct Assembly {
        bool fOk = false;
        CMutableTransaction tx;
        std::vector<CDeterministicMint> vDMints;
        CAmount nFee = 0;
        std::string strFail;
    };

    Assembly Assemble(CAmount nValue, bool fChange, const CCoinControl* coinControl = nullptr)
    {
        Assembly a;
        LOCK2(cs_main, wallet->cs_wallet);
        CReserveKey reservekey(wallet.get());
        a.fOk = wallet->CreateZerocoinMintTransaction(nValue, a.tx, a.vDMints, &reservekey, a.nFee, a.strFail,
                                                      coinControl, fChange);
        return a;
    }

    static std::vector<CAmount> MintValues(const CMutableTransaction& tx)
    {
        std::vector<CAmount> v;
        for (const CTxOut& out : tx.vout)
            if (out.scriptPubKey.IsZerocoinMint())
                v.push_back(out.nValue / COIN);
        return v;
    }

};

TEST_F(MintZerocoinTest, SixteenMintsTenFiveOneAndTheChangeGoesBackToItsCoin)
{
    const CWalletTx& coin = AddCoin(20 * COIN);
    const Assembly a = Assemble(16 * COIN, false);
    ASSERT_TRUE(a.fOk) << a.strFail;
    EXPECT_EQ(MintValues(a.tx), (std::vector<CAmount>{10, 5, 1}));
    EXPECT_EQ(a.nFee, 3 * Params().ZerocoinMintFee());
    ASSERT_EQ(a.tx.vout.size(), 4u);
    // Change last: 20 - 16.03, to the script of the coin that paid.
    EXPECT_EQ(a.tx.vout[3].nValue, 20 * COIN - 16 * COIN - 3 * CENT);
    EXPECT_EQ(a.tx.vout[3].scriptPubKey, coin.vout[0].scriptPubKey);
    ASSERT_EQ(a.tx.vin.size(), 1u);
    EXPECT_FALSE(a.tx.vin[0].scriptSig.empty());

    // Each output holds the coin of its record, at consecutive counts, all stored.
    ASSERT_EQ(a.vDMints.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        zerocoin::PublicCoin pubCoin(Params().GetZerocoinParams(false));
        CValidationState state;
        ASSERT_TRUE(zzelq::TxOutToPublicCoin(a.tx.vout[i], pubCoin, state));
        EXPECT_EQ(GetPubCoinHash(pubCoin.GetValue()), a.vDMints[i].GetPubcoinHash());
        EXPECT_EQ(a.vDMints[i].GetCount(), i + 1);
        EXPECT_TRUE(a.vDMints[i].GetTxHash() == uint256());
    }
    uint32_t nCount = 0;
    EXPECT_TRUE(CWalletDB("wallet.dat").ReadZZELQCount(nCount));
    EXPECT_EQ(nCount, 3u);
}

TEST_F(MintZerocoinTest, ChangeOfOneCentIsLeftToTheFee)
{
    // Minting 1 costs 1.01; a coin of 1.02 leaves exactly CENT, one of 1.02000001 more.
    AddCoin(COIN + 2 * CENT);
    const Assembly exact = Assemble(COIN, false);
    ASSERT_TRUE(exact.fOk) << exact.strFail;
    EXPECT_EQ(exact.tx.vout.size(), 1u);

    CCoinControl coinControl;
    coinControl.Select(COutPoint(AddCoin(COIN + 2 * CENT + 1).GetHash(), 0));
    const Assembly above = Assemble(COIN, false, &coinControl);
    ASSERT_TRUE(above.fOk) << above.strFail;
    ASSERT_EQ(above.tx.vout.size(), 2u);
    EXPECT_EQ(above.tx.vout[1].nValue, CENT + 1);
}

TEST_F(MintZerocoinTest, ChangeMintsStopWhereTheFeeLeavesACoinOrLess)
{
    const struct {
        CAmount nValue;
        std::vector<CAmount> vMints;
    } cases[] = {
        {5 * COIN / 2, {1, 1}},  // the third round leaves 0.48 after a fee of 0.02
        {COIN + COIN / 200, {}}, // 1.005 less 0.01 is below a coin: nothing, still true
    };
    for (const auto& c : cases) {
        const Assembly a = Assemble(c.nValue, true);
        ASSERT_TRUE(a.fOk) << a.strFail;
        EXPECT_EQ(MintValues(a.tx), c.vMints) << c.nValue;
        EXPECT_TRUE(a.tx.vin.empty());
        EXPECT_EQ(a.tx.vout.size(), c.vMints.size());
    }
}

TEST_F(MintZerocoinTest, MintFailsWhenItsCountCannotBeStored)
{
    AddCoin(20 * COIN);
    walletDbEnv.RefuseWrites("wallet.dat");
    const Assembly a = Assemble(COIN, false);
    EXPECT_FALSE(a.fOk);
    EXPECT_EQ(a.strFail, "Error: The mint could not be written to the wallet file (a full disk, for one; see the "
                         "debug log): nothing was sent and no coin was spent.");
    EXPECT_TRUE(a.vDMints.empty());
    EXPECT_EQ(zwallet->GetCountLastUsed(), 0u);
}

TEST_F(MintZerocoinTest, ACountWhoseValueTheScriptCannotHoldIsUsedUpAndPassedOver)
{
    // Count 24 of this seed derives a value of 127 bytes.
    const zerocoin::ZerocoinParams* params = Params().GetZerocoinParams(false);
    CBigNum bnValue, bnSerial, bnRandomness;
    CKey key;
    zwallet->DeriveMintSecrets(zwallet->DeriveMintSeed(24), bnValue, bnSerial, bnRandomness, key);
    ASSERT_FALSE(MintScriptHoldsValue(bnValue));
    ASSERT_TRUE(IsAcceptableCoinValue(params, bnValue));

    LOCK2(cs_main, wallet->cs_wallet);
    ASSERT_TRUE(zwallet->RaiseCount(23));
    CTxOut out;
    CDeterministicMint dMint;
    ASSERT_TRUE(wallet->CreateZZELQOutPut(ZQ_FIVE, out, dMint));
    EXPECT_EQ(dMint.GetCount(), 25u);
    EXPECT_EQ(zwallet->GetCountLastUsed(), 25u);
    zerocoin::PublicCoin pubCoin(params);
    CValidationState state;
    ASSERT_TRUE(zzelq::TxOutToPublicCoin(out, pubCoin, state));
    EXPECT_EQ(GetPubCoinHash(pubCoin.GetValue()), dMint.GetPubcoinHash());
    EXPECT_EQ(out.nValue, 5 * COIN);
}

TEST_F(MintZerocoinTest, ScriptOfLargestContributorSumsEqualScripts)
{
    const CScript scriptA = MyScript();
    const CScript scriptB = MyScript();
    const CScript scriptFirst = scriptA < scriptB ? scriptA : scriptB;
    const CScript scriptSecond = scriptA < scriptB ? scriptB : scriptA;
    // Two coins of the second script outweigh one larger coin of the first.
    const CWalletTx& tx = AddTx({CTxOut(5 * COIN, scriptFirst), CTxOut(3 * COIN, scriptSecond),
                                 CTxOut(3 * COIN, scriptSecond), CTxOut(COIN, scriptFirst)},
                                10);
    EXPECT_EQ(ScriptOfLargestContributor({{&tx, 0}, {&tx, 1}, {&tx, 2}}), scriptSecond);
    // Equal sums: the script that sorts first.
    EXPECT_EQ(ScriptOfLargestContributor({{&tx, 0}, {&tx, 3}, {&tx, 1}, {&tx, 2}}), scriptFirst);
    EXPECT_TRUE(ScriptOfLargestContributor({}).empty());
}

TEST_F(MintZerocoinTest, MintRefusalsLeaveTheWalletAlone)
{
    CWalletTx wtx;
    std::vector<CDeterministicMint> vDMints;
    LOCK2(cs_main, wallet->cs_wallet);
    EXPECT_EQ(wallet->MintZerocoin(0, wtx, vDMints), "Invalid amount");
    EXPECT_EQ(wallet->MintZerocoin(COIN, wtx, vDMints), "Insufficient funds");
    EXPECT_EQ(wallet->MintZerocoinFromOutputs(COIN, wtx, vDMints, {}), "Error: No valid utxo!");
    EXPECT_EQ(zwallet->GetCountLastUsed(), 0u);
    EXPECT_TRUE(vDMints.empty());
}

// A mint goes into the next block at the earliest: with the tip at 349 no block would
// take it, so it is refused before a count is used, and nothing reaches the wallet.
TEST_F(MintZerocoinTest, MintingEndsWhereBlocksRefuseMints)
{
    AddCoin(20 * COIN);
    {
        LOCK(cs_main);
        CBlockIndex* pindex = chainActive.Tip();
        while (pindex->nHeight < Params().ZerocoinPublicSpendHeight() - 2)
            pindex = chain.AddBlock(pindex);
        chainActive.SetTip(pindex);
    }
    const Assembly before = Assemble(COIN, false);
    ASSERT_TRUE(before.fOk) << before.strFail;
    EXPECT_EQ(zwallet->GetCountLastUsed(), 1u);
    {
        LOCK(cs_main);
        chainActive.SetTip(chain.AddBlock(chainActive.Tip()));
    }
    const std::string strEnded = "Error: zZELQ minting has ended: no block from height 350 on takes a mint";
    const Assembly change = Assemble(3 * COIN, true);
    EXPECT_FALSE(change.fOk);
    EXPECT_EQ(change.strFail, strEnded);
    CWalletTx wtx;
    std::vector<CDeterministicMint> vDMints;
    LOCK2(cs_main, wallet->cs_wallet);
    const size_t nWalletTxs = wallet->mapWallet.size();
    EXPECT_EQ(wallet->MintZerocoin(6 * COIN, wtx, vDMints), strEnded);
    EXPECT_EQ(zwallet->GetCountLastUsed(), 1u);
    EXPECT_TRUE(vDMints.empty());
    EXPECT_EQ(wallet->mapWallet.size(), nWalletTxs);
}

TEST_F(MintZerocoinTest, ARefusedCommitTracksNothingAndKeepsItsCountsUsed)
{
    // The chain's coins view no longer holds the coin: the pool refuses the mint.
    const CWalletTx& coin = AddCoin(10 * COIN);
    {
        LOCK(cs_main);
        pcoinsTip->ModifyCoins(coin.GetHash())->Clear();
    }
    CWalletTx wtx;
    std::vector<CDeterministicMint> vDMints;
    LOCK2(cs_main, wallet->cs_wallet);
    EXPECT_EQ(wallet->MintZerocoin(6 * COIN, wtx, vDMints),
              "Error: The transaction was rejected! This might happen if some of the coins in your wallet were "
              "already spent, such as if you used a copy of wallet.dat and coins were spent in the copy but not "
              "marked as spent here.");
    EXPECT_EQ(zwallet->GetCountLastUsed(), 2u);
    EXPECT_EQ(wallet->zzelqTracker->GetMints(false).size(), 0u);
}

} // namespace
