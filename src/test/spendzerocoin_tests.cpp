// Zerocoin spending up to its inputs: the refusals before anything is built, the mature,
// this-seed list the selection gets, the spend limit, a caller's mints cut at the amount;
// what a spend refused at its commit leaves behind; and a zerocoin stake's questions to
// the wallet. Building the inputs needs the mints' transactions in block files, which the
// daemon tests have.

#include "wallet/spendzerocoin.h"

#include "base58.h"
#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "test/util/mintwalletsetup.h"
#include "wallet/deterministicmint.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/zerocoinmint.h"
#include "wallet/zerocoinspendinputs.h"
#include "wallet/zerocoinspendrecord.h"
#include "wallet/zzelqtracker.h"
#include "wallet/zzelqwallet.h"
#include "zerocoindb.h"
#include "zzelq/zerocoinrecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/** Mints at this height are mature on the 300-block test chain. */
const int MATURE_HEIGHT = 50;

class SpendZerocoinTest : public MintWalletTestingSetup
{
protected:
    void SetUp() override
    {
        MintWalletTestingSetup::SetUp();
        zerocoinDB = new CZerocoinDB(1 << 20, true);
        // One mint of every denomination at height 100 makes mints below it mature.
        LOCK(cs_main);
        chainActive[100]->vMintDenominationsInBlock.assign(zerocoinDenomList.begin(), zerocoinDenomList.end());
    }

    void TearDown() override
    {
        delete zerocoinDB;
        zerocoinDB = nullptr;
        MintWalletTestingSetup::TearDown();
    }

    /** A real mint of this seed, tracked and stored at nHeight, its transaction on record
     *  in the zerocoin database. */
    CZerocoinMint Track(ZerocoinDenomination denom, int nHeight = MATURE_HEIGHT)
    {
        LOCK2(cs_main, wallet->cs_wallet);
        CTxOut out;
        CDeterministicMint dMint;
        EXPECT_TRUE(wallet->CreateZZELQOutPut(denom, out, dMint));
        dMint.SetHeight(nHeight);
        dMint.SetTxHash(uint256(++nTx) | (uint256(0xCC) << 248));
        wallet->zzelqTracker->Add(dMint, true);
        CZerocoinMint mint;
        EXPECT_TRUE(zwallet->RegenerateMint(dMint, mint));
        EXPECT_TRUE(zerocoinDB->WriteCoinMintBatch({{mint.GetValue(), dMint.GetTxHash()}}));
        return mint;
    }

    bool Spend(CAmount nValue, std::vector<CZerocoinMint>& vMints, const CBase58Address* address = nullptr)
    {
        LOCK2(cs_main, wallet->cs_wallet);
        CReserveKey reserveKey(wallet.get());
        return wallet->CreateZerocoinSpendTransaction(nValue, wtx, reserveKey, receipt, vMints, vNewMints, false,
                                                      true, address, true);
    }

    CBase58Address Address() { return CBase58Address(CDestination(wallet->GenerateNewKey().GetID())); }

    uint64_t nTx = 0;
    CWalletTx wtx;
    CZerocoinSpendReceipt receipt;
    std::vector<CDeterministicMint> vNewMints;
};

TEST_F(SpendZerocoinTest, RefusalsBeforeAnythingIsSelected)
{
    Track(ZQ_FIVE);
    Track(ZQ_TEN, 290); // immature: not in the balance a spend may use
    const struct {
        CAmount nValue;
        int nStatus;
        std::string strStatus;
    } cases[] = {
        {5 * COIN + 1, SPEND_BALANCE_TOO_LOW, "You don't have enough Zerocoins in your wallet"},
        {15 * COIN, SPEND_BALANCE_TOO_LOW, "You don't have enough Zerocoins in your wallet"},
        {0, SPEND_BALANCE_TOO_LOW, "Value is below the smallest available denomination (= 1) of zZELQ"},
        {-COIN, SPEND_BALANCE_TOO_LOW, "Value is below the smallest available denomination (= 1) of zZELQ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nValue);
        receipt = CZerocoinSpendReceipt();
        std::vector<CZerocoinMint> vMints;
        EXPECT_FALSE(Spend(c.nValue, vMints));
        EXPECT_EQ(receipt.GetStatus(), c.nStatus);
        EXPECT_EQ(receipt.GetStatusMessage(), c.strStatus);
        EXPECT_TRUE(vMints.empty());
    }
}

TEST_F(SpendZerocoinTest, TheMatureBalanceIsWhatTheSpendCanSelect)
{
    // Two confirmed mints the spend cannot take count in the total, not as mature: a 10 of
    // another seed (its secrets cannot be derived here) and a 10 at 120, above the last
    // height with a later 10 on the chain (100).
    CDeterministicMint dMintOther(2, 7, ZerocoinSeedHash(uint256(0x77)), uint256(0x1001), uint256(0x1002),
                                  uint256(0x1003));
    dMintOther.SetDenomination(ZQ_TEN);
    dMintOther.SetHeight(MATURE_HEIGHT);
    dMintOther.SetTxHash(uint256(0x1004));
    const CZerocoinMint mine = Track(ZQ_FIVE);
    Track(ZQ_TEN, 120);
    {
        LOCK2(cs_main, wallet->cs_wallet);
        wallet->zzelqTracker->Add(dMintOther, true);
        EXPECT_EQ(wallet->GetZerocoinBalance(false), 25 * COIN);
        EXPECT_EQ(wallet->GetZerocoinBalance(true), 5 * COIN);
        const auto mapCounts = wallet->CountMatureMintsByDenomination();
        EXPECT_EQ(mapCounts.size(), zerocoinDenomList.size());
        EXPECT_EQ(mapCounts.at(ZQ_FIVE), 1);
        EXPECT_EQ(mapCounts.at(ZQ_TEN), 0);
    }
    const CBase58Address address = Address();
    std::vector<CZerocoinMint> vMints;
    EXPECT_FALSE(Spend(6 * COIN, vMints, &address));
    EXPECT_EQ(receipt.GetStatusMessage(), "You don't have enough Zerocoins in your wallet");
    EXPECT_TRUE(vMints.empty());
    // The whole mature balance is the selection's.
    Spend(5 * COIN, vMints, &address);
    ASSERT_EQ(vMints.size(), 1u);
    EXPECT_EQ(vMints[0].GetValue(), mine.GetValue());
}

TEST_F(SpendZerocoinTest, SelectionsBeyondTheSpendLimitAreRefused)
{
    // Eight ones: the exact set for 8 needs eight spends, one more than a spend may hold.
    for (int i = 0; i < 8; i++)
        Track(ZQ_ONE);
    const CBase58Address address = Address();
    std::vector<CZerocoinMint> vMints;
    EXPECT_FALSE(Spend(8 * COIN, vMints, &address));
    EXPECT_EQ(receipt.GetStatus(), SPEND_SELECTION_FAILED);
    EXPECT_EQ(receipt.GetStatusMessage(), "Too many spends needed");
    EXPECT_EQ(receipt.GetNeededSpends(), 8);
    EXPECT_TRUE(vMints.empty());

    // The same eight given by the caller are all needed for 8: over the limit too.
    std::vector<CZerocoinMint> vGiven;
    {
        LOCK2(cs_main, wallet->cs_wallet);
        for (const CMintMeta& meta : wallet->zzelqTracker->ListMints(true, true, false)) {
            CZerocoinMint mint;
            ASSERT_TRUE(wallet->GetMint(meta.hashSerial, mint));
            vGiven.push_back(mint);
        }
    }
    ASSERT_EQ(vGiven.size(), 8u);
    receipt = CZerocoinSpendReceipt();
    EXPECT_FALSE(Spend(8 * COIN, vGiven, &address));
    EXPECT_EQ(receipt.GetStatus(), SPEND_SELECTION_FAILED);
    EXPECT_EQ(receipt.GetStatusMessage(),
              "Failed to find coin set amongst held coins with less than maxNumber of Spends");
    EXPECT_TRUE(receipt.GetSpends().empty());
}

TEST_F(SpendZerocoinTest, FivesThatOvershootBeyondTheLimitAreRefused)
{
    // No exact set and no single mint covers 48: the selection returns ten fives.
    for (int i = 0; i < 10; i++)
        Track(ZQ_FIVE);
    const CBase58Address address = Address();
    std::vector<CZerocoinMint> vMints;
    EXPECT_FALSE(Spend(48 * COIN, vMints, &address));
    EXPECT_EQ(receipt.GetStatus(), SPEND_SELECTION_FAILED);
    EXPECT_EQ(receipt.GetStatusMessage(),
              "Failed to find coin set amongst held coins with less than maxNumber of Spends");
    EXPECT_GT(vMints.size(), 7u);
}

TEST_F(SpendZerocoinTest, GivenMintsAreCutAtTheAmountAndChangeNeedsAnAddress)
{
    std::vector<CZerocoinMint> vMints = {Track(ZQ_FIVE), Track(ZQ_TEN), Track(ZQ_ONE)};
    const CBigNum bnFirst = vMints[0].GetValue();
    const CBigNum bnSecond = vMints[1].GetValue();
    EXPECT_FALSE(Spend(7 * COIN + COIN / 2, vMints));
    ASSERT_EQ(vMints.size(), 2u);
    EXPECT_EQ(vMints[0].GetValue(), bnFirst);
    EXPECT_EQ(vMints[1].GetValue(), bnSecond);
    EXPECT_EQ(receipt.GetStatus(), SPEND_CHANGE_FAILED);
    EXPECT_EQ(receipt.GetStatusMessage(), "Need address because change is not exact");
}

TEST_F(SpendZerocoinTest, ARefusedSpendForgetsOnlyWhatItWrote)
{
    const CZerocoinMint mintA = Track(ZQ_FIVE);
    const CZerocoinMint mintB = Track(ZQ_ONE);
    const uint256 txidRefused = uint256(0xDEAD);
    const uint256 txidOther = uint256(0xBEEF);

    CZerocoinSpendReceipt r;
    for (const CZerocoinMint* pMint : {&mintA, &mintB}) {
        CZerocoinSpend spend;
        spend.bnSerial = pMint->GetSerialNumber();
        spend.bnPubcoin = pMint->GetValue();
        spend.denomination = pMint->GetDenomination();
        r.AddSpend(spend);
        CZerocoinSpendRecord record;
        record.bnSerial = spend.bnSerial;
        record.hashSpendTx = txidRefused;
        ASSERT_TRUE(CWalletDB("wallet.dat").WriteZerocoinSpendSerialEntry(record));
    }
    // The chain's record of A names our refused transaction; B's names another one.
    ASSERT_TRUE(zerocoinDB->WriteCoinSpendBatch({{mintA.GetSerialNumber(), txidRefused},
                                                 {mintB.GetSerialNumber(), txidOther}}));

    CDeterministicMint dMintChange;
    {
        LOCK2(cs_main, wallet->cs_wallet);
        CTxOut out;
        ASSERT_TRUE(wallet->CreateZZELQOutPut(ZQ_ONE, out, dMintChange));
        ASSERT_TRUE(CWalletDB("wallet.dat").WriteDeterministicMint(dMintChange));
        wallet->zzelqTracker->SetPubcoinUsed(GetPubCoinHash(mintA.GetValue()), txidRefused);
        wallet->zzelqTracker->SetPubcoinUsed(GetPubCoinHash(mintB.GetValue()), txidRefused);

        wallet->ForgetRefusedZerocoinSpend(txidRefused, r, {mintA, mintB}, {dMintChange});

        EXPECT_FALSE(wallet->zzelqTracker->GetMetaFromPubcoin(GetPubCoinHash(mintA.GetValue())).isUsed);
        EXPECT_FALSE(wallet->zzelqTracker->GetMetaFromPubcoin(GetPubCoinHash(mintB.GetValue())).isUsed);
    }
    CWalletDB walletdb("wallet.dat");
    EXPECT_TRUE(walletdb.ListSpentCoins<CZerocoinSpendRecord>().empty());
    CDeterministicMint dMintRead;
    EXPECT_FALSE(walletdb.ReadDeterministicMint(dMintChange.GetPubcoinHash(), dMintRead));
    uint256 txid;
    EXPECT_FALSE(zerocoinDB->ReadCoinSpendBySerial(mintA.GetSerialNumber(), txid));
    ASSERT_TRUE(zerocoinDB->ReadCoinSpendBySerial(mintB.GetSerialNumber(), txid));
    EXPECT_EQ(txid, txidOther);
}

TEST_F(SpendZerocoinTest, AStakesMintsAreRecordedByTheNameTheirOutputGave)
{
    CStakingWallet& staking = *wallet;
    CTxOut out;
    uint256 hashMint;
    ASSERT_TRUE(staking.CreateZerocoinOutput(ZQ_ONE, out, hashMint));
    EXPECT_TRUE(out.IsZerocoinMint());
    EXPECT_EQ(out.nValue, COIN);
    EXPECT_FALSE(wallet->zzelqTracker->HasPubcoinHash(hashMint));
    EXPECT_FALSE(staking.RecordNewMint(uint256(0x42)));
    ASSERT_TRUE(staking.RecordNewMint(hashMint));
    EXPECT_TRUE(wallet->zzelqTracker->HasPubcoinHash(hashMint));
    // Recorded once: the name is used up.
    EXPECT_FALSE(staking.RecordNewMint(hashMint));

    const CZerocoinMint mint = Track(ZQ_FIVE);
    const uint256 hashStake = SerialStakeHash(mint.GetSerialNumber());
    CBigNum bnSerial;
    ASSERT_TRUE(staking.GetMintSerialFromStakeHash(hashStake, bnSerial));
    EXPECT_EQ(bnSerial, mint.GetSerialNumber());
    uint256 hashPubcoin;
    ASSERT_TRUE(staking.GetPubcoinHashFromStakeHash(hashStake, hashPubcoin));
    EXPECT_EQ(hashPubcoin, GetPubCoinHash(mint.GetValue()));
    EXPECT_FALSE(staking.GetPubcoinHashFromStakeHash(uint256(0x43), hashPubcoin));
    CKey key;
    ASSERT_TRUE(staking.GetZerocoinKey(bnSerial, key));
    EXPECT_TRUE(key.IsValid());

    ASSERT_TRUE(staking.SetPubcoinUsed(hashPubcoin, uint256(0x44)));
    EXPECT_TRUE(wallet->zzelqTracker->GetMetaFromPubcoin(hashPubcoin).isUsed);
    EXPECT_FALSE(staking.SetPubcoinUsed(uint256(0x45), uint256(0x44)));

    // The stake's input: the mint's transaction is not in block files here.
    CTxIn in;
    std::string strStatus;
    EXPECT_FALSE(staking.MintToTxIn(uint256(0x46), uint256(1), in, strStatus, 1, nullptr, true));
    EXPECT_EQ(strStatus, "failed to find the mint of the stake");
    EXPECT_FALSE(staking.MintToTxIn(hashStake, uint256(1), in, strStatus, 1, nullptr, true));
    EXPECT_EQ(strStatus.rfind("Unable to find transaction containing mint ", 0), 0u);
}

} // namespace
