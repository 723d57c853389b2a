/*
 * Exercises the process-wide uiSignals hub and the console handlers that print messages to the log
 * and stderr. The first tests connect lambdas of their own and check what a signal returns and in
 * which order its handlers run. The later ones call ConsoleMessageBox directly, then through the
 * hub after ConnectConsoleHandlers. Output is read from the pair given by CaptureLogAndStderr: log
 * first, error stream second.
 */
#include "noui.h"
#include "ui_interface.h"

#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <gtest/gtest.h>

#include "test/util/outputcapture.h"
#include "test/util/processstate.h"

namespace {

// Each test starts with no handler connected.
using UISignalHub = ProcessStateTest;
using ConsoleHandlers = ProcessStateTest;

} // namespace

TEST_F(UISignalHub, MessageBoxWithoutHandlerIsASignalError)
{
    // The result has to come from a handler, so with none connected the call throws. TranslateText
    // below falls back to its input instead.
    EXPECT_THROW(uiSignals.MessageBoxRequest("m", "c", STYLE_ERROR), boost::signals2::no_slots_error);
}

TEST_F(UISignalHub, TranslateTextAnswersWithLastHandlerOrInput)
{
    EXPECT_EQ(TranslateText("Loading wallet..."), "Loading wallet...");
    boost::signals2::scoped_connection c1 =
        uiSignals.TranslateRequest.connect([](const char* psz) { return std::string("first:") + psz; });
    boost::signals2::scoped_connection c2 =
        uiSignals.TranslateRequest.connect([](const char* psz) { return std::string("second:") + psz; });
    // With two handlers connected, the answer of the one connected last wins.
    EXPECT_EQ(TranslateText("Error"), "second:Error");
    // Disconnected by hand, not at scope end, because the last check needs an empty hub.
    c2.disconnect();
    c1.disconnect();
    EXPECT_EQ(TranslateText("Error"), "Error");
}

TEST_F(UISignalHub, HandlersRunInConnectionOrder)
{
    std::vector<int> vOrder;
    // Declared after vOrder, so the connection is destroyed first and no handler outlives the
    // vector it refers to.
    boost::signals2::scoped_connection c1 = uiSignals.PeerCountChanged.connect([&](int n) { vOrder.push_back(n); });
    // The factor of ten tells the calls apart: 3 is recorded as 3, then 30; the reverse order
    // would give 30, 3.
    boost::signals2::scoped_connection c2 =
        uiSignals.PeerCountChanged.connect([&](int n) { vOrder.push_back(n * 10); });
    uiSignals.PeerCountChanged(3);
    EXPECT_EQ(vOrder, (std::vector<int>{3, 30}));
}

TEST_F(ConsoleHandlers, MessageBoxCaptionsLogAndErrorStream)
{
    struct Case {
        unsigned int nStyle;
        std::string strCaption, strLog, strErr;
    };
    // STYLE_SECURE aside, a style equal to one of the three known ones replaces the given caption,
    // as with "ignored" and "x".
    const Case cases[] = {
        {STYLE_ERROR, "ignored", "Error: disk full\n", "Error: disk full\n"},
        {STYLE_WARNING, "", "Warning: disk full\n", "Warning: disk full\n"},
        {STYLE_INFORMATION, "x", "Information: disk full\n", "Information: disk full\n"},
        // Secure: shown but never logged.
        {STYLE_ERROR | STYLE_SECURE, "", "", "Error: disk full\n"},
        // Extra bits miss the exact match, so the given caption (here empty) stays.
        {STYLE_ERROR | STYLE_ABORT_BUTTON, "", ": disk full\n", ": disk full\n"},
        {0x1234, "Custom", "Custom: disk full\n", "Custom: disk full\n"},
    };
    for (const Case& c : cases) {
        // Starts as true, so the false expected below must come from the handler.
        bool fResult = true;
        auto out = CaptureLogAndStderr([&] { fResult = ConsoleMessageBox("disk full", c.strCaption, c.nStyle); });
        EXPECT_FALSE(fResult);
        EXPECT_EQ(out.first, c.strLog) << std::hex << c.nStyle;
        EXPECT_EQ(out.second, c.strErr) << std::hex << c.nStyle;
    }
}

// Texts that carry their caption already ("Error: Disk space is low!") are shown once.
TEST_F(ConsoleHandlers, ATextThatBeginsWithItsCaptionIsNotCaptionedTwice)
{
    struct Case {
        unsigned int nStyle;
        std::string strMessage, strShown;
    };
    const Case cases[] = {
        {STYLE_ERROR, "Error: Disk space is low!", "Error: Disk space is low!\n"},
        {STYLE_WARNING, "Warning: wallet.dat corrupt", "Warning: wallet.dat corrupt\n"},
        // Another caption, or the caption's word without its colon and blank, is no caption.
        {STYLE_WARNING, "Error: x", "Warning: Error: x\n"},
        {STYLE_ERROR, "Errors: x", "Error: Errors: x\n"},
        {STYLE_ERROR, "Error:x", "Error: Error:x\n"},
    };
    for (const Case& c : cases) {
        auto out = CaptureLogAndStderr([&] { ConsoleMessageBox(c.strMessage, "", c.nStyle); });
        EXPECT_EQ(out.first, c.strShown) << c.strMessage;
        EXPECT_EQ(out.second, c.strShown) << c.strMessage;
    }
}

TEST_F(ConsoleHandlers, ConnectedHandlersAnswerTheHub)
{
    // Has to precede the calls: without a handler MessageBoxRequest would throw.
    ConnectConsoleHandlers();
    bool fAnswer = true;
    auto out = CaptureLogAndStderr([&] {
        fAnswer = uiSignals.MessageBoxRequest("Rebuild the block database?", "", STYLE_ERROR | STYLE_ABORT_BUTTON);
        uiSignals.StartupProgressText("Loading block index...");
    });
    EXPECT_FALSE(fAnswer); // start-up gives up rather than rebuilding
    // Start-up progress goes to the log only, so stderr has just the message box line.
    EXPECT_EQ(out.first, ": Rebuild the block database?\ninit message: Loading block index...\n");
    EXPECT_EQ(out.second, ": Rebuild the block database?\n");
}
