// The wallet core: the stored form of wallet transactions, ownership, balances and their
// caches, the key pool, smart time and key birth times.

#include "wallet/wallet.h"

#include "blocktree.h"
#include "chainparams.h"
#include "chainstate.h"
#include "keystore.h"
#include "script/standard.h"
#include "test/util/outputcapture.h"
#include "test/util/walletdbsetup.h"
#include "textformat.h"
#include "txmempool.h"
#include "ui_interface.h"
#include "utiltime.h"
#include "wallet/walletdb.h"
#include "wallet/walletnotify.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Gives a new random key on each call, in compressed form, so two calls never describe the same
// owner.
CKey NewKey()
{
    CKey key;
    key.MakeNewKey(true);
    return key;
}

/** A transaction paying nValue to the script, made unique by the lock time. */
CMutableTransaction Paying(const CScript& script, CAmount nValue, uint32_t nUnique)
{
    CMutableTransaction mtx;
    mtx.vin.resize(1);
    // The outpoint follows from nUnique and is not null, so the result is no coinbase. Different
    // numbers spend different outpoints and do not conflict; the same number twice gives two
    // spends of one outpoint, which the reload test uses.
    mtx.vin[0].prevout = COutPoint(uint256(nUnique + 1000), 0);
    mtx.vout.emplace_back(nValue, script);
    mtx.nLockTime = nUnique;
    return mtx;
}

/**
 * A wallet with a file over a synthetic active chain of 200 blocks: Confirm puts a wallet
 * transaction alone in a block of the chain (the block's merkle root is its hash).
 */
class WalletTest : public WalletDbTestingSetup
{
protected:
    // Builds heights 0 to 199, so Tip() is 199 until a test adds a block. Leftover index entries
    // are dropped first, since the block index is global.
    void SetUp() override
    {
        WalletDbTestingSetup::SetUp();
        LOCK(cs_main);
        UnloadBlockIndex();
        CBlockIndex* pprev = nullptr;
        for (int i = 0; i < 200; i++)
            pprev = AddBlock(pprev);
        chainActive.SetTip(pprev);
        wallet = NewWallet("wallet.dat");
    }

    /** A wallet on a new file (the writers open existing files only). */
    static std::unique_ptr<CWallet> NewWallet(const std::string& strFile)
    {
        // The temporary database object creates the file and is destroyed at the end of the
        // statement, before the wallet opens the same name.
        CWalletDB(strFile, "cr+");
        return std::unique_ptr<CWallet>(new CWallet(strFile));
    }

    // The wallet goes first, while the database environment of the base class still exists. The
    // tip is cleared before the index entries it points to are removed. The pool and
    // bSpendZeroConfChange are globals, so they are put back for the next test.
    void TearDown() override
    {
        wallet.reset();
        {
            LOCK(cs_main);
            chainActive.SetTip(nullptr);
            UnloadBlockIndex();
        }
        mempool.Clear();
        bSpendZeroConfChange = false;
        WalletDbTestingSetup::TearDown();
    }

    // Makes an index entry on top of pprev, or a genesis entry at height 0 when pprev is null. It
    // does not move the active tip; the caller does that with SetTip.
    CBlockIndex* AddBlock(CBlockIndex* pprev) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        // The counter makes each hash unique and 0xEE fills the top byte, so a block hash cannot
        // equal the small numbers Paying uses as outpoint hashes.
        const uint256 hash = uint256(++nBlocks) | (uint256(0xEE) << 248);
        CBlockIndex* pindex = InsertBlockIndex(hash);
        pindex->pprev = pprev;
        pindex->nHeight = pprev != nullptr ? pprev->nHeight + 1 : 0;
        // Blocks are 60 seconds apart: height 10 has the time 1600000600. The smart time and birth
        // time tests count on this spacing.
        pindex->nTime = 1600000000 + pindex->nHeight * 60;
        // Must come after pprev and nHeight are set, because the skip pointer is worked out from
        // both.
        pindex->BuildSkip();
        return pindex;
    }

    /** Puts the transaction in the block at that height; its depth is then tip - height + 1. */
    void Confirm(CWalletTx& wtx, int nHeight)
    {
        LOCK(cs_main);
        CBlockIndex* pindex = chainActive[nHeight];
        // With index 0 and an empty branch, the merkle root computed for the transaction is its
        // own hash, so the block must carry that hash as its root. A height therefore holds one
        // transaction at a time: a second Confirm there replaces the root and the first no longer
        // matches. This is why tests use Tip() and Tip() - 1 side by side.
        pindex->hashMerkleRoot = wtx.GetHash();
        wtx.hashBlock = pindex->GetBlockHash();
        wtx.nIndex = 0;
        wtx.vMerkleBranch.clear();
    }

    /** Adds a wallet transaction, confirmed at nHeight (-1: in the memory pool). */
    const CWalletTx& Add(const CTransaction& tx, int nHeight)
    {
        CWalletTx wtx(wallet.get(), tx);
        if (nHeight >= 0)
            Confirm(wtx, nHeight);
        else
            mempool.AddUnchecked(tx.GetHash(), CTxMemPoolEntry(tx, 0, 0, 0, 1));
        EXPECT_TRUE(wallet->AddToWallet(wtx));
        // Returns the wallet's own entry, not the local copy, so later changes by the wallet show
        // through the reference. It ends when the entry is erased from mapWallet.
        return *wallet->GetWalletTx(tx.GetHash());
    }

    // Each call makes a new key in the wallet, so the script is spendable by it and differs from
    // earlier ones.
    CScript MyScript()
    {
        const CPubKey pubkey = wallet->GenerateNewKey();
        return GetScriptForDestination(pubkey.GetID());
    }

    // Takes cs_main itself; tests that already hold it can still call this because the lock is
    // recursive.
    static int Tip()
    {
        LOCK(cs_main);
        return chainActive.Height();
    }

    std::unique_ptr<CWallet> wallet;
    // Counts up over the whole test, so blocks added later also get new hashes.
    int nBlocks = 0;
};

/** Keys need the curve contexts. */
class IsMineTest : public BasicTestingSetup
{
};

} // namespace

// --- The stored form --------------------------------------------------------------------------

TEST(WalletTxRecord, PackedFieldsTravelInTheValueMapAndAreGoneAfterReading)
{
    struct Case {
        int64_t nOrderPos;
        uint32_t nTimeSmart;
        std::map<std::string, std::string> mapStored;
    };
    // A position of -1 means unset and writes no "n", while position 0 is a real one and is
    // written as "0". A smart time of 0 is the unset value there and writes no "timesmart".
    const std::vector<Case> vCases = {
        {7, 1234, {{"fromaccount", "acct"}, {"n", "7"}, {"timesmart", "1234"}, {"comment", "c"}}},
        {-1, 1234, {{"fromaccount", "acct"}, {"timesmart", "1234"}, {"comment", "c"}}},
        {0, 0, {{"fromaccount", "acct"}, {"n", "0"}, {"comment", "c"}}},
    };
    for (const Case& c : vCases) {
        CWalletTx wtx(nullptr, CTransaction(Paying(CScript() << OP_TRUE, 5, 1)));
        wtx.mapValue["comment"] = "c";
        wtx.strFromAccount = "acct";
        wtx.nOrderPos = c.nOrderPos;
        wtx.nTimeSmart = c.nTimeSmart;
        CDataStream ss(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
        ss << wtx;
        // Writing leaves the object as it was.
        EXPECT_EQ(wtx.mapValue, (mapValue_t{{"comment", "c"}}));

        // Reading consumes a stream, so the raw look at the fields works on a copy and the full
        // read below still gets the whole record.
        CDataStream ssRaw(ss);
        CMerkleTx merkle;
        std::vector<CMerkleTx> vPrev;
        mapValue_t mapStored;
        // Only the first three parts are read, up to the value map, to see the packed keys as they
        // are stored.
        ssRaw >> merkle >> vPrev >> mapStored;
        EXPECT_EQ(mapStored, c.mapStored) << c.nOrderPos;

        CWalletTx wtxRead;
        ss >> wtxRead;
        EXPECT_TRUE(ss.empty());
        // The packed keys have moved back into their fields and only the caller's own entry is
        // left. Where a key was not stored, the field returns to its unset value, such as -1 for
        // the position.
        EXPECT_EQ(wtxRead.mapValue, (mapValue_t{{"comment", "c"}}));
        EXPECT_EQ(wtxRead.strFromAccount, "acct");
        EXPECT_EQ(wtxRead.nOrderPos, c.nOrderPos);
        EXPECT_EQ(wtxRead.nTimeSmart, c.nTimeSmart);
        EXPECT_EQ(wtxRead.GetHash(), wtx.GetHash());
    }
}

TEST(WalletTxRecord, OldKeysVersionAndSpentAreDroppedOnReading)
{
    CWalletTx wtx(nullptr, CTransaction(Paying(CScript() << OP_TRUE, 5, 2)));
    // These two keys are written like ordinary entries, since the writer does not filter them; it
    // is the reader that removes them.
    wtx.mapValue["version"] = "1";
    wtx.mapValue["spent"] = "0";
    CDataStream ss(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
    ss << wtx;
    CWalletTx wtxRead;
    ss >> wtxRead;
    EXPECT_TRUE(wtxRead.mapValue.empty());
}

TEST(WalletTxRecord, AKeyTwiceInTheValueMapKeepsItsFirstValueAsAMapReadDoes)
{
    // A record not written from a map: keys out of order and twice, packed or not.
    const std::vector<std::pair<std::string, std::string>> vEntries = {
        {"n", "3"}, {"comment", "a"}, {"n", "9"}, {"fromaccount", "x"}, {"comment", "b"}, {"fromaccount", "y"},
        {"timesmart", "77"}, {"spent", "1"}, {"timesmart", "88"}, {"to", "t"}};
    CDataStream ss(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
    ss << CMerkleTx(CTransaction(Paying(CScript() << OP_TRUE, 5, 3))) << std::vector<CMerkleTx>();
    // Writes the stored form of a map by hand, a count followed by keys and values. A real map
    // could hold neither the repeated keys nor this order.
    WriteCompactSize(ss, vEntries.size());
    for (const auto& entry : vEntries)
        ss << entry.first << entry.second;
    // The rest of the record: an empty list of string pairs, two zero integers and two zero bytes.
    // The widths must match what CWalletTx reads, or the stream would not end empty below.
    ss << std::vector<std::pair<std::string, std::string>>() << static_cast<unsigned int>(0)
       << static_cast<unsigned int>(0) << static_cast<char>(0) << static_cast<char>(0);
    CWalletTx wtxRead;
    ss >> wtxRead;
    EXPECT_TRUE(ss.empty());
    EXPECT_EQ(wtxRead.mapValue, (mapValue_t{{"comment", "a"}, {"to", "t"}}));
    // The first value wins for packed keys as well: 3 and not 9 for "n", and 77 and not 88 for
    // "timesmart".
    EXPECT_EQ(wtxRead.nOrderPos, 3);
    EXPECT_EQ(wtxRead.strFromAccount, "x");
    EXPECT_EQ(wtxRead.nTimeSmart, 77u);
}

// --- Ownership ----------------------------------------------------------------------------------

TEST_F(IsMineTest, ClassOfEachScriptShape)
{
    CBasicKeyStore keystore;
    const CKey keyHeld = NewKey();
    const CKey keyOther = NewKey();
    const CKey keyWatched = NewKey();
    keystore.AddKey(keyHeld);
    keystore.AddKey(keyWatched);
    const CPubKey held = keyHeld.GetPubKey();
    const CPubKey other = keyOther.GetPubKey();

    const CScript p2pkhHeld = GetScriptForDestination(held.GetID());
    // One signature would be enough to spend this, but the key store holds one key of the two, and
    // ownership asks for all of them.
    const CScript multiPartial = GetScriptForMultisig(1, {held, other});
    const CScript multiHeld = GetScriptForMultisig(2, {held, keyWatched.GetPubKey()});
    // Holds a foreign key twice, so the ISMINE_MULTISIG answer can only come from the script being
    // in the multisig set, not from held keys.
    const CScript multiListed = GetScriptForMultisig(1, {other, other});
    const CScript watched = GetScriptForDestination(keyWatched.GetPubKey().GetID());
    // Makes the redeem script known, so that an output naming only its hash can be resolved to it.
    // unknownRedeem is left out on purpose to give the opposite case.
    keystore.AddCScript(p2pkhHeld);
    keystore.AddWatchOnly(watched);
    keystore.AddMultiSig(multiListed);
    const CScript unknownRedeem = GetScriptForDestination(other.GetID());

    struct Case {
        const char* pszName;
        CScript script;
        IsMineType expected;
    };
    const std::vector<Case> vCases = {
        {"pay-to-pubkey held", CScript() << std::vector<unsigned char>(held.begin(), held.end()) << OP_CHECKSIG, ISMINE_SPENDABLE},
        {"pay-to-pubkey other", CScript() << std::vector<unsigned char>(other.begin(), other.end()) << OP_CHECKSIG, ISMINE_NO},
        {"pay-to-key-hash held", p2pkhHeld, ISMINE_SPENDABLE},
        {"pay-to-key-hash other", GetScriptForDestination(other.GetID()), ISMINE_NO},
        {"script hash of a held redeem script", GetScriptForDestination(CScriptID(p2pkhHeld)), ISMINE_SPENDABLE},
        {"script hash of an unknown script", GetScriptForDestination(CScriptID(unknownRedeem)), ISMINE_NO},
        {"multisig with one key of two", multiPartial, ISMINE_NO},
        {"multisig with every key", multiHeld, ISMINE_SPENDABLE},
        {"multisig in the multisig set", multiListed, ISMINE_MULTISIG},
        // The watch set wins even over a key the store holds.
        {"watched, key held", watched, ISMINE_WATCH_ONLY},
        {"data carrier", CScript() << OP_RETURN << std::vector<unsigned char>(4, 1), ISMINE_NO},
        {"nonstandard", CScript() << OP_TRUE, ISMINE_NO},
        {"empty", CScript(), ISMINE_NO},
    };
    for (const Case& c : vCases)
        EXPECT_EQ(IsMine(keystore, c.script), c.expected) << c.pszName;
    // The overload for destinations answers like the matching script, and a destination that names
    // nothing belongs to no one.
    EXPECT_EQ(IsMine(keystore, CDestination(held.GetID())), ISMINE_SPENDABLE);
    EXPECT_EQ(IsMine(keystore, CDestination(CNoDestination())), ISMINE_NO);
}

TEST_F(IsMineTest, HeldKeyCollectorFindsKeysInsideKnownRedeemScripts)
{
    CBasicKeyStore keystore;
    const CKey key1 = NewKey();
    const CKey key2 = NewKey();
    keystore.AddKey(key1);
    keystore.AddKey(key2);
    // The middle key is not in the store. The collector must pass over it and return the other two
    // in the order they have in the script.
    const CScript redeem = GetScriptForMultisig(1, {key1.GetPubKey(), NewKey().GetPubKey(), key2.GetPubKey()});
    keystore.AddCScript(redeem);
    std::vector<CKeyID> vKeys;
    HeldKeyCollector(keystore, vKeys).Process(GetScriptForDestination(CScriptID(redeem)));
    EXPECT_EQ(vKeys, (std::vector<CKeyID>{key1.GetPubKey().GetID(), key2.GetPubKey().GetID()}));
    vKeys.clear();
    // This script was never added to the store, so its hash cannot be resolved and no key is
    // found.
    HeldKeyCollector(keystore, vKeys).Process(GetScriptForDestination(CScriptID(CScript() << OP_TRUE)));
    EXPECT_TRUE(vKeys.empty());
}

// --- Balances -----------------------------------------------------------------------------------

TEST_F(WalletTest, CoinbaseCreditsOnlyOnceMature)
{
    CMutableTransaction mtx = Paying(MyScript(), 50 * COIN, 1);
    // A single input with a null outpoint is what makes the transaction a coinbase.
    mtx.vin[0].prevout.SetNull();
    mtx.vin[0].scriptSig = CScript() << OP_1 << OP_2;
    const int nMaturity = Params().CoinbaseMaturity();
    LOCK2(cs_main, wallet->cs_wallet);
    // Depth maturity + 1 is the first at which a coinbase may be spent.
    const int nHeightImmature = Tip() - nMaturity + 1;
    // Depth is tip - height + 1, so this height gives a depth of exactly the maturity. With a
    // maturity of 100, for example, it is height 100 under tip 199: depth 100, one block short.
    const CWalletTx& wtx = Add(CTransaction(mtx), nHeightImmature);
    ASSERT_TRUE(wtx.IsCoinBase());
    EXPECT_EQ(wtx.GetDepthInMainChain(false), nMaturity);
    EXPECT_EQ(wtx.GetBlocksToMaturity(), 1);
    EXPECT_EQ(wallet->GetImmatureBalance(), 50 * COIN);
    EXPECT_EQ(wallet->GetBalance(), 0);
    EXPECT_EQ(wtx.GetCredit(ISMINE_SPENDABLE), 0);

    // One block later it is mature: the immature cache must not hide that.
    {
        // The tip is moved directly, without a notification to the wallet, so the amounts it has
        // cached stay as they are until MarkDirty.
        CBlockIndex* pindex = AddBlock(chainActive.Tip());
        chainActive.SetTip(pindex);
    }
    wallet->MarkDirty();
    EXPECT_EQ(wtx.GetBlocksToMaturity(), 0);
    EXPECT_EQ(wallet->GetImmatureBalance(), 0);
    EXPECT_EQ(wallet->GetBalance(), 50 * COIN);
}

TEST_F(WalletTest, CoinStakeCreditsItsOutputsWhileImmature)
{
    const CScript script = MyScript();
    // The empty first output, followed by one that pays, together with an input that is not null,
    // gives the transaction the shape of a coinstake.
    CMutableTransaction mtx = Paying(CScript(), 0, 2);
    mtx.vout.emplace_back(30 * COIN, script);
    LOCK2(cs_main, wallet->cs_wallet);
    const CWalletTx& wtx = Add(CTransaction(mtx), Tip());
    ASSERT_TRUE(wtx.IsCoinStake());
    EXPECT_GT(wtx.GetBlocksToMaturity(), 0);
    // Unlike an immature coinbase, whose credit is 0, an immature coinstake already reports its
    // credit, and the immature balance shows the same amount.
    EXPECT_EQ(wtx.GetCredit(ISMINE_SPENDABLE), 30 * COIN);
    EXPECT_EQ(wallet->GetImmatureBalance(), 30 * COIN);
}

TEST_F(WalletTest, WatchOnlyOutputsCountOnlyInTheWatchOnlyBalances)
{
    // Only the script is given to the wallet; the key is thrown away, so the output can be watched
    // but not spent.
    const CScript watched = GetScriptForDestination(NewKey().GetPubKey().GetID());
    ASSERT_TRUE(wallet->AddWatchOnly(watched));
    LOCK2(cs_main, wallet->cs_wallet);
    Add(CTransaction(Paying(watched, 4 * COIN, 3)), Tip());
    Add(CTransaction(Paying(MyScript(), 1 * COIN, 4)), Tip() - 1);
    EXPECT_EQ(wallet->GetBalance(), 1 * COIN);
    EXPECT_EQ(wallet->GetWatchOnlyBalance(), 4 * COIN);
    // Unconfirmed (in the pool) and not from the wallet: not trusted, unconfirmed.
    Add(CTransaction(Paying(watched, 2 * COIN, 5)), -1);
    EXPECT_EQ(wallet->GetWatchOnlyBalance(), 4 * COIN);
    EXPECT_EQ(wallet->GetUnconfirmedWatchOnlyBalance(), 2 * COIN);
}

TEST_F(WalletTest, UnconfirmedChangeIsTrustedOnlyWithSpendZeroConfChange)
{
    LOCK2(cs_main, wallet->cs_wallet);
    const CWalletTx& parent = Add(CTransaction(Paying(MyScript(), 10 * COIN, 6)), Tip());
    CMutableTransaction spend;
    // Spending the parent's output makes the child a transaction from the wallet itself, which is
    // what lets its unconfirmed output be trusted at all.
    spend.vin.emplace_back(COutPoint(parent.GetHash(), 0));
    spend.vout.emplace_back(9 * COIN, MyScript());
    const CWalletTx& child = Add(CTransaction(spend), -1);
    for (const bool fZeroConf : {false, true}) {
        bSpendZeroConfChange = fZeroConf;
        // Drops the amounts cached in the pass before, so both balances are computed under the new
        // setting.
        wallet->MarkDirty();
        EXPECT_EQ(child.IsTrusted(), fZeroConf);
        // The parent's output is spent either way.
        EXPECT_EQ(wallet->GetBalance(), fZeroConf ? 9 * COIN : 0);
        // The 9 coins only change sides: with the option they are in the balance, without it in
        // the unconfirmed balance, and never in both.
        EXPECT_EQ(wallet->GetUnconfirmedBalance(), fZeroConf ? 0 : 9 * COIN);
    }
}

TEST_F(WalletTest, SumsOutOfTheMoneyRangeThrow)
{
    const CScript script = MyScript();
    LOCK2(cs_main, wallet->cs_wallet);
    // Each output is within range; their sum is not.
    CMutableTransaction mtx = Paying(script, Params().MaxMoneyOut(), 7);
    mtx.vout.emplace_back(Params().MaxMoneyOut(), script);
    const CWalletTx& wtx = Add(CTransaction(mtx), Tip());
    EXPECT_THROW(wtx.GetCredit(ISMINE_SPENDABLE), std::runtime_error);
    EXPECT_THROW(wallet->GetBalance(), std::runtime_error);
    // Two transactions each in range: the wallet's running sum is checked too.
    wallet->mapWallet.clear();
    // The other two containers refer to the entries just erased from mapWallet, wtxOrdered even by
    // pointer, so they must be emptied before the next Add. The reference wtx is dead from here
    // on.
    wallet->mapTxSpends.clear();
    wallet->wtxOrdered.clear();
    // The two transactions sit at different heights because a block of this chain can confirm only
    // one of them.
    Add(CTransaction(Paying(script, Params().MaxMoneyOut(), 8)), Tip());
    Add(CTransaction(Paying(script, Params().MaxMoneyOut(), 9)), Tip() - 1);
    EXPECT_THROW(wallet->GetBalance(), std::runtime_error);
}

TEST_F(WalletTest, MarkDirtyClearsEveryCache)
{
    LOCK2(cs_main, wallet->cs_wallet);
    const CWalletTx& wtx = Add(CTransaction(Paying(MyScript(), 3 * COIN, 10)), Tip());
    EXPECT_EQ(wtx.GetAvailableCredit(), 3 * COIN);
    // The results do not matter here; the calls are made so that the caches are filled for both
    // spendable and watched outputs before they are cleared.
    wtx.GetDebit(ISMINE_ALL);
    wtx.GetCredit(ISMINE_ALL);
    wtx.GetImmatureCredit();
    wtx.GetImmatureWatchOnlyCredit();
    wtx.GetAvailableWatchOnlyCredit();
    // Add returns a const reference, while MarkDirty changes the entry, hence the cast on an
    // object that is not const itself.
    const_cast<CWalletTx&>(wtx).MarkDirty();
    for (const bool fCached : {wtx.fDebitCached, wtx.fCreditCached, wtx.fImmatureCreditCached,
                               wtx.fAvailableCreditCached, wtx.fWatchDebitCached, wtx.fWatchCreditCached,
                               wtx.fImmatureWatchCreditCached, wtx.fAvailableWatchCreditCached})
        EXPECT_FALSE(fCached);
}

// --- The key pool -------------------------------------------------------------------------------

TEST_F(WalletTest, TopUpFillsToTheOptionPlusOneAndNegativeCountsAsZero)
{
    // The pool is filled to the option plus one: "3" gives 4 keys and "0" gives 1. "-5" is taken
    // as 0 and so also gives 1.
    for (const auto& c : std::vector<std::pair<std::string, unsigned int>>{{"0", 1}, {"-5", 1}, {"3", 4}}) {
        SetArgValue("-keypool", c.first);
        // Each case has its own file, so keys left by an earlier case cannot count towards the
        // size.
        std::unique_ptr<CWallet> pwallet = NewWallet("pool" + c.first + ".dat");
        ASSERT_TRUE(pwallet->TopUpKeyPool());
        EXPECT_EQ(pwallet->GetKeyPoolSize(), c.second) << c.first;
        // Every pool index has its key and its record.
        std::set<CKeyID> setKeys;
        pwallet->GetAllReserveKeyHashes(setKeys);
        // The hashes are collected in a set, so the equal size also shows that no key is in the
        // pool twice.
        EXPECT_EQ(setKeys.size(), c.second);
    }
}

TEST_F(WalletTest, TopUpProgressEndsAtAHundredPercent)
{
    // Indexes grow past the target once keys were taken from the pool; the progress is of
    // the keys this top-up adds.
    SetArgValue("-keypool", "3");
    ASSERT_TRUE(wallet->TopUpKeyPool());
    for (int i = 0; i < 3; i++) {
        CReserveKey reserve(wallet.get());
        CPubKey key;
        ASSERT_TRUE(reserve.GetReservedKey(key));
        // Without this the destructor would return the key to the pool, and the indexes would not
        // move past the pool's size.
        reserve.KeepKey();
    }
    SetArgValue("-keypool", "6");
    std::vector<std::string> vProgress;
    // The handler writes to a local vector. The connection is declared after it and so is
    // destroyed first, which leaves no handler with a dangling reference.
    boost::signals2::scoped_connection progress =
        uiSignals.StartupProgressText.connect([&](const std::string& strText) { vProgress.push_back(strText); });
    const unsigned int nBefore = wallet->GetKeyPoolSize();
    ASSERT_TRUE(wallet->TopUpKeyPool());
    ASSERT_EQ(wallet->GetKeyPoolSize(), 7u);
    // One report per key added. The target is 6 + 1 = 7, so with 3 keys in the pool there would be
    // four reports: 25, 50, 75 and 100 percent.
    ASSERT_EQ(vProgress.size(), 7u - nBefore);
    for (size_t i = 0; i < vProgress.size(); i++)
        EXPECT_EQ(vProgress[i], FormatToString("Loading wallet... (%3.2f %%)", (i + 1) * 100.0f / vProgress.size()));
}

TEST_F(WalletTest, ReserveReturnAndKeep)
{
    SetArgValue("-keypool", "2");
    ASSERT_TRUE(wallet->TopUpKeyPool());
    CPubKey first;
    {
        CReserveKey reserve(wallet.get());
        ASSERT_TRUE(reserve.GetReservedKey(first));
        CPubKey again;
        ASSERT_TRUE(reserve.GetReservedKey(again));
        // A CReserveKey holds one key until it is kept or returned, so asking again does not take
        // a second one from the pool.
        EXPECT_EQ(again, first);
        // Destroyed unkept: the key goes back.
    }
    CPubKey second;
    {
        CReserveKey reserve(wallet.get());
        ASSERT_TRUE(reserve.GetReservedKey(second));
        // The returned key has the lowest index again, and the pool hands out its oldest entry
        // first.
        EXPECT_EQ(second, first);
        reserve.KeepKey();
    }
    // Keeping the key also erases its record from the file, so a reload cannot hand it out again.
    // The index must be an int64_t here, because the lookup compares the serialized bytes of the
    // record's key.
    EXPECT_EQ(ReadAllRecords("wallet.dat").count(WalletBytes(std::make_pair(std::string("pool"), int64_t(1)))), 0u);
    CReserveKey reserve(wallet.get());
    CPubKey third;
    ASSERT_TRUE(reserve.GetReservedKey(third));
    EXPECT_NE(third, first);
    // A key is in the wallet's key store from the time it enters the pool, not only once it is
    // kept.
    EXPECT_TRUE(wallet->HaveKey(third.GetID()));
}

TEST_F(WalletTest, LockedWalletFillsNothingAndAnEmptyPoolGivesNoKey)
{
    // A crypted key store without its master key is locked.
    ASSERT_TRUE(wallet->LoadCryptedKey(NewKey().GetPubKey(), std::vector<unsigned char>(48, 1)));
    ASSERT_TRUE(wallet->IsLocked());
    // New private keys cannot be stored encrypted without the master key, so both ways of filling
    // the pool refuse.
    EXPECT_FALSE(wallet->TopUpKeyPool());
    EXPECT_FALSE(wallet->NewKeyPool());
    CPubKey pubkey;
    // With the pool empty the wallet cannot fall back on making a new key either, so the call
    // reports failure instead of giving an invalid key.
    EXPECT_FALSE(wallet->GetKeyFromPool(pubkey));
    CReserveKey reserve(wallet.get());
    EXPECT_FALSE(reserve.GetReservedKey(pubkey));
}

TEST_F(WalletTest, PoolEntryWithoutAUsableKeyIsABrokenPool)
{
    SetArgValue("-keypool", "1");
    {
        CWalletDB walletdb("wallet.dat", "cr+");
        // Stores a pool record with an empty public key, to which no held key can belong. The
        // scope closes this database handle before the wallet goes on.
        ASSERT_TRUE(walletdb.WritePool(1, CKeyPool(1, CPubKey())));
    }
    // The record was written behind the wallet's back, so the index is entered by hand to make the
    // wallet count it as part of its pool.
    wallet->setKeyPool.insert(1);
    int64_t nIndex = 0;
    CKeyPool keypool;
    // Filled to two first; the oldest entry (the broken one) is reserved and refused.
    ASSERT_TRUE(wallet->TopUpKeyPool());
    EXPECT_THROW(wallet->ReserveKeyFromKeyPool(nIndex, keypool), std::runtime_error);
}

TEST_F(WalletTest, NewKeyPoolReplacesThePoolWithFreshKeys)
{
    SetArgValue("-keypool", "3");
    ASSERT_TRUE(wallet->TopUpKeyPool());
    // Four keys at this point, the option plus one.
    std::set<CKeyID> setBefore;
    wallet->GetAllReserveKeyHashes(setBefore);
    ASSERT_TRUE(wallet->NewKeyPool());
    std::set<CKeyID> setAfter;
    wallet->GetAllReserveKeyHashes(setAfter);
    // Replacing the pool fills it to the option itself, so it has three keys here where a top-up
    // would leave four.
    EXPECT_EQ(setAfter.size(), 3u);
    for (const CKeyID& keyid : setAfter)
        EXPECT_EQ(setBefore.count(keyid), 0u);
}

// --- Smart time and birth times -------------------------------------------------------------------

TEST_F(WalletTest, SmartTimeFollowsTheBlockClampedByTheReceiveTimes)
{
    LOCK2(cs_main, wallet->cs_wallet);
    const int64_t nBlockTime = chainActive[10]->GetBlockTime();
    struct Case {
        const char* pszName;
        int64_t nPrevious; // smart time of the latest entry so far; 0 none
        int64_t nReceived;
        int64_t nExpected;
    };
    // The expected value is the earlier of block time and receive time, raised to the latest
    // entry's time if that is later. In the fourth case the earlier one is -100 and the entry is
    // at +50, so the result is +50. In the last case the entry at +1000 is too far ahead to count,
    // and -100 stays.
    const std::vector<Case> vCases = {
        {"no entries: the block time when received later", 0, nBlockTime + 1000, nBlockTime},
        {"received before the block: the receive time", 0, nBlockTime - 100, nBlockTime - 100},
        {"an earlier entry leaves the block time", nBlockTime - 500, nBlockTime + 1000, nBlockTime},
        {"never earlier than the latest entry", nBlockTime + 50, nBlockTime - 100, nBlockTime + 50},
        {"never earlier than the previous entry", nBlockTime + 200, nBlockTime + 250, nBlockTime + 200},
        {"an entry beyond 300 s ahead is ignored", nBlockTime + 1000, nBlockTime - 100, nBlockTime - 100},
    };
    for (const Case& c : vCases) {
        // The entry inserted in the pass before points to a local of that pass, so it must go
        // before the wallet looks through the list again.
        wallet->wtxOrdered.clear();
        CAccountingEntry previous;
        previous.nTime = c.nPrevious;
        if (c.nPrevious != 0)
            wallet->wtxOrdered.insert(std::make_pair(0, TxPair(nullptr, &previous)));
        CWalletTx wtx(wallet.get(), CTransaction(Paying(CScript() << OP_TRUE, 1, 11)));
        Confirm(wtx, 10);
        wtx.nTimeReceived = static_cast<uint32_t>(c.nReceived);
        EXPECT_EQ(static_cast<int64_t>(wallet->ComputeTimeSmart(wtx)), c.nExpected) << c.pszName;
    }
    // The last entry again points to a destroyed local; it is removed before the list is next
    // read.
    wallet->wtxOrdered.clear();
    CWalletTx unconfirmed(wallet.get(), CTransaction(Paying(CScript() << OP_TRUE, 1, 12)));
    unconfirmed.nTimeReceived = 77;
    // Without a block there is no block time to follow, and the receive time is used as it is.
    EXPECT_EQ(wallet->ComputeTimeSmart(unconfirmed), 77u);
}

TEST_F(WalletTest, ReceivedTransactionsLogTheirLineAndKeepDistinctPositionsAcrossAReload)
{
    const CScript script = MyScript();
    const CTransaction tx0(Paying(script, COIN, 20));
    const CTransaction tx1(Paying(script, COIN, 21));
    {
        LogCapture capture;
        Add(tx0, -1);
        Add(tx1, -1);
        // The same transaction now names a block, which changes the stored entry and logs
        // "update". Adding it once more changes nothing, so that line ends after the two spaces.
        Add(tx1, Tip());
        Add(tx1, Tip());
        const std::string strHash0 = tx0.GetHash().ToString();
        const std::string strHash1 = tx1.GetHash().ToString();
        EXPECT_EQ(capture.TakeLog(), "AddToWallet " + strHash0 + "  new\n" + "AddToWallet " + strHash1 +
                                         "  new\n" + "AddToWallet " + strHash1 + "  update\n" + "AddToWallet " +
                                         strHash1 + "  \n");
    }

    // A copy of tx0 spending the same outpoint shows tx0's metadata; a lone spend keeps its own.
    wallet->mapWallet[tx0.GetHash()].mapValue["comment"] = "first";
    wallet->mapWallet[tx1.GetHash()].mapValue["comment"] = "own";
    CMutableTransaction mtxCopy = Paying(script, COIN, 20);
    // The same number gives the copy tx0's outpoint, and the lower value gives it another hash, so
    // the wallet sees two different transactions spending one output.
    mtxCopy.vout[0].nValue = COIN - 1;
    const CTransaction txCopy(mtxCopy);
    Add(txCopy, -1);
    // The copy was added without a comment of its own and takes the one from tx0, the earlier
    // spend of that outpoint.
    EXPECT_EQ(wallet->mapWallet[txCopy.GetHash()].mapValue["comment"], "first");
    EXPECT_EQ(wallet->mapWallet[tx1.GetHash()].mapValue["comment"], "own");

    // Only the transactions were written since the file was made: the load still hands
    // out a position after every one of them, and the best block's write stores it.
    wallet.reset(new CWallet("wallet.dat"));
    bool fFirstRun = false;
    ASSERT_EQ(wallet->LoadWallet(fFirstRun), LOAD_OK);
    // tx0, tx1 and the copy hold positions 0, 1 and 2. Adding tx1 again took no new position, so
    // the next free one is 3.
    EXPECT_EQ(wallet->nOrderPosNext, 3);
    const CWalletTx& wtx2 = Add(CTransaction(Paying(script, COIN, 22)), -1);
    EXPECT_EQ(wtx2.nOrderPos, 3);
    wallet->SetBestChain(CBlockLocator());
    int64_t nStored = 0;
    ASSERT_TRUE(CWalletDB("wallet.dat").Read(std::string("orderposnext"), nStored));
    // The transaction added after the load took position 3, so the counter written with the best
    // block is 4.
    EXPECT_EQ(nStored, 4);
}

TEST_F(WalletTest, KeyBirthTimesFromMetadataElseTheFirstPayingBlock)
{
    // Later than the block times of this chain, which end near 1600012000, so a birth time from
    // the clock cannot be mistaken for one from a block.
    SetMockedTime(1700000000);
    const CPubKey keyWithTime = wallet->GenerateNewKey();
    const CKey keyNoTime = NewKey();
    // Calls the base class directly, which stores the key without the creation time the wallet
    // would record. Its birth time must then come from the chain.
    ASSERT_TRUE(wallet->CCryptoKeyStore::AddKeyPubKey(keyNoTime, keyNoTime.GetPubKey()));
    const CKey keyUnpaid = NewKey();
    ASSERT_TRUE(wallet->CCryptoKeyStore::AddKeyPubKey(keyUnpaid, keyUnpaid.GetPubKey()));
    LOCK2(cs_main, wallet->cs_wallet);
    // Paid at heights 20 and 30; the lower one counts. Block 20 has the time 1600001200, which
    // gives a birth time of 1599994000.
    Add(CTransaction(Paying(GetScriptForDestination(keyNoTime.GetPubKey().GetID()), COIN, 13)), 20);
    Add(CTransaction(Paying(GetScriptForDestination(keyNoTime.GetPubKey().GetID()), COIN, 14)), 30);
    std::map<CKeyID, int64_t> mapBirth;
    // For the key that was never paid the block is 199 - 144 = 55, with the time 1600003300, so
    // its birth time is 1599996100.
    wallet->GetKeyBirthTimes(mapBirth);
    EXPECT_EQ(mapBirth[keyWithTime.GetID()], 1700000000);
    // Two hours before the first block paying it.
    EXPECT_EQ(mapBirth[keyNoTime.GetPubKey().GetID()], chainActive[20]->GetBlockTime() - 7200);
    // Never paid: two hours before the block 144 below the tip.
    EXPECT_EQ(mapBirth[keyUnpaid.GetPubKey().GetID()], chainActive[Tip() - 144]->GetBlockTime() - 7200);
}

TEST_F(WalletTest, LoadedKeyTimesLaterThanNowCountAsNow)
{
    SetMockedTime(1700000000);
    const CPubKey pubkey = NewKey().GetPubKey();
    // A creation time in the future would make a rescan from the key's birth start too late, so
    // loading cuts it down to the current time.
    wallet->LoadKeyMetadata(pubkey, CKeyMetadata(1900000000));
    EXPECT_EQ(wallet->mapKeyMetadata[pubkey.GetID()].nCreateTime, 1700000000);
    // The earliest key time is taken from the corrected value, not from the one that was loaded.
    EXPECT_EQ(wallet->nTimeFirstKey, 1700000000);
}

// --- -walletnotify ---------------------------------------------------------------------------------

TEST(WalletNotifyTest, EveryPercentSIsTheIdAndNothingElseIsSubstituted)
{
    uint256 id;
    id.SetHex("00000000000000000000000000000000000000000000000000000000000000ab");
    // Both %s become the id, while %d stays as it is: this is a plain text replacement and not a
    // printf format.
    EXPECT_EQ(WalletNotifyCommand("run %s; again %s %d", id), "run " + id.GetHex() + "; again " + id.GetHex() + " %d");
    EXPECT_EQ(WalletNotifyCommand("no id", id), "no id");
}

TEST(WalletNotifyTest, OneWorkerRunsTheCommandsInOrderAndStopsAtShutdown)
{
    // Declared before the notifier, so the directory is still there when the notifier is
    // destroyed.
    TemporaryDirectory dir;
    const std::string strOut = (dir.Path() / "ids").string();
    CWalletNotifier notifier;
    std::vector<std::string> vExpected;
    for (int i = 1; i <= 5; i++) {
        const uint256 id(i);
        // Each command appends a line to the same file, so the order of lines shows the order in
        // which the commands ran.
        notifier.Notify("echo %s >> " + strOut, id);
        vExpected.push_back(id.GetHex());
    }
    // The commands run on the notifier's worker, so the file is complete only once the queue has
    // been worked off.
    notifier.WaitIdle();
    std::string strExpected;
    for (const std::string& strId : vExpected)
        strExpected += strId + "\n";
    EXPECT_EQ(ReadFileContents(dir.Path() / "ids"), strExpected);
    // After the stop nothing more runs.
    notifier.Stop();
    notifier.Notify("echo %s >> " + strOut, uint256(9));
    // Must return after the stop as well, though the command just given will not run; the
    // unchanged file then shows that it was dropped.
    notifier.WaitIdle();
    EXPECT_EQ(ReadFileContents(dir.Path() / "ids"), strExpected);
}
