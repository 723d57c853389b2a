/*
 * Tests the placing of block and undo records in numbered files: FindBlockPos and FindUndoPos book
 * space and grow the files in chunks, and FlushBlockFile commits them and can cut them to their
 * used size. The bookkeeping is held in vBlockFileInfo, nLastBlockFile and setDirtyFileInfo under
 * cs_LastBlockFile. Tests set the used sizes directly to get near a limit without writing that
 * much data, then compare the position, the log, the counters and the real file size. The last
 * tests make the disk fail and follow the error to the shutdown request and the message box.
 */
#include "blockfiles.h"

#include <cstdio>
#include <string>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>
#include <gtest/gtest.h>

#include "abortnode.h"
#include "runtimewarning.h"
#include "shutdown.h"
#include "test/util/outputcapture.h"
#include "test/util/storagesetup.h"
#include "ui_interface.h"
#include "validationstate.h"
#include "chainlocks.h"

namespace fs = boost::filesystem;

namespace {

class BlockFilesTest : public ChainStorageTest
{
protected:
    // Only the file number enters the name, so the offset can be 0.
    fs::path BlkPath(int n) const { return GetBlockPosFilename(CDiskBlockPos(n, 0), "blk"); }
    fs::path RevPath(int n) const { return GetBlockPosFilename(CDiskBlockPos(n, 0), "rev"); }

    // Returns a copy made under the lock, so a test can compare it after later calls have changed
    // the entry. A file number that was never booked makes at() throw.
    static CBlockFileInfo Info(int n)
    {
        LOCK(cs_LastBlockFile);
        return vBlockFileInfo.at(n);
    }
    // Grows the list when needed and overwrites both sizes, so leaving out nUndoSize sets it to 0.
    // Heights, times and block counts stay as they are, and no file is touched.
    static void SetUsedSize(int n, unsigned int nSize, unsigned int nUndoSize = 0)
    {
        LOCK(cs_LastBlockFile);
        if (vBlockFileInfo.size() <= static_cast<size_t>(n))
            vBlockFileInfo.resize(n + 1);
        vBlockFileInfo[n].nSize = nSize;
        vBlockFileInfo[n].nUndoSize = nUndoSize;
    }
    static int LastFile()
    {
        LOCK(cs_LastBlockFile);
        return nLastBlockFile;
    }
    static std::set<int> DirtyFiles()
    {
        LOCK(cs_LastBlockFile);
        return setDirtyFileInfo;
    }
};

// The free space query is a plain function without state of its own, so the test passes the number
// through this global.
uint64_t nFakeFreeSpace = 0;
uint64_t FakeFreeSpace(const fs::path&)
{
    return nFakeFreeSpace;
}

// Records what the fatal-error path shows the user.
struct MessageBoxes {
    std::vector<std::string> vMessages;
    // Disconnects when the object is destroyed; the slot holds a pointer to this object and must
    // not outlive it.
    boost::signals2::scoped_connection conn;
    MessageBoxes()
        : conn(uiSignals.MessageBoxRequest.connect([this](const std::string& msg, const std::string&, unsigned int style) {
              // Text and style are joined into one string, so a single comparison covers both.
              vMessages.push_back(msg + "|" + std::to_string(style));
              return false;
          }))
    {
    }
};

TEST_F(BlockFilesTest, FileNamesAndOpening)
{
    EXPECT_EQ(BlkPath(0), NetDir() / "blocks" / "blk00000.dat");
    EXPECT_EQ(RevPath(7), NetDir() / "blocks" / "rev00007.dat");
    // Numbers are padded to five digits, and longer ones are not cut.
    EXPECT_EQ(BlkPath(100000).filename(), "blk100000.dat");

    // A null position opens nothing and says nothing.
    std::string strLog = CaptureLog([&] { EXPECT_EQ(OpenBlockFile(CDiskBlockPos(), true), nullptr); });
    EXPECT_EQ(strLog, "");

    // Read-only does not create.
    strLog = CaptureLog([&] { EXPECT_EQ(OpenBlockFile(CDiskBlockPos(3, 0), true), nullptr); });
    EXPECT_EQ(strLog, "Unable to open file " + BlkPath(3).string() + "\n");
    EXPECT_FALSE(fs::exists(BlkPath(3)));

    // For writing it is created, and positioned.
    FILE* file = OpenUndoFile(CDiskBlockPos(3, 0));
    ASSERT_NE(file, nullptr);
    fputs("0123456789", file);
    fclose(file);
    // Offset 4 must be applied on opening, so the first character read is the '4' of the digits
    // written above.
    file = OpenUndoFile(CDiskBlockPos(3, 4), true);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fgetc(file), '4');
    fclose(file);
}

TEST_F(BlockFilesTest, FirstBlockIsPlacedAndPreallocated)
{
    CValidationState state;
    CDiskBlockPos pos;
    std::string strLog = CaptureLog([&] { ASSERT_TRUE(FindBlockPos(state, pos, 1000, 5, 1600000000)); });
    EXPECT_EQ(strLog, "Pre-allocating up to position 0x1000000 in blk00000.dat\n");
    EXPECT_EQ(pos, CDiskBlockPos(0, 0));
    // Block files grow in steps of 0x1000000 bytes (16 MiB), so the first 1000 bytes already claim
    // a whole step.
    EXPECT_EQ(fs::file_size(BlkPath(0)), 0x1000000u);

    const CBlockFileInfo info = Info(0);
    EXPECT_EQ(info.nBlocks, 1u);
    EXPECT_EQ(info.nSize, 1000u);
    EXPECT_EQ(info.nHeightFirst, 5u);
    EXPECT_EQ(info.nHeightLast, 5u);
    EXPECT_EQ(info.nTimeFirst, 1600000000u);
    EXPECT_EQ(DirtyFiles(), std::set<int>{0});
    EXPECT_EQ(info.ToString(), "CBlockFileInfo(blocks=1, size=1000, heights=5...5, time=2020-09-13...2020-09-13)");

    // Within the chunk: no growth. Lower height and earlier time widen the ranges.
    strLog = CaptureLog([&] { ASSERT_TRUE(FindBlockPos(state, pos, 500, 3, 1500000000)); });
    EXPECT_EQ(strLog, "");
    // The second record starts where the first one ended, at used size 1000, not at the end of the
    // preallocated file.
    EXPECT_EQ(pos, CDiskBlockPos(0, 1000));
    EXPECT_EQ(Info(0).nHeightFirst, 3u);
    EXPECT_EQ(Info(0).nHeightLast, 5u);
    EXPECT_EQ(Info(0).nTimeFirst, 1500000000u);
    EXPECT_EQ(Info(0).nTimeLast, 1600000000u);
}

TEST_F(BlockFilesTest, PreallocationSteps)
{
    struct Case {
        unsigned int nUsed;    // used size before the record
        unsigned int nAdd;     // record size
        unsigned int nTarget;  // file grown to, 0: not grown
    };
    // The file grows when the used size, rounded up to whole chunks, needs more chunks than
    // before. In the last case 0x2000000 - 5 plus 0x1000000 + 10 is 0x3000005, which rounds up
    // from 2 chunks to 4. All sums stay below the file size limit, so no case moves on to another
    // file.
    const Case cases[] = {
        {0x1000000 - 10, 10, 0},                 // ends exactly on the chunk boundary
        {0x1000000 - 10, 11, 0x2000000},         // one byte into the next chunk
        {0x1000000, 1, 0x2000000},               // starts on a boundary
        {0x2000000 - 5, 0x1000000 + 10, 0x4000000}, // spans two chunks
    };
    for (const Case& c : cases) {
        SetUsedSize(0, c.nUsed);
        CValidationState state;
        CDiskBlockPos pos;
        std::string strLog = CaptureLog([&] { ASSERT_TRUE(FindBlockPos(state, pos, c.nAdd, 1, 1)); });
        EXPECT_EQ(pos, CDiskBlockPos(0, c.nUsed));
        if (c.nTarget == 0) {
            EXPECT_EQ(strLog, "");
        } else {
            char szLine[80];
            snprintf(szLine, sizeof(szLine), "Pre-allocating up to position 0x%x in blk00000.dat\n", c.nTarget);
            EXPECT_EQ(strLog, szLine);
            EXPECT_EQ(fs::file_size(BlkPath(0)), c.nTarget);
        }
    }

    // Undo files grow in 1 MiB steps.
    CValidationState state;
    CDiskBlockPos pos;
    // Adding 41 bytes to 0x100000 - 40 gives 0x100001, one byte into the second step. The 10 bytes
    // booked afterwards still fit in it, hence the empty log.
    SetUsedSize(0, 100, 0x100000 - 40);
    std::string strLog = CaptureLog([&] { ASSERT_TRUE(FindUndoPos(state, 0, pos, 41)); });
    EXPECT_EQ(strLog, "Pre-allocating up to position 0x200000 in rev00000.dat\n");
    EXPECT_EQ(pos, CDiskBlockPos(0, 0x100000 - 40));
    EXPECT_EQ(Info(0).nUndoSize, 0x100000u + 1);
    EXPECT_EQ(fs::file_size(RevPath(0)), 0x200000u);
    strLog = CaptureLog([&] { ASSERT_TRUE(FindUndoPos(state, 0, pos, 10)); });
    EXPECT_EQ(strLog, "");
}

TEST_F(BlockFilesTest, RolloverJustPastTheSizeLimit)
{
    // Up to 134,217,727 used bytes stay in the file.
    SetUsedSize(0, MAX_BLOCK_FILE_SIZE - 1 - 100, 77);
    CValidationState state;
    CDiskBlockPos pos;
    // The used size becomes exactly MAX_BLOCK_FILE_SIZE - 1. A sum that reaches
    // MAX_BLOCK_FILE_SIZE already counts as too large, as the next call shows.
    ASSERT_TRUE(FindBlockPos(state, pos, 100, 1, 1));
    EXPECT_EQ(pos, CDiskBlockPos(0, MAX_BLOCK_FILE_SIZE - 1 - 100));
    EXPECT_EQ(Info(0).nSize, MAX_BLOCK_FILE_SIZE - 1);
    EXPECT_EQ(LastFile(), 0);

    // One byte more moves on, finalising the old files at their used sizes.
    const std::string strInfo = Info(0).ToString();
    std::string strLog = CaptureLog([&] { ASSERT_TRUE(FindBlockPos(state, pos, 1, 2, 2)); });
    EXPECT_EQ(strLog, "Leaving block file 0: " + strInfo + "\nPre-allocating up to position 0x1000000 in blk00001.dat\n");
    EXPECT_EQ(pos, CDiskBlockPos(1, 0));
    EXPECT_EQ(LastFile(), 1);
    EXPECT_EQ(Info(1).nSize, 1u);
    // Neither call preallocated space in file 0, since the first one stayed within its eighth
    // chunk. Both sizes here therefore come from finalising the files on leaving them.
    EXPECT_EQ(fs::file_size(BlkPath(0)), MAX_BLOCK_FILE_SIZE - 1);
    EXPECT_EQ(fs::file_size(RevPath(0)), 77u);
    EXPECT_EQ(DirtyFiles(), (std::set<int>{0, 1}));
}

TEST_F(BlockFilesTest, RecordLargerThanAFileIsRefused)
{
    CValidationState state;
    CDiskBlockPos pos;
    // Even an empty file could not take this record, so moving on to further files would never
    // find a place. It is refused before the last file number changes.
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(FindBlockPos(state, pos, MAX_BLOCK_FILE_SIZE, 1, 1)); });
    EXPECT_TRUE(state.IsError());
    EXPECT_NE(strLog.find("ERROR: FindBlockPos: a record of 134217728 bytes does not fit in a block file"),
              std::string::npos);
    EXPECT_EQ(LastFile(), 0);
    // The largest record that fits goes into a file of its own.
    SetUsedSize(0, 10);
    // The 10 used bytes make the sum too large for file 0, while in the empty file 1 the record
    // just stays under the limit.
    EXPECT_TRUE(FindBlockPos(state, pos, MAX_BLOCK_FILE_SIZE - 1, 1, 1));
    EXPECT_EQ(pos, CDiskBlockPos(1, 0));
}

TEST_F(BlockFilesTest, KnownBlockOnlyBooksIt)
{
    SetUsedSize(0, 5000);
    CValidationState state;
    // With the last argument true the position is an input: the block is already on disk, and the
    // call must leave pos alone and create or grow nothing.
    CDiskBlockPos pos(2, 300);
    std::string strLog = CaptureLog([&] { ASSERT_TRUE(FindBlockPos(state, pos, 200, 9, 9, true)); });
    EXPECT_EQ(strLog, "");
    EXPECT_EQ(pos, CDiskBlockPos(2, 300));
    EXPECT_EQ(LastFile(), 2);
    // The used size is the larger of the old one and the end of the record: 300 + 200 = 500 here.
    // The record booked next ends at 10 + 20 = 30 and so changes only the block count.
    EXPECT_EQ(Info(2).nSize, 500u);
    EXPECT_FALSE(fs::exists(BlkPath(2)));
    // A block lying before the end never shrinks the file's size.
    pos = CDiskBlockPos(2, 10);
    ASSERT_TRUE(FindBlockPos(state, pos, 20, 9, 9, true));
    EXPECT_EQ(Info(2).nSize, 500u);
    EXPECT_EQ(Info(2).nBlocks, 2u);
}

TEST_F(BlockFilesTest, UnloadingTheBlockIndexResetsTheBookkeeping)
{
    CValidationState state;
    CDiskBlockPos pos(3, 0);
    // Booking a known block in file 3 fills all three pieces of bookkeeping without needing a file
    // on disk.
    ASSERT_TRUE(FindBlockPos(state, pos, 200, 9, 9, true));
    ASSERT_EQ(LastFile(), 3);

    UnloadBlockIndex();
    EXPECT_EQ(LastFile(), 0);
    EXPECT_TRUE(DirtyFiles().empty());
    LOCK(cs_LastBlockFile);
    EXPECT_TRUE(vBlockFileInfo.empty());
}

TEST_F(BlockFilesTest, FlushCreatesCommitsAndCuts)
{
    SetUsedSize(0, 0);
    CValidationState state;
    CDiskBlockPos pos;
    ASSERT_TRUE(FindBlockPos(state, pos, 100, 1, 1));
    ASSERT_TRUE(FlushBlockFile());
    // The rev file is made even when nothing was written to it yet.
    EXPECT_TRUE(fs::exists(RevPath(0)));
    // A plain flush keeps the preallocated space; only the call with true cuts the files to the
    // used sizes, 100 and 0.
    EXPECT_EQ(fs::file_size(BlkPath(0)), 0x1000000u);
    ASSERT_TRUE(FlushBlockFile(true));
    EXPECT_EQ(fs::file_size(BlkPath(0)), 100u);
    EXPECT_EQ(fs::file_size(RevPath(0)), 0u);

    // A blocks directory that cannot hold files is a failure, not a silent skip.
    fs::remove_all(NetDir() / "blocks");
    // A regular file now has the directory's name, so no path below it can be opened.
    fs::ofstream(NetDir() / "blocks") << "not a directory";
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(FlushBlockFile()); });
    EXPECT_NE(strLog.find("ERROR: FlushBlockFile: cannot open blk00000.dat"), std::string::npos) << strLog;
}

TEST_F(BlockFilesTest, LowDiskSpaceAbortsTheNode)
{
    // Leaves room for exactly 1000 bytes above the reserve, so a request for 1000 still passes.
    // The first record in an empty file then needs more than that.
    nFakeFreeSpace = MIN_DISK_SPACE + 1000;
    SetFreeSpaceQueryForTests(FakeFreeSpace);
    EXPECT_TRUE(CheckDiskSpace(1000));
    EXPECT_FALSE(ShutdownRequested());
    EXPECT_FALSE(fStopForcedByFatalError);

    // Must exist before the failing call, as it only sees messages sent while it is connected.
    MessageBoxes boxes;
    CValidationState state;
    CDiskBlockPos pos;
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(FindBlockPos(state, pos, 1001, 1, 1)); });
    EXPECT_EQ(strLog, "*** Disk space is low!\n");
    EXPECT_TRUE(state.IsError());
    EXPECT_EQ(state.GetRejectReason(), "out of disk space");
    EXPECT_TRUE(ShutdownRequested());
    // The process ends with a failure status: this stop is no normal shutdown.
    EXPECT_TRUE(fStopForcedByFatalError);
    EXPECT_EQ(GetRuntimeWarning(), "Disk space is low!");
    ASSERT_EQ(boxes.vMessages.size(), 1u);
    EXPECT_EQ(boxes.vMessages[0], "Error: Disk space is low!|" + std::to_string(STYLE_ERROR));
    EXPECT_FALSE(fs::exists(BlkPath(0)));
    // The counters moved on as the record was booked; the file was not marked dirty.
    EXPECT_EQ(Info(0).nSize, 1001u);
    EXPECT_TRUE(DirtyFiles().empty());
}

TEST_F(BlockFilesTest, PreallocationFailureAbortsTheNode)
{
    fs::remove_all(NetDir() / "blocks");
    fs::ofstream(NetDir() / "blocks") << "not a directory";
    MessageBoxes boxes;
    CValidationState state;
    CDiskBlockPos pos;
    EXPECT_FALSE(FindBlockPos(state, pos, 100, 1, 1));
    EXPECT_TRUE(state.IsError());
    // The state carries the exact reason, while the user gets the general text that points to the
    // log.
    EXPECT_EQ(state.GetRejectReason(), "Failed to open block file for pre-allocation");
    EXPECT_TRUE(ShutdownRequested());
    ASSERT_EQ(boxes.vMessages.size(), 1u);
    EXPECT_EQ(boxes.vMessages[0],
              "Error: A fatal internal error occured, see debug.log for details|" + std::to_string(STYLE_ERROR));
}

} // namespace
