/*
 * Runs ThreadLoadBlocks on block files written into the test's data directory and judges it by
 * chain height, log order, the import flags and the files left on disk. The blocks come from one
 * cached regression-test chain, which Heights cuts into height ranges and WriteFile stores. Tests
 * on the reindex fixture start with an empty chain, so the genesis block has to come out of the
 * import; the others start with it in place. The import runs on the test's own thread inside
 * CaptureLog, except in the interruption case, which needs a thread to interrupt.
 */
#include "importthread.h"

#include "blocktreedb.h"
#include "chainparams.h"
#include "chainstate.h"
#include "shutdown.h"
#include "test/util/nodesetup.h"
#include "test/util/outputcapture.h"
#include "test/util/regtestchainsetup.h"
#include "util.h"

#include <boost/filesystem.hpp>
#include <boost/thread/thread.hpp>

#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// 30 blocks with spends on the regression-test genesis block, built once per binary.
const std::vector<CBlock>& Chain()
{
    // The genesis block is not in the vector, so element i is the block at height i + 1:
    // Chain()[24] is height 25.
    static const std::vector<CBlock> vBlocks = BuildRegtestChain(30);
    return vBlocks;
}

/** Blocks nFirst to nLast (heights) of the chain; height 0 is the genesis block. */
std::vector<CBlock> Heights(int nFirst, int nLast)
{
    std::vector<CBlock> v;
    // Both ends are included: Heights(11, 20) gives ten blocks, the first from Chain()[10]. nLast
    // may not pass 30, because the index is not checked.
    for (int h = nFirst; h <= nLast; h++)
        v.push_back(h == 0 ? Params().GenesisBlock() : Chain()[h - 1]);
    return v;
}

/** Where a line stands in the log; npos when it is missing. */
size_t Find(const std::string& strLog, const std::string& strLine)
{
    return strLog.find(strLine);
}

class ImportThreadTest : public ActivationTest
{
protected:
    // The import flags are process-wide and some tests end with them set, so a reset is registered
    // to keep them out of the next case.
    ImportThreadTest() { AddProcessStateReset(&ResetNodeState); }

    // Returns the path it was given, so a caller can write a file and keep its name in one
    // expression.
    fs::path WriteFile(const fs::path& path, const std::vector<CBlock>& vBlocks)
    {
        EXPECT_TRUE(WriteImportFile(path.string(), vBlocks));
        return path;
    }
};

class ImportThreadReindexTest : public ImportThreadTest
{
protected:
    bool SetUpGenesis() const override { return false; }
};

} // namespace

TEST_F(ImportThreadReindexTest, ReadsTheBlockFilesUpToTheFirstMissingOne)
{
    const fs::path pathBlocks = NetDir() / "blocks";
    WriteFile(pathBlocks / "blk00000.dat", Heights(0, 10));
    WriteFile(pathBlocks / "blk00001.dat", Heights(11, 20));
    WriteFile(pathBlocks / "blk00002.dat", Heights(21, 25));
    // File 3 is missing: file 4 is never read.
    WriteFile(pathBlocks / "blk00004.dat", Heights(26, 30));
    // A reindex is recorded twice, in the database and in fReindex. Both are set here, and both
    // must be cleared at the end.
    ASSERT_TRUE(pblocktree->WriteReindexing(true));
    fReindex = true;

    const std::string strLog = CaptureLog([] { ThreadLoadBlocks({}); });

    EXPECT_EQ(Height(), 25);
    EXPECT_EQ(Tip()->GetBlockHash(), Chain()[24].GetHash());
    const size_t n0 = Find(strLog, "Reindexing block file blk00000.dat...\n");
    const size_t n1 = Find(strLog, "Reindexing block file blk00001.dat...\n");
    const size_t n2 = Find(strLog, "Reindexing block file blk00002.dat...\n");
    const size_t nDone = Find(strLog, "Reindexing finished\n");
    // npos is the largest size_t, so an earlier line that is missing already fails its own
    // comparison; the last position alone needs the extra test.
    EXPECT_TRUE(n0 < n1 && n1 < n2 && n2 < nDone && nDone != std::string::npos) << strLog;
    EXPECT_EQ(Find(strLog, "blk00004.dat"), std::string::npos);
    EXPECT_FALSE(fReindex);
    EXPECT_FALSE(fImporting);
    // Starts as the opposite of the expected value, so a read that left it untouched would be
    // noticed.
    bool fMarker = true;
    ASSERT_TRUE(pblocktree->ReadReindexing(fMarker));
    EXPECT_FALSE(fMarker);
}

TEST_F(ImportThreadReindexTest, StopRequestLeavesTheRestForTheNextStart)
{
    WriteFile(NetDir() / "blocks" / "blk00000.dat", Heights(0, 10));
    const fs::path pathBootstrap = WriteFile(NetDir() / "bootstrap.dat", Heights(11, 20));
    ASSERT_TRUE(pblocktree->WriteReindexing(true));
    fReindex = true;
    fStopRequested = true; // before the servers are stopped and this thread is interrupted

    const std::string strLog = CaptureLog([] { ThreadLoadBlocks({}); });

    EXPECT_EQ(Height(), -1);
    EXPECT_EQ(Find(strLog, "Reindexing finished\n"), std::string::npos) << strLog;
    // Flag and marker both survive the stop; with either one lost, a later start could take the
    // half-built index for a finished one.
    EXPECT_TRUE(fReindex);
    bool fMarker = false;
    ASSERT_TRUE(pblocktree->ReadReindexing(fMarker));
    EXPECT_TRUE(fMarker);
    EXPECT_TRUE(fs::exists(pathBootstrap));
    EXPECT_FALSE(fImporting);

    // The next start reindexes again and imports the bootstrap file.
    fStopRequested = false;
    // Nothing was consumed by the stopped run, so blk00000.dat gives heights 0 to 10 and
    // bootstrap.dat gives 11 to 20.
    CaptureLog([] { ThreadLoadBlocks({}); });
    EXPECT_EQ(Height(), 20);
    EXPECT_FALSE(fReindex);
    EXPECT_FALSE(fs::exists(pathBootstrap));
}

TEST_F(ImportThreadReindexTest, BlockFilesWithoutAGenesisBlockGetOne)
{
    fReindex = true;
    CaptureLog([] { ThreadLoadBlocks({}); });
    EXPECT_EQ(Height(), 0);
    EXPECT_EQ(Tip()->GetBlockHash(), Params().HashGenesisBlock());
}

TEST_F(ImportThreadTest, BootstrapFirstThenTheListedFilesInTheirOrder)
{
    const fs::path pathBootstrap = WriteFile(NetDir() / "bootstrap.dat", Heights(1, 10));
    // Taken before the import moves the file. It later tells the ten-block copy in
    // bootstrap.dat.old from the two-block one it replaced.
    const uint64_t nBootstrapSize = fs::file_size(pathBootstrap);
    // An older copy is replaced.
    WriteFile(NetDir() / "bootstrap.dat.old", Heights(1, 2));
    const fs::path pathA = WriteFile(pathDataDir / "a.dat", Heights(11, 20));
    const fs::path pathB = WriteFile(pathDataDir / "b.dat", Heights(21, 30));
    const fs::path pathMissing = pathDataDir / "missing.dat";

    // b.dat is read before a.dat, while its parents are still unknown: its blocks are dropped.
    const std::string strLog = CaptureLog([&] { ThreadLoadBlocks({pathB, pathMissing, pathA}); });

    // The bootstrap file reaches height 10, b.dat begins at 21 without a parent, and a.dat
    // connects 11 to 20. Had the blocks of b.dat been kept, the tip would be 30.
    EXPECT_EQ(Height(), 20);
    const size_t nBootstrap = Find(strLog, "Importing bootstrap.dat...\n");
    const size_t nB = Find(strLog, "Importing blocks file \"" + pathB.string() + "\"...\n");
    const size_t nMissing = Find(strLog, "Warning: Could not open blocks file \"" + pathMissing.string() + "\"\n");
    const size_t nA = Find(strLog, "Importing blocks file \"" + pathA.string() + "\"...\n");
    EXPECT_TRUE(nBootstrap < nB && nB < nMissing && nMissing < nA && nA != std::string::npos) << strLog;
    // Imported once: the next start finds only bootstrap.dat.old.
    EXPECT_FALSE(fs::exists(pathBootstrap));
    EXPECT_EQ(fs::file_size(NetDir() / "bootstrap.dat.old"), nBootstrapSize);
    EXPECT_FALSE(fImporting);
    EXPECT_FALSE(fStopRequested);
}

TEST_F(ImportThreadTest, InterruptedImportClearsTheFlagAndKeepsTheBootstrapFile)
{
    const fs::path pathBootstrap = WriteFile(NetDir() / "bootstrap.dat", Heights(1, 30));
    boost::thread thread([] { ThreadLoadBlocks({}); });
    thread.interrupt(); // the import stops at its first block
    thread.join();
    EXPECT_FALSE(fImporting);
    EXPECT_TRUE(fs::exists(pathBootstrap));
    // How far the thread gets before it sees the interruption is not fixed, so the check is for
    // less than the full 30 blocks.
    EXPECT_LT(Height(), 30);
}

TEST_F(ImportThreadTest, StopAfterBlockImport)
{
    SetArgValue("-stopafterblockimport", "1");
    std::string strLog = CaptureLog([] { ThreadLoadBlocks({}); });
    EXPECT_NE(Find(strLog, "Stopping after block import\n"), std::string::npos);
    EXPECT_TRUE(fStopRequested);
    EXPECT_TRUE(fStopAfterBlockImport);

    // A stop asked for before is not one the import made.
    fStopAfterBlockImport = false;
    CaptureLog([] { ThreadLoadBlocks({}); });
    EXPECT_TRUE(fStopRequested);
    EXPECT_FALSE(fStopAfterBlockImport);
}
