/*
 * Checks that start-up errors and warnings travel through the MessageBoxRequest signal and come
 * back with a fixed result: false for an error, true for a warning. One test connects the console
 * handler and compares its log and standard error text, another connects its own recorder to see
 * the raw arguments, and a third connects nothing. The signal is shared by the whole process, so
 * each connection is scoped to its test.
 */
#include "startupreport.h"

#include "noui.h"
#include "ui_interface.h"

#include "test/util/eccenvironment.h"
#include "test/util/outputcapture.h"

#include <boost/signals2/connection.hpp>
#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// Runs f with the console message box connected; returns (log text, standard error text).
template <typename F>
std::pair<std::string, std::string> CaptureConsoleReport(F f)
{
    // The connection ends when this function returns, so a later test finds the signal without a
    // handler again.
    boost::signals2::scoped_connection c = uiSignals.MessageBoxRequest.connect(ConsoleMessageBox);
    return CaptureLogAndStderr(f);
}

} // namespace

TEST(StartupReport, ErrorAndWarningThroughTheConsoleHandler)
{
    struct Case {
        bool fError;
        const char* pszText;
        const char* pszLine;
    };
    // Texts with "%" are arguments of the handler's format, never a format themselves.
    const Case cases[] = {
        {true, "Cannot obtain a lock", "Error: Cannot obtain a lock\n"},
        {false, "disk 95% full, %s %d", "Warning: disk 95% full, %s %d\n"},
        {true, "", "Error: \n"},
    };
    for (const Case& c : cases) {
        bool fResult = !c.fError;
        const auto out = CaptureConsoleReport([&] { fResult = c.fError ? StartupError(c.pszText) : StartupWarning(c.pszText); });
        EXPECT_EQ(fResult, !c.fError) << c.pszText;
        EXPECT_EQ(out.second, c.pszLine);
        EXPECT_EQ(out.first, c.pszLine);
    }
}

TEST(StartupReport, StylesAndEmptyCaption)
{
    std::vector<std::pair<std::string, unsigned int>> vSeen;
    // Declared after vSeen, so it is destroyed first and the lambda can no longer be called once
    // the vector it refers to is gone.
    boost::signals2::scoped_connection c = uiSignals.MessageBoxRequest.connect(
        [&](const std::string& strMessage, const std::string& strCaption, unsigned int nStyle) {
            EXPECT_EQ(strCaption, "");
            vSeen.emplace_back(strMessage, nStyle);
            return true;
        });
    // The handler's answer does not change the reports' fixed results.
    EXPECT_FALSE(StartupError("e"));
    EXPECT_TRUE(StartupWarning("w"));
    ASSERT_EQ(vSeen.size(), 2u);
    EXPECT_EQ(vSeen[0], std::make_pair(std::string("e"), 0x10000402u));
    EXPECT_EQ(vSeen[1], std::make_pair(std::string("w"), 0x10000401u));
}

TEST(StartupReport, NothingConnectedStillGivesTheResult)
{
    ASSERT_TRUE(uiSignals.MessageBoxRequest.empty());
    EXPECT_FALSE(StartupError("nobody listens"));
    EXPECT_TRUE(StartupWarning("nobody listens"));
}

TEST(StartupReport, SanityCheckPassesAndReportsNothing)
{
    // Starts as false, so a true result can only come from the check itself.
    bool fResult = false;
    const auto out = CaptureConsoleReport([&] { fResult = StartupSanityCheck(); });
    EXPECT_TRUE(fResult);
    EXPECT_EQ(out.second, "");
}
