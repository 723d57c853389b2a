/*
 * Checks which text GetWarnings returns for its two selectors, "statusbar" and "rpc", as the
 * sources of warnings are switched on and off. The fixture holds a fake alert store, and its setup
 * and teardown reset the options and globals that the tests set. Each test then raises several
 * sources at once, so that their ranking shows as one text displacing another.
 */
#include "warnings.h"

#include "alertstore.h"
#include "chainstate.h"
#include "runtimewarning.h"
#include "test/util/options.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"
#include "util.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const char* const FORK_TEXT =
    "Warning: The network does not appear to fully agree! Some miners appear to be experiencing issues.";

class WarningsTest : public ::testing::Test
{
protected:
    FakeAlertStore alerts;
    // Declared after the fake, so it is destroyed first and the fake outlives its installation.
    ScopedSeam<CAlertStore> installAlerts{SetAlertStore, alerts};

    void SetUp() override { ParseArgs({}); }

    // The runtime warning and the fork flags are globals that outlive the fixture; a value left
    // set would change the next test in the same process.
    void TearDown() override
    {
        SetRuntimeWarning("");
        fLargeWorkForkFound = false;
        fLargeWorkInvalidChainFound = false;
        ParseArgs({});
    }
};

TEST_F(WarningsTest, NoneByDefault)
{
    EXPECT_EQ(GetWarnings("statusbar"), "");
    EXPECT_EQ(GetWarnings("rpc"), "");
}

TEST_F(WarningsTest, RuntimeWarningReachesTheStatusBarOnly)
{
    SetRuntimeWarning("Disk space is low!");
    EXPECT_EQ(GetWarnings("statusbar"), "Disk space is low!");
    EXPECT_EQ(GetWarnings("rpc"), "");

    // With both sources on, the status bar keeps the runtime warning; the safe mode text shows
    // there only after that is cleared.
    ParseArgs({"-testsafemode"});
    EXPECT_EQ(GetWarnings("statusbar"), "Disk space is low!");
    EXPECT_EQ(GetWarnings("rpc"), "testsafemode enabled");
    SetRuntimeWarning("");
    EXPECT_EQ(GetWarnings("statusbar"), "testsafemode enabled");
}

TEST_F(WarningsTest, ForkOutranksTheRuntimeWarningAndAlertsOnlyTheStatusBar)
{
    SetRuntimeWarning("Disk space is low!");
    fLargeWorkForkFound = true;
    fLargeWorkInvalidChainFound = true; // the fork text wins
    EXPECT_EQ(GetWarnings("statusbar"), FORK_TEXT);
    EXPECT_EQ(GetWarnings("rpc"), FORK_TEXT);

    // An alert must outrank 2000; among those that do, the highest, the first on a tie.
    alerts.vAlerts = {{2000, "equal"}, {2001, "first 2001"}, {1500, "low"}, {2001, "second 2001"}};
    EXPECT_EQ(GetWarnings("statusbar"), "first 2001");
    EXPECT_EQ(GetWarnings("rpc"), FORK_TEXT);

    // Without the fork, an alert above 1000 replaces the runtime warning.
    fLargeWorkForkFound = false;
    fLargeWorkInvalidChainFound = false;
    alerts.vAlerts = {{999, "too low"}, {1001, "alert"}};
    EXPECT_EQ(GetWarnings("statusbar"), "alert");
    EXPECT_EQ(GetWarnings("rpc"), "");
}

TEST_F(WarningsTest, UnknownSelectorStopsTheProgram)
{
    // The threadsafe style runs the test binary anew for the child process instead of continuing
    // in a bare fork. The expected text is a regular expression, hence the escaped parentheses.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(GetWarnings("gui"), "GetWarnings\\(\\) : invalid parameter");
}

} // namespace
