#include "alertnotify.h"

#include "test/util/options.h"
#include "test/util/tempdir.h"
#include "util.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/thread/thread.hpp>

#include <fstream>
#include <memory>
#include <string>

namespace {

TEST(AlertNotify, MessageIsFilteredAndQuotedForEveryPlaceholder)
{
    // Quotes of both kinds, "$", "`", "\" and line breaks go; the rest stays, in quotes.
    EXPECT_EQ(FormatAlertNotifyCommand("notify %s and %s", "It's $HOME `id` \\\"x\"\n ok; (a)?"),
              "notify 'Its HOME id x ok; (a)?' and 'Its HOME id x ok; (a)?'");
    // The fork warning arrives quoted already: its own quotes must not close ours.
    EXPECT_EQ(FormatAlertNotifyCommand("n %s", "'Warning: Large-work fork detected, forking after block 00ab'"),
              "n 'Warning: Large-work fork detected, forking after block 00ab'");
    // A placeholder in the message is not expanded again; the rest of the template is the operator's.
    EXPECT_EQ(FormatAlertNotifyCommand("a \"%d\" %s", "100%s"), "a \"%d\" '100s'");
    EXPECT_EQ(FormatAlertNotifyCommand("no placeholder", "x"), "no placeholder");
}

class AlertNotifyRunTest : public ::testing::Test
{
protected:
    std::unique_ptr<TemporaryDirectory> dir;
    boost::filesystem::path pathDir;

    void SetUp() override
    {
        dir = std::make_unique<TemporaryDirectory>("zelq-alert");
        pathDir = dir->Path();
        ParseArgs({});
    }

    void TearDown() override
    {
        ParseArgs({});
        dir.reset();
    }

    std::string Read(const std::string& strName) const { return ReadFileContents(pathDir / strName); }

    // Waits up to ten seconds for the file to hold a full line.
    std::string WaitForLine(const std::string& strName) const
    {
        for (int i = 0; i < 1000; i++) {
            const std::string strText = Read(strName);
            if (!strText.empty() && strText.back() == '\n')
                return strText;
            boost::this_thread::sleep_for(boost::chrono::milliseconds(10));
        }
        return Read(strName);
    }
};

// What the command receives is the filtered text as one word: the shell runs nothing of it.
TEST_F(AlertNotifyRunTest, CommandGetsTheTextAsOneLiteralWord)
{
    const std::string strOut = (pathDir / "out").string();
    SetArgValue("-alertnotify", "for w in %s; do echo \"[$w]\"; done >> " + strOut);
    const std::string strPwned = (pathDir / "pwned").string();
    AlertNotify("a; touch " + strPwned + " $(touch " + strPwned + "2)", false);
    EXPECT_EQ(Read("out"), "[a; touch " + strPwned + " (touch " + strPwned + "2)]\n");
    EXPECT_FALSE(boost::filesystem::exists(pathDir / "pwned"));
    EXPECT_FALSE(boost::filesystem::exists(strPwned + "2"));
}

TEST_F(AlertNotifyRunTest, ThreadedRunReturnsAtOnce)
{
    const std::string strOut = (pathDir / "threaded").string();
    SetArgValue("-alertnotify", "sleep 0.2; echo %s >> " + strOut);
    AlertNotify("later", true);
    // The command is still asleep when the call has returned.
    EXPECT_EQ(Read("threaded"), "");
    EXPECT_EQ(WaitForLine("threaded"), "later\n");
}

// A burst of alerts queues at most MAX_ALERT_NOTIFY_QUEUE commands behind the running one.
TEST_F(AlertNotifyRunTest, WorkerRunsInOrderAndDropsOverflow)
{
    const std::string strStarted = (pathDir / "started").string();
    const std::string strGate = (pathDir / "gate").string();
    const std::string strOut = (pathDir / "burst").string();
    SetArgValue("-alertnotify", "echo %s >> " + strStarted + "; while [ ! -e " + strGate +
                                    " ]; do sleep 0.01; done; echo %s >> " + strOut);
    AlertNotify("first", true);
    ASSERT_EQ(WaitForLine("started"), "first\n");
    std::string strExpected = "first\n";
    for (size_t i = 0; i < MAX_ALERT_NOTIFY_QUEUE + 5; i++) {
        AlertNotify("n" + std::to_string(i), true);
        if (i < MAX_ALERT_NOTIFY_QUEUE)
            strExpected += "n" + std::to_string(i) + "\n";
    }
    std::ofstream(strGate).close();
    ASSERT_TRUE(WaitForAlertNotifyIdle(20000));
    EXPECT_EQ(Read("burst"), strExpected);
}

// Shutdown does not wait for a command that hangs: it is ended, and later ones dropped.
TEST_F(AlertNotifyRunTest, StopEndsTheRunningCommandAndDropsTheQueue)
{
    const std::string strOut = (pathDir / "stop").string();
    SetArgValue("-alertnotify", "echo start >> " + strOut + "; sleep 30; echo %s >> " + strOut);
    AlertNotify("hung", true);
    AlertNotify("queued", true);
    EXPECT_EQ(WaitForLine("stop"), "start\n");
    const auto start = boost::chrono::steady_clock::now();
    StopAlertNotifyWorker();
    EXPECT_LT(boost::chrono::steady_clock::now() - start, boost::chrono::seconds(5));
    AlertNotify("after", true);
    boost::this_thread::sleep_for(boost::chrono::milliseconds(100));
    EXPECT_EQ(Read("stop"), "start\n");
}

TEST_F(AlertNotifyRunTest, NothingWithoutTheOption)
{
    AlertNotify("x", false);
    EXPECT_TRUE(boost::filesystem::is_empty(pathDir));
}

} // namespace
