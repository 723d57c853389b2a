// The wallet flush thread: when it writes the wallet's changes to its file, and what holds it back.

#include "wallet/walletflush.h"

#include "logging.h"
#include "test/util/outputcapture.h"
#include "test/util/options.h"
#include "test/util/walletdbsetup.h"
#include "utiltime.h"
#include "wallet/walletdb.h"

#include <boost/thread/thread.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

namespace {

class WalletFlushTest : public WalletDbTestingSetup
{
protected:
    static constexpr int64_t TIME = 1700000000;
    std::unique_ptr<boost::thread> pThread;

    void SetUp() override
    {
        WalletDbTestingSetup::SetUp();
        SetMockedTime(TIME);
        SetLogCategories({"db"});
        CWalletDB("wallet.dat", "cr+").WriteName("a", "b");
        CWalletDB("precomputes.dat", "cr+");
    }
    void TearDown() override
    {
        if (pThread) {
            pThread->interrupt();
            pThread->join();
        }
        SetLogCategories({});
        WalletDbTestingSetup::TearDown();
    }

    void StartLoop()
    {
        pThread = std::make_unique<boost::thread>([] { RunWalletFlushLoop("wallet.dat"); });
        // Its first pass takes the counter and the clock as they are now.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    /** Whether the wallet file on disk holds the text: a record's bytes are stored as they
     *  are, and a write stays in the logs and the cache until a flush. */
    static bool FileHolds(const std::string& strText)
    {
        std::ifstream file((DataDir() / "wallet.dat").string(), std::ios::binary);
        const std::string strBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return strBytes.find(strText) != std::string::npos;
    }

    /** Waits up to the number of milliseconds for the wallet file to hold the text. */
    static bool FileHoldsWithin(const std::string& strText, int nMillis)
    {
        for (int i = 0; i < nMillis / 50; i++) {
            if (FileHolds(strText))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return FileHolds(strText);
    }

    static void WriteRecord(const std::string& strLabel) { CWalletDB("wallet.dat", "r+").WriteName("addr", strLabel); }
};

} // namespace

TEST_F(WalletFlushTest, FlushesOnlyAfterTwoQuietSecondsAndOnlyOnce)
{
    LogCapture capture;
    StartLoop();
    WriteRecord("label-first");
    // The clock stands still: the write stays recent however long the thread waits.
    EXPECT_FALSE(FileHoldsWithin("label-first", 1500));
    SetMockedTime(TIME + 3);
    EXPECT_TRUE(FileHoldsWithin("label-first", 5000));

    // Nothing further until the next write (the count of flushes below); then that
    // write's own quiet period.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    {
        CDB db("wallet.dat", "r");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    WriteRecord("label-second");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    SetMockedTime(TIME + 4);
    EXPECT_FALSE(FileHoldsWithin("label-second", 700));
    SetMockedTime(TIME + 7);
    EXPECT_TRUE(FileHoldsWithin("label-second", 5000));
    const std::string strLog = capture.TakeLog();
    size_t nFlushes = 0;
    for (size_t pos = 0; (pos = strLog.find("Flushing wallet.dat\n", pos)) != std::string::npos; pos++)
        nFlushes++;
    EXPECT_EQ(nFlushes, 2u);
    EXPECT_NE(strLog.find("Flushed wallet.dat "), std::string::npos);
}

TEST_F(WalletFlushTest, OnlyTheWalletFilesOwnHandlesHoldItBack)
{
    // The precompute store stays open for the life of its thread; it must not stop flushes.
    CWalletDB precomputes("precomputes.dat", "r+");
    StartLoop();
    WriteRecord("label-held");
    auto pdb = std::make_unique<CDB>("wallet.dat", "r");
    // Once the thread has seen the write, two seconds pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    SetMockedTime(TIME + 3);
    EXPECT_FALSE(FileHoldsWithin("label-held", 1200));
    pdb.reset();
    EXPECT_TRUE(FileHoldsWithin("label-held", 5000));
    EXPECT_EQ(walletDbEnv.GetUseCount("precomputes.dat"), 1);
}

TEST_F(WalletFlushTest, TheThreadRunsOncePerProcessAndNotWithFlushWalletOff)
{
    ResetWalletFlushOnceForTests();
    ParseArgs({"-datadir=" + DataDirRoot().string(), "-flushwallet=0"});
    // Both return at once: the option, then the once-only flag.
    boost::thread first([] { ThreadFlushWallet("wallet.dat"); });
    EXPECT_TRUE(first.try_join_for(boost::chrono::seconds(5)));
    ParseArgs({"-datadir=" + DataDirRoot().string()});
    boost::thread second([] { ThreadFlushWallet("wallet.dat"); });
    EXPECT_TRUE(second.try_join_for(boost::chrono::seconds(5)));
    ResetWalletFlushOnceForTests();
}
