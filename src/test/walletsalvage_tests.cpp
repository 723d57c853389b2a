// Salvage of damaged wallet files in both modes: what is kept, what the counts say, and
// that a failed salvage leaves the original in place.

#include "wallet/walletdb.h"

#include "random.h"
#include "test/util/outputcapture.h"
#include "test/util/walletdbsetup.h"
#include "test/util/walletfiledamage.h"
#include "test/util/walletsample.h"
#include "utilstrencodings.h"
#include "utiltime.h"
#include "wallet/keyrecords.h"
#include "wallet/walletrecordcheck.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

class WalletSalvageTest : public WalletDbTestingSetup
{
protected:
    static constexpr int64_t TIME = 1700000000;

    void SetUp() override
    {
        WalletDbTestingSetup::SetUp();
        SetMockedTime(TIME);
    }

    SampleWallet MakeWallet(int nKeys, int nTx)
    {
        SampleWallet sample = WriteSampleWallet("wallet.dat", nKeys, nTx);
        // A key record whose private key belongs to another public key.
        CKey key;
        key.MakeNewKey(true);
        CKey other;
        other.MakeNewKey(true);
        {
            CWalletDB walletdb("wallet.dat", "r+");
            walletdb.Write(std::make_pair(std::string("key"), other.GetPubKey()),
                           std::make_pair(key.GetPrivKey(), uint256()), false);
        }
        // As after a restart: the environment's cache holds none of the file's pages.
        walletDbEnv.Flush(true);
        EXPECT_TRUE(walletDbEnv.Open(DataDir()));
        return sample;
    }

    /** A leaf page that holds transactions and nothing the key-only salvage keeps, nor key
     *  pool entries or the best block; 0 when there is none. */
    uint32_t TransactionPage()
    {
        const fs::path path = DataDir() / "wallet.dat";
        const std::string strFile = ReadFileContents(path);
        const uint32_t nPageSize = DbPageSize(path);
        for (uint32_t nPage = 1; nPage * nPageSize < strFile.size(); nPage++) {
            const std::string strPage = strFile.substr(nPage * nPageSize, nPageSize);
            if (DbPageType(path, nPage) != 5 || strPage.find("\x02tx") == std::string::npos)
                continue;
            bool fOther = false;
            // Each length byte stands apart: a hex escape takes every hex digit after it.
            for (const char* psz : {"\x03" "key", "\x07" "keymeta", "\x07" "cscript", "\x03" "dzs",
                                    "\x08" "seedhash", "\x03" "dzc", "\x06" "dzzelq", "\x08" "mintpool",
                                    "\x04" "pool", "\x09" "bestblock"})
                fOther = fOther || strPage.find(psz) != std::string::npos;
            if (!fOther)
                return nPage;
        }
        return 0;
    }

    /** Breaks the page type of one leaf of transactions only. */
    void DamageATransactionPage()
    {
        const uint32_t nPage = TransactionPage();
        ASSERT_NE(nPage, 0u) << "no page of transactions only";
        ASSERT_TRUE(DamageDbPage(DataDir() / "wallet.dat", nPage, 25, 1, 0x77));
    }

    /** The record types of the file and how many of each. */
    static std::map<std::string, int> Types(const std::string& strFile)
    {
        std::map<std::string, int> mapTypes;
        for (const auto& record : ReadAllRecords(strFile)) {
            CDataStream ss(record.first.data(), record.first.data() + record.first.size(), SER_TYPE_DISK,
                           WALLET_DB_STREAM_VERSION);
            std::string strType;
            ss >> strType;
            mapTypes[strType]++;
        }
        return mapTypes;
    }

    /** Every logged count line adds up: read = written + repeated + undecodable + left out. */
    static std::map<std::string, std::map<std::string, unsigned int>> Counts(const std::string& strLog)
    {
        std::map<std::string, std::map<std::string, unsigned int>> mapCounts;
        const std::regex line("Salvage counts (.+?): read (\\d+) \\(ordinary (\\d+), aggressive (\\d+)\\), written "
                              "(\\d+), repeated (\\d+) \\((\\d+) with differing values\\), undecodable (\\d+), left out "
                              "(\\d+)");
        for (std::sregex_iterator it(strLog.begin(), strLog.end(), line), end; it != end; ++it) {
            const std::smatch& m = *it;
            std::map<std::string, unsigned int>& c = mapCounts[m[1]];
            const char* names[] = {"read", "ordinary", "aggressive", "written", "repeated", "differing",
                                   "undecodable", "leftout"};
            for (int i = 0; i < 8; i++)
                c[names[i]] = static_cast<unsigned int>(std::stoul(m[i + 2]));
            EXPECT_EQ(c["read"], c["ordinary"] + c["aggressive"]) << m[1];
            EXPECT_EQ(c["read"], c["written"] + c["repeated"] + c["undecodable"] + c["leftout"]) << m[1];
        }
        return mapCounts;
    }
};

} // namespace

TEST_F(WalletSalvageTest, KeyOnlySalvageKeepsKeysMetadataScriptsTheSeedAndTheMints)
{
    const SampleWallet sample = MakeWallet(20, 50);
    const std::string strLog = CaptureLog([] { EXPECT_TRUE(CWalletDB::Recover(walletDbEnv, "wallet.dat", true)); });
    EXPECT_TRUE(fs::exists(DataDir() / "wallet.1700000000.bak"));
    EXPECT_FALSE(fs::exists(DataDir() / SalvageTempName("wallet.dat")));

    const std::map<std::string, int> mapTypes = Types("wallet.dat");
    const std::map<std::string, int> mapExpected = {{"key", 20}, {"keymeta", 20}, {"cscript", 1}, {"dzs", 1},
                                                    {"seedhash", 1}, {"dzc", 1}, {"dzzelq", 2}, {"mintpool", 4}};
    EXPECT_EQ(mapTypes, mapExpected);
    const auto mapCounts = Counts(strLog);
    EXPECT_EQ(mapCounts.at("key").at("written"), 20u);
    EXPECT_GE(mapCounts.at("key").at("undecodable"), 1u);
    EXPECT_GE(mapCounts.at("tx").at("leftout"), 50u);
    EXPECT_EQ(mapCounts.at("tx").at("written"), 0u);
    EXPECT_NE(strLog.find("WARNING: CWalletDB::Recover skipping key: "), std::string::npos);
}

TEST_F(WalletSalvageTest, FullSalvageOfDamagedTransactionPagesLosesNoKey)
{
    const SampleWallet sample = MakeWallet(30, 400);
    DamageATransactionPage();
    std::string strLog;
    CDBEnv::VerifyOutcome outcome;
    strLog = CaptureLog([&] { outcome = walletDbEnv.VerifyFile("wallet.dat", &CWalletDB::Recover); });
    ASSERT_EQ(outcome, CDBEnv::SALVAGED);
    EXPECT_EQ(walletDbEnv.VerifyFile("wallet.dat", nullptr), CDBEnv::FILE_OK);

    const std::map<std::string, int> mapTypes = Types("wallet.dat");
    EXPECT_EQ(mapTypes.at("key"), 30);
    EXPECT_EQ(mapTypes.at("keymeta"), 30);
    EXPECT_EQ(mapTypes.at("pool"), 30);
    EXPECT_EQ(mapTypes.at("seedhash"), 1);
    // Every name is kept with its label. A name is any text, so the aggressive dump's
    // reading of a stale page can piece one more together that decodes like a real one.
    const std::map<std::string, std::string> mapRecords = ReadAllRecords("wallet.dat");
    for (int i = 0; i < 30; i++) {
        const auto it = mapRecords.find(WalletBytes(std::make_pair(std::string("name"), "address" + std::to_string(i))));
        ASSERT_NE(it, mapRecords.end()) << "address" << i;
        EXPECT_EQ(it->second, WalletBytes("label " + std::to_string(i)));
    }
    EXPECT_LT(mapTypes.at("tx"), 400);
    EXPECT_GT(mapTypes.at("tx"), 300);
    const auto mapCounts = Counts(strLog);
    EXPECT_EQ(mapCounts.at("key").at("written"), 30u);
    EXPECT_EQ(mapCounts.at("tx").at("written"), static_cast<unsigned int>(mapTypes.at("tx")));
    // Every record written decodes.
    EXPECT_EQ(FirstUndecodableRecord(ReadAllRecords("wallet.dat")), "");
}

TEST_F(WalletSalvageTest, EachDamageLeavesAWalletWhosePoolAndMetadataHaveTheirKeysAndNoBestBlock)
{
    const fs::path path = DataDir() / "wallet.dat";
    struct DamageCase {
        const char* pszName;
        std::function<void()> damage;
        bool fOnlyTransactionsLost;
    };
    const std::vector<DamageCase> vCases = {
        {"cut to half", [&] { fs::resize_file(path, fs::file_size(path) / DbPageSize(path) / 2 * DbPageSize(path)); },
         false},
        {"a page zeroed",
         [&] { ASSERT_TRUE(DamageDbPage(path, TransactionPage(), 0, DbPageSize(path), 0)); }, true},
        {"bits flipped",
         [&] {
             const uint32_t nPage = TransactionPage();
             for (uint32_t nOffset : {26u, 300u, 1000u, 2000u, 3000u})
                 ASSERT_TRUE(DamageDbPage(path, nPage, nOffset, 1, 0x5a));
         },
         true},
    };
    for (const DamageCase& damageCase : vCases) {
        SCOPED_TRACE(damageCase.pszName);
        walletDbEnv.Flush(true);
        fs::remove(path);
        fs::remove(DataDir() / "wallet.1700000000.bak");
        MakeWallet(30, 400);
        // Three pool entries and metadata of keys whose records are lost.
        {
            CWalletDB walletdb("wallet.dat", "r+");
            for (int64_t i = 0; i < 3; i++) {
                CKey key;
                key.MakeNewKey(true);
                ASSERT_TRUE(walletdb.WritePool(100 + i, CKeyPool(1600000000, key.GetPubKey())));
                ASSERT_TRUE(walletdb.Write(std::make_pair(std::string("keymeta"), key.GetPubKey()),
                                           CKeyMetadata(1600000000)));
            }
        }
        walletDbEnv.Flush(true);
        damageCase.damage();
        ASSERT_TRUE(walletDbEnv.Open(DataDir()));
        CDBEnv::VerifyOutcome outcome;
        const std::string strLog =
            CaptureLog([&] { outcome = walletDbEnv.VerifyFile("wallet.dat", &CWalletDB::Recover); });
        ASSERT_EQ(outcome, CDBEnv::SALVAGED);
        if (damageCase.fOnlyTransactionsLost) {
            EXPECT_NE(strLog.find("WARNING: CWalletDB::Recover skipping 3 pool records: their keys are lost"),
                      std::string::npos);
        }
        EXPECT_FALSE(Counts(strLog).empty());

        std::set<std::string> setKeys;
        std::vector<std::string> vOwned;
        for (const auto& record : ReadAllRecords("wallet.dat")) {
            CDataStream ssKey = RecordBytesStream(record.first);
            CDataStream ssValue = RecordBytesStream(record.second);
            std::string strType;
            ssKey >> strType;
            CPubKey pubkey;
            if (strType == "key") {
                ssKey >> pubkey;
                setKeys.insert(BytesToHex(pubkey.begin(), pubkey.end()));
            } else if (strType == "keymeta") {
                ssKey >> pubkey;
                vOwned.push_back(BytesToHex(pubkey.begin(), pubkey.end()));
            } else if (strType == "pool") {
                CKeyPool keypool;
                ssValue >> keypool;
                vOwned.push_back(BytesToHex(keypool.vchPubKey.begin(), keypool.vchPubKey.end()));
            }
        }
        for (const std::string& strPubKey : vOwned)
            EXPECT_EQ(setKeys.count(strPubKey), 1u) << strPubKey;
        const std::map<std::string, int> mapTypes = Types("wallet.dat");
        // The salvaged wallet is rescanned from the genesis block at its next load.
        EXPECT_EQ(mapTypes.count("bestblock"), 0u);
        if (damageCase.fOnlyTransactionsLost) {
            for (const auto& expected : std::map<std::string, int>{{"key", 30}, {"keymeta", 30}, {"pool", 30},
                                                                   {"dzs", 1}, {"seedhash", 1}, {"dzc", 1},
                                                                   {"dzzelq", 2}, {"mintpool", 4}})
                EXPECT_EQ(mapTypes.count(expected.first) ? mapTypes.at(expected.first) : 0, expected.second)
                    << expected.first;
            EXPECT_LT(mapTypes.at("tx"), 400);
        }
    }
}

// Encrypted keys written and erased again leave copies that the aggressive dump reads back
// (with the secret of another key, as pieces of a page can have it): none of them comes
// back from the salvage of a file that verifies, which holds what the ordinary dump read;
// and where the file is damaged and the aggressive dump counts, no key takes the secret
// of another.
TEST_F(WalletSalvageTest, ErasedKeysStayOutOfTheSalvageAndNoKeyTakesAnothersSecret)
{
    // A key's encrypted record: three blocks of ciphertext, random unless given.
    const auto cryptedKey = [](std::vector<unsigned char> vchSecret) {
        CKey key;
        key.MakeNewKey(true);
        if (vchSecret.empty()) {
            vchSecret.resize(48);
            GetRandBytes(vchSecret.data(), 48);
        }
        return std::make_pair(key.GetPubKey(), vchSecret);
    };
    for (const bool fDamaged : {false, true}) {
        SCOPED_TRACE(fDamaged ? "a damaged file" : "a file that verifies");
        walletDbEnv.Flush(true);
        for (fs::directory_iterator it(DataDir()), end; it != end; ++it)
            if (fs::is_regular_file(it->path()))
                fs::remove(it->path());
        ASSERT_TRUE(walletDbEnv.Open(DataDir()));
        WriteSampleWallet("wallet.dat", 0, 400);
        std::map<CPubKey, std::vector<unsigned char>> mapKept;
        {
            CWalletDB walletdb("wallet.dat", "r+");
            for (int i = 0; i < 40; i++) {
                const auto entry = cryptedKey({});
                ASSERT_TRUE(walletdb.WriteCryptedKey(entry.first, entry.second, CKeyMetadata(1600000000 + i)));
                mapKept.insert(entry);
            }
            std::vector<CPubKey> vErased;
            for (int i = 0; i < 60; i++) {
                const auto entry = cryptedKey(i % 2 == 0 ? std::next(mapKept.begin(), i % 40)->second
                                                          : std::vector<unsigned char>());
                ASSERT_TRUE(walletdb.WriteCryptedKey(entry.first, entry.second, CKeyMetadata(1600000100 + i)));
                vErased.push_back(entry.first);
            }
            for (const CPubKey& pubkey : vErased)
                ASSERT_TRUE(walletdb.Erase(std::make_pair(std::string("ckey"), pubkey)));
        }
        walletDbEnv.Flush(true);
        if (fDamaged)
            DamageATransactionPage();
        ASSERT_TRUE(walletDbEnv.Open(DataDir()));
        const std::string strLog =
            CaptureLog([&] { EXPECT_TRUE(CWalletDB::Recover(walletDbEnv, "wallet.dat", !fDamaged)); });
        // Else nothing here is tested: the aggressive dump reads erased keys back.
        EXPECT_GT(Counts(strLog).at("ckey").at("aggressive"), 40u);

        std::map<CPubKey, std::vector<unsigned char>> mapWritten;
        std::set<std::vector<unsigned char>> setSecrets;
        for (const auto& record : ReadAllRecords("wallet.dat")) {
            CDataStream ssKey = RecordBytesStream(record.first);
            CDataStream ssValue = RecordBytesStream(record.second);
            std::string strType;
            ssKey >> strType;
            if (strType != "ckey")
                continue;
            CPubKey pubkey;
            std::vector<unsigned char> vchSecret;
            ssKey >> pubkey;
            ssValue >> vchSecret;
            EXPECT_TRUE(setSecrets.insert(vchSecret).second) << "a second key with one key's secret";
            mapWritten[pubkey] = vchSecret;
        }
        for (const auto& entry : mapKept)
            EXPECT_EQ(mapWritten[entry.first], entry.second);
        if (!fDamaged) {
            EXPECT_EQ(mapWritten.size(), mapKept.size());
        }
    }
}

namespace {

/** The library's allocations fail while armed: as when the process runs out of memory. */
std::atomic<bool> fAllocationsFail{false};
void* FailingMalloc(size_t nSize)
{
    return fAllocationsFail ? nullptr : std::malloc(nSize);
}
void ArmAllocationFailure(const char* pszPoint)
{
    if (std::string(pszPoint) == "recover-aside")
        fAllocationsFail = true;
}

} // namespace

// Out of memory is no damage: a file whose check it stops is neither salvaged nor set
// aside, and a salvage it stops leaves the original as it was; both say so.
TEST_F(WalletSalvageTest, AnAllocationFailureSetsNothingAsideAndIsNamed)
{
    const fs::path path = DataDir() / "wallet.dat";
    struct Case {
        const char* pszName;
        bool fDamaged;
        CDBEnv::VerifyOutcome outcome;
    };
    const Case cases[] = {
        {"the check of a sound file", false, CDBEnv::NOT_VERIFIED},
        {"the salvage of a damaged file", true, CDBEnv::SALVAGE_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        walletDbEnv.Flush(true);
        fs::remove(path);
        ASSERT_TRUE(walletDbEnv.Open(DataDir()));
        MakeWallet(5, 200);
        if (c.fDamaged)
            DamageATransactionPage();
        const std::string strBefore = ReadFileContents(path);
        db_env_set_func_malloc(FailingMalloc);
        if (c.fDamaged)
            SetDbTestHook(ArmAllocationFailure);
        else
            fAllocationsFail = true;
        int nShortage = 0;
        CDBEnv::VerifyOutcome outcome;
        CaptureLog([&] { outcome = walletDbEnv.VerifyFile("wallet.dat", &CWalletDB::Recover, &nShortage); });
        fAllocationsFail = false;
        SetDbTestHook(nullptr);
        db_env_set_func_malloc(nullptr);
        EXPECT_EQ(outcome, c.outcome);
        // What the library makes of the failed allocation: an error of the system's.
        EXPECT_GT(nShortage, 0);
        EXPECT_EQ(ReadFileContents(path), strBefore);
        EXPECT_FALSE(fs::exists(DataDir() / "wallet.1700000000.bak"));
        EXPECT_FALSE(fs::exists(DataDir() / SalvageTempName("wallet.dat")));
    }
}

TEST_F(WalletSalvageTest, AFailedSalvageLeavesTheOriginalUnderItsName)
{
    MakeWallet(2, 2);
    const fs::path path = DataDir() / "wallet.dat";
    // Nothing readable is left: every page zeroed.
    const size_t nSize = fs::file_size(path);
    {
        FILE* file = std::fopen(path.string().c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        const std::string strZero(nSize, '\0');
        std::fwrite(strZero.data(), 1, strZero.size(), file);
        std::fclose(file);
    }
    const std::string strBefore = ReadFileContents(path);
    const std::string strLog = CaptureLog([] { EXPECT_FALSE(CWalletDB::Recover(walletDbEnv, "wallet.dat")); });
    EXPECT_NE(strLog.find("found no records"), std::string::npos);
    EXPECT_EQ(ReadFileContents(path), strBefore);
    EXPECT_FALSE(fs::exists(DataDir() / "wallet.1700000000.bak"));
    EXPECT_FALSE(fs::exists(DataDir() / SalvageTempName("wallet.dat")));
    // A missing file is refused before anything moves.
    EXPECT_FALSE(CWalletDB::Recover(walletDbEnv, "missing.dat"));
}

// A salvage in the same second as another (a start right after one that was killed) finds
// the backup's name taken: by a link to this very file, which serves as its backup, or by
// another file, which stays and the backup takes the next free name.
TEST_F(WalletSalvageTest, ABackupNameTakenInTheSameSecondIsNoFailure)
{
    struct Case {
        const char* pszName;
        std::vector<std::string> vTakenByOthers;
        bool fLinkLeftByAKilledSalvage;
        std::string strBackup;
    };
    const std::vector<Case> cases = {
        {"a link to the wallet file", {}, true, "wallet.1700000000.bak"},
        {"another file", {"wallet.1700000000.bak"}, false, "wallet.1700000000.1.bak"},
        {"two other files", {"wallet.1700000000.bak", "wallet.1700000000.1.bak"}, false, "wallet.1700000000.2.bak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        walletDbEnv.Flush(true);
        for (fs::directory_iterator it(DataDir()), end; it != end; ++it)
            if (fs::is_regular_file(it->path()))
                fs::remove(it->path());
        ASSERT_TRUE(walletDbEnv.Open(DataDir()));
        MakeWallet(5, 200);
        DamageATransactionPage();
        const fs::path path = DataDir() / "wallet.dat";
        const std::string strDamaged = ReadFileContents(path);
        for (const std::string& strTaken : c.vTakenByOthers) {
            FILE* file = std::fopen((DataDir() / strTaken).string().c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::fputs(strTaken.c_str(), file);
            std::fclose(file);
        }
        if (c.fLinkLeftByAKilledSalvage)
            fs::create_hard_link(path, DataDir() / c.strBackup);

        const std::string strLog = CaptureLog([] { EXPECT_TRUE(CWalletDB::Recover(walletDbEnv, "wallet.dat")); });
        EXPECT_NE(strLog.find("Renamed wallet.dat to " + c.strBackup), std::string::npos) << strLog;
        EXPECT_EQ(ReadFileContents(DataDir() / c.strBackup), strDamaged);
        // The one an unlock of a damaged wallet names.
        EXPECT_EQ(CWalletDB::NewestSalvageBackup(DataDir()), c.strBackup);
        for (const std::string& strTaken : c.vTakenByOthers)
            EXPECT_EQ(ReadFileContents(DataDir() / strTaken), strTaken);
        EXPECT_EQ(Types("wallet.dat").at("key"), 5);
        EXPECT_GT(Types("wallet.dat").at("tx"), 0);
    }
}
