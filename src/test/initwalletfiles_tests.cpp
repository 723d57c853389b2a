/*
 * Tests the wallet file helpers in a temporary data directory: the check of wallet file names, the
 * timed backup copies with their pruning, and the deletion of the chain folders. The fixture gives
 * each test its own directory and a fixed clock, so the name of a new backup is known in advance.
 * Write lays out files with chosen ages, Backup runs BackupWalletFile and returns its log, and
 * Backups lists what is left.
 */
#include "initwalletfiles.h"

#include "test/util/outputcapture.h"
#include "test/util/tempdir.h"
#include "utiltime.h"

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>

namespace fs = boost::filesystem;

namespace {

class WalletFilesTest : public ::testing::Test
{
protected:
    // Must stay ahead of the two paths below: members are initialised in the order of declaration,
    // and both paths derive from it.
    TemporaryDirectory dataDir{"zelq-walletfiles"};
    const fs::path pathDataDir = dataDir.Path();
    const fs::path pathBackups = pathDataDir / "backups";

    void SetUp() override { SetMockedTime(1700000000); } // 2023-11-14 22:13:20 UTC
    void TearDown() override { SetMockedTime(0); }

    static void Write(const fs::path& path, const std::string& strContent, std::time_t nTime = 0)
    {
        {
            // The inner block closes the file before its time is set; a later flush of the content
            // would overwrite that time with the current one.
            fs::ofstream file(path);
            file << strContent;
        }
        // 0 means that the file keeps the time at which it was written.
        if (nTime != 0)
            fs::last_write_time(path, nTime);
    }

    // Returns a sorted set, because a directory is listed in no particular order. The backups
    // folder has to exist, or the iterator throws.
    std::set<std::string> Backups() const
    {
        std::set<std::string> setNames;
        for (fs::directory_iterator it(pathBackups), end; it != end; ++it)
            setNames.insert(it->path().filename().string());
        return setNames;
    }

    std::string Backup(const std::string& strWalletFile, int64_t nBackups)
    {
        return CaptureLog([&] { BackupWalletFile(pathDataDir, strWalletFile, nBackups); });
    }
};

} // namespace

// Any directory part, relative or absolute, disqualifies a name; an extension is not required.
TEST(WalletFileName, OnlyAPlainFileNameLiesInTheDataDirectory)
{
    EXPECT_TRUE(IsPlainWalletFileName("wallet.dat"));
    EXPECT_TRUE(IsPlainWalletFileName("mywallet.dat"));
    EXPECT_TRUE(IsPlainWalletFileName("wallet"));
    EXPECT_FALSE(IsPlainWalletFileName("sub/wallet.dat"));
    EXPECT_FALSE(IsPlainWalletFileName("/tmp/wallet.dat"));
    EXPECT_FALSE(IsPlainWalletFileName("../wallet.dat"));
}

TEST_F(WalletFilesTest, BackupFolderIsPrivateAndHoldsATimedCopy)
{
    Write(pathDataDir / "wallet.dat", "keys");
    const std::string strLog = Backup("wallet.dat", 10);

    ASSERT_TRUE(fs::is_directory(pathBackups));
    // The mask leaves only the permission bits, so a set-group-ID bit inherited from the parent
    // directory does not matter. Only the owner may have access.
    EXPECT_EQ(fs::status(pathBackups).permissions() & fs::all_all, fs::owner_all);
    const fs::path pathBackup = pathBackups / "wallet.dat.2023-11-14-22-13";
    EXPECT_EQ(ReadFileContents(pathBackup), "keys");
    EXPECT_NE(strLog.find("Creating backup of \"" + (pathDataDir / "wallet.dat").string() + "\" -> \"" +
                          pathBackup.string() + "\""),
              std::string::npos)
        << strLog;

    // A second start within the same minute keeps that minute's backup, with no error.
    Write(pathDataDir / "wallet.dat", "changed keys");
    // The mocked clock has not moved, so this run arrives at the same file name as the first.
    const std::string strSecondLog = Backup("wallet.dat", 10);
    EXPECT_EQ(strSecondLog.find("Failed"), std::string::npos) << strSecondLog;
    EXPECT_NE(strSecondLog.find("Keeping this minute's backup \"" + pathBackup.string() + "\""), std::string::npos)
        << strSecondLog;
    EXPECT_EQ(ReadFileContents(pathBackup), "keys");
    EXPECT_EQ(Backups(), std::set<std::string>{"wallet.dat.2023-11-14-22-13"});
}

TEST_F(WalletFilesTest, OnlyTheNewestBackupsOfThisWalletAreKept)
{
    fs::create_directories(pathBackups);
    for (int i = 1; i <= 4; i++)
        Write(pathBackups / ("wallet.dat.old" + std::to_string(i)), "old", 1600000000 + i);
    // This is the oldest file of all, so it would be the first to go if pruning ignored the
    // wallet's name.
    Write(pathBackups / "other.dat.old1", "other", 1500000000);
    Write(pathDataDir / "wallet.dat", "keys");

    Backup("wallet.dat", 2);
    // This run's copy is the newest; one old backup remains beside it; other.dat's is untouched.
    EXPECT_EQ(Backups(), (std::set<std::string>{"wallet.dat.2023-11-14-22-13", "wallet.dat.old4", "other.dat.old1"}));
}

TEST_F(WalletFilesTest, BackupCountIsClampedAndZeroDoesNothing)
{
    fs::create_directories(pathBackups);
    // The ages rise with the number, but the names do not sort that way: "old10" comes before
    // "old2". Pruning by name would therefore remove other files than the checks below expect.
    for (int i = 1; i <= 12; i++)
        Write(pathBackups / ("wallet.dat.old" + std::to_string(i)), "old", 1600000000 + i);
    Write(pathDataDir / "wallet.dat", "keys");

    Backup("wallet.dat", 0);
    // A count of 0 neither adds a copy nor prunes, even though twelve files exceed the limit of
    // 10.
    EXPECT_EQ(Backups().size(), 12u);

    // 50 behaves as 10: the new copy and the nine newest old ones.
    Backup("wallet.dat", 50);
    // Twelve old files and the new copy make 13, so the three oldest go: old1, old2 and old3.
    EXPECT_EQ(Backups().size(), 10u);
    EXPECT_EQ(Backups().count("wallet.dat.2023-11-14-22-13"), 1u);
    EXPECT_EQ(Backups().count("wallet.dat.old3"), 0u);
    EXPECT_EQ(Backups().count("wallet.dat.old4"), 1u);
}

TEST_F(WalletFilesTest, ResyncDeletesOnlyTheChainFolders)
{
    // Every folder gets a subfolder, so deleting it has to be recursive. "backups" is made the
    // same way to show that it survives.
    for (const char* pszFolder : {"blocks", "chainstate", "sporks", "zerocoin", "backups"})
        fs::create_directories(pathDataDir / pszFolder / "sub");
    Write(pathDataDir / "blocks" / "blk00000.dat", "blocks");
    Write(pathDataDir / "wallet.dat", "keys");

    const std::string strLog = CaptureLog([&] { DeleteChainFolders(pathDataDir); });

    for (const char* pszFolder : {"blocks", "chainstate", "sporks", "zerocoin"}) {
        EXPECT_FALSE(fs::exists(pathDataDir / pszFolder)) << pszFolder;
        EXPECT_NE(strLog.find("-resync: folder deleted: \"" + (pathDataDir / pszFolder).string() + "\"\n"),
                  std::string::npos);
    }
    EXPECT_TRUE(fs::exists(pathDataDir / "backups"));
    EXPECT_EQ(ReadFileContents(pathDataDir / "wallet.dat"), "keys");
}
