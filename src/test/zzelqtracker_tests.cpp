// The mint tracker: balances and listings under the one maturity rule, the seed check of
// deterministic records, pending spends, the witness cache; and the zerocoin wallet's
// chain sync, which must never leave the count below a mint the wallet already holds.

#include "wallet/zzelqtracker.h"

#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "test/util/walletdbsetup.h"
#include "wallet/deterministicmint.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/zerocoinmint.h"
#include "wallet/zzelqwallet.h"
#include "test/onetxmempool.h"
#include "test/util/seams.h"
#include "zerocoindb.h"
#include "zzelq/coinwitnessdata.h"
#include "zzelq/zerocoinlookups.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

const uint256 SEED = uint256(std::string("5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a01"));

class MintTrackerTest : public WalletDbTestingSetup
{
protected:
    void SetUp() override
    {
        WalletDbTestingSetup::SetUp();
        CWalletDB("wallet.dat", "cr+");
        wallet.reset(new CWallet("wallet.dat"));
        LOCK2(cs_main, wallet->cs_wallet);
        zwallet.reset(new CzZELQWallet(*wallet));
        ASSERT_TRUE(zwallet->SetMasterSeed(SEED, true));
        wallet->zwalletMain = zwallet.get();
        wallet->zzelqTracker = new CzZELQTracker("wallet.dat");
        wallet->zzelqTracker->SetZerocoinWallet(zwallet.get());
        tracker = wallet->zzelqTracker;
    }

    void TearDown() override
    {
        {
            LOCK(cs_main);
            chainActive.SetTip(nullptr);
        }
        wallet.reset();
        zwallet.reset();
        vChain.clear();
        WalletDbTestingSetup::TearDown();
    }

    /** An active chain whose tip has height nHeight. */
    void SetTipHeight(int nHeight) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        chainActive.SetTip(nullptr);
        vChain.clear();
        CBlockIndex* pprev = nullptr;
        for (int i = 0; i <= nHeight; i++) {
            vChain.emplace_back(new CBlockIndex());
            vChain.back()->pprev = pprev;
            vChain.back()->nHeight = i;
            vChain.back()->phashBlock = &vHashes.emplace_back(uint256(static_cast<uint64_t>(vHashes.size() + 1)));
            pprev = vChain.back().get();
        }
        chainActive.SetTip(pprev);
    }

    /** A deterministic record of this wallet's seed (or another), unique by nId. */
    static CDeterministicMint Record(uint64_t nId, ZerocoinDenomination denom, int nHeight,
                                     const uint256& seed = SEED)
    {
        CDeterministicMint dMint(2, static_cast<uint32_t>(nId), ZerocoinSeedHash(seed), uint256(nId),
                                 uint256(nId + 1000), uint256(nId + 2000));
        dMint.SetDenomination(denom);
        dMint.SetHeight(nHeight);
        dMint.SetTxHash(uint256(nId + 3000));
        return dMint;
    }

    std::unique_ptr<CWallet> wallet;
    std::unique_ptr<CzZELQWallet> zwallet;
    CzZELQTracker* tracker = nullptr;
    std::vector<std::unique_ptr<CBlockIndex>> vChain;
    std::deque<uint256> vHashes;
};

TEST_F(MintTrackerTest, OneMaturityRuleForBalancesAndListings)
{
    LOCK2(cs_main, wallet->cs_wallet);
    tracker->Add(Record(1, ZQ_FIVE, 100));
    tracker->Add(Record(2, ZQ_TEN, 0));
    CDeterministicMint dMintUsed = Record(3, ZQ_FIFTY, 50);
    dMintUsed.SetUsed(true);
    tracker->Add(dMintUsed);
    tracker->Add(Record(4, ZQ_ONE_HUNDRED, 60), false, true);

    struct Case {
        int nTip;
        CAmount nConfirmed;
        CAmount nUnconfirmed;
        size_t nMatureMints;
        CAmount nMature;
    };
    // Confirmed: 0 < height < tip - 20. The height-0 mint is never confirmed, and the used
    // and archived ones count nowhere. The wallet's mature balance, what a spend can
    // select, also needs a later 5 at or below tip - 20 (the chain's at 101) and a
    // checkpoint above the mint: from tip 121 (top 101, checkpoint 100) not yet.
    const Case cases[] = {
        {120, 0, 15 * COIN, 0, 0},
        {121, 5 * COIN, 10 * COIN, 1, 0},
        {500, 5 * COIN, 10 * COIN, 1, 5 * COIN},
    };
    for (const Case& c : cases) {
        SetTipHeight(c.nTip);
        vChain[101]->vMintDenominationsInBlock = {ZQ_FIVE};
        SCOPED_TRACE(c.nTip);
        EXPECT_EQ(tracker->GetBalance(true, false), c.nConfirmed);
        EXPECT_EQ(tracker->GetBalance(false, true), c.nUnconfirmed);
        EXPECT_EQ(tracker->GetUnconfirmedBalance(), c.nUnconfirmed);
        EXPECT_EQ(tracker->GetBalance(false, false), 15 * COIN);
        EXPECT_EQ(tracker->GetBalance(true, true), 0);
        EXPECT_EQ(tracker->GetMints(true).size(), c.nMatureMints);
        EXPECT_EQ(tracker->GetMints(false).size(), 2u);
        EXPECT_EQ(wallet->GetZerocoinBalance(true), c.nMature);
        EXPECT_EQ(wallet->GetImmatureZerocoinBalance(), 15 * COIN - c.nMature - c.nUnconfirmed);
    }
}

TEST_F(MintTrackerTest, RecordsOfAnotherSeedAreListedOnlyOnRequest)
{
    LOCK2(cs_main, wallet->cs_wallet);
    SetTipHeight(10);
    const uint256 seedOther = uint256(std::string("77"));
    tracker->Add(Record(1, ZQ_ONE, 0), true);
    tracker->Add(Record(2, ZQ_ONE, 0, seedOther), true);
    EXPECT_TRUE(tracker->Get(uint256(1)).isSeedCorrect);
    EXPECT_FALSE(tracker->Get(uint256(2)).isSeedCorrect);
    EXPECT_EQ(tracker->ListMints(false, false, false).size(), 1u);
    EXPECT_EQ(tracker->ListMints(false, false, false, true).size(), 2u);

    // The new flag wrote both records: a fresh tracker loads them once.
    EXPECT_EQ(CWalletDB("wallet.dat").ListDeterministicMints().size(), 2u);
    CzZELQTracker trackerNew("wallet.dat");
    trackerNew.SetZerocoinWallet(zwallet.get());
    trackerNew.Init();
    EXPECT_EQ(trackerNew.Get(uint256(1)).hashPubcoin, uint256(1001));
    EXPECT_EQ(trackerNew.GetActiveSerialHashes().size(), 2u);
    CWalletDB("wallet.dat").WriteDeterministicMint(Record(3, ZQ_ONE, 0));
    trackerNew.Init();
    EXPECT_FALSE(trackerNew.HasSerialHash(uint256(3)));

    // Unknown lookups give the empty record.
    const CMintMeta empty = tracker->Get(uint256(99));
    EXPECT_EQ(empty.hashPubcoin, uint256());
    EXPECT_EQ(empty.nVersion, 0);
    EXPECT_EQ(empty.denom, ZQ_ERROR);
    CMintMeta meta;
    EXPECT_FALSE(tracker->GetMetaFromStakeHash(uint256(99), meta));
    EXPECT_TRUE(tracker->GetMetaFromStakeHash(uint256(2001), meta));
    EXPECT_EQ(meta.hashSerial, uint256(1));
}

TEST_F(MintTrackerTest, PendingSpendsKeepTheFirstSpendAndLeaveInSerialOrder)
{
    LOCK2(cs_main, wallet->cs_wallet);
    tracker->Add(Record(1, ZQ_ONE, 5), true);
    tracker->Add(Record(2, ZQ_ONE, 5), true);
    const uint256 txidA = uint256(500);
    const uint256 txidB = uint256(501);

    tracker->SetPubcoinUsed(uint256(1001), txidA);
    tracker->SetPubcoinUsed(uint256(1001), txidB);
    ASSERT_NE(tracker->GetPendingSpend(uint256(1)), nullptr);
    EXPECT_EQ(*tracker->GetPendingSpend(uint256(1)), txidA);
    EXPECT_TRUE(tracker->Get(uint256(1)).isUsed);
    CDeterministicMint dMint;
    ASSERT_TRUE(CWalletDB("wallet.dat").ReadDeterministicMint(uint256(1001), dMint));
    EXPECT_TRUE(dMint.IsUsed());

    // Two mints of one spend: the entry first in serial order leaves first.
    tracker->SetPubcoinUsed(uint256(1002), txidA);
    tracker->RemovePendingSpendTx(txidA);
    EXPECT_EQ(tracker->GetPendingSpend(uint256(1)), nullptr);
    EXPECT_NE(tracker->GetPendingSpend(uint256(2)), nullptr);

    tracker->SetPubcoinNotUsed(uint256(1002));
    EXPECT_EQ(tracker->GetPendingSpend(uint256(2)), nullptr);
    EXPECT_FALSE(tracker->Get(uint256(2)).isUsed);
}

TEST_F(MintTrackerTest, WitnessCacheGivesOneEntryPerStakeHashUntilCleared)
{
    LOCK(tracker->cs_spendcache);
    EXPECT_FALSE(tracker->ClearWitnessCache());
    CoinWitnessData* pFirst = tracker->GetSpendCache(uint256(7));
    EXPECT_EQ(tracker->GetSpendCache(uint256(7)), pFirst);
    EXPECT_NE(tracker->GetSpendCache(uint256(8)), pFirst);
    EXPECT_TRUE(tracker->ClearWitnessCache());
    EXPECT_FALSE(tracker->ClearWitnessCache());
}

TEST_F(MintTrackerTest, SyncRaisesTheCountToThePooledMintsTheTrackerAlreadyHolds)
{
    {
        LOCK2(cs_main, wallet->cs_wallet);
        tracker->Add(Record(30, ZQ_ONE, 0), true);
        zwallet->AddPoolEntry(MintPoolEntry(uint256(1030), 30), false);
        zwallet->AddPoolEntry(MintPoolEntry(uint256(1031), 31), false);
    }
    zwallet->SyncWithChain(false);
    EXPECT_EQ(zwallet->GetCountLastUsed(), 30u);
    uint32_t nStored = 0;
    ASSERT_TRUE(CWalletDB("wallet.dat").ReadZZELQCount(nStored));
    EXPECT_EQ(nStored, 30u);
    EXPECT_EQ(zwallet->GetMintPool().count(uint256(1030)), 0u);
    EXPECT_EQ(zwallet->GetMintPool().count(uint256(1031)), 1u);

    // A value the pool does not hold is refused and changes nothing.
    LOCK2(cs_main, wallet->cs_wallet);
    EXPECT_FALSE(zwallet->SetMintSeen(CBigNum(12345), 10, uint256(1), ZQ_ONE));
    EXPECT_EQ(zwallet->GetCountLastUsed(), 30u);
}

/** An in-memory zerocoin database for one test. */
struct ScopedZerocoinDB {
    ScopedZerocoinDB() { zerocoinDB = new CZerocoinDB(1 << 20, true); }
    ~ScopedZerocoinDB()
    {
        delete zerocoinDB;
        zerocoinDB = nullptr;
    }
};

TEST_F(MintTrackerTest, SyncRaisesTheCountForChainMintsItCannotRecordYet)
{
    ScopedZerocoinDB db;
    CBigNum bnValueMempool, bnValueLost, bnSerial, bnRandomness;
    CKey key;
    zwallet->DeriveMintSecrets(zwallet->DeriveMintSeed(7), bnValueMempool, bnSerial, bnRandomness, key);
    zwallet->DeriveMintSecrets(zwallet->DeriveMintSeed(9), bnValueLost, bnSerial, bnRandomness, key);

    // Count 7: its transaction is served from the memory pool, in no block yet. Count 9:
    // the database names a transaction nobody has.
    CMutableTransaction mtx;
    mtx.vin.resize(1);
    mtx.vout.emplace_back(ZerocoinDenominationToAmount(ZQ_ONE), zzelq::ZerocoinMintScript(bnValueMempool));
    OneTxMempool pool;
    pool.tx = CTransaction(mtx);
    ScopedSeam<CMempoolTxSource> installPool(SetMempoolTxSource, pool);
    ASSERT_TRUE(zerocoinDB->WriteCoinMintBatch({{bnValueMempool, pool.tx.GetHash()}, {bnValueLost, uint256(77)}}));
    {
        LOCK2(cs_main, wallet->cs_wallet);
        zwallet->AddPoolEntry(MintPoolEntry(GetPubCoinHash(bnValueMempool), 7), false);
        zwallet->AddPoolEntry(MintPoolEntry(GetPubCoinHash(bnValueLost), 9), false);
    }

    zwallet->SyncWithChain(false);
    EXPECT_EQ(zwallet->GetCountLastUsed(), 9u);
    uint32_t nStored = 0;
    ASSERT_TRUE(CWalletDB("wallet.dat").ReadZZELQCount(nStored));
    EXPECT_EQ(nStored, 9u);
    // Both stay pooled, to be recorded once their blocks are known.
    EXPECT_EQ(zwallet->GetMintPool().size(), 2u);
    EXPECT_FALSE(tracker->HasPubcoinValue(bnValueMempool));
}

} // namespace
