// Backups of the wallet file: destinations and refusals, the dated custom copies and
// their pruning, the rotating automatic zerocoin backups.

#include "wallet/walletbackup.h"

#include "test/util/options.h"
#include "test/util/outputcapture.h"
#include "test/util/walletdbsetup.h"
#include "utiltime.h"
#include "wallet/walletdb.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace {

class TestWallet : public CWalletBackupSource
{
public:
    bool fFileBacked = true;
    std::vector<std::pair<bool, std::string>> vNotifications;

    bool IsFileBacked() const override { return fFileBacked; }
    std::string GetWalletFile() const override { return "wallet.dat"; }
    void NotifyWalletBacked(bool fSuccess, const std::string& strMessage) override
    {
        vNotifications.emplace_back(fSuccess, strMessage);
    }
};

class WalletBackupTest : public WalletDbTestingSetup
{
protected:
    static constexpr int64_t TIME = 1700000000; // 2023-11-14 22:13 UTC
    TestWallet wallet;
    fs::path pathOut;

    void SetUp() override
    {
        WalletDbTestingSetup::SetUp();
        SetMockedTime(TIME);
        // "cr+" creates the file when it is missing. The temporary is destroyed at the end of the
        // statement, so this handle is closed before a test starts copying.
        CWalletDB("wallet.dat", "cr+").WriteName("addr", "label");
        pathOut = DataDirRoot() / "out";
        fs::create_directories(pathOut);
    }

    void Options(const std::vector<std::string>& vArgs)
    {
        std::vector<std::string> v = vArgs;
        // Goes in front of the caller's options, so a test that parses its own still works in the
        // same data directory.
        v.insert(v.begin(), "-datadir=" + DataDirRoot().string());
        ParseArgs(v);
    }

    static std::set<std::string> Names(const fs::path& pathDir)
    {
        // A set makes comparisons independent of the order in which the directory is read. The
        // folder must exist, since the iterator's constructor throws otherwise.
        std::set<std::string> setNames;
        for (fs::directory_iterator it(pathDir), end; it != end; ++it)
            setNames.insert(it->path().filename().string());
        return setNames;
    }

    std::string Wallet() const { return ReadFileContents(DataDir() / "wallet.dat"); }
};

} // namespace

TEST_F(WalletBackupTest, CopiesToADirectoryOrAFile)
{
    ASSERT_TRUE(BackupWallet(wallet, pathOut.string(), false));
    // The database environment must have let go of the file by now, since the next check reads
    // wallet.dat straight from disk.
    EXPECT_FALSE(walletDbEnv.IsAttached("wallet.dat"));
    EXPECT_EQ(ReadFileContents(pathOut / "wallet.dat"), Wallet());
    ASSERT_EQ(wallet.vNotifications.size(), 1u);
    EXPECT_TRUE(wallet.vNotifications[0].first);
    EXPECT_EQ(wallet.vNotifications[0].second, "copied wallet.dat to " + (pathOut / "wallet.dat").string() + "\n");

    const fs::path pathFile = pathOut / "copy.bak";
    fs::ofstream(pathFile) << "old";
    ASSERT_TRUE(BackupWallet(wallet, pathFile.string(), false));
    EXPECT_EQ(ReadFileContents(pathFile), Wallet());
    struct stat st;
    ASSERT_EQ(::stat(pathFile.string().c_str(), &st), 0);
    // The mask drops the file type bits. The copy must be readable and writable by its owner
    // alone, whatever mode the overwritten file had.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left beside it.
    EXPECT_EQ(Names(pathOut), (std::set<std::string>{"copy.bak", "wallet.dat"}));
}

TEST_F(WalletBackupTest, RefusesTheWalletFileTheLogsAndTheDaemonsFiles)
{
    const std::string strLog = CaptureLog([&] {
        EXPECT_FALSE(BackupWallet(wallet, (DataDir() / "wallet.dat").string(), false));
        // Naming the directory is refused as well, because the copy would land on wallet.dat
        // itself.
        EXPECT_FALSE(BackupWallet(wallet, DataDir().string(), false));
    });
    EXPECT_NE(strLog.find("cannot backup to wallet source file"), std::string::npos);
    fs::ofstream(DataDir() / "peers.dat") << "peers";
    EXPECT_FALSE(BackupWallet(wallet, (DataDir() / "peers.dat").string(), false));
    EXPECT_EQ(ReadFileContents(DataDir() / "peers.dat"), "peers");
    EXPECT_FALSE(BackupWallet(wallet, (DataDir() / "database" / "log.0000000009").string(), false));
    // None of the four refusals above may reach the wallet as a notification, not even as a failed
    // one.
    EXPECT_TRUE(wallet.vNotifications.empty());
    // A new file in the data directory, or in its backups folder, is fine.
    EXPECT_TRUE(BackupWallet(wallet, (DataDir() / "wallet-copy.dat").string(), false));
    wallet.fFileBacked = false;
    EXPECT_FALSE(BackupWallet(wallet, pathOut.string(), false));
}

TEST_F(WalletBackupTest, ALinkAtTheDestinationIsReplacedNotFollowed)
{
    const fs::path pathTarget = pathOut / "target";
    fs::ofstream(pathTarget) << "keep";
    const fs::path pathLink = pathOut / "link.dat";
    fs::create_symlink(pathTarget, pathLink);
    ASSERT_TRUE(BackupWallet(wallet, pathLink.string(), false));
    // Checked apart from the contents, because reading through a surviving link would also return
    // the wallet's bytes.
    EXPECT_FALSE(fs::is_symlink(pathLink));
    EXPECT_EQ(ReadFileContents(pathLink), Wallet());
    EXPECT_EQ(ReadFileContents(pathTarget), "keep");
}

TEST_F(WalletBackupTest, DatedCustomCopiesArePrunedToTheThreshold)
{
    const fs::path pathCustom = DataDirRoot() / "custom";
    Options({"-backuppath=" + pathCustom.string(), "-custombackupthreshold=3"});
    // A file of the same stem that is no dated backup is never pruned.
    fs::create_directories(pathCustom);
    fs::ofstream(pathCustom / "wallet.dat.keep") << "mine";
    // Older than every dated copy, so it would be the first to go if age alone decided.
    fs::last_write_time(pathCustom / "wallet.dat.keep", TIME - 1000);
    for (int i = 0; i < 4; i++) {
        SetMockedTime(TIME + 60 * i);
        ASSERT_TRUE(BackupWallet(wallet, pathOut.string(), true));
        // The file system stamps the real time, so the copy is given the mocked one. This must
        // happen before the clock moves on, as DatedBackupName builds the name from the current
        // minute.
        fs::last_write_time(pathCustom / DatedBackupName("wallet.dat", false), TIME + 60 * i);
    }
    EXPECT_EQ(Names(pathCustom), (std::set<std::string>{"wallet.dat.keep", "wallet.dat.2023-11-14-22-14",
                                                        "wallet.dat.2023-11-14-22-15", "wallet.dat.2023-11-14-22-16"}));
    // A second backup in the same minute takes "(1)".
    ASSERT_TRUE(BackupWallet(wallet, pathOut.string(), true));
    EXPECT_EQ(Names(pathCustom).count("wallet.dat.2023-11-14-22-16(1)"), 1u);
    // The kept file plus three dated copies: the "(1)" copy counts towards the threshold, so an
    // earlier one went.
    EXPECT_EQ(Names(pathCustom).size(), 4u);

    Options({"-backuppath=" + pathCustom.string(), "-custombackupthreshold=0"});
    for (int i = 4; i < 6; i++) {
        SetMockedTime(TIME + 60 * i);
        ASSERT_TRUE(BackupWallet(wallet, pathOut.string(), true));
    }
    // With a threshold of 0 nothing is pruned: the four files from before plus two new ones.
    EXPECT_EQ(Names(pathCustom).size(), 6u);
    EXPECT_EQ(DatedBackupName("my.dat", true), "my-autozzelqbackup.dat.2023-11-14-22-18");
}

TEST_F(WalletBackupTest, AutomaticZerocoinBackupsRotateThroughTenSlots)
{
    const fs::path pathBackups = DataDir() / "backups";
    // Without the folder the copy fails and is announced.
    CaptureLog([&] { AutoZerocoinBackup(wallet); });
    ASSERT_EQ(wallet.vNotifications.size(), 1u);
    EXPECT_FALSE(wallet.vNotifications[0].first);

    fs::create_directories(pathBackups);
    auto backup = [&](int n) {
        for (int i = 0; i < n; i++) {
            // One second per backup gives every slot a distinct age, as write times are compared
            // in whole seconds.
            SetMockedTime(GetTimeOrMock() + 1);
            const std::set<std::string> setBefore = Names(pathBackups);
            AutoZerocoinBackup(wallet);
            for (int slot = 0; slot < 10; slot++) {
                const fs::path p = pathBackups / ("wallet-autozzelqbackup-" + std::to_string(slot) + ".dat");
                // Finds the slot just written: either its name is new, or its real write time is
                // far later than the mocked 2023 clock. Slots stamped earlier hold past mocked
                // times and are left alone.
                if (fs::exists(p) && (!setBefore.count(p.filename().string()) ||
                                      fs::last_write_time(p) > GetTimeOrMock()))
                    fs::last_write_time(p, GetTimeOrMock());
            }
        }
    };
    backup(7);
    // A missing slot is filled before the next one is.
    fs::remove(pathBackups / "wallet-autozzelqbackup-3.dat");
    backup(1);
    EXPECT_EQ(fs::last_write_time(pathBackups / "wallet-autozzelqbackup-3.dat"), GetTimeOrMock());
    EXPECT_FALSE(fs::exists(pathBackups / "wallet-autozzelqbackup-7.dat"));

    // From empty: ten slots in order, then the eleventh overwrites slot 0, the twelfth slot 1.
    fs::remove_all(pathBackups);
    fs::create_directories(pathBackups);
    backup(10);
    EXPECT_EQ(Names(pathBackups).size(), 10u);
    const std::string strFirst = ReadFileContents(pathBackups / "wallet-autozzelqbackup-0.dat");
    // Changes the wallet so that the eleventh copy differs from the first; otherwise the contents
    // could not show that slot 0 was overwritten.
    CWalletDB("wallet.dat", "r+").WriteName("more", "records");
    backup(1);
    EXPECT_TRUE(ReadFileContents(pathBackups / "wallet-autozzelqbackup-0.dat") != strFirst);
    EXPECT_EQ(fs::last_write_time(pathBackups / "wallet-autozzelqbackup-0.dat"), GetTimeOrMock());
    backup(1);
    // Slot 0 was refreshed a second ago, which leaves slot 1 as the oldest.
    EXPECT_EQ(fs::last_write_time(pathBackups / "wallet-autozzelqbackup-1.dat"), GetTimeOrMock());
    EXPECT_EQ(Names(pathBackups).size(), 10u);
}
