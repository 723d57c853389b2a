#include "chainstate.h"
#include "initialblockdownload.h"

#include "test/util/validationsetup.h"

#include <gtest/gtest.h>

namespace {

class InitialBlockDownloadTest : public ValidationFixture
{
protected:
    // A best header nLag blocks above the tip, on a branch of its own.
    void SetLag(int nLag) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        static CBlockIndex header;
        header.nHeight = chainActive.Height() + nLag;
        header.nTime = static_cast<unsigned int>(GetTimeOrMock());
        pindexBestHeader = &header;
    }
};

// One test for the whole order of events: the latch lives as long as the process.
TEST_F(InitialBlockDownloadTest, LagUntilCaughtUpThenLatched)
{
    LOCK(cs_main);
    // Loading blocks always counts, whatever the tip.
    fImporting = true;
    EXPECT_TRUE(IsInitialBlockDownload());
    fImporting = false;

    SetLag(145);
    EXPECT_TRUE(IsInitialBlockDownload());
    SetLag(144);
    EXPECT_FALSE(IsInitialBlockDownload());
    // Caught up once: falling behind again does not count...
    SetLag(1000);
    EXPECT_FALSE(IsInitialBlockDownload());
    // ...but a reindex or a verification does.
    fReindex = true;
    EXPECT_TRUE(IsInitialBlockDownload());
    fReindex = false;
    fVerifyingBlocks = true;
    EXPECT_TRUE(IsInitialBlockDownload());
    fVerifyingBlocks = false;
    // So does a chain below the last checkpoint (height 0 here): an empty one.
    CBlockIndex* pindexTip = chainActive.Tip();
    chainActive.SetTip(nullptr);
    EXPECT_TRUE(IsInitialBlockDownload());
    chainActive.SetTip(pindexTip);
    pindexBestHeader = pindexTip;
}

} // namespace
