/*
 * Builds small chains of block headers, passes them to UpdateTip, InvalidChainFound and the fork
 * checks, and compares the globals, log lines and warning texts that result. TipUpdateTest points
 * -alertnotify at a file in a temporary directory and resets the warning state afterwards;
 * ForkWarningTest adds an active chain of 100 blocks. The chain helpers and the globals are used
 * under cs_main. Alerts reach their file with a delay, so tests poll for them.
 */
#include "tipupdate.h"

#include "blockchangecondition.h"
#include "chainstate.h"
#include "checkpoints.h"
#include "runtimewarning.h"
#include "test/util/outputcapture.h"
#include "test/util/tempdir.h"
#include "test/util/validationsetup.h"
#include "textformat.h"
#include "util.h"
#include "warnings.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/thread/thread.hpp>

#include <cmath>
#include <memory>
#include <string>

namespace {

const char* const FORK_TEXT =
    "Warning: The network does not appear to fully agree! Some miners appear to be experiencing issues.";
const char* const INVALID_CHAIN_TEXT =
    "Warning: We do not appear to fully agree with our peers! You may need to upgrade, or other nodes may need to "
    "upgrade.";

// Fixture for tests that can raise warnings. The alert command appends to one file per test, so
// the number of lines in that file is the number of notifications sent.
class TipUpdateTest : public HeaderChainTest
{
protected:
    // Owns the directory that pathDir names; TearDown releases it last, after the base class has
    // finished.
    std::unique_ptr<TemporaryDirectory> dir;
    boost::filesystem::path pathDir;

    void SetUp() override
    {
        HeaderChainTest::SetUp();
        dir = std::make_unique<TemporaryDirectory>("zelq-tip");
        pathDir = dir->Path();
        // The echo adds one line per alert and creates the file on the first one. A test that
        // expects no alert can therefore check that the file does not exist.
        SetArgValue("-alertnotify", "echo %s >> " + (pathDir / "alerts").string());
    }

    void TearDown() override
    {
        {
            LOCK(cs_main);
            // These globals outlive the fixture but point at blocks of this test's chain, so they
            // are cleared before the base class tears down.
            pindexBestForkTip = nullptr;
            pindexBestForkBase = nullptr;
        }
        fLargeWorkForkFound = false;
        fLargeWorkInvalidChainFound = false;
        // The runtime warning is process-wide too, and the obsolete version test starts out
        // expecting an empty one.
        SetRuntimeWarning("");
        HeaderChainTest::TearDown();
        dir.reset();
    }

    // The lines -alertnotify wrote, once nLines are there (ten seconds at most).
    std::string AlertLines(int nLines) const
    {
        std::string strText;
        for (int i = 0; i < 1000; i++) {
            strText = ReadFileContents(pathDir / "alerts");
            // More lines than asked for also end the wait. They stay in the returned text, so a
            // comparison by the caller still notices them.
            if (std::count(strText.begin(), strText.end(), '\n') >= nLines)
                break;
            boost::this_thread::sleep_for(boost::chrono::milliseconds(10));
        }
        // After a timeout this is whatever was read last, so the caller's check fails instead of
        // the test hanging.
        return strText;
    }

    // n blocks of the given version on the tip, made the tip one by one.
    void ExtendWithVersion(int n, int nVersion) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        for (int i = 0; i < n; i++) {
            CBlock block = MakeBlock(chainActive.Tip());
            // The version is part of the header and so of the block hash, which is why it is set
            // before Accept. SetTip is used instead of UpdateTip, so these blocks cause no version
            // count of their own.
            block.nVersion = nVersion;
            chainActive.SetTip(Accept(block));
        }
    }
};

TEST_F(TipUpdateTest, LogsTheNewTipAndWakesTheWaiters)
{
    CBlockIndex* pindexNew;
    {
        LOCK(cs_main);
        // Five blocks put the tip at height 5, so the block accepted next has height 6 and is not
        // yet the tip. Its nChainTx of 42 and the three coins entries supply the tx=42 and cache=3
        // expected in the log line.
        Extend(5);
        pindexNew = Accept(MakeBlock(chainActive.Tip()));
        pindexNew->nChainTx = 42;
        for (uint32_t i = 0; i < 3; i++)
            pcoinsTip->ModifyCoins(uint256(100 + i))->FromTx(CTransaction(MakeSpend()), 1);
    }
    // The mocked clock fixes the value that UpdateTip will store in nTimeBestReceived, and the
    // waiter looks for exactly this value.
    const int64_t nTipTime = GetTimeOrMock() + 7;
    SetMockedTime(nTipTime);
    const unsigned int nUpdates = mempool.GetTransactionsUpdated();

    // A waiter as the long-polling template request waits: under csBestBlock.
    bool fWaiting = false;
    bool fWoken = false;
    boost::thread waiter([&] {
        WAIT_LOCK(csBestBlock, lock);
        fWaiting = true;
        // The deadline is absolute, so a spurious wakeup does not extend the wait. On timeout
        // fWoken stays false and the join below still returns.
        const auto deadline = boost::chrono::steady_clock::now() + boost::chrono::seconds(10);
        while (nTimeBestReceived != nTipTime) {
            if (cvBlockChange.wait_until(lock, deadline) == boost::cv_status::timeout)
                return;
        }
        fWoken = true;
    });
    // fWaiting is set under csBestBlock, and the waiter gives that lock up only by waiting or by
    // leaving. Seeing the flag under the same lock therefore means the waiter is already waiting,
    // and the notification from UpdateTip cannot come too early.
    while (true) {
        LOCK(csBestBlock);
        if (fWaiting)
            break;
    }

    std::string strLog;
    {
        LOCK(cs_main);
        strLog = CaptureLog([&] {
            // The same thread takes cs_main a second time, so the mutex has to be recursive.
            // Clang's thread safety analysis treats a lambda body as a function of its own and
            // does not see the outer lock.
            LOCK(cs_main);
            UpdateTip(pindexNew);
        });
        EXPECT_EQ(chainActive.Tip(), pindexNew);
        const std::string strExpected = textformat::FormatToString(
            "UpdateTip: new best=%s  height=%d version=%d  log2_work=%.8g  tx=%lu  date=%s progress=%f  cache=%u\n",
            pindexNew->GetBlockHash().GetHex(), 6, 5, std::log2(pindexNew->nChainWork.GetDouble()), 42ul,
            FormatDateTime("%Y-%m-%d %H:%M:%S", pindexNew->nTime), GuessVerificationProgress(pindexNew), 3u);
        EXPECT_NE(strLog.find(strExpected), std::string::npos) << strLog << strExpected;
    }
    // Joining first makes it valid to read fWoken without a lock.
    waiter.join();
    EXPECT_TRUE(fWoken);
    EXPECT_EQ(nTimeBestReceived, nTipTime);
    EXPECT_EQ(mempool.GetTransactionsUpdated(), nUpdates + 1);
}

// The warning is raised once per process, so the whole story is one test.
TEST_F(TipUpdateTest, ObsoleteVersionWarningOnceMoreThanHalfAreNewer)
{
    LOCK(cs_main);
    // Heights 1 to 60 have version 5 and 61 to 109 version 6. The block at 110 is then the 50th
    // newer one among the last 100, heights 11 to 110, and 50 is not more than half.
    Extend(60);
    ExtendWithVersion(49, 6);
    // 50 of the last 100 above version 5: counted, no warning.
    CBlock block = MakeBlock(chainActive.Tip());
    block.nVersion = 6;
    std::string strLog = CaptureLog([&] {
        LOCK(cs_main);
        UpdateTip(Accept(block));
    });
    EXPECT_NE(strLog.find("SetBestChain: 50 of last 100 blocks above version 5\n"), std::string::npos) << strLog;
    EXPECT_EQ(GetRuntimeWarning(), "");

    // In initial download nothing is counted.
    block = MakeBlock(chainActive.Tip());
    block.nVersion = 6;
    // While this flag is set the node counts as being in initial download. The block still becomes
    // the tip and so raises the next count.
    fImporting = true;
    strLog = CaptureLog([&] {
        LOCK(cs_main);
        UpdateTip(Accept(block));
    });
    fImporting = false;
    EXPECT_EQ(strLog.find("SetBestChain"), std::string::npos);

    // 52 of the last 100 now (the 51st came in during the import): warned.
    block = MakeBlock(chainActive.Tip());
    block.nVersion = 6;
    strLog = CaptureLog([&] {
        LOCK(cs_main);
        UpdateTip(Accept(block));
    });
    EXPECT_NE(strLog.find("SetBestChain: 52 of last 100 blocks above version 5\n"), std::string::npos);
    EXPECT_EQ(GetRuntimeWarning(), "Warning: This version is obsolete, upgrade required!");
    // The text handed to the alert command lacks the exclamation mark that the runtime warning
    // has.
    EXPECT_EQ(AlertLines(1), "Warning: This version is obsolete, upgrade required\n");
    EXPECT_EQ(GetWarnings("statusbar"), "Warning: This version is obsolete, upgrade required!");
    // An obsolete version is reported for the status bar but not for rpc, unlike the fork warnings
    // below, which both show.
    EXPECT_EQ(GetWarnings("rpc"), "");

    // Once warned, the count is not taken again.
    block = MakeBlock(chainActive.Tip());
    block.nVersion = 6;
    strLog = CaptureLog([&] {
        LOCK(cs_main);
        UpdateTip(Accept(block));
    });
    EXPECT_EQ(strLog.find("SetBestChain"), std::string::npos);
    // AlertLines(1) returns at once because the first line is already there, so the pause gives a
    // second alert time to show up.
    boost::this_thread::sleep_for(boost::chrono::milliseconds(200));
    EXPECT_EQ(AlertLines(1), "Warning: This version is obsolete, upgrade required\n");
}

// Starts with an active chain of height 100. pindexTip keeps pointing at block 100 even when a
// test extends the active chain later. Extend with a base and false as its last argument grows a
// side branch and leaves the active tip alone.
class ForkWarningTest : public TipUpdateTest
{
protected:
    CBlockIndex* pindexTip = nullptr;

    void SetUp() override
    {
        TipUpdateTest::SetUp();
        LOCK(cs_main);
        pindexTip = Extend(100);
    }
};

TEST_F(ForkWarningTest, LargeForkIsFoundNotifiedAndForgotten)
{
    LOCK(cs_main);
    // The branch leaves at height 90: seven blocks end at 97, the eighth at 98.
    CBlockIndex* pindexBase = pindexTip->GetAncestor(90);
    // Seven blocks of work past the fork point are not enough...
    CBlockIndex* pindexSmall = Extend(7, pindexBase, false);
    CheckForkWarningConditionsOnNewFork(pindexSmall);
    EXPECT_EQ(pindexBestForkTip, nullptr);
    EXPECT_FALSE(fLargeWorkForkFound);

    // ...eight are.
    CBlockIndex* pindexFork = Accept(MakeBlock(pindexSmall));
    const std::string strLog = CaptureLog([&] {
        LOCK(cs_main);
        CheckForkWarningConditionsOnNewFork(pindexFork);
    });
    EXPECT_EQ(pindexBestForkTip, pindexFork);
    EXPECT_EQ(pindexBestForkBase, pindexBase);
    EXPECT_TRUE(fLargeWorkForkFound);
    EXPECT_NE(strLog.find(textformat::FormatToString(
                  "CheckForkWarningConditions: Warning: Large valid fork found\n  forking the chain at height 90 "
                  "(%s)\n  lasting to height 98 (%s).\nChain state database corruption likely.\n",
                  pindexBase->GetBlockHash().GetHex(), pindexFork->GetBlockHash().GetHex())),
              std::string::npos)
        << strLog;
    EXPECT_EQ(AlertLines(1),
              "Warning: Large-work fork detected, forking after block " + pindexBase->GetBlockHash().GetHex() + "\n");
    EXPECT_EQ(GetWarnings("statusbar"), FORK_TEXT);
    EXPECT_EQ(GetWarnings("rpc"), FORK_TEXT);

    // Found already: checking again notifies nobody.
    CheckForkWarningConditions();
    boost::this_thread::sleep_for(boost::chrono::milliseconds(200));
    const std::string strAlerts = AlertLines(1);
    EXPECT_EQ(std::count(strAlerts.begin(), strAlerts.end(), '\n'), 1);

    // A fork tip 71 blocks behind the active height stays; at 72 it is dropped and the warning ends.
    Extend(98 + 71 - 100);
    // The active height is now 169, and 169 - 98 = 71.
    CheckForkWarningConditions();
    EXPECT_EQ(pindexBestForkTip, pindexFork);
    EXPECT_TRUE(fLargeWorkForkFound);
    Extend(1);
    // At height 170 the distance is 72. The rpc text disappears with the flag, with no call to
    // clear it.
    CheckForkWarningConditions();
    EXPECT_EQ(pindexBestForkTip, nullptr);
    EXPECT_FALSE(fLargeWorkForkFound);
    EXPECT_EQ(GetWarnings("rpc"), "");
}

TEST_F(ForkWarningTest, ForkTooFarBehindIsNotRemembered)
{
    LOCK(cs_main);
    // A fork of ten blocks ending 72 below the tip.
    CBlockIndex* pindexFork = Extend(10, pindexTip->GetAncestor(18), false);
    // Ten blocks would be enough work for a warning, so it is the distance, 100 - 28 = 72, that
    // rules this fork out.
    ASSERT_EQ(pindexFork->nHeight, 28);
    CheckForkWarningConditionsOnNewFork(pindexFork);
    EXPECT_EQ(pindexBestForkTip, nullptr);
    EXPECT_FALSE(fLargeWorkForkFound);
}

TEST_F(ForkWarningTest, InvalidChainWithMoreWorkThanSixBlocks)
{
    LOCK(cs_main);
    // A branch from height 90 ending six blocks' work above the tip: not yet a warning.
    CBlockIndex* pindexSix = Extend(16, pindexTip->GetAncestor(90), false);
    std::string strLog = CaptureLog([&] {
        LOCK(cs_main);
        InvalidChainFound(pindexSix);
    });
    // The best invalid block is recorded even when its lead is too small for a warning.
    EXPECT_EQ(pindexBestInvalid, pindexSix);
    EXPECT_FALSE(fLargeWorkInvalidChainFound);
    EXPECT_NE(strLog.find(textformat::FormatToString(
                  "InvalidChainFound: invalid block=%s  height=106  log2_work=%.8g  date=%s\n",
                  pindexSix->GetBlockHash().GetHex(), std::log2(pindexSix->nChainWork.GetDouble()),
                  FormatDateTime("%Y-%m-%d %H:%M:%S", pindexSix->nTime))),
              std::string::npos)
        << strLog;
    EXPECT_NE(strLog.find(textformat::FormatToString(
                  "InvalidChainFound:  current best=%s  height=100  log2_work=%.8g  date=%s\n",
                  pindexTip->GetBlockHash().GetHex(), std::log2(pindexTip->nChainWork.GetDouble()),
                  FormatDateTime("%Y-%m-%d %H:%M:%S", pindexTip->nTime))),
              std::string::npos);

    // Seven: warned, without a notification (there is no fork base).
    CBlockIndex* pindexSeven = Accept(MakeBlock(pindexSix));
    strLog = CaptureLog([&] {
        LOCK(cs_main);
        InvalidChainFound(pindexSeven);
    });
    // Block 107 leads the active tip by seven blocks' work, one more than the limit.
    EXPECT_EQ(pindexBestInvalid, pindexSeven);
    EXPECT_TRUE(fLargeWorkInvalidChainFound);
    EXPECT_NE(strLog.find("CheckForkWarningConditions: Warning: Found invalid chain at least ~6 blocks longer than "
                          "our best chain.\nChain state database corruption likely.\n"),
              std::string::npos);
    EXPECT_EQ(GetWarnings("statusbar"), INVALID_CHAIN_TEXT);
    EXPECT_EQ(GetWarnings("rpc"), INVALID_CHAIN_TEXT);

    // A lighter invalid block does not replace the heaviest.
    InvalidChainFound(pindexTip->GetAncestor(50));
    EXPECT_EQ(pindexBestInvalid, pindexSeven);

    // The tip catches up: the warning ends.
    Extend(2);
    // The tip is at 102 now, so the invalid chain leads by five blocks only.
    CheckForkWarningConditions();
    EXPECT_FALSE(fLargeWorkInvalidChainFound);
    EXPECT_FALSE(boost::filesystem::exists(pathDir / "alerts"));
}

TEST_F(ForkWarningTest, NothingDuringInitialDownload)
{
    LOCK(cs_main);
    CBlockIndex* pindexFork = Extend(9, pindexTip->GetAncestor(90), false);
    // Nine blocks past the fork point would raise the warning outside initial download.
    fImporting = true;
    CheckForkWarningConditionsOnNewFork(pindexFork);
    fImporting = false;
    // Remembered, but not judged.
    EXPECT_EQ(pindexBestForkTip, pindexFork);
    EXPECT_FALSE(fLargeWorkForkFound);
}

} // namespace
