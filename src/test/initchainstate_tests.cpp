/*
 * Takes AppInitChainState through good and failing starts on a regression-test data directory, and
 * checks how the cache size is divided. Load runs it with the log captured, while handlers on
 * uiSignals record the messages and progress texts, and fAnswer is the reply to a rebuild
 * question. A restart is played within one process: close the databases, change an option, the
 * clock or the files, then call Load again. A refused load is recognised by its message, by the
 * missing coins cache and, where the test looks at the chain, by a height of -1.
 */
#include "initchainstate.h"

#include "blockfiles.h"
#include "blockimport.h"
#include "blocktree.h"
#include "blocktreedb.h"
#include "chainparams.h"
#include "chainstate.h"
#include "importthread.h"
#include "masternode/sporkmessage.h"
#include "shutdown.h"
#include "sporkdb.h"
#include "test/util/nodesetup.h"
#include "test/util/outputcapture.h"
#include "test/util/storagesetup.h"
#include "test/util/validationsetup.h"
#include "txmempool.h"
#include "ui_interface.h"
#include "util.h"
#include "utiltime.h"
#include "zerocoindb.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/signals2/connection.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

TEST(CacheBudget, DividesDbCacheAmongTheDatabasesAndTheCoinsCache)
{
    struct Case {
        int64_t nDbCacheMiB;
        bool fTxIndex;
        uint64_t nBlockTree, nCoinDB, nEntries;
    };
    // 4 GiB in bytes. The cast comes before the shift because the result does not fit in 32 bits.
    const uint64_t nMax = uint64_t(4) << 30;
    // 100 MiB is 104857600 bytes. One eighth, 13107200, goes to the block tree; the other 91750400
    // is halved into 45875200 for the coins database and as much for the coins cache, which at 300
    // bytes an entry holds 152917. Without the transaction index the block tree takes 2097152, and
    // half of the rest is 51380224.
    const Case cases[] = {
        {100, true, 13107200, 45875200, 152917}, // the default: 1/8, 7/16, 7/16
        {100, false, 2097152, 51380224, 171267}, // no transaction index: at most 2 MiB
        {1, true, 524288, 1835008, 6116},        // below 4 MiB: 4 MiB with 512 KiB
        {4, true, 524288, 1835008, 6116},
        {100000, true, nMax / 8, nMax * 7 / 16, nMax * 7 / 16 / 300}, // at most 4 GiB
        {-1, true, nMax / 8, nMax * 7 / 16, nMax * 7 / 16 / 300},     // negative: a huge byte count
    };
    // The 1 MiB and 4 MiB rows share their results because of the lower limit: 4194304 / 8 =
    // 524288, and half of the remaining 3670016 is 1835008.
    for (const Case& c : cases) {
        const CacheBudget budget = CalculateCacheBudget(c.nDbCacheMiB, c.fTxIndex);
        EXPECT_EQ(budget.nBlockTreeDBCache, c.nBlockTree) << c.nDbCacheMiB;
        EXPECT_EQ(budget.nCoinDBCache, c.nCoinDB) << c.nDbCacheMiB;
        EXPECT_EQ(budget.nCoinCacheEntries, c.nEntries) << c.nDbCacheMiB;
    }
}

// One message box request as it arrived, kept so that wording, caption and style can be checked
// after the load has returned.
struct Question {
    std::string strMessage;
    std::string strCaption;
    unsigned int nStyle;
};

class ChainStateLoadTest : public StorageTest
{
protected:
    std::vector<Question> vQuestions;
    // The reply to each request. False declines a rebuild, so a test has to opt in to one.
    bool fAnswer = false;
    std::vector<std::string> vProgress;
    // The handlers capture this. TearDown disconnects them, and the scoped type does so too if
    // TearDown is not reached.
    boost::signals2::scoped_connection connection;
    boost::signals2::scoped_connection progress;

    ChainStateLoadTest()
    {
        AddValidationStateResets();
        AddProcessStateReset(&ResetNodeState);
    }

    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }

    void SetUp() override
    {
        StorageTest::SetUp();
        // As start-up adds them (the reset between cases removes them).
        AddUnloadBlockIndexStep(UnloadBlockFileInfo);
        AddUnloadBlockIndexStep(ClearBlocksAwaitingParent);
        AddMemPoolUnloadStep();
        connection = uiSignals.MessageBoxRequest.connect(
            [this](const std::string& strMessage, const std::string& strCaption, unsigned int nStyle) {
                vQuestions.push_back({strMessage, strCaption, nStyle});
                return fAnswer;
            });
        progress = uiSignals.StartupProgressText.connect([this](const std::string& strText) { vProgress.push_back(strText); });
    }

    void TearDown() override
    {
        // Handlers go first, so nothing reported while closing is recorded; the databases are
        // closed before the base class takes down the storage beneath them.
        connection.disconnect();
        progress.disconnect();
        CloseChainStateDatabases();
        StorageTest::TearDown();
    }

    // CaptureLog hands back the log, so the result of the start-up call leaves the lambda through
    // a reference. pstrLog may be null when the log does not matter.
    bool Load(std::string* pstrLog = nullptr)
    {
        bool fResult = false;
        const std::string strLog = CaptureLog([&] { fResult = AppInitChainState(); });
        if (pstrLog != nullptr)
            *pstrLog = strLog;
        return fResult;
    }

    // Gives -1 for an empty chain, which here means either a refused load or a reindex still
    // waiting for the import thread.
    static int Height()
    {
        LOCK(cs_main);
        return chainActive.Height();
    }

    static bool CoinsTipOpen()
    {
        LOCK(cs_main);
        return pcoinsTip != nullptr;
    }
};

} // namespace

TEST_F(ChainStateLoadTest, NewDataDirectoryGetsTheGenesisBlockAndTheCacheBudget)
{
    ASSERT_TRUE(Load());
    EXPECT_EQ(Height(), 0);
    EXPECT_TRUE(fTxIndex);
    EXPECT_TRUE(fFeeEstimatesLoaded);
    EXPECT_TRUE(CoinsTipOpen());
    // The entry count of the 100 MiB default with the transaction index, as in the first row of
    // the budget test.
    EXPECT_EQ(nCoinCacheSize, 152917u);
    EXPECT_TRUE(vQuestions.empty());

    // The next start finds the same chain and verifies it.
    CloseChainStateDatabases();
    // Drops the texts of the first start, because the list below is compared in full and in order.
    vProgress.clear();
    ASSERT_TRUE(Load());
    EXPECT_EQ(Height(), 0);
    EXPECT_EQ(vProgress, (std::vector<std::string>{"Loading block index...", "Loading sporks...",
                                                   "Loading block index...", "Verifying blocks..."}));
}

TEST_F(ChainStateLoadTest, DeclinedRebuildEndsStartUpWithTheDatabasesClosed)
{
    ASSERT_TRUE(Load());
    CloseChainStateDatabases();
    // The first load set this flag; clearing it lets the last check show that the refused load did
    // not set it again.
    fFeeEstimatesLoaded = false;

    // The database was made with the transaction index on, so switching it off contradicts what is
    // stored and raises the question.
    SetArgValue("-txindex", "0");
    std::string strLog;
    EXPECT_FALSE(Load(&strLog));
    ASSERT_EQ(vQuestions.size(), 1u);
    // One line, so a console that cannot answer shows the reason plainly.
    EXPECT_EQ(vQuestions[0].strMessage, "You need to rebuild the database using -reindex to change -txindex. "
                                        "Do you want to rebuild the block database now?");
    EXPECT_EQ(vQuestions[0].strCaption, "Error");
    // The abort button marks a message that wants an answer; a plain error has STYLE_ERROR alone.
    EXPECT_EQ(vQuestions[0].nStyle, STYLE_ERROR | STYLE_ABORT_BUTTON);
    EXPECT_NE(strLog.find("Aborted block database rebuild. Exiting.\n"), std::string::npos);
    EXPECT_FALSE(CoinsTipOpen());
    // RPC commands still run until shutdown stops them: a tip left without its coins
    // cache would lead them past their checks to the closed databases.
    EXPECT_EQ(Height(), -1);
    EXPECT_EQ(pblocktree, nullptr);
    EXPECT_FALSE(fFeeEstimatesLoaded);
}

TEST_F(ChainStateLoadTest, TipAheadOfTheClockEndsStartUpWithTheTimeItLoadsFromAndNoRebuildQuestion)
{
    ASSERT_TRUE(Load());
    int64_t nTipTime;
    {
        // Read while the first load's chain is still open; the mocked clocks and both times in the
        // expected message are worked out from it.
        LOCK(cs_main);
        nTipTime = chainActive.Tip()->GetBlockTime();
    }
    CloseChainStateDatabases();

    // The clock one second short of the tip's time less two hours: refused, said once,
    // with no rebuild offered (a rebuild would find the same tip).
    SetMockedTime(nTipTime - 7201);
    std::string strLog;
    EXPECT_FALSE(Load(&strLog));
    ASSERT_EQ(vQuestions.size(), 1u);
    EXPECT_EQ(vQuestions[0].strMessage,
              "The block database contains a block which appears to be from the future. This may be due to your "
              "computer's date and time being set incorrectly. Only rebuild the block database if you are sure that "
              "your computer's date and time are correct. Its tip was made at " +
                  FormatDateTime("%Y-%m-%d %H:%M:%S", nTipTime) +
                  " UTC; the node starts on this chain once the clock is past " +
                  FormatDateTime("%Y-%m-%d %H:%M:%S", nTipTime - 7200) + " UTC");
    // No abort button, so this is a statement and not a rebuild question. The cast keeps the
    // comparison between unsigned values.
    EXPECT_EQ(vQuestions[0].nStyle, static_cast<unsigned int>(STYLE_ERROR));
    EXPECT_EQ(strLog.find("Aborted block database rebuild"), std::string::npos) << strLog;
    EXPECT_EQ(Height(), -1);

    // Two hours ahead exactly is not yet from the future: the same chain loads.
    vQuestions.clear();
    // One second later than the refused clock: the tip is now 7200 seconds ahead, not 7201, which
    // is the most that is accepted.
    SetMockedTime(nTipTime - 7200);
    ASSERT_TRUE(Load());
    EXPECT_TRUE(vQuestions.empty());
    EXPECT_EQ(Height(), 0);
}

TEST_F(ChainStateLoadTest, AcceptedRebuildRetriesWithAReindex)
{
    ASSERT_TRUE(Load());
    CloseChainStateDatabases();

    SetArgValue("-txindex", "0");
    fAnswer = true;
    fStopRequested = true; // the rebuild clears a stop asked for during the failed load
    ASSERT_TRUE(Load());
    // The second pass is made without asking again.
    EXPECT_EQ(vQuestions.size(), 1u);
    EXPECT_TRUE(fReindex);
    EXPECT_FALSE(fStopRequested);
    EXPECT_FALSE(fTxIndex);
    // The wiped index waits for the import thread, which finds the genesis block on disk.
    EXPECT_EQ(Height(), -1);
    // The marker is already in the new database, so a stop before the import has finished would
    // still leave the reindex on record.
    bool fMarker = false;
    ASSERT_TRUE(pblocktree->ReadReindexing(fMarker));
    EXPECT_TRUE(fMarker);
    // Load only prepared the reindex. Running the import here completes it, which connects the
    // genesis block and clears fReindex.
    CaptureLog([] { ThreadLoadBlocks({}); });
    EXPECT_EQ(Height(), 0);
    EXPECT_FALSE(fReindex);
}

TEST_F(ChainStateLoadTest, FailureOfAReindexPassEndsWithoutAQuestion)
{
    // A file where the coins database must be: opening it throws.
    {
        // The inner scope closes the stream, so the text is on disk before the load looks at the
        // path.
        boost::filesystem::ofstream file(NetDir() / "chainstate");
        file << "not a database";
    }
    // The first pass is then already a reindex. There is no stronger remedy left to offer, so an
    // error is expected and no question.
    SetArgValue("-reindex", "1");
    std::vector<std::string> vErrors;
    // The fixture's handler is taken off so that this one alone receives the messages and gives
    // the reply.
    connection.disconnect();
    boost::signals2::scoped_connection errors = uiSignals.MessageBoxRequest.connect(
        [&](const std::string& strMessage, const std::string&, unsigned int nStyle) {
            EXPECT_EQ(nStyle, STYLE_ERROR);
            vErrors.push_back(strMessage);
            return false;
        });
    EXPECT_FALSE(Load());
    // Comparing the whole vector also checks that exactly one message was shown.
    EXPECT_EQ(vErrors, std::vector<std::string>{"Cannot write to " + (NetDir() / "chainstate").string() +
                                                " (Not a directory): the chain state database cannot be opened "
                                                "there. Check its permissions and the file system."});
    EXPECT_FALSE(CoinsTipOpen());
}

// A full disk or a database directory that cannot be written: a rebuild would fail the
// same way, so start-up says what is wrong instead of offering one.
TEST_F(ChainStateLoadTest, FullDiskOrUnwritableDirectoryEndsWithoutAQuestion)
{
    struct Case {
        const char* pszName;
        bool fDiskFull;
        uint64_t nFreeBytes;
        std::string strError;
    };
    const std::vector<Case> cases = {
        {"no bytes free", true, 0, "Error: Disk space is low!"},
        // Enough for the checks, too little for the first block file: the fatal storage
        // error of the genesis block's write is the whole report, with no rebuild offered.
        {"1 MiB above the minimum", true, MIN_DISK_SPACE + (1 << 20), "Error: Disk space is low!"},
        {"blocks/index not a directory", false, 0,
         "Cannot write to " + (NetDir() / "blocks" / "index").string() +
             " (Not a directory): the block index database cannot be opened there. Check its permissions and the "
             "file system."},
    };
    // Static, so the lambda given to the free-space query can read the current row's value without
    // a capture.
    static uint64_t nFreeBytes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        vQuestions.clear();
        // Each row starts from an empty directory, so no database from the row before can decide
        // the result. blocks is made by hand because an ofstream does not create parent
        // directories.
        boost::filesystem::remove_all(NetDir());
        boost::filesystem::create_directories(NetDir() / "blocks");
        nFreeBytes = c.nFreeBytes;
        if (c.fDiskFull)
            SetFreeSpaceQueryForTests([](const boost::filesystem::path&) -> uint64_t { return nFreeBytes; });
        else
            boost::filesystem::ofstream(NetDir() / "blocks" / "index") << "not a database";
        // Set to accept, so a rebuild offered by mistake would go ahead instead of being hidden by
        // a refusal.
        fAnswer = true;
        EXPECT_FALSE(Load());
        // Taken off before the checks, because a failed ASSERT returns from the test and would
        // leave the false disk size in place.
        SetFreeSpaceQueryForTests(nullptr);
        // A full disk goes through the fatal storage error, which forces a stop; the unusable
        // directory is an ordinary load error and does not.
        EXPECT_EQ(fStopForcedByFatalError, c.fDiskFull);
        // The registered resets run between cases, not between rows, so the stop flags are cleared
        // by hand for the next row.
        fStopRequested = false;
        fStopForcedByFatalError = false;
        ASSERT_EQ(vQuestions.size(), 1u);
        EXPECT_EQ(vQuestions[0].strMessage, c.strError);
        EXPECT_FALSE(CoinsTipOpen());
    }
}

// Sporks are learned again from the peers: a spork database that cannot be opened or read
// is moved aside and the load goes on. The zerocoin database is rebuilt by a reindex, and
// the load error names it and -reindex.
TEST_F(ChainStateLoadTest, DamagedSporkAndZerocoinDatabases)
{
    namespace fs = boost::filesystem;
    // Inverts one byte in place. XOR with 0xff changes all eight bits, so the byte is sure to
    // differ. The second seek is needed because the read moved the position, and because a file
    // stream must seek between reading and writing.
    const auto flip = [](const fs::path& path, uintmax_t nOffset) {
        fs::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(static_cast<std::streamoff>(nOffset));
        const char c = static_cast<char>(file.get() ^ 0xff);
        file.seekp(static_cast<std::streamoff>(nOffset));
        file.put(c);
    };
    // The file name ends in a number that varies, so nine characters of prefix are compared. The
    // paths are collected first, so files are not removed while the directory is being walked.
    const auto manifests = [](const fs::path& pathDb) {
        std::vector<fs::path> vManifests;
        for (fs::directory_iterator it(pathDb), end; it != end; ++it)
            if (it->path().filename().string().compare(0, 9, "MANIFEST-") == 0)
                vManifests.push_back(it->path());
        return vManifests;
    };
    struct Damage {
        const char* pszName;
        std::function<void(const fs::path&)> damage;
    };
    // CURRENT names the MANIFEST in use, and the MANIFEST lists the table files. The three kinds
    // of damage therefore break the opening at different points: no pointer, a pointer to nothing,
    // and a record that no longer reads correctly.
    const std::vector<Damage> damages = {
        {"CURRENT removed", [](const fs::path& p) { fs::remove(p / "CURRENT"); }},
        {"MANIFEST removed",
         [&](const fs::path& p) {
             for (const fs::path& m : manifests(p))
                 fs::remove(m);
         }},
        {"MANIFEST flipped",
         [&](const fs::path& p) {
             for (const fs::path& m : manifests(p))
                 flip(m, fs::file_size(m) / 2);
         }},
    };
    // Fixes the number in the name of the directory that a damaged spork database is moved to.
    SetMockedTime(1700000000);
    for (const char* pszDatabase : {"sporks", "zerocoin"}) {
        for (const Damage& d : damages) {
            SCOPED_TRACE(std::string(pszDatabase) + ": " + d.pszName);
            fs::remove_all(NetDir());
            fs::create_directories(NetDir());
            // A zerocoin row ends with -reindex set to 1, and the first load of the next row must
            // be an ordinary one.
            SetArgValue("-reindex", "0");
            vQuestions.clear();
            ASSERT_TRUE(Load());
            {
                LOCK(cs_main);
                CSporkMessage spork;
                spork.nSporkId = 10007;
                spork.nValue = 1;
                // Puts a known record into the database, so that a fresh one can be told from the
                // old one after the damage.
                pSporkDB->WriteSpork(spork.nSporkId, spork);
                zerocoinDB->WriteAccumulatorValue(1, CBigNum(7));
            }
            // The damage is done to closed files, as it would be found at the next start.
            CloseChainStateDatabases();
            const fs::path pathDb = NetDir() / pszDatabase;
            d.damage(pathDb);

            std::string strLog;
            const bool fLoaded = Load(&strLog);
            if (std::string(pszDatabase) == "sporks") {
                EXPECT_TRUE(fLoaded);
                EXPECT_TRUE(vQuestions.empty());
                EXPECT_NE(strLog.find("The spork database " + pathDb.string() + " cannot be read ("), std::string::npos)
                    << strLog;
                EXPECT_TRUE(fs::is_directory(NetDir() / "sporks.1700000000.bak"));
                LOCK(cs_main);
                EXPECT_FALSE(pSporkDB->SporkExists(10007));
                continue;
            }
            EXPECT_FALSE(fLoaded);
            ASSERT_EQ(vQuestions.size(), 1u);
            EXPECT_EQ(vQuestions[0].strMessage, "Error opening the zerocoin database " + pathDb.string() +
                                                    ": Database corrupted; start with -reindex to rebuild it. Do "
                                                    "you want to rebuild the block database now?");
            // fAnswer is still false, so the rebuild was declined. A new start with the option
            // named in the message must now succeed.
            SetArgValue("-reindex", "1");
            EXPECT_TRUE(Load());
            CloseChainStateDatabases();
        }
    }
}
