/*
 * Writes text through the log functions and reads debug.log back to check what arrived, how it was
 * stamped and which categories let it through. The data directory, the network, the output flags
 * and the mocked time belong to the whole process, so EnsureLogReady sets them up before a test
 * writes, and a test that changes a flag puts it back. LogTail then isolates what one test
 * appended to the shared file. Rotation and trimming are tested by moving, blocking or filling
 * that file. Failures of the first open need a process with no log open, so they run in death-test
 * children.
 */
#include "logging.h"

#include "chainparamsbase.h"
#include "compat/hangup.h"
#include "logsetup.h"
#include "util.h"
#include "utiltime.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include "test/util/options.h"
#include "test/util/outputcapture.h"
#include "test/util/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sstream>
#include <cstdlib>
#include <thread>

namespace fs = boost::filesystem;

namespace {


// What start-up hands the writer from the -debug options.
void ApplyDebugOptions()
{
    // Reads the options left by the last ParseArgs call, so it has to come after one.
    SetLogCategories(DebugCategoriesFromOptions());
}

// One data directory per process: the log opens once and stays open.
const fs::path& LogDirRoot()
{
    // Created on the first call and kept until the process exits, so the returned reference stays
    // valid for every test.
    static TemporaryDirectory dir("zelq-logging");
    return dir.Path();
}

// A function and not a constant: the temporary directory is then made at first use, not during
// static initialization.
const fs::path pathNetDir() { return LogDirRoot() / "regtest"; }
const fs::path pathLog() { return pathNetDir() / "debug.log"; }

// Selects the regression-test network over the shared directory, once.
void EnsureLogReady()
{
    // Reset on each call, not just the first, because the flags are process-wide; with the console
    // on, nothing would reach the file.
    fLogToConsole = false;
    fLogWithTimestamps = false;
    // Runs once per process. The order matters: the directory is derived from -datadir and the
    // network, and its cached value must be dropped before the log path is taken from it.
    if (!AreBaseParamsConfigured()) {
        ParseArgs({"-datadir=" + LogDirRoot().string()});
        SelectBaseParams(CBaseChainParams::REGTEST);
        ResetDataDirectoryCache();
        SetDebugLogPath(DebugLogPathInDataDirectory());
    }
    // Finish any partial line so that each test starts at a line start.
    LogWriteString("\n");
}

// What was appended to debug.log since an offset.
class LogTail
{
public:
    // Construct it after EnsureLogReady, whose newline would otherwise count as new text. A log
    // that does not exist yet starts at offset 0.
    LogTail() : nStart(fs::exists(pathLog()) ? fs::file_size(pathLog()) : 0) {}
    // Reads the whole file again on each call. The file must not have shrunk or been replaced
    // since construction: substr throws when the offset lies past the end.
    std::string Text() const { return ReadFileContents(pathLog()).substr(nStart); }

private:
    uintmax_t nStart;
};

} // namespace

// Must stay the first test: it needs a process in which no network was selected yet.
TEST(Logging, TextBeforeNetworkSelectionIsDropped)
{
    // Skipped, not failed, when the test order differs: the selection cannot be undone, so the
    // early state is gone for good.
    if (AreBaseParamsConfigured())
        GTEST_SKIP() << "a network was selected by an earlier test in this process";
    fLogToConsole = false;
    // A result of 0 says that nothing was written. The check after EnsureLogReady shows that the
    // text was not held back for later either.
    EXPECT_EQ(LogFormatted("too early %d\n", 1), 0);
    EXPECT_EQ(LogWriteString("too early\n"), 0);

    EnsureLogReady();
    EXPECT_EQ(ReadFileContents(pathLog()).find("too early"), std::string::npos);
}

TEST(Logging, TimeStampsFollowLineStarts)
{
    EnsureLogReady();
    fLogWithTimestamps = true;
    // 1700000000 is 2023-11-14 22:13:20 UTC, the stamp expected below.
    SetMockedTime(1700000000);
    const std::string S = "2023-11-14 22:13:20 ";

    LogTail tail;
    // This call starts a line and gets the stamp; the next one continues it, so both together give
    // one stamped "abc".
    EXPECT_EQ(LogFormatted("a"), 1) << "the stamp is not counted";
    EXPECT_EQ(LogFormatted("b%s\n", "c"), 3);
    // One stamp per call, at its start: the newline inside the text does not bring a second one,
    // and the count is 3 + 1 + 5 + 1 = 10.
    EXPECT_EQ(LogFormatted("two\nlines\n"), 10);
    // Empty text must leave the line-start state alone, or the next call would lose its stamp.
    EXPECT_EQ(LogWriteString(""), 0);
    LogFormatted("after empty\n");
    fLogWithTimestamps = false;
    LogFormatted("no stamp\n");
    EXPECT_EQ(tail.Text(), S + "abc\n" + S + "two\nlines\n" + S + "after empty\nno stamp\n");

    SetMockedTime(0);
}

TEST(Logging, FormattingAndFallbackText)
{
    EnsureLogReady();
    LogTail tail;
    LogFormatted("%s and %d\n", "x", 5);
    LogFormatted(std::string("%s-%s\n"), std::string("p"), "q");
    // Without arguments the text is written as it stands: "%%" stays two characters and "%s" needs
    // no value.
    LogFormatted("100%% raw %s\n");
    // One argument too few does not throw out of the logger; the formatter's complaint and the
    // format string are logged in place of the line.
    LogFormatted("%s %s\n", "one");
    // LogError returns false, prefixes "ERROR: " and ends the line itself. A format failure takes
    // the same fallback text as above.
    EXPECT_FALSE(LogError("bad %s %s", "x"));
    EXPECT_FALSE(LogError("n=%d", 3));
    EXPECT_FALSE(LogError("plain %s"));

    // The formatter's own wording is left open: the checks pin the text before and after it, in
    // the order of the calls.
    const std::string strText = tail.Text();
    EXPECT_EQ(strText.substr(0, 8), "x and 5\n");
    EXPECT_NE(strText.find("p-q\n100%% raw %s\nError \"textformat: "), std::string::npos) << strText;
    EXPECT_NE(strText.find("\" while formatting log message: %s %s\nERROR: Error \"textformat: "),
              std::string::npos)
        << strText;
    const std::string strEnd = "\" while formatting log message: bad %s %s\nERROR: n=3\nERROR: plain %s\n";
    // Stops here if the text is too short; the unsigned subtraction below would otherwise wrap
    // around.
    ASSERT_GE(strText.size(), strEnd.size());
    EXPECT_EQ(strText.substr(strText.size() - strEnd.size()), strEnd);
}

TEST(Logging, Categories)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<const char*> enabled;
        std::vector<const char*> disabled;
    };
    // A bare or empty -debug enables every name asked for, while "1" is just another name and
    // enables neither net nor mempool. "zelquent" stands for a group of categories. A "0" or
    // -nodebug wins over a category named beside it.
    const Case cases[] = {
        {{}, {}, {"net", "zelquent", ""}},
        {{"-debug"}, {"net", "mempool", "anything"}, {}},
        {{"-debug="}, {"net", "rpc"}, {}},
        {{"-debug=1"}, {}, {"net", "mempool"}},
        {{"-debug=net", "-debug=mempool"}, {"net", "mempool"}, {"rpc", "zelquent"}},
        {{"-debug=zelquent"},
         {"zelquent", "obfuscation", "roruro", "masternode", "mnpayments", "zero", "mnbudget",
          "precompute", "staking"},
         {"net", "vexlix", "tor"}},
        {{"-debug=net", "-debug=0"}, {}, {"net"}},
        {{"-debug=net", "-nodebug"}, {}, {"net"}},
        {{"-nodebug"}, {}, {"net"}},
    };
    for (const Case& c : cases) {
        ParseArgs(c.args);
        ApplyDebugOptions();
        // Each thread builds its category set once, so check on a fresh thread.
        std::thread([&c] {
            // A null category stands for an unconditional line and passes even in the rows with
            // logging off.
            EXPECT_TRUE(LogCategoryEnabled(nullptr));
            for (const char* psz : c.enabled)
                EXPECT_TRUE(LogCategoryEnabled(psz)) << psz << " with " << testing::PrintToString(c.args);
            for (const char* psz : c.disabled)
                EXPECT_FALSE(LogCategoryEnabled(psz)) << psz << " with " << testing::PrintToString(c.args);
        }).join();
    }
    // The switch is process-wide; left on, it would carry the last row's state into later tests.
    fDebugCategoriesOn = false;
}

TEST(Logging, CategoryLinesAndThreadSetLifetime)
{
    EnsureLogReady();
    // Each ParseArgs call replaces the earlier options, so the data directory has to be given
    // again with every change.
    ParseArgs({"-datadir=" + LogDirRoot().string(), "-debug=net"});
    ApplyDebugOptions();

    // A fresh thread, because this one may have built its category set in an earlier test.
    std::thread([] {
        LogTail tail;
        EXPECT_GT(LogIfCategory("net", "net line %d\n", 1), 0);
        EXPECT_EQ(LogIfCategory("rpc", "rpc line %d\n", 2), 0);
        // A disabled category never reaches the formatter.
        EXPECT_EQ(LogIfCategory("rpc", "%s %s\n", "bad"), 0);
        // The exact match also proves that the two refused calls left no trace, not even a
        // formatting error.
        EXPECT_EQ(tail.Text(), "net line 1\n");

        // The thread keeps the set it built; later option changes do not reach it.
        ParseArgs({"-datadir=" + LogDirRoot().string(), "-debug=rpc"});
        EXPECT_TRUE(LogCategoryEnabled("net"));
        EXPECT_FALSE(LogCategoryEnabled("rpc"));
    }).join();
    fDebugCategoriesOn = false;
    ParseArgs({"-datadir=" + LogDirRoot().string()});
}

TEST(Logging, LinesOfConcurrentWritersStayWhole)
{
    EnsureLogReady();
    fLogWithTimestamps = true;
    SetMockedTime(86400);
    LogTail tail;
    // Both are constants known at compile time, so the lambda below can use nLines without
    // capturing it.
    const int nThreads = 4, nLines = 250;
    std::vector<std::thread> vThreads;
    for (int t = 0; t < nThreads; t++) {
        vThreads.emplace_back([t] {
            for (int i = 0; i < nLines; i++)
                LogFormatted("writer %d line %d of the concurrency check\n", t, i);
        });
    }
    for (std::thread& thread : vThreads)
        thread.join();
    fLogWithTimestamps = false;
    SetMockedTime(0);

    std::istringstream stream(tail.Text());
    std::string strLine;
    std::vector<int> vCount(nThreads, 0);
    while (std::getline(stream, strLine)) {
        int t = -1, i = -1;
        // The mocked second 86400 gives this stamp. A line that begins with anything else, such as
        // the rest of a torn one, converts fewer than two numbers.
        ASSERT_EQ(std::sscanf(strLine.c_str(), "1970-01-02 00:00:00 writer %d line %d of the", &t, &i), 2)
            << strLine;
        ASSERT_TRUE(t >= 0 && t < nThreads);
        // The count of lines seen from a writer is also the number its next line must carry. Lines
        // of different writers may mix freely.
        EXPECT_EQ(i, vCount[t]++) << "each writer's lines keep their order";
    }
    // Catches lines missing at the end, which the running check cannot see.
    for (int n : vCount)
        EXPECT_EQ(n, nLines);
}

TEST(Logging, ConsoleOutputHasNoStamp)
{
    EnsureLogReady();
    LogTail tail;
    // Console output replaces the file: the text arrives without a stamp although stamps are on,
    // and the tail stays empty.
    fLogToConsole = true;
    fLogWithTimestamps = true;
    int n = 0;
    const std::string strOut = CaptureStdout([&] { n = LogFormatted("hello %d\n", 1); });
    fLogToConsole = false;
    fLogWithTimestamps = false;
    EXPECT_EQ(n, 8);
    EXPECT_EQ(strOut, "hello 1\n");
    EXPECT_EQ(tail.Text(), "");
}

TEST(Logging, ReopenAfterRotation)
{
    EnsureLogReady();
    ASSERT_TRUE(InstallHangupHandler(&fDebugLogReopenRequested));
    // Cleared after installing the handler, so that a true value below can come from the signal
    // alone.
    fDebugLogReopenRequested = false;
    std::raise(SIGHUP);
    EXPECT_TRUE(fDebugLogReopenRequested.load());

    // What the log held before (an earlier run of this test may have left the same line).
    const std::string strRotated = ReadFileContents(pathLog());
    const fs::path pathRotated = pathNetDir() / "debug.log.1";
    // The writer's stream is still open on the moved file. The next write sees the request, opens
    // a new file at the old path and clears the flag, all before its line goes out.
    fs::rename(pathLog(), pathRotated);
    EXPECT_GT(LogFormatted("in the new file\n"), 0);
    EXPECT_FALSE(fDebugLogReopenRequested.load());
    EXPECT_EQ(ReadFileContents(pathLog()), "in the new file\n");
    EXPECT_EQ(ReadFileContents(pathRotated), strRotated);
    fs::remove(pathRotated);
}

TEST(Logging, FailedReopenKeepsTheOldStream)
{
    EnsureLogReady();
    const fs::path pathMoved = pathNetDir() / "debug.log.moved";
    fs::rename(pathLog(), pathMoved);
    fs::create_directory(pathLog()); // no file can be opened at the log's path now

    fDebugLogReopenRequested = true;
    int n = 0;
    // The reopen fails, yet the 13 characters must go out through the old stream, which follows
    // the file to its new name.
    const std::string strErr = CaptureStderr([&] { n = LogFormatted("still logged\n"); });
    EXPECT_EQ(n, 13);
    EXPECT_NE(strErr.find("cannot reopen debug log file"), std::string::npos) << strErr;
    const std::string strMoved = ReadFileContents(pathMoved);
    EXPECT_EQ(strMoved.substr(strMoved.size() - 13), "still logged\n");

    // Put things back: the next reopen finds the file again.
    fs::remove(pathLog());
    fs::rename(pathMoved, pathLog());
    fDebugLogReopenRequested = true;
    LogFormatted("back\n");
    const std::string strLog = ReadFileContents(pathLog());
    EXPECT_EQ(strLog.substr(strLog.size() - 5), "back\n");
}

TEST(Logging, TrimKeepsTheTailOfALogJustOverTheLimit)
{
    EnsureLogReady();
    // The letters repeat every 23 bytes, so a tail cut even one byte off would not match the
    // expected text.
    std::string strBig(10000001, '\0');
    for (size_t i = 0; i < strBig.size(); i++)
        strBig[i] = static_cast<char>('a' + i % 23);

    // Exactly at the limit: left alone.
    fs::ofstream(pathLog(), std::ios_base::binary | std::ios_base::trunc).write(strBig.data(), 10000000);
    // The limit itself does not trigger a trim; only a larger file does.
    TrimDebugLog();
    EXPECT_EQ(fs::file_size(pathLog()), 10000000u);

    // One byte more: cut to the last 200000 bytes.
    fs::ofstream(pathLog(), std::ios_base::binary | std::ios_base::trunc).write(strBig.data(), strBig.size());
    TrimDebugLog();
    // Of 10000001 bytes, those from offset 9800001 on remain.
    EXPECT_EQ(ReadFileContents(pathLog()), strBig.substr(strBig.size() - 200000));
    EXPECT_FALSE(fs::exists(pathLog().string() + ".tmp"));

    // The writer follows the replaced file.
    LogFormatted("\nafter trim\n");
    const std::string strLog = ReadFileContents(pathLog());
    EXPECT_EQ(strLog.substr(strLog.size() - 12), "\nafter trim\n");
}

TEST(Logging, FailedTrimLosesNothing)
{
    EnsureLogReady();
    const std::string strBig(10000001, 'z');
    fs::ofstream(pathLog(), std::ios_base::binary | std::ios_base::trunc).write(strBig.data(), strBig.size());
    // The temporary file cannot be created where a folder stands.
    const fs::path pathTemp = pathLog().string() + ".tmp";
    fs::create_directory(pathTemp);
    TrimDebugLog();
    // The full size shows that the log is not touched until the shorter copy exists.
    EXPECT_EQ(fs::file_size(pathLog()), strBig.size());
    fs::remove(pathTemp);
    // Empties the shared log, so that later reads do not load ten million bytes.
    fs::ofstream(pathLog(), std::ios_base::binary | std::ios_base::trunc);
}

// Both writes return 0, but the pattern allows a single line: the second failure is silent. The
// child reports its own checks through the exit code.
TEST(LoggingDeathTest, FailedOpenIsReportedOnceOnStandardError)
{
    // This style starts the test program anew; a plain fork would inherit the open log and the
    // selected network.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child re-runs only this test in a fresh process, where the log is not open yet.
    EXPECT_EXIT(
        {
            const fs::path pathRoot = fs::temp_directory_path() / fs::unique_path("zelq-logopen-%%%%-%%%%");
            fs::create_directories(pathRoot / "debug.log"); // a folder where the file should be
            ParseArgs({"-datadir=" + pathRoot.string()});
            SelectBaseParams(CBaseChainParams::MAIN);
            SetDebugLogPath(DebugLogPathInDataDirectory());
            const int n1 = LogFormatted("first\n");
            const int n2 = LogFormatted("second\n");
            fs::remove_all(pathRoot);
            std::exit(n1 == 0 && n2 == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^Error: cannot open debug log file [^\n]*\n$");
}

// The stale log is one byte over the trim limit. A trim would shorten it and an append would
// lengthen it, so an unchanged size rules out both. The child leaves the directory before deleting
// it.
TEST(LoggingDeathTest, NoDataDirectoryMeansNoLogInTheWorkingDirectory)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const fs::path pathRoot = fs::temp_directory_path() / fs::unique_path("zelq-logcwd-%%%%-%%%%");
            fs::create_directories(pathRoot);
            fs::current_path(pathRoot);
            // A stale log in the working directory must be neither trimmed nor appended to.
            const std::string strBig(10000001, 'q');
            fs::ofstream(pathRoot / "debug.log", std::ios_base::binary).write(strBig.data(), strBig.size());
            ParseArgs({"-datadir=" + (pathRoot / "missing").string()});
            SelectBaseParams(CBaseChainParams::MAIN);
            SetDebugLogPath(DebugLogPathInDataDirectory());
            TrimDebugLog();
            const int n = LogFormatted("lost\n");
            const bool fUntouched = fs::file_size(pathRoot / "debug.log") == strBig.size();
            const bool fNothingCreated = !fs::exists(pathRoot / "missing");
            fs::current_path(fs::temp_directory_path());
            fs::remove_all(pathRoot);
            std::exit(n == 0 && fUntouched && fNothingCreated ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^Error: cannot open debug log file: [^\n]*\n$");
}
