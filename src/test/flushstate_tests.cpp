#include "flushstate.h"

#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/signals2/connection.hpp>
#include <gtest/gtest.h>

#include "blockfiles.h"
#include "blockrecords.h"
#include "shutdown.h"
#include "blocktreedb.h"
#include "coinsviewdb.h"
#include "test/chaindatabases.h"
#include "test/failingenv.h"
#include "test/storagechain.h"
#include "test/util/outputcapture.h"
#include "test/util/storagesetup.h"
#include "ui_interface.h"
#include "utiltime.h"
#include "validationinterface.h"
#include "validationstate.h"
#include "chainstate.h"

namespace fs = boost::filesystem;

namespace {

class BestChainListener : public CValidationInterface
{
public:
    std::vector<CBlockLocator> vLocators;
    void SetBestChain(const CBlockLocator& locator) override { vLocators.push_back(locator); }
};

class FlushTest : public ChainStorageTest
{
protected:
    FailingEnvScope failing;
    BestChainListener listener;
    unsigned int nCoinCacheSizeSaved = 0;
    std::vector<CBlock> vBlocks;

    void SetUp() override
    {
        ChainStorageTest::SetUp();
        // Reopened under the recording environment.
        CloseTestChainDatabases(pcoinsdb);
        OpenTestChainDatabases(pcoinsdb, 1 << 20, false);
        nCoinCacheSizeSaved = nCoinCacheSize;
        RegisterValidationInterface(&listener);
    }

    void TearDown() override
    {
        UnregisterValidationInterface(&listener);
        nCoinCacheSize = nCoinCacheSizeSaved;
        failing.env.FailLogWritesIn("");
        ChainStorageTest::TearDown();
    }

    // Stores and connects blocks up to nHeight, in memory only as far as the databases go.
    void Grow(int nHeight)
    {
        LOCK(cs_main);
        CBlockIndex* pprev = chainActive.Tip();
        for (int h = pprev != nullptr ? pprev->nHeight + 1 : 0; h <= nHeight; ++h) {
            const CTransaction* prevCoinbase = h >= 2 ? &vBlocks.back().vtx[0] : nullptr;
            vBlocks.push_back(
                MakeTestBlock(pprev != nullptr ? pprev->GetBlockHash() : uint256(), h, prevCoinbase, 200, 100));
            CBlockIndex* pindex = StoreTestBlock(vBlocks.back(), pprev);
            ASSERT_NE(pindex, nullptr);
            ASSERT_TRUE(ConnectTestBlock(vBlocks.back(), pindex));
            pprev = pindex;
        }
    }

    static bool Flush(CValidationState& state, FlushMode mode) { return FlushStateToDisk(state, mode); }

    static size_t DirtyEntries()
    {
        LOCK(cs_main);
        return setDirtyBlockIndex.size();
    }
    static size_t DirtyFiles()
    {
        LOCK(cs_LastBlockFile);
        return setDirtyFileInfo.size();
    }
    static unsigned int CacheSize()
    {
        LOCK(cs_main);
        return pcoinsTip->GetCacheSize();
    }
};

uint64_t nFakeFreeSpace = 0;
uint64_t FakeFreeSpace(const fs::path&)
{
    return nFakeFreeSpace;
}

TEST_F(FlushTest, AlwaysWritesEverythingInOrder)
{
    Grow(4);
    failing.env.TakeEvents();
    CValidationState state;
    ASSERT_TRUE(Flush(state, FLUSH_ALWAYS));
    EXPECT_TRUE(state.IsValid());

    // The block tree's records in one synchronous commit, so that a kill leaves all of
    // them or none (an entry written without its parent's makes an index that cannot
    // load); only then the coins, in one batch and without a sync of their own.
    const std::vector<std::string> vEvents = failing.env.TakeEvents();
    EXPECT_EQ(vEvents, (std::vector<std::string>{"index:write", "index:sync", "chainstate:write"}));

    EXPECT_EQ(DirtyEntries(), 0u);
    EXPECT_EQ(DirtyFiles(), 0u);
    EXPECT_EQ(CacheSize(), 0u);
    EXPECT_EQ(pcoinsdb->GetBestBlock(), vBlocks.back().GetHash());
    int nLastFile = -1;
    ASSERT_TRUE(pblocktree->ReadLastBlockFile(nLastFile));
    EXPECT_EQ(nLastFile, 0);
    CBlockFileInfo info;
    ASSERT_TRUE(pblocktree->ReadBlockFileInfo(0, info));
    EXPECT_EQ(info.nBlocks, 5u);
    for (const CBlock& block : vBlocks) {
        CDiskBlockIndex rec;
        ASSERT_TRUE(pblocktree->Read(std::make_pair('b', block.GetHash()), rec));
        EXPECT_EQ(rec.GetBlockHash(), block.GetHash());
    }
    ASSERT_EQ(listener.vLocators.size(), 1u);
    EXPECT_EQ(listener.vLocators[0].vHave.front(), vBlocks.back().GetHash());

    // Nothing dirty: the block files are committed, the tree synced and the coins' best
    // block written all the same, and the listeners told; no 'l' record this time.
    pblocktree->Erase('l');
    failing.env.TakeEvents();
    {
        LOCK(cs_main);
        pcoinsTip->SetBestBlock(vBlocks[3].GetHash());
    }
    ASSERT_TRUE(Flush(state, FLUSH_ALWAYS));
    EXPECT_EQ(failing.env.TakeEvents(), (std::vector<std::string>{"index:write", "index:sync", "chainstate:write"}));
    EXPECT_FALSE(pblocktree->ReadLastBlockFile(nLastFile));
    EXPECT_EQ(pcoinsdb->GetBestBlock(), vBlocks[3].GetHash());
    EXPECT_EQ(listener.vLocators.size(), 2u);
}

TEST_F(FlushTest, ModesDecide)
{
    Grow(2);
    nCoinCacheSize = CacheSize();
    CValidationState state;
    // At the limit nothing is written.
    ASSERT_TRUE(Flush(state, FLUSH_IF_NEEDED));
    EXPECT_TRUE(failing.env.TakeEvents().empty());
    EXPECT_GT(DirtyEntries(), 0u);

    // Over it everything is, but the listeners are not told.
    nCoinCacheSize = CacheSize() - 1;
    ASSERT_TRUE(Flush(state, FLUSH_IF_NEEDED));
    EXPECT_EQ(DirtyEntries(), 0u);
    EXPECT_EQ(pcoinsdb->GetBestBlock(), vBlocks.back().GetHash());
    EXPECT_TRUE(listener.vLocators.empty());

    // Periodic: the first call after start flushes (the last flush time is 0) ...
    nCoinCacheSize = 1000;
    Grow(3);
    {
        LOCK(cs_main);
        nLastFlushTime = 0;
    }
    ASSERT_TRUE(Flush(state, FLUSH_PERIODIC));
    EXPECT_EQ(pcoinsdb->GetBestBlock(), vBlocks.back().GetHash());
    EXPECT_EQ(listener.vLocators.size(), 1u);
    // ... a call within the hour does not ...
    Grow(4);
    failing.env.TakeEvents();
    ASSERT_TRUE(Flush(state, FLUSH_PERIODIC));
    EXPECT_TRUE(failing.env.TakeEvents().empty());
    EXPECT_EQ(listener.vLocators.size(), 1u);
    // ... one after it does.
    {
        LOCK(cs_main);
        nLastFlushTime = GetTimeMicroseconds() - 3600000000LL - 1000000;
    }
    ASSERT_TRUE(Flush(state, FLUSH_PERIODIC));
    EXPECT_EQ(pcoinsdb->GetBestBlock(), vBlocks.back().GetHash());
    EXPECT_EQ(listener.vLocators.size(), 2u);
    {
        LOCK(cs_main);
        EXPECT_GT(nLastFlushTime, GetTimeMicroseconds() - 60000000LL);
    }
}

TEST_F(FlushTest, LowDiskSpaceWritesNothing)
{
    Grow(3);
    const size_t nDirty = DirtyEntries();
    const size_t nDirtyFiles = DirtyFiles();
    // 400 bytes per cache entry beyond the 50 MiB reserve.
    nFakeFreeSpace = MIN_DISK_SPACE + 400 * CacheSize() - 1;
    SetFreeSpaceQueryForTests(FakeFreeSpace);
    failing.env.TakeEvents();

    CValidationState state;
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(Flush(state, FLUSH_ALWAYS)); });
    EXPECT_EQ(strLog, "*** Disk space is low!\n");
    EXPECT_EQ(state.GetRejectReason(), "out of disk space");
    EXPECT_TRUE(state.IsError());
    EXPECT_TRUE(failing.env.TakeEvents().empty());
    EXPECT_EQ(DirtyEntries(), nDirty);
    EXPECT_EQ(DirtyFiles(), nDirtyFiles);
    EXPECT_GT(CacheSize(), 0u);
    EXPECT_EQ(pcoinsdb->GetBestBlock(), uint256());
    EXPECT_TRUE(listener.vLocators.empty());
    EXPECT_TRUE(ShutdownRequested());

    nFakeFreeSpace++;
    fStopRequested = false;
    CValidationState stateOk;
    EXPECT_TRUE(Flush(stateOk, FLUSH_ALWAYS));
}

TEST_F(FlushTest, FailingBlockFilesStopBeforeTheIndex)
{
    Grow(2);
    ASSERT_TRUE(FlushBlockFile());
    // An undo file that cannot be opened: neither the index nor the coins may be written.
    const fs::path pathRev = GetBlockPosFilename(CDiskBlockPos(0, 0), "rev");
    fs::remove(pathRev);
    fs::create_directory(pathRev);
    const size_t nDirty = DirtyEntries();
    failing.env.TakeEvents();

    CValidationState state;
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(Flush(state, FLUSH_ALWAYS)); });
    EXPECT_NE(strLog.find("*** Failed to commit block files\n"), std::string::npos) << strLog;
    EXPECT_EQ(state.GetRejectReason(), "Failed to commit block files");
    EXPECT_TRUE(failing.env.TakeEvents().empty());
    EXPECT_EQ(DirtyEntries(), nDirty);
    EXPECT_EQ(pcoinsdb->GetBestBlock(), uint256());
    EXPECT_TRUE(ShutdownRequested());
}

TEST_F(FlushTest, UndoFilesOfEarlierBlockFilesAreCommitted)
{
    Grow(2);
    {
        // Later blocks went to the next blk file while these were being connected, so
        // their undo data went to rev00000.dat after blk00000.dat was left.
        LOCK(cs_LastBlockFile);
        vBlockFileInfo.resize(2);
        nLastBlockFile = 1;
    }
    const fs::path pathRev = GetBlockPosFilename(CDiskBlockPos(0, 0), "rev");
    fs::remove(pathRev);
    fs::create_directory(pathRev);

    CValidationState state;
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(Flush(state, FLUSH_ALWAYS)); });
    EXPECT_NE(strLog.find("*** Failed to commit block files\n"), std::string::npos) << strLog;
    EXPECT_EQ(pcoinsdb->GetBestBlock(), uint256());
}

TEST_F(FlushTest, FailingIndexStopsBeforeTheCoins)
{
    Grow(2);
    failing.env.FailLogWritesIn("index");
    const size_t nDirty = DirtyEntries();

    CValidationState state;
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(Flush(state, FLUSH_ALWAYS)); });
    EXPECT_NE(strLog.find("*** System error while flushing: Database I/O error\n"), std::string::npos) << strLog;
    EXPECT_EQ(state.GetRejectReason(), "System error while flushing: Database I/O error");
    EXPECT_EQ(DirtyEntries(), nDirty);
    EXPECT_EQ(DirtyFiles(), 1u);
    EXPECT_EQ(pcoinsdb->GetBestBlock(), uint256());
    EXPECT_GT(CacheSize(), 0u);
    EXPECT_TRUE(ShutdownRequested());
}

TEST_F(FlushTest, FailingCoinsAfterTheIndex)
{
    Grow(2);
    const unsigned int nCached = CacheSize();
    failing.env.FailLogWritesIn("chainstate");

    CValidationState state;
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(Flush(state, FLUSH_ALWAYS)); });
    EXPECT_NE(strLog.find("*** System error while flushing: Database I/O error\n"), std::string::npos) << strLog;
    // The index records went out and left their sets.
    EXPECT_EQ(DirtyEntries(), 0u);
    EXPECT_EQ(DirtyFiles(), 0u);
    EXPECT_EQ(pcoinsdb->GetBestBlock(), uint256());
    EXPECT_TRUE(listener.vLocators.empty());
    // The coins stay in the cache, so the next flush writes them with the tip.
    EXPECT_EQ(CacheSize(), nCached);
    {
        // The time of the last complete flush does not move.
        LOCK(cs_main);
        EXPECT_EQ(nLastFlushTime, 0);
    }

    failing.env.FailLogWritesIn("");
    fStopRequested = false;
    CValidationState stateRetry;
    ASSERT_TRUE(Flush(stateRetry, FLUSH_ALWAYS));
    LOCK(cs_main);
    EXPECT_EQ(pcoinsdb->GetBestBlock(), chainActive.Tip()->GetBlockHash());
    CCoins coins;
    EXPECT_TRUE(pcoinsdb->GetCoins(vBlocks.back().vtx[0].GetHash(), coins));
}

// A database that fails a flush is named to the user, with the step that mends it: every
// later flush, the stop's among them, would fail the same way.
TEST_F(FlushTest, AFailingDatabaseIsNamedWithTheStepThatMendsIt)
{
    for (const auto& c : std::vector<std::pair<std::string, std::string>>{{"index", "block index"},
                                                                           {"chainstate", "chain state"}}) {
        SCOPED_TRACE(c.first);
        Grow(2);
        failing.env.FailLogWritesIn(c.first);
        std::vector<std::string> vShown;
        boost::signals2::scoped_connection shown = uiSignals.MessageBoxRequest.connect(
            [&](const std::string& strMessage, const std::string&, unsigned int) {
                vShown.push_back(strMessage);
                return false;
            });
        CValidationState state;
        CaptureLog([&] { EXPECT_FALSE(Flush(state, FLUSH_ALWAYS)); });
        const boost::filesystem::path pathDb = c.first == "index" ? NetDir() / "blocks" / "index" : NetDir() / "chainstate";
        EXPECT_EQ(vShown, std::vector<std::string>{"The " + c.second + " database " + pathDb.string() +
                                                   " is damaged (Database I/O error); start with -reindex to "
                                                   "rebuild it"});
        failing.env.FailLogWritesIn("");
        fStopRequested = false;
        fStopForcedByFatalError = false;
    }
}

} // namespace
