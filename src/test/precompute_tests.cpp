// The spend precomputer's thread: it creates its store, clears the spend cache's flags
// each cycle and ends, logged, when interrupted.

#include "test/util/outputcapture.h"
#include "test/util/processstate.h"
#include "test/util/walletrecords.h"
#include "test/util/walletspendsetup.h"
#include "utiltime.h"
#include "wallet/precompute.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <boost/thread/thread.hpp>

#include <string>

namespace {

class PrecomputeTest : public WalletSpendTestingSetup
{
protected:
    PrecomputeTest() { AddProcessStateReset(&ResetPrecomputeFlags); }
};

TEST_F(PrecomputeTest, TheThreadKeepsItsStoreClearsTheFlagsAndEndsWhenInterrupted)
{
    ASSERT_FALSE(boost::filesystem::exists(DataDir() / "precomputes.dat"));
    fSpendCacheClearRequested = true;
    fReleaseSpendCacheLock = true;
    std::string strLog;
    {
        LogCapture capture;
        boost::thread thread([this] { ThreadPrecomputeSpends(wallet.get()); });
        // The first cycle clears both at once; give a loaded machine ten seconds.
        for (int i = 0; i < 1000 && (fSpendCacheClearRequested || fReleaseSpendCacheLock); i++)
            SleepMillis(10);
        EXPECT_FALSE(fSpendCacheClearRequested);
        EXPECT_FALSE(fReleaseSpendCacheLock);
        thread.interrupt();
        thread.join();
        strLog = capture.TakeLog();
    }
    const std::string vLines[] = {"ThreadPrecomputeSpends started\n", "Precomputer started\n",
                                  "ThreadPrecomputeSpends() error \n", "ThreadPrecomputeSpends exiting,\n"};
    size_t nPos = 0;
    for (const std::string& strLine : vLines) {
        nPos = strLog.find(strLine, nPos);
        ASSERT_NE(nPos, std::string::npos) << strLine << " in order in:\n" << strLog;
    }
    // Only the version record.
    const auto records = ReadAllRecords("precomputes.dat");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records.begin()->first.find("version"), std::string::npos);
}

} // namespace
