/*
 * Checks the helpers that other tests rely on for isolation: the basic fixture, output capture,
 * temporary directories and the process-state resets. The tests mostly work the same way: they
 * dirty some state or create something, end its scope or run the reset, then look for leftovers.
 * The fixture is driven by hand as a local object, so that its effects can still be examined after
 * it has gone.
 */
#include "chainparams.h"
#include "key.h"
#include "logging.h"
#include "random.h"
#include "runtimewarning.h"
#include "shutdown.h"
#include "ui_interface.h"
#include "util.h"
#include "utiltime.h"

#include "test/util/outputcapture.h"
#include "test/util/processstate.h"
#include "test/util/setup.h"
#include "test/util/tempdir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace fs = boost::filesystem;

namespace {

// The fixture with its steps callable from a test.
class SetupSteps : public BasicTestingSetup
{
public:
    using BasicTestingSetup::DataDirRoot;
    using BasicTestingSetup::SetUp;
    using BasicTestingSetup::TearDown;
    // GoogleTest leaves TestBody pure virtual, so without this empty body the class could not be
    // built as a local object.
    void TestBody() override {}
};

} // namespace

TEST(BasicTestingSetup, GivesNetworkDataDirectoryAndCurveContextsThenResets)
{
    fs::path pathUsed;
    {
        SetupSteps setup;
        setup.SetUp();
        EXPECT_EQ(Params().NetworkID(), CBaseChainParams::UNITTEST);
        pathUsed = setup.DataDirRoot();
        EXPECT_TRUE(fs::is_directory(pathUsed));
        EXPECT_TRUE(fs::is_empty(pathUsed));
        EXPECT_EQ(GetArgString("-datadir", ""), pathUsed.string());
        EXPECT_EQ(GetDataDirectory(false), pathUsed);
        EXPECT_EQ(GetDataDirectory(true), pathUsed / "unittest");

        // Signing and verifying need the curve contexts, so this round trip shows that SetUp
        // provided them.
        CKey key;
        key.MakeNewKey(true);
        std::vector<unsigned char> sig;
        ASSERT_TRUE(key.Sign(uint256(7), sig));
        EXPECT_TRUE(key.GetPubKey().Verify(uint256(7), sig));

        // Left behind on purpose: the checks after the scope expect the mocked clock and the
        // option to be gone.
        SetMockedTime(12345);
        SetArgValue("-leftover", "1");
        setup.TearDown();
    }
    EXPECT_FALSE(fs::exists(pathUsed));
    EXPECT_NE(GetTimeOrMock(), 12345);
    EXPECT_FALSE(IsArgSet("-leftover"));
    EXPECT_FALSE(IsArgSet("-datadir"));

    // The next test gets a directory of its own, and the cache does not hold the old one.
    SetupSteps next;
    next.SetUp();
    EXPECT_NE(next.DataDirRoot(), pathUsed);
    EXPECT_EQ(GetDataDirectory(false), next.DataDirRoot());
    next.TearDown();
}

TEST(OutputCapture, TakesEachStreamAndReleasesWhatIsNotTaken)
{
    {
        OutputCapture capture(OutputCapture::STDOUT_AND_STDERR);
        std::fputs("to out", stdout);
        std::fputs("to err", stderr);
        // Taken in the opposite order to the writes, which shows that the two streams are held
        // apart.
        EXPECT_EQ(capture.TakeStderr(), "to err");
        EXPECT_EQ(capture.TakeStdout(), "to out");
        EXPECT_EQ(capture.TakeStdout(), "") << "taken once";
    }
    // A capture left by a throw ends with its object, so the next one can start.
    EXPECT_THROW(CaptureStdout([] {
                     std::fputs("lost", stdout);
                     throw std::runtime_error("x");
                 }),
                 std::runtime_error);
    EXPECT_EQ(CaptureStdout([] { std::fputs("next", stdout); }), "next");
}

TEST(OutputCapture, LogGoesToTheConsoleOnlyWhileCaptured)
{
    // Starting from false makes a flag left on by the capture visible; the value found here is put
    // back at the end.
    const bool fWasConsole = fLogToConsole;
    fLogToConsole = false;
    EXPECT_EQ(CaptureLog([] { LogFormatted("logged %d\n", 1); }), "logged 1\n");
    EXPECT_FALSE(fLogToConsole);
    fLogToConsole = fWasConsole;
}

TEST(TemporaryDirectory, EmptyOnCreationGoneWithItsContents)
{
    fs::path path;
    {
        TemporaryDirectory dir("zelq-tempdir");
        path = dir.Path();
        EXPECT_TRUE(fs::is_directory(path));
        EXPECT_TRUE(fs::is_empty(path));
        // A search by rfind from position 0 can match only at index 0, so this tests the prefix;
        // any other name gives npos.
        EXPECT_EQ(path.filename().string().rfind("zelq-tempdir-", 0), 0u);
        // Nested directories and a file make the removal recursive, as an empty directory would
        // not.
        fs::create_directories(path / "a" / "b");
        std::FILE* f = std::fopen((path / "a" / "file").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        // The second directory is a temporary object, removed at the end of this statement; with
        // the same prefix, only the random suffix tells the two apart.
        EXPECT_NE(TemporaryDirectory("zelq-tempdir").Path(), path);
    }
    EXPECT_FALSE(fs::exists(path));
}

namespace {

// At namespace scope because the resets are added as plain function addresses and can capture
// nothing.
std::vector<std::string> vLayerResetsRun;
void ResetLowerLayer() { vLayerResetsRun.push_back("lower"); }
void ResetHigherLayer() { vLayerResetsRun.push_back("higher"); }

} // namespace

TEST(ProcessState, LayerResetsRunOnceEachTheHigherFirst)
{
    // Fixtures add their layers bottom up, each again for every test.
    AddProcessStateReset(&ResetLowerLayer);
    AddProcessStateReset(&ResetHigherLayer);
    // The repeated add must neither run the lower reset twice nor move it: lower, higher, lower
    // still gives higher, then lower.
    AddProcessStateReset(&ResetLowerLayer);
    vLayerResetsRun.clear();
    ResetProcessState();
    EXPECT_EQ(vLayerResetsRun, (std::vector<std::string>{"higher", "lower"}));
}

TEST(ProcessState, ResetPutsBackTheUtilLayerAsTheProcessStarts)
{
    ParseArgs({"-leftover=1"});
    SetMockedTime(12345);
    fLogToConsole = true;
    SetLogCategories({"rand"});
    StartShutdown();
    fShutdownPrepared = true;
    boost::signals2::connection connection =
        uiSignals.TranslateRequest.connect([](const char*) { return std::string("x"); });
    SetRuntimeWarning("Disk space is low!");
    // The listener in testmain.cpp resets the state before each test, so this draw is compared
    // with the first one after the next reset. A draw added between this line and that check would
    // break the comparison.
    const uint32_t nFirst = FastRandom32();

    ResetProcessState();
    EXPECT_FALSE(IsArgSet("-leftover"));
    EXPECT_NE(GetTimeOrMock(), 12345);
    EXPECT_FALSE(fLogToConsole);
    EXPECT_FALSE(fDebugCategoriesOn);
    EXPECT_FALSE(ShutdownRequested());
    EXPECT_FALSE(connection.connected());
    EXPECT_EQ(GetRuntimeWarning(), "");
    EXPECT_EQ(FastRandom32(), nFirst) << "the fast generator starts its sequence again";
    // The check above drew a number, so the generator is put back to its start.
    ResetProcessState();
}
