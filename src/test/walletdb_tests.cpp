// The wallet database environment and its handles: open modes, the record rules of a
// handle, transactions, flushing, syncs, rewriting, verification and salvage, file modes.

#include "wallet/db.h"

#include "logging.h"
#include "test/util/logsyncs.h"
#include "test/util/outputcapture.h"
#include "test/util/walletdbsetup.h"
#include "test/util/walletfiledamage.h"
#include "utiltime.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = boost::filesystem;

namespace {

class WalletDbTest : public WalletDbTestingSetup
{
protected:
    /** A file with n "name"-like records of about 100 bytes each, detached from the logs. */
    void MakeFile(const std::string& strFile, int n)
    {
        {
            CDB db(strFile, "cr+");
            for (int i = 0; i < n; i++)
                ASSERT_TRUE(db.Write(std::make_pair(std::string("name"), i), std::string(100, 'a' + i % 26)));
        }
        LOCK(walletDbEnv.cs_env);
        walletDbEnv.DetachAndForget(strFile);
    }

    /** Leaves the wallet file and the logs as a kill at this moment would (the file as the
     *  disk holds it, the logs as written) and shuts the environment down. */
    static void LeaveFilesAsAKillWould()
    {
        const fs::path pathKilled = DataDir() / "killed";
        fs::create_directories(pathKilled / "database");
        fs::copy_file(DataDir() / "wallet.dat", pathKilled / "wallet.dat");
        for (fs::directory_iterator it(DataDir() / "database"), end; it != end; ++it)
            fs::copy_file(it->path(), pathKilled / "database" / it->path().filename());
        walletDbEnv.Flush(true);
        fs::remove_all(DataDir() / "database");
        fs::rename(pathKilled / "database", DataDir() / "database");
        fs::remove(DataDir() / "wallet.dat");
        fs::rename(pathKilled / "wallet.dat", DataDir() / "wallet.dat");
        fs::remove_all(pathKilled);
    }

    static int Mode(const fs::path& path)
    {
        struct stat st;
        return ::stat(path.string().c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
    }
};

} // namespace

TEST_F(WalletDbTest, OpenModesCreateAndStampTheVersionOnlyWithC)
{
    // A missing file opens only with 'c'.
    for (const char* pszMode : {"r", "r+", "w"})
        EXPECT_THROW(CDB("missing.dat", pszMode), std::runtime_error) << pszMode;

    {
        CDB db("new.dat", "cr+");
        int nVersion = 0;
        ASSERT_TRUE(db.Read(std::string("version"), nVersion));
        EXPECT_EQ(nVersion, 1000000);
    }
    // Stored under the key 07 "version" as four little-endian bytes.
    const std::map<std::string, std::string> mapRecords = ReadAllRecords("new.dat");
    ASSERT_EQ(mapRecords.size(), 1u);
    EXPECT_EQ(mapRecords.begin()->first, std::string("\x07version", 8));
    EXPECT_EQ(mapRecords.begin()->second, std::string("\x40\x42\x0f\x00", 4));

    // An existing file without "version": "r+" and "w" leave it so, "cr+" adds it.
    {
        CDB db("new.dat", "r+");
        ASSERT_TRUE(db.Erase(std::string("version")));
    }
    for (const char* pszMode : {"r+", "w"}) {
        {
            LOCK(walletDbEnv.cs_env);
            walletDbEnv.DetachAndForget("new.dat");
        }
        CDB db("new.dat", pszMode);
        EXPECT_FALSE(db.Exists(std::string("version"))) << pszMode;
    }
    {
        LOCK(walletDbEnv.cs_env);
        walletDbEnv.DetachAndForget("new.dat");
    }
    CDB db("new.dat", "cr+");
    EXPECT_TRUE(db.Exists(std::string("version")));
}

TEST_F(WalletDbTest, OpenIsKeptAndAHandleWithoutAFileDoesNothing)
{
    CDB db("", "cr+");
    std::string str;
    EXPECT_FALSE(db.Read(std::string("k"), str));
    EXPECT_FALSE(db.Write(std::string("k"), str));
    EXPECT_FALSE(db.Erase(std::string("k")));
    EXPECT_FALSE(db.Exists(std::string("k")));
    EXPECT_EQ(db.OpenCursor(), nullptr);
    EXPECT_FALSE(db.BeginTxn());
    db.Close();
    db.Close();

    CDB dbReal("a.dat", "cr+");
    EXPECT_TRUE(walletDbEnv.Open(DataDirRoot() / "elsewhere"));
    EXPECT_EQ(walletDbEnv.GetEnvDir(), DataDir().string());
}

TEST_F(WalletDbTest, WriteEraseAndReadRules)
{
    CDB db("rules.dat", "cr+");
    const std::string key("k");
    EXPECT_TRUE(db.Write(key, std::string("first")));
    // Without overwrite an existing record stays.
    EXPECT_FALSE(db.Write(key, std::string("second"), false));
    std::string str;
    ASSERT_TRUE(db.Read(key, str));
    EXPECT_EQ(str, "first");
    EXPECT_TRUE(db.Write(key, std::string("third")));
    ASSERT_TRUE(db.Read(key, str));
    EXPECT_EQ(str, "third");
    // Erasing something absent succeeds.
    EXPECT_TRUE(db.Erase(key));
    EXPECT_TRUE(db.Erase(key));
    EXPECT_FALSE(db.Exists(key));
    EXPECT_FALSE(db.Read(key, str));
    // A value that does not decode as the type asked for reads as false.
    EXPECT_TRUE(db.Write(key, static_cast<uint8_t>(3)));
    uint64_t n = 0;
    EXPECT_FALSE(db.Read(key, n));
}

TEST_F(WalletDbTest, ClosingWithAnOpenTransactionAbortsIt)
{
    {
        CDB db("txn.dat", "cr+");
        ASSERT_TRUE(db.BeginTxn());
        EXPECT_FALSE(db.BeginTxn());
        ASSERT_TRUE(db.Write(std::string("gone"), 1));
        ASSERT_TRUE(db.Exists(std::string("gone")));
    }
    {
        CDB db("txn.dat", "r+");
        EXPECT_FALSE(db.Exists(std::string("gone")));
        ASSERT_TRUE(db.BeginTxn());
        ASSERT_TRUE(db.Write(std::string("kept"), 1));
        EXPECT_TRUE(db.CommitTxn());
        EXPECT_FALSE(db.CommitTxn());
        EXPECT_FALSE(db.AbortTxn());
    }
    CDB db("txn.dat", "r");
    EXPECT_TRUE(db.Exists(std::string("kept")));
}

TEST_F(WalletDbTest, WritingThroughAReadOnlyHandleStopsTheProgram)
{
    MakeFile("ro.dat", 1);
    EXPECT_DEATH(
        {
            CDB db("ro.dat", "r");
            db.Write(std::make_pair(std::string("name"), 0), std::string("x"));
        },
        "Write called on database in read-only mode");
    EXPECT_DEATH(
        {
            CDB db("ro.dat", "r");
            db.Erase(std::make_pair(std::string("name"), 0));
        },
        "Erase called on database in read-only mode");
}

TEST_F(WalletDbTest, FlushDetachesIdleFilesOnlyAndShutsDownWhenAllAreIdle)
{
    EXPECT_NE(CaptureLog([] {
                  SetLogCategories({"db"});
                  walletDbEnv.Flush(false);
                  SetLogCategories({});
              }).find("Flush(false) database not started"),
              std::string::npos);

    MakeFile("idle.dat", 3);
    {
        CDB dbIdle("idle.dat", "r");
    }
    CDB dbBusy("busy.dat", "cr+");
    EXPECT_TRUE(walletDbEnv.IsAttached("idle.dat"));
    walletDbEnv.Flush(false);
    EXPECT_FALSE(walletDbEnv.IsAttached("idle.dat"));
    EXPECT_EQ(walletDbEnv.GetUseCount("busy.dat"), 1);

    // A file in use keeps the environment and its logs at shutdown.
    walletDbEnv.Flush(true);
    EXPECT_TRUE(walletDbEnv.IsOpen());
    EXPECT_TRUE(fs::is_directory(DataDir() / "database"));
    dbBusy.Close();
    walletDbEnv.Flush(true);
    EXPECT_FALSE(walletDbEnv.IsOpen());
    EXPECT_FALSE(fs::exists(DataDir() / "database"));
    // Every record is in the file itself now.
    EXPECT_EQ(ReadAllRecords("idle.dat").size(), 4u);
}

TEST_F(WalletDbTest, AFileRecoveryTouchedSurvivesAShutdownThatNeverOpenedIt)
{
    // The files as a kill leaves them: records written, the file never detached.
    {
        CDB db("wallet.dat", "cr+");
        for (int i = 0; i < 200; i++)
            ASSERT_TRUE(db.Write(std::make_pair(std::string("name"), i), std::string(100, 'a' + i % 26)));
    }
    LeaveFilesAsAKillWould();

    // A start that recovers from those logs and stops before the wallet is opened, then
    // another start.
    ASSERT_TRUE(walletDbEnv.Open(DataDir()));
    walletDbEnv.Flush(true);
    EXPECT_FALSE(walletDbEnv.IsOpen());
    EXPECT_FALSE(fs::exists(DataDir() / "database"));
    ASSERT_TRUE(walletDbEnv.Open(DataDir()));
    EXPECT_EQ(walletDbEnv.VerifyFile("wallet.dat", nullptr), CDBEnv::FILE_OK);
    EXPECT_EQ(ReadAllRecords("wallet.dat").size(), 201u);
}

TEST_F(WalletDbTest, RewriteDropsThePrefixAndStampsTheVersion)
{
    {
        CDB db("wallet.dat", "cr+");
        ASSERT_TRUE(db.Write(std::string("version"), 10500));
        for (int64_t i = 1; i <= 3; i++)
            ASSERT_TRUE(db.Write(std::make_pair(std::string("pool"), i), std::string("key")));
        ASSERT_TRUE(db.Write(std::make_pair(std::string("name"), std::string("addr")), std::string("label")));
        ASSERT_TRUE(db.Write(std::make_pair(std::string("poolx"), 1), std::string("not a pool record")));
    }
    // A copy left by an earlier failed rewrite brings nothing into this one.
    {
        CDB db(RewriteCopyName("wallet.dat"), "cr+");
        ASSERT_TRUE(db.Write(std::string("stale"), 1));
    }
    {
        LOCK(walletDbEnv.cs_env);
        walletDbEnv.DetachAndForget(RewriteCopyName("wallet.dat"));
    }
    ASSERT_TRUE(CDB::Rewrite("wallet.dat", std::string("\x04pool", 5)));

    EXPECT_FALSE(fs::exists(DataDir() / RewriteCopyName("wallet.dat")));
    const std::map<std::string, std::string> mapRecords = ReadAllRecords("wallet.dat");
    EXPECT_EQ(mapRecords.size(), 3u);
    EXPECT_EQ(mapRecords.count(WalletBytes(std::make_pair(std::string("pool"), int64_t{1}))), 0u);
    EXPECT_EQ(mapRecords.count(WalletBytes(std::make_pair(std::string("poolx"), 1))), 1u);
    EXPECT_EQ(mapRecords.count(WalletBytes(std::string("stale"))), 0u);
    EXPECT_EQ(mapRecords.at(WalletBytes(std::string("version"))), WalletBytes(1000000));
}

TEST_F(WalletDbTest, RestartWithoutLogsNeedsNoFileInUseAndKeepsRefusals)
{
    MakeFile("a.dat", 3);
    walletDbEnv.RefuseWrites("refused.dat");
    {
        CDB dbBusy("a.dat", "r");
        EXPECT_FALSE(walletDbEnv.RestartWithoutLogs());
        EXPECT_TRUE(walletDbEnv.IsOpen());
    }
    EXPECT_TRUE(walletDbEnv.RestartWithoutLogs());
    EXPECT_FALSE(walletDbEnv.IsOpen());
    EXPECT_FALSE(fs::exists(DataDir() / "database"));
    EXPECT_TRUE(walletDbEnv.AreWritesRefused("refused.dat"));
    // The next handle opens a new environment; every record is in the file.
    EXPECT_EQ(ReadAllRecords("a.dat").size(), 4u);
    EXPECT_TRUE(walletDbEnv.IsOpen());
}

TEST_F(WalletDbTest, RewriteWaitsForTheLastHandleAndGivesUpAfterTheLimit)
{
    MakeFile("wallet.dat", 5);
    std::atomic<bool> fClosed{false};
    {
        auto pdb = std::make_unique<CDB>("wallet.dat", "r+");
        std::thread closer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            fClosed = true;
            pdb.reset();
        });
        EXPECT_TRUE(CDB::Rewrite("wallet.dat"));
        EXPECT_TRUE(fClosed);
        closer.join();
    }
    EXPECT_EQ(ReadAllRecords("wallet.dat").size(), 6u);

    walletDbEnv.SetIdleWaitLimitMillis(200);
    CDB dbHeld("wallet.dat", "r+");
    const std::string strLog = CaptureLog([] { EXPECT_FALSE(CDB::Rewrite("wallet.dat")); });
    EXPECT_NE(strLog.find("gave up waiting"), std::string::npos);
}

TEST_F(WalletDbTest, SalvageOfCleanAndDamagedFiles)
{
    MakeFile("clean.dat", 300);
    std::vector<SalvagedRecord> vRecords;
    EXPECT_TRUE(walletDbEnv.Salvage("clean.dat", false, vRecords));
    EXPECT_EQ(vRecords.size(), 301u);
    vRecords.clear();
    EXPECT_TRUE(walletDbEnv.Salvage("clean.dat", true, vRecords));
    std::set<std::string> setKeys;
    for (const SalvagedRecord& record : vRecords)
        setKeys.insert(std::string(record.first.begin(), record.first.end()));
    for (int i = 0; i < 300; i++)
        EXPECT_EQ(setKeys.count(WalletBytes(std::make_pair(std::string("name"), i))), 1u) << i;

    // A leaf page with a broken page type: the file no longer verifies.
    fs::copy_file(DataDir() / "clean.dat", DataDir() / "damaged.dat");
    // Its own file id, or the environment's cache would answer with the clean file's pages.
    ASSERT_EQ(walletDbEnv.GetDbEnv()->fileid_reset("damaged.dat", 0), 0);
    uint32_t nLeaf = 1;
    while (DbPageType(DataDir() / "damaged.dat", nLeaf) != 5)
        nLeaf++;
    ASSERT_TRUE(DamageDbPage(DataDir() / "damaged.dat", nLeaf + 3, 25, 1, 0x77));
    EXPECT_EQ(walletDbEnv.VerifyFile("damaged.dat", nullptr), CDBEnv::SALVAGE_FAILED);
    EXPECT_EQ(walletDbEnv.VerifyFile("clean.dat", nullptr), CDBEnv::FILE_OK);
    vRecords.clear();
    const std::string strLog =
        CaptureLog([&] { EXPECT_FALSE(walletDbEnv.Salvage("damaged.dat", false, vRecords)); });
    EXPECT_TRUE(vRecords.empty());
    EXPECT_NE(strLog.find("Rerun with aggressive mode"), std::string::npos);
    EXPECT_FALSE(walletDbEnv.Salvage("damaged.dat", true, vRecords));
    EXPECT_GT(vRecords.size(), 100u);
}

TEST(SalvageDump, ReadsEverySectionAndNothingWithoutAHeader)
{
    auto parse = [](const std::string& strDump) {
        WipedByteVector vch(strDump.begin(), strDump.end());
        std::vector<SalvagedRecord> vRecords;
        ParseSalvageDump(vch, vRecords);
        std::vector<std::pair<std::string, std::string>> vOut;
        for (const SalvagedRecord& r : vRecords)
            vOut.emplace_back(std::string(r.first.begin(), r.first.end()),
                              std::string(r.second.begin(), r.second.end()));
        return vOut;
    };
    typedef std::vector<std::pair<std::string, std::string>> Records;
    EXPECT_EQ(parse(" 6b\n 76\nDATA=END\n"), Records());
    EXPECT_EQ(parse("VERSION=3\nformat=bytevalue\ndatabase=main\ntype=btree\nHEADER=END\n 6b31\n 7631\nDATA=END\n"
                    "VERSION=3\ndatabase=__OTHER__\nHEADER=END\n 6b 32\n 76zz\n 6b33\nDATA=END\n"),
              (Records{{"k1", "v1"}, {"k2", "v"}}));
    // The stream may end inside a section.
    EXPECT_EQ(parse("HEADER=END\n 6b31\n 7631\n 6b32"), (Records{{"k1", "v1"}}));
}

TEST_F(WalletDbTest, FilesAndDirectoriesAreTheOwnersAlone)
{
    const mode_t nOldMask = ::umask(022);
    MakeFile("wallet.dat", 2);
    {
        CDB db("wallet.dat", "r+");
        db.Write(std::string("more"), 1);
    }
    ::umask(nOldMask);
    EXPECT_EQ(Mode(DataDir() / "wallet.dat"), 0600);
    EXPECT_EQ(Mode(DataDir() / "db.log"), 0600);
    EXPECT_EQ(Mode(DataDir() / "database"), 0700);
    for (fs::directory_iterator it(DataDir() / "database"), end; it != end; ++it)
        EXPECT_EQ(Mode(it->path()), 0600) << it->path();
}

namespace {

/** Writes one record through a handle of its own; true when the write succeeded. */
bool WriteThroughOwnHandle(const std::string& strFile, int nKey)
{
    CDB db(strFile, "r+");
    return db.Write(std::make_pair(std::string("name"), nKey), std::string("label"));
}

} // namespace

TEST_F(WalletDbTest, WritesSyncTheLogOncePerOperationAndNotForWhatARescanBringsBack)
{
    CountLogSyncs();
    MakeFile("sync.dat", 1);
    {
        CDB db("sync.dat", "r");
    }
    struct Case {
        const char* pszName;
        int nScopes;      // 0: no scope; 1: a durable scope; 2: a rescannable one
        int nHandles;     // handles that write, one record each
        int nSyncsInside; // log syncs before the scope ends
        int nSyncsAfter;  // log syncs when the operation is over
        int nLogWrites;   // writes of the log buffer to the files
    };
    // Every commit reaches the log files at once, so a killed process loses none.
    const Case cases[] = {
        {"a write on its own", 0, 1, 1, 1, 1},
        {"an operation through three handles", 1, 3, 0, 1, 3},
        {"what a rescan brings back", 2, 2, 0, 0, 2},
    };
    int nKey = 100;
    for (const Case& c : cases) {
        const int nBefore = nLogSyncs;
        const int nWritesBefore = nLogWrites;
        int nInside = 0;
        {
            std::unique_ptr<CDBSyncScope> pscope;
            if (c.nScopes != 0)
                pscope = std::make_unique<CDBSyncScope>(c.nScopes == 1 ? DbSync::DURABLE : DbSync::RESCANNABLE);
            for (int i = 0; i < c.nHandles; i++)
                ASSERT_TRUE(WriteThroughOwnHandle("sync.dat", nKey++)) << c.pszName;
            nInside = nLogSyncs - nBefore;
        }
        EXPECT_EQ(nInside, c.nSyncsInside) << c.pszName;
        EXPECT_EQ(nLogSyncs - nBefore, c.nSyncsAfter) << c.pszName;
        EXPECT_EQ(nLogWrites - nWritesBefore, c.nLogWrites) << c.pszName;
    }
    // A handle that outlives a durable scope: its write inside is synced when the scope
    // ends, not when the handle closes.
    {
        CDB db("sync.dat", "r+");
        const int nBefore = nLogSyncs;
        {
            CDBSyncScope scope;
            ASSERT_TRUE(db.Write(std::make_pair(std::string("name"), nKey++), std::string("label")));
            EXPECT_EQ(nLogSyncs, nBefore);
        }
        EXPECT_EQ(nLogSyncs - nBefore, 1);
    }
    // A handle that only reads syncs nothing.
    const int nBeforeRead = nLogSyncs;
    {
        CDB db("sync.dat", "r");
        std::string strLabel;
        EXPECT_TRUE(db.Read(std::make_pair(std::string("name"), 100), strLabel));
    }
    EXPECT_EQ(nLogSyncs, nBeforeRead);
}

TEST_F(WalletDbTest, WritesAfterARewriteOrASalvageThatOnlyTheLogsHoldAreRecovered)
{
    auto writeNames = [](int nFirst, int nCount) {
        CDB db("wallet.dat", "cr+");
        for (int i = nFirst; i < nFirst + nCount; i++)
            ASSERT_TRUE(
                db.Write(std::make_pair(std::string("name"), "address" + std::to_string(i)), std::string("label")));
    };
    // The files as a kill leaves them after each replacement of the file: the new records
    // are in the logs only, and recovery must find the file they belong to.
    for (const bool fSalvage : {false, true}) {
        SCOPED_TRACE(fSalvage ? "salvage" : "rewrite");
        writeNames(0, 20);
        {
            LOCK(walletDbEnv.cs_env);
            walletDbEnv.DetachAndForget("wallet.dat");
        }
        if (fSalvage) {
            SetMockedTime(1700000000);
            ASSERT_TRUE(CWalletDB::Recover(walletDbEnv, "wallet.dat"));
            SetMockedTime(0);
        } else {
            ASSERT_TRUE(CDB::Rewrite("wallet.dat"));
        }
        writeNames(1000, 50);
        LeaveFilesAsAKillWould();

        ASSERT_TRUE(walletDbEnv.Open(DataDir()));
        EXPECT_EQ(walletDbEnv.VerifyFile("wallet.dat", nullptr), CDBEnv::FILE_OK);
        EXPECT_EQ(ReadAllRecords("wallet.dat").size(), 71u);
        walletDbEnv.Flush(true);
        fs::remove(DataDir() / "wallet.dat");
    }
}
