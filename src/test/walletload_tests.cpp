// Loading a wallet from its file: the per-record reader's cases, the results and what each
// leaves in the file, the order repair, the zap and the accounting lists.

#include "wallet/walletload.h"

#include "base58.h"
#include "chainparams.h"
#include "clientversion.h"
#include "hash.h"
#include "key.h"
#include "script/standard.h"
#include "test/util/outputcapture.h"
#include "test/util/walletdbsetup.h"
#include "util.h"
#include "wallet/walletdb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests that need a single file share this name. Table tests give each case a file of its own
// instead, so that one case's records and load result don't carry over to the next.
const char* const FILE_NAME = "wallet.dat";

// The number goes into both the spent output's hash and the lock time, so different numbers give
// transactions with different hashes. Equal numbers give equal hashes, which lets a test build the
// same transaction again later instead of keeping it. Adding 1000 keeps the spent hash nonzero
// even for number 0.
CTransaction SampleTx(uint32_t nUnique)
{
    CMutableTransaction mtx;
    mtx.vin.resize(1);
    mtx.vin[0].prevout = COutPoint(uint256(nUnique + 1000), 0);
    mtx.vout.emplace_back(COIN, CScript() << OP_TRUE);
    mtx.nLockTime = nUnique;
    return CTransaction(mtx);
}

// A test writes records through db, calls Load() and then checks wallet. Load() and Records() both
// close db, so a test that wants to write again has to open a new handle first.
class WalletLoadTest : public WalletDbTestingSetup
{
protected:
    void SetUp() override
    {
        WalletDbTestingSetup::SetUp();
        // The mode creates the file when it does not exist yet, so tests can write at once without
        // any preparation.
        db.reset(new CWalletDB(FILE_NAME, "cr+"));
    }

    void TearDown() override
    {
        // Members of the fixture are destroyed after TearDown has returned. Without this reset the
        // handle would still be open while the base class takes the environment down.
        db.reset();
        WalletDbTestingSetup::TearDown();
    }

    /** Closes the test's handle and loads a new wallet from the file. */
    WalletLoadResult Load()
    {
        db.reset();
        // A new wallet object starts with empty maps and default settings, so whatever a test
        // finds in it afterwards came from the file and not from an earlier load.
        wallet.reset(new CWallet(FILE_NAME));
        bool fFirstRun = false;
        return wallet->LoadWallet(fFirstRun);
    }

    template <typename K, typename V>
    void Put(const K& key, const V& value)
    {
        ASSERT_TRUE(db->Write(key, value));
    }

    // Stores the transaction under its own hash; a different hash in the key would make the load
    // report an error. A failed assertion in this helper marks the test as failed but returns from
    // the helper alone, so the test body goes on.
    void PutTx(const CWalletTx& wtx) { ASSERT_TRUE(db->WriteTx(wtx.GetHash(), wtx)); }

    // Gives a snapshot of the file, from serialized key to serialized value. Later writes do not
    // show up in it. Looking up a missing key with [] yields an empty string, so a comparison with
    // real record bytes then fails.
    std::map<std::string, std::string> Records()
    {
        db.reset();
        return ReadAllRecords(FILE_NAME);
    }

    // The key in the same serialized form as the keys of the map from Records(), so it can be used
    // for a direct lookup there.
    static std::string VersionRecord() { return WalletBytes(std::string("version")); }

    std::unique_ptr<CWalletDB> db;
    // Outlives Load() so that tests can follow pointers from one of its containers into another.
    std::unique_ptr<CWallet> wallet;
};

} // namespace

// Checks both sides of the limit: a minimum version of 1000000 still loads and 1000001 is refused.
// The numbers are literal, so they have to move along with the client's version.
TEST_F(WalletLoadTest, MinVersionAboveTheClientIsTooNewAndTheFileRefusesWrites)
{
    for (const auto& c : std::vector<std::pair<int, WalletLoadResult>>{{1000000, LOAD_OK}, {1000001, LOAD_TOO_NEW}}) {
        db.reset(new CWalletDB("v" + std::to_string(c.first) + ".dat", "cr+"));
        ASSERT_TRUE(db->WriteMinVersion(c.first));
        db.reset();
        CWallet loaded("v" + std::to_string(c.first) + ".dat");
        bool fFirstRun = false;
        EXPECT_EQ(loaded.LoadWallet(fFirstRun), c.second);
        // Taken after the load, so that anything the load itself changed is not mistaken for the
        // effect of the write that follows.
        const std::map<std::string, std::string> mapBefore = ReadAllRecords(loaded.strWalletFile);
        // After a fatal load no write reaches the file, whoever asks.
        const bool fWritten = CWalletDB(loaded.strWalletFile).WriteName("addr", "label");
        EXPECT_EQ(fWritten, c.second == LOAD_OK);
        if (c.second != LOAD_OK) {
            EXPECT_EQ(ReadAllRecords(loaded.strWalletFile), mapBefore);
        }
    }
}

// The file says 10300, which is below the client's version, and a load without errors has to
// replace it with 1000000. The counterpart is the test of a mismatched transaction, where a failed
// record leaves the version alone.
TEST_F(WalletLoadTest, FileVersionIsRaisedAfterACleanLoad)
{
    ASSERT_TRUE(db->WriteVersion(10300));
    EXPECT_EQ(Load(), LOAD_OK);
    EXPECT_EQ(Records()[VersionRecord()], WalletBytes(int32_t(1000000)));
}

// Writes one variant of a key record per file and checks four things after the load: the result,
// whether the key is usable, whether reading went on past the bad record, and what was logged.
TEST_F(WalletLoadTest, KeyRecordCases)
{
    CKey key;
    key.MakeNewKey(true);
    const CPubKey pubkey = key.GetPubKey();
    const CPrivKey privkey = key.GetPrivKey();
    // The checksum covers the public key's bytes followed by the private key's, in this order.
    // Swapping them would give a hash the reader rejects.
    std::vector<unsigned char> vchBoth(pubkey.begin(), pubkey.end());
    vchBoth.insert(vchBoth.end(), privkey.begin(), privkey.end());
    const uint256 hashGood = Hash(vchBoth.begin(), vchBoth.end());
    std::vector<unsigned char> vchBadPub(pubkey.begin(), pubkey.end());
    // A serialized public key starts with 2, 3, 4, 6 or 7, so 5 makes it invalid whatever follows.
    // It is kept as a byte vector because a CPubKey would not hold such a key.
    vchBadPub[0] = 5;
    CKey keyOther;
    keyOther.MakeNewKey(true);

    // With a null pszLogged the log is not checked for that case.
    struct Case {
        const char* pszName;
        std::function<void(CWalletDB&)> write;
        WalletLoadResult expected;
        const char* pszLogged;
    };
    // A record without a checksum and one with a zero checksum both load, so neither counts as
    // corrupt by itself. The secret of another key shows that the pair is still compared when
    // there is no checksum to do it. The last case expects the message about the public key alone,
    // so its validity is judged before the checksum. The lambdas refer to the locals above and
    // must run within this test.
    const std::vector<Case> vCases = {
        {"checksum good", [&](CWalletDB& d) { d.Write(std::make_pair(std::string("key"), pubkey), std::make_pair(privkey, hashGood)); },
         LOAD_OK, nullptr},
        {"no checksum", [&](CWalletDB& d) { d.Write(std::make_pair(std::string("key"), pubkey), privkey); }, LOAD_OK, nullptr},
        {"zero checksum", [&](CWalletDB& d) { d.Write(std::make_pair(std::string("key"), pubkey), std::make_pair(privkey, uint256())); },
         LOAD_OK, nullptr},
        {"wrong checksum", [&](CWalletDB& d) { d.Write(std::make_pair(std::string("key"), pubkey), std::make_pair(privkey, uint256(1))); },
         LOAD_CORRUPT, "Error reading wallet database: CPubKey/CPrivKey corrupt"},
        {"another key's secret, no checksum",
         [&](CWalletDB& d) { d.Write(std::make_pair(std::string("key"), pubkey), keyOther.GetPrivKey()); }, LOAD_CORRUPT,
         "Error reading wallet database: CPrivKey corrupt"},
        {"public key starting with 5",
         [&](CWalletDB& d) { d.Write(std::make_pair(std::string("key"), vchBadPub), std::make_pair(privkey, hashGood)); },
         LOAD_CORRUPT, "Error reading wallet database: CPubKey corrupt"},
    };
    int n = 0;
    for (const Case& c : vCases) {
        const std::string strFile = "key" + std::to_string(n++) + ".dat";
        {
            CWalletDB d(strFile, "cr+");
            c.write(d);
            // Sorts after "key": read although the key record failed.
            d.WriteName("later", "after the key");
        }
        // Starts after the records are written, so the log holds messages from the load and not
        // from the preparation.
        LogCapture capture;
        CWallet loaded(strFile);
        bool fFirstRun = false;
        EXPECT_EQ(loaded.LoadWallet(fFirstRun), c.expected) << c.pszName;
        const std::string strLog = capture.TakeLog();
        // The lookup uses the valid public key in every case, including the one that stored an
        // altered copy of it.
        EXPECT_EQ(loaded.HaveKey(pubkey.GetID()), c.expected == LOAD_OK) << c.pszName;
        EXPECT_EQ(loaded.mapAddressBook.size(), 1u) << c.pszName;
        if (c.pszLogged != nullptr) {
            EXPECT_NE(strLog.find(c.pszLogged), std::string::npos) << c.pszName;
        }
    }
}

// The body is transaction 1 but the key carries the hash of transaction 2. The load must leave the
// record out of the wallet and still return, with a rescan requested so that the chain can supply
// what was lost.
TEST_F(WalletLoadTest, TransactionNotMatchingItsHashIsANoncriticalErrorAndAsksForARescan)
{
    const CWalletTx wtx(nullptr, SampleTx(1));
    ASSERT_TRUE(db->WriteTx(SampleTx(2).GetHash(), wtx));
    // Establishes that the option is unset beforehand; otherwise the check after the load would
    // prove nothing.
    EXPECT_FALSE(IsArgSet("-rescan"));
    EXPECT_EQ(Load(), LOAD_NONCRITICAL_ERROR);
    EXPECT_TRUE(wallet->mapWallet.empty());
    EXPECT_TRUE(GetArgBool("-rescan", false));
    // Nothing is rewritten after a failed record: the version stays the file's.
    EXPECT_EQ(Records()[VersionRecord()], WalletBytes(int32_t(nClientVersionNumber)));
}

TEST_F(WalletLoadTest, OldLayoutTransactionIsRepairedAndWrittenBack)
{
    CWalletTx wtx(nullptr, SampleTx(3));
    wtx.fTimeReceivedIsTxTime = 31500;
    // An explicit position keeps the order repair out of this test, so the record written back is
    // the work of the layout repair.
    wtx.nOrderPos = 0;
    PutTx(wtx);
    LogCapture capture;
    EXPECT_EQ(Load(), LOAD_OK);
    EXPECT_EQ(wallet->mapWallet[wtx.GetHash()].fTimeReceivedIsTxTime, 0u);
    EXPECT_NE(capture.TakeLog().find("LoadWallet() repairing tx ver=31500 " + wtx.GetHash().ToString()), std::string::npos);
    CWalletTx wtxStored;
    // Reads through a new handle to show that the repair reached the file and not just the wallet
    // in memory.
    ASSERT_TRUE(CWalletDB(FILE_NAME).Read(std::make_pair(std::string("tx"), wtx.GetHash()), wtxStored));
    EXPECT_EQ(wtxStored.fTimeReceivedIsTxTime, 0u);
}

// The keys get the times 1500000200, 1500000100 and 1500000000, so the oldest belongs to the last
// one and taking the first would fail. With metadata for two keys out of three the age of the
// third is unknown, and the expected time falls to 1, early enough to cover it.
TEST_F(WalletLoadTest, FirstKeyTimeIsTheOldestMetadataOrOneWhenKeysLackIt)
{
    std::vector<CKey> vKeys(3);
    for (CKey& key : vKeys) {
        key.MakeNewKey(true);
    }
    for (const int nMeta : {3, 2}) {
        const std::string strFile = "meta" + std::to_string(nMeta) + ".dat";
        {
            CWalletDB d(strFile, "cr+");
            for (int i = 0; i < 3; i++) {
                // WriteKey stores the metadata along with the key, while the plain Write below
                // stores the key record alone.
                if (i < nMeta)
                    d.WriteKey(vKeys[i].GetPubKey(), vKeys[i].GetPrivKey(), CKeyMetadata(1500000000 + 100 * (2 - i)));
                else
                    d.Write(std::make_pair(std::string("key"), vKeys[i].GetPubKey()), vKeys[i].GetPrivKey());
            }
        }
        CWallet loaded(strFile);
        bool fFirstRun = false;
        ASSERT_EQ(loaded.LoadWallet(fFirstRun), LOAD_OK);
        EXPECT_EQ(loaded.nTimeFirstKey, nMeta == 3 ? 1500000000 : 1) << nMeta;
    }
}

// An unusable address costs its own entry and nothing more: the valid entry stays, the other
// settings load and the result is still LOAD_OK.
TEST_F(WalletLoadTest, SettingsRecordsAndAnInvalidMultisendAddressIsDropped)
{
    CKey key;
    key.MakeNewKey(true);
    const std::string strValid = CBase58Address(key.GetPubKey().GetID()).ToString();
    ASSERT_TRUE(db->WriteMultiSend({{strValid, 10}, {"not an address", 20}}));
    ASSERT_TRUE(db->WriteStakeSplitThreshold(500));
    ASSERT_TRUE(db->WriteAutoCombineSettings(true, 7 * COIN));
    ASSERT_TRUE(db->WriteMSettings(true, false, 42));
    ASSERT_TRUE(db->WriteOrderPosNext(9));
    EXPECT_EQ(Load(), LOAD_OK);
    EXPECT_EQ(wallet->vMultiSend, (std::vector<std::pair<std::string, int>>{{strValid, 10}}));
    EXPECT_EQ(wallet->nStakeSplitThreshold.load(), 500);
    EXPECT_TRUE(wallet->fCombineDust);
    EXPECT_EQ(wallet->nAutoCombineThreshold.load(), 7 * COIN);
    EXPECT_TRUE(wallet->fMultiSendStake);
    EXPECT_FALSE(wallet->fMultiSendMasternodeReward);
    EXPECT_EQ(wallet->nLastMultiSendHeight, 42);
    // No transaction or accounting entry was stored, so the next position is the stored 9
    // unchanged.
    EXPECT_EQ(wallet->nOrderPosNext, 9);
}

TEST_F(WalletLoadTest, SettingsOutsideTheirLimitsAreNotLoaded)
{
    std::vector<std::string> vAddresses;
    for (int i = 0; i < 5; i++) {
        CKey key;
        key.MakeNewKey(true);
        vAddresses.push_back(CBase58Address(key.GetPubKey().GetID()).ToString());
    }
    // 60 + 50 passes 100 %, so 50 is left out and 40 then fits; 0 % and 101 % never fit.
    ASSERT_TRUE(db->WriteMultiSend(
        {{vAddresses[0], 60}, {vAddresses[1], 50}, {vAddresses[2], 40}, {vAddresses[3], 0}, {vAddresses[4], 101}}));
    // One above the largest accepted value, 999999. The setting then keeps its default, 2000, as
    // checked below.
    ASSERT_TRUE(db->WriteStakeSplitThreshold(1000000));
    // One above the limit, which is the maximum supply divided by COIN. The record is refused as a
    // whole: the flag stays false although true was stored with it.
    ASSERT_TRUE(db->WriteAutoCombineSettings(true, Params().MaxMoneyOut() / COIN + 1));
    EXPECT_EQ(Load(), LOAD_OK);
    EXPECT_EQ(wallet->vMultiSend, (std::vector<std::pair<std::string, int>>{{vAddresses[0], 60}, {vAddresses[2], 40}}));
    EXPECT_EQ(wallet->nStakeSplitThreshold.load(), 2000);
    EXPECT_FALSE(wallet->fCombineDust);
    EXPECT_EQ(wallet->nAutoCombineThreshold.load(), 0);

    // The limits themselves load.
    db.reset(new CWalletDB(FILE_NAME, "r+"));
    ASSERT_TRUE(db->WriteStakeSplitThreshold(999999));
    ASSERT_TRUE(db->WriteAutoCombineSettings(true, Params().MaxMoneyOut() / COIN));
    EXPECT_EQ(Load(), LOAD_OK);
    EXPECT_EQ(wallet->nStakeSplitThreshold.load(), 999999);
    EXPECT_TRUE(wallet->fCombineDust);
}

// A position of -1 means none was given. In the first case the item of time 10 takes 0, which
// pushes the item that had 0 to 1, and the last one gets 2, so the next free position is 3. In the
// second, 5 is kept because nothing unordered comes before it, the later item gets 6 and the next
// is 7.
TEST_F(WalletLoadTest, ReorderGivesUnorderedItemsPositionsByTime)
{
    struct Item {
        int64_t nTime;
        int64_t nOrderPos;
        int64_t nExpected;
    };
    struct Case {
        std::vector<Item> vItems;
        int64_t nNext;
    };
    const std::vector<Case> vCases = {
        {{{10, -1, 0}, {20, 0, 1}, {30, -1, 2}}, 3},
        {{{10, 5, 5}, {20, -1, 6}}, 7},
    };
    int n = 0;
    for (const Case& c : vCases) {
        const std::string strFile = "order" + std::to_string(n++) + ".dat";
        std::vector<uint256> vHashes;
        {
            CWalletDB d(strFile, "cr+");
            uint32_t nUnique = 10;
            for (const Item& item : c.vItems) {
                CWalletTx wtx(nullptr, SampleTx(nUnique++));
                wtx.nTimeReceived = static_cast<uint32_t>(item.nTime);
                wtx.nOrderPos = item.nOrderPos;
                d.WriteTx(wtx.GetHash(), wtx);
                vHashes.push_back(wtx.GetHash());
            }
        }
        CWallet loaded(strFile);
        bool fFirstRun = false;
        ASSERT_EQ(loaded.LoadWallet(fFirstRun), LOAD_OK);
        for (size_t i = 0; i < c.vItems.size(); i++) {
            EXPECT_EQ(loaded.mapWallet[vHashes[i]].nOrderPos, c.vItems[i].nExpected) << i;
            CWalletTx wtxStored;
            // The new positions must be in the file too, or the following load would have to
            // repair them again.
            ASSERT_TRUE(CWalletDB(strFile).Read(std::make_pair(std::string("tx"), vHashes[i]), wtxStored));
            EXPECT_EQ(wtxStored.nOrderPos, c.vItems[i].nExpected) << i;
        }
        int64_t nNext = 0;
        ASSERT_TRUE(CWalletDB(strFile).Read(std::string("orderposnext"), nNext));
        EXPECT_EQ(nNext, c.nNext);
    }
}

// The expected value is the larger of the stored one and the highest position read plus one. For a
// stored 2 with positions 0, 5 and 3 that is 6; a stored 9 above positions 0 and 1 stays 9.
// Transactions and accounting entries share one sequence, so 3 and 7 give 8. An empty file gives
// 0.
TEST_F(WalletLoadTest, NextOrderPositionPassesEveryPositionReadWhateverTheStoredRecordSays)
{
    // The stored record may lag behind the transactions and entries written after it.
    struct Case {
        int64_t nStored; // -1: no record
        std::vector<int64_t> vTxPositions;
        std::vector<int64_t> vEntryPositions;
        int64_t nExpected;
    };
    const std::vector<Case> vCases = {
        {9, {0, 1}, {}, 9},
        {2, {0, 5, 3}, {}, 6},
        {-1, {3}, {7}, 8},
        {1, {}, {4, 0}, 5},
        {-1, {}, {}, 0},
    };
    int n = 0;
    for (const Case& c : vCases) {
        const std::string strFile = "next" + std::to_string(n++) + ".dat";
        {
            CWalletDB d(strFile, "cr+");
            if (c.nStored >= 0) {
                ASSERT_TRUE(d.WriteOrderPosNext(c.nStored));
            }
            uint32_t nUnique = 50;
            for (const int64_t nPos : c.vTxPositions) {
                CWalletTx wtx(nullptr, SampleTx(nUnique++));
                wtx.nOrderPos = nPos;
                ASSERT_TRUE(d.WriteTx(wtx.GetHash(), wtx));
            }
            for (const int64_t nPos : c.vEntryPositions) {
                CAccountingEntry entry;
                entry.strAccount = "a";
                entry.nTime = 100;
                entry.nOrderPos = nPos;
                ASSERT_TRUE(d.WriteAccountingEntry(entry));
            }
        }
        CWallet loaded(strFile);
        bool fFirstRun = false;
        ASSERT_EQ(loaded.LoadWallet(fFirstRun), LOAD_OK) << strFile;
        EXPECT_EQ(loaded.nOrderPosNext, c.nExpected) << strFile;
    }
}

TEST_F(WalletLoadTest, OrderedItemsFollowPositionsAndEqualPositionsTheFile)
{
    // Positions 1 and 3 occur three times each and in scattered places, so both the sorting and
    // the order among equals are put to the test.
    const std::vector<int64_t> vPositions = {3, 1, 2, 1, 0, 3, 3, 7, 1};
    std::vector<std::pair<int64_t, uint256>> vExpected;
    for (size_t i = 0; i < vPositions.size(); i++) {
        CWalletTx wtx(nullptr, SampleTx(static_cast<uint32_t>(i)));
        wtx.nOrderPos = vPositions[i];
        PutTx(wtx);
        vExpected.emplace_back(vPositions[i], wtx.GetHash());
    }
    // The file walks its keys in byte order: ("tx", hash), the hash's bytes as stored.
    std::sort(vExpected.begin(), vExpected.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        // All these keys share the same type prefix, so the hash decides. Its raw bytes are
        // compared as the file compares them, without relying on how uint256 orders its values.
        return std::memcmp(a.second.begin(), b.second.begin(), 32) < 0;
    });
    ASSERT_EQ(Load(), LOAD_OK);
    std::vector<std::pair<int64_t, uint256>> vOrdered;
    for (const auto& item : wallet->wtxOrdered) {
        // An element holds either a transaction or an accounting entry. This file has no
        // accounting entries, so the transaction pointer has to be set.
        ASSERT_NE(item.second.first, nullptr);
        EXPECT_EQ(item.first, item.second.first->nOrderPos);
        // The pointer must lead to the element in mapWallet and not to a temporary copy made while
        // reading, which would dangle after the load.
        EXPECT_EQ(item.second.first, &wallet->mapWallet[item.second.first->GetHash()]);
        vOrdered.emplace_back(item.first, item.second.first->GetHash());
    }
    EXPECT_EQ(vOrdered, vExpected);
}

TEST_F(WalletLoadTest, EncryptedWalletOfAnOldVersionIsRewrittenWithoutItsPool)
{
    CKey key;
    key.MakeNewKey(true);
    // The ciphertext is filler. Loading does not decrypt it; the record's presence is what makes
    // the wallet count as encrypted.
    ASSERT_TRUE(db->WriteCryptedKey(key.GetPubKey(), std::vector<unsigned char>(48, 7), CKeyMetadata(1)));
    ASSERT_TRUE(db->WritePool(1, CKeyPool(1, key.GetPubKey())));
    ASSERT_TRUE(db->WriteVersion(40000));
    // A transaction in the old layout is added to see that its repair is not lost when the load
    // ends with the request for a rewrite.
    CWalletTx wtx(nullptr, SampleTx(4));
    wtx.fTimeReceivedIsTxTime = 31500;
    wtx.nOrderPos = 0;
    PutTx(wtx);
    // The handle of the load is closed before the rewrite, which waits for an idle file.
    walletDbEnv.SetIdleWaitLimitMillis(2000);
    EXPECT_EQ(Load(), LOAD_NEED_REWRITE);
    // The pool has to go from memory as well as from the file, or the wallet could hand out keys
    // whose pool records no longer exist.
    EXPECT_TRUE(wallet->setKeyPool.empty());
    std::map<std::string, std::string> mapRecords = Records();
    EXPECT_EQ(mapRecords.count(WalletBytes(std::make_pair(std::string("pool"), int64_t(1)))), 0u);
    // Old transactions are written back before that answer.
    CWalletTx wtxStored;
    ASSERT_TRUE(CWalletDB(FILE_NAME).Read(std::make_pair(std::string("tx"), wtx.GetHash()), wtxStored));
    EXPECT_EQ(wtxStored.fTimeReceivedIsTxTime, 0u);
    // The rewritten file carries the client's version: the restart completes.
    EXPECT_EQ(mapRecords[VersionRecord()], WalletBytes(int32_t(nClientVersionNumber)));
    EXPECT_EQ(Load(), LOAD_OK);
}

// Covers a wallet without a file, a file without transactions and a file with two. The first two
// are no errors and return an empty list.
TEST_F(WalletLoadTest, ZapRemovesEveryTransactionAndHandsThemBack)
{
    CWallet noFile;
    std::vector<CWalletTx> vWtx;
    EXPECT_EQ(noFile.ZapWalletTx(vWtx, ZapMode::KEEP_METADATA), LOAD_OK);
    {
        CWallet empty(FILE_NAME);
        // The fixture's handle is closed before the zap works on the same file.
        db.reset();
        EXPECT_EQ(empty.ZapWalletTx(vWtx, ZapMode::KEEP_METADATA), LOAD_OK);
        EXPECT_TRUE(vWtx.empty());
    }
    db.reset(new CWalletDB(FILE_NAME, "cr+"));
    CWalletTx wtx(nullptr, SampleTx(5));
    wtx.mapValue["comment"] = "kept";
    PutTx(wtx);
    PutTx(CWalletTx(nullptr, SampleTx(6)));
    db.reset();
    CWallet zap(FILE_NAME);
    EXPECT_EQ(zap.ZapWalletTx(vWtx, ZapMode::KEEP_METADATA), LOAD_OK);
    ASSERT_EQ(vWtx.size(), 2u);
    // The zapped transactions come back in no order the test relies on, so the one with the
    // comment is searched for by hash.
    bool fFound = false;
    for (const CWalletTx& wtxZapped : vWtx)
        fFound = fFound || (wtxZapped.GetHash() == wtx.GetHash() && wtxZapped.mapValue == wtx.mapValue);
    EXPECT_TRUE(fFound);
    for (const auto& record : ReadAllRecords(FILE_NAME)) {
        // A record's key begins with its type as a string, so reading that much is enough to tell
        // transactions from the rest.
        CDataStream ssKey = RecordBytesStream(record.first);
        std::string strType;
        ssKey >> strType;
        EXPECT_NE(strType, "tx");
    }
}

// A zap marks the file and rewinds its best block before it erases, so that a start after
// one cut short finishes it; the copies =1 keeps hold the metadata until the zap finishes,
// also when a cut rescan wrote their transactions back without it.
TEST_F(WalletLoadTest, AZapCutShortIsFinishedByTheNextWithTheMetadataItFirstHad)
{
    CWalletTx wtx(nullptr, SampleTx(5));
    wtx.mapValue["comment"] = "kept";
    wtx.nTimeReceived = 77;
    const std::pair<std::string, uint256> copyKey(std::string("zappedtx"), wtx.GetHash());
    // Both passes zap with KEEP_METADATA first and are then cut short; they differ in the mode of
    // the second zap. They use the same file, so the second pass also relies on the first having
    // cleaned up.
    for (const ZapMode secondMode : {ZapMode::KEEP_METADATA, ZapMode::DROP_METADATA}) {
        SCOPED_TRACE(static_cast<int>(secondMode));
        db.reset(new CWalletDB(FILE_NAME, "cr+"));
        PutTx(wtx);
        PutTx(CWalletTx(nullptr, SampleTx(6)));
        db.reset();
        CWallet zap(FILE_NAME);
        EXPECT_EQ(zap.UnfinishedZap(), ZapMode::NONE);
        std::vector<CWalletTx> vWtx;
        ASSERT_EQ(zap.ZapWalletTx(vWtx, ZapMode::KEEP_METADATA), LOAD_OK);
        std::map<std::string, std::string> mapRecords = ReadAllRecords(FILE_NAME);
        EXPECT_EQ(mapRecords[WalletBytes(std::string("zapmode"))], WalletBytes(int32_t(1)));
        // An empty locator names no block, so the next start has to rescan from the beginning and
        // can find the erased transactions again.
        EXPECT_EQ(mapRecords[WalletBytes(std::string("bestblock"))], WalletBytes(CBlockLocator()));
        EXPECT_EQ(mapRecords.count(WalletBytes(std::make_pair(std::string("tx"), wtx.GetHash()))), 0u);
        EXPECT_EQ(mapRecords[WalletBytes(copyKey)], WalletBytes(wtx));
        // What a salvage checks: it keeps the zap's records.
        EXPECT_EQ(FirstUndecodableRecord(mapRecords), "");
        EXPECT_EQ(zap.UnfinishedZap(), ZapMode::KEEP_METADATA);

        // The cut rescan wrote the transaction back without its metadata; the zap again.
        ASSERT_TRUE(CWalletDB(FILE_NAME).WriteTx(wtx.GetHash(), CWalletTx(nullptr, SampleTx(5))));
        // Emptied so that the count below belongs to the second zap alone.
        vWtx.clear();
        ASSERT_EQ(zap.ZapWalletTx(vWtx, secondMode), LOAD_OK);
        // At this point transaction 5 exists as a record and as a copy, and transaction 6 as a
        // copy only. A count of 2 shows that 5 is not returned twice and that 6 is not forgotten.
        ASSERT_EQ(vWtx.size(), 2u);
        const auto itFound = std::find_if(vWtx.begin(), vWtx.end(),
                                          [&](const CWalletTx& w) { return w.GetHash() == wtx.GetHash(); });
        ASSERT_NE(itFound, vWtx.end());
        // The record written back has no comment and no time of 77, so these values can only come
        // from the copy. They are handed back even when the second zap drops metadata, because the
        // copies date from the first.
        EXPECT_EQ(itFound->mapValue, wtx.mapValue);
        EXPECT_EQ(itFound->nTimeReceived, 77u);
        mapRecords = ReadAllRecords(FILE_NAME);
        EXPECT_EQ(mapRecords[WalletBytes(std::string("zapmode"))], WalletBytes(static_cast<int32_t>(secondMode)));
        // Dropping metadata also erases the copies, whereas keeping it leaves them for another
        // attempt until FinishZap.
        if (secondMode == ZapMode::KEEP_METADATA)
            EXPECT_EQ(mapRecords[WalletBytes(copyKey)], WalletBytes(wtx));
        else
            EXPECT_EQ(mapRecords.count(WalletBytes(copyKey)), 0u);
        EXPECT_EQ(zap.UnfinishedZap(), secondMode);

        // Ends the zap by removing the mode record and the copies. Without it the next start would
        // take the zap for unfinished and repeat it.
        ASSERT_TRUE(zap.FinishZap());
        EXPECT_EQ(zap.UnfinishedZap(), ZapMode::NONE);
        for (const auto& record : ReadAllRecords(FILE_NAME)) {
            CDataStream ssKey = RecordBytesStream(record.first);
            std::string strType;
            ssKey >> strType;
            EXPECT_TRUE(strType != "zappedtx" && strType != "zapmode" && strType != "tx") << strType;
        }
    }
}

// The empty name is an account of its own, not a request for all of them; that is "*". The first
// and third entries are identical, so finding three shows that each is stored under a key of its
// own.
TEST_F(WalletLoadTest, AccountingEntriesOfOneAccountOrAll)
{
    for (const std::string& strAccount : {std::string(""), std::string("savings"), std::string("")}) {
        CAccountingEntry entry;
        entry.strAccount = strAccount;
        entry.nCreditDebit = strAccount.empty() ? 3 : 40;
        entry.nTime = 100;
        entry.nOrderPos = 1;
        ASSERT_TRUE(db->WriteAccountingEntry(entry));
    }
    std::list<CAccountingEntry> entries;
    ListAccountCreditDebit(*db, "*", entries);
    EXPECT_EQ(entries.size(), 3u);
    entries.clear();
    ListAccountCreditDebit(*db, "", entries);
    EXPECT_EQ(entries.size(), 2u);
    // The two entries of the empty account add up to 3 + 3 = 6; the 40 of the other account stays
    // out.
    EXPECT_EQ(GetAccountCreditDebit(*db, ""), 6);
    EXPECT_EQ(GetAccountCreditDebit(*db, "savings"), 40);
    EXPECT_EQ(Load(), LOAD_OK);
    EXPECT_EQ(wallet->laccentries.size(), 3u);
    // All three entries have position 1 and there are no transactions, so the ordered container
    // has to keep entries with equal positions side by side.
    EXPECT_EQ(wallet->wtxOrdered.size(), 3u);
}
