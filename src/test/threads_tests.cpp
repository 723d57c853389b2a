/*
 * Exercises the thread, command, arithmetic, file and process helpers, and judges them by what can
 * be seen from outside: captured log text, kernel thread names and nice levels, bytes read back
 * from disk, and descriptor limits. The named-thread tests run a callable through RunNamedThread
 * and compare the log, the runtime warning and the exception that reaches the caller. Results
 * handed out of a worker thread are plain captured variables, so each worker is joined before they
 * are read. The runtime warning and the descriptor limit outlive the calls that change them, so
 * those checks set or read a starting value first where it matters.
 */
#include "compat/threadpriority.h"
#include "exceptionreport.h"
#include "fileutil.h"
#include "logging.h"
#include "namedthread.h"
#include "processsetup.h"
#include "runtimewarning.h"
#include "saturatingmath.h"
#include "shellcommand.h"
#include "sync.h"
#include "threadname.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <boost/function.hpp>
#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include "test/util/outputcapture.h"
#include "test/util/tempdir.h"

namespace fs = boost::filesystem;

namespace {

// Reads the Linux link to the running executable. Exception reports contain this path, so their
// expected text can only be put together at run time.
std::string ProgramPath()
{
    return fs::read_symlink("/proc/self/exe").string();
}

std::string CurrentThreadName()
{
    // Linux thread names take at most 16 bytes with the terminator, so 32 is ample. The zero fill
    // makes a failed lookup come back as an empty name.
    char buf[32] = {};
    pthread_getname_np(pthread_self(), buf, sizeof(buf));
    return buf;
}

// Returns void because a fatal gtest assertion needs it. A failed open leaves only this helper;
// the calling test records the failure and carries on.
void WriteBytes(const fs::path& p, const std::string& data)
{
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

// A file that cannot be opened reads as empty, so comparing with non-empty text also catches a
// missing file.
std::string ReadBytes(const fs::path& p)
{
    std::string data;
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f)
        return data;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        data.append(buf, n);
    std::fclose(f);
    return data;
}

void PlainThreadBody() { LogFormatted("body ran\n"); }

} // namespace

TEST(NamedThread, NormalRunLogsStartThenExitAndNamesThread)
{
    std::string strName;
    std::string strLog;
    std::thread t([&] {
        LogCapture capture;
        RunNamedThread("tester", boost::function<void()>([&] { strName = CurrentThreadName(); }));
        strLog = capture.TakeLog();
    });
    t.join();
    EXPECT_EQ(strLog, "tester thread start\ntester thread exit\n");
    // The prefix and dash take 9 characters and "tester" 6, which exactly fills the 15 that Linux
    // keeps, so nothing is cut here.
    EXPECT_EQ(strName, "zelquent-tester");
}

TEST(NamedThread, PlainFunctionPointerForm)
{
    LogCapture capture;
    RunNamedThread("plain", &PlainThreadBody);
    EXPECT_EQ(capture.TakeLog(), "plain thread start\nbody ran\nplain thread exit\n");
}

TEST(NamedThread, InterruptionLogsInterruptLineAndPassesOn)
{
    // A known value set beforehand lets the last check prove that an interruption, unlike a real
    // exception, leaves the warning alone.
    SetRuntimeWarning("untouched");
    std::atomic<bool> fRethrown{false};
    std::string strLog;
    // Interruption exists only for threads started by Boost, so std::thread would not do here. The
    // long sleep is the interruption point, and the test fails if the exception is swallowed.
    boost::thread t([&] {
        LogCapture capture;
        try {
            RunNamedThread("sleeper", boost::function<void()>([] {
                boost::this_thread::sleep_for(boost::chrono::seconds(30));
            }));
        } catch (const boost::thread_interrupted&) {
            fRethrown = true;
        }
        strLog = capture.TakeLog();
    });
    // Gives the thread time to fall asleep. An interrupt that came earlier would stay pending
    // until the next interruption point.
    boost::this_thread::sleep_for(boost::chrono::milliseconds(20));
    t.interrupt();
    t.join();
    EXPECT_TRUE(fRethrown);
    EXPECT_EQ(strLog, "sleeper thread start\nsleeper thread interrupt\n");
    EXPECT_EQ(GetRuntimeWarning(), "untouched");
}

TEST(NamedThread, StandardExceptionIsReportedEverywhereAndPassedOn)
{
    const std::runtime_error err("disk on fire");
    // The report is built directly first and pinned to literal text, then reused below for the
    // log, stderr and the warning. "St13runtime_error" is the mangled type name: St for std, then
    // the 13 letters of the class name.
    const std::string strReport = FormatExceptionText(&err, "worker");
    EXPECT_EQ(strReport, "EXCEPTION: St13runtime_error       \ndisk on fire       \n" + ProgramPath() + " in worker       \n");

    LogCapture capture(OutputCapture::STDOUT_AND_STDERR);
    EXPECT_THROW(RunNamedThread("worker", boost::function<void()>([] { throw std::runtime_error("disk on fire"); })),
                 std::runtime_error);
    const std::string strErr = capture.TakeStderr();
    const std::string strFramed = "\n\n************************\n" + strReport + "\n";
    // The log ends with the framed report: a body that throws gets neither an exit line nor an
    // interrupt line.
    EXPECT_EQ(capture.TakeLog(), "worker thread start\n" + strFramed);
    EXPECT_EQ(strErr, strFramed);
    EXPECT_EQ(GetRuntimeWarning(), strReport);
}

TEST(NamedThread, OtherExceptionsAndEmptyCallable)
{
    {
        LogCapture capture(OutputCapture::STDOUT_AND_STDERR);
        // An int has no what() text, so the report takes the same form as one made from a null
        // exception pointer.
        EXPECT_THROW(RunNamedThread("odd", boost::function<void()>([] { throw 42; })), int);
        capture.TakeStderr();
        const std::string strUnknown = "UNKNOWN EXCEPTION       \n" + ProgramPath() + " in odd       \n";
        EXPECT_EQ(FormatExceptionText(nullptr, "odd"), strUnknown);
        EXPECT_EQ(capture.TakeLog(), "odd thread start\n\n\n************************\n" + strUnknown + "\n");
        EXPECT_EQ(GetRuntimeWarning(), strUnknown);
    }
    {
        LogCapture capture(OutputCapture::STDOUT_AND_STDERR);
        // Calling an empty boost::function throws bad_function_call, a standard exception, so the
        // report names its type. The failure arises inside the run, hence no exit line.
        EXPECT_THROW(RunNamedThread("empty", boost::function<void()>()), boost::bad_function_call);
        capture.TakeStderr();
        EXPECT_NE(GetRuntimeWarning().find("bad_function_call"), std::string::npos);
        EXPECT_EQ(capture.TakeLog().find("empty thread exit"), std::string::npos);
    }
}

TEST(ThreadName, CutToFifteenCharacters)
{
    std::string strName;
    std::thread t([&] {
        // This name has 20 characters; the last five are dropped, leaving "zelquent-precom".
        SetThreadName("zelquent-precomputer");
        strName = CurrentThreadName();
    });
    t.join();
    EXPECT_EQ(strName, "zelquent-precom");
}

TEST(ThreadPriority, LevelsLowerTheThreadOnly)
{
    const int nProcessNice = getpriority(PRIO_PROCESS, 0);
    int nBelowNormal = 0, nLowest = 0;
    // Linux keeps a nice value per thread, and an unprivileged thread generally cannot win back a
    // level it gave up, so a short-lived thread is lowered instead of the test runner.
    std::thread t([&] {
        // getpriority wants the kernel's thread id, which is not the pthread_t value.
        const id_t tid = static_cast<id_t>(syscall(SYS_gettid));
        SetCurrentThreadPriority(THREAD_PRIORITY_BELOW_NORMAL);
        nBelowNormal = getpriority(PRIO_PROCESS, tid);
        SetCurrentThreadPriority(THREAD_PRIORITY_LOWEST);
        nLowest = getpriority(PRIO_PROCESS, tid);
    });
    t.join();
    EXPECT_GE(nBelowNormal, 10);
    // 19 is the weakest nice level Linux has, so this one can be exact while the level above is
    // checked as a lower bound.
    EXPECT_EQ(nLowest, 19);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), nProcessNice); // the main thread kept its level
}

TEST(RunCommand, LogsOnlyNonZeroStatus)
{
    LogCapture capture;
    runCommand("exit 0");
    runCommand("exit 3");
    // system() returns a wait status with the exit code in its second byte: 3 * 256 = 768. The
    // successful command leaves no line.
    EXPECT_EQ(capture.TakeLog(), "runCommand error: system(exit 3) returned 768\n");
}

TEST(RunCommand, RunsThroughTheShell)
{
    TemporaryDirectory dir("zelq-threads");
    const fs::path out = dir.Path() / "out.txt";
    // The quoting and the redirection mean something only to a shell, so the file appears only if
    // one ran the command.
    runCommand("printf '%s' hello > '" + out.string() + "'");
    EXPECT_EQ(ReadBytes(out), "hello");
}

TEST(SaturatingMath, Table)
{
    struct Case {
        double a, b, fAdd, fMul;
    };
    // Sums and products that exceed the range stop at DBL_MAX instead of becoming infinity: 1e200
    // * 1e200 would be 1e400. Two halves of DBL_MAX add up to it exactly, while their product
    // saturates.
    const Case cases[] = {
        {1.5, 2.0, 3.5, 3.0},
        {0.0, 7.0, 7.0, 0.0},
        {DBL_MAX, 1.0, DBL_MAX, DBL_MAX},
        {DBL_MAX, 2.0, DBL_MAX, DBL_MAX},
        {DBL_MAX / 2, DBL_MAX / 2, DBL_MAX, DBL_MAX},
        {1e200, 1e200, 2e200, DBL_MAX},
        {0.25 * DBL_MAX, 2.0, 0.25 * DBL_MAX + 2.0, 0.5 * DBL_MAX},
        {3.0, 0.5, 3.5, 1.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaturatingAdd(c.a, c.b), c.fAdd) << c.a << " + " << c.b;
        EXPECT_EQ(SaturatingMultiply(c.a, c.b), c.fMul) << c.a << " * " << c.b;
    }
}

TEST(FileHelpers, TruncateSetsExactSize)
{
    TemporaryDirectory dir("zelq-threads");
    const fs::path p = dir.Path() / "blk.dat";
    WriteBytes(p, std::string(100, 'x'));
    FILE* f = std::fopen(p.c_str(), "rb+");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    std::fwrite("tail", 1, 4, f); // buffered: must not reappear past the cut
    EXPECT_TRUE(TruncateFileTo(f, 40));
    // Closing flushes whatever stdio still holds. Had the tail stayed buffered, it would land at
    // offset 100 and the file would grow to 104 bytes.
    std::fclose(f);
    EXPECT_EQ(ReadBytes(p), std::string(40, 'x'));
    f = std::fopen(p.c_str(), "rb+");
    // Growing from 40 to 60 adds 20 zero bytes. The negative size that follows must fail and leave
    // those 60 bytes as they are.
    EXPECT_TRUE(TruncateFileTo(f, 60));
    EXPECT_FALSE(TruncateFileTo(f, -1));
    std::fclose(f);
    EXPECT_EQ(ReadBytes(p), std::string(40, 'x') + std::string(20, '\0'));
}

TEST(FileHelpers, ReserveOnlyGrows)
{
    TemporaryDirectory dir("zelq-threads");
    const fs::path p = dir.Path() / "rev.dat";
    const std::string data(100, 'd');
    WriteBytes(p, data);
    FILE* f = std::fopen(p.c_str(), "rb+");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(ReserveFileRange(f, 0, 50)); // inside existing data: nothing is cut
    EXPECT_EQ(fs::file_size(p), 100U);
    // The range ends at 90 + 100 = 190, so 90 zero bytes follow the data and the 10 bytes it
    // overlaps keep their content.
    EXPECT_TRUE(ReserveFileRange(f, 90, 100));
    EXPECT_EQ(fs::file_size(p), 190U);
    std::fclose(f);
    EXPECT_EQ(ReadBytes(p), data + std::string(90, '\0'));
}

TEST(FileHelpers, CommitAndReserveReportErrors)
{
    TemporaryDirectory dir("zelq-threads");
    const fs::path p = dir.Path() / "peers.dat";
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("abc", 1, 3, f);
    EXPECT_TRUE(CommitFileToDisk(f));
    // Read through a second handle while the first is still open, so the bytes show up only if the
    // commit flushed the stdio buffer.
    EXPECT_EQ(ReadBytes(p), "abc");
    std::fclose(f);

    // A pipe cannot be synced or grown: both must say so instead of pretending.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FILE* fPipe = fdopen(fds[1], "wb");
    ASSERT_NE(fPipe, nullptr);
    LogCapture capture;
    EXPECT_FALSE(CommitFileToDisk(fPipe));
    EXPECT_FALSE(ReserveFileRange(fPipe, 0, 16));
    const std::string strLog = capture.TakeLog();
    // rfind with position 0 can match only at the start, which makes this a prefix test: the sync
    // error must be the first thing logged.
    EXPECT_EQ(strLog.rfind("ERROR: CommitFileToDisk: fsync failed: ", 0), 0U) << strLog;
    EXPECT_NE(strLog.find("ERROR: ReserveFileRange: "), std::string::npos) << strLog;
    // Closes fds[1] too, since the stream owns it; only the read end is left to close by hand.
    std::fclose(fPipe);
    close(fds[0]);
}

TEST(FileHelpers, DirectoriesRenameAndTemp)
{
    TemporaryDirectory dir("zelq-threads");
    const fs::path sub = dir.Path() / "blocks";
    EXPECT_TRUE(TryCreateDirectory(sub));
    // False means the directory was already there. A plain file in its place is an error and
    // throws instead.
    EXPECT_FALSE(TryCreateDirectory(sub));
    const fs::path file = dir.Path() / "plain";
    WriteBytes(file, "x");
    EXPECT_THROW(TryCreateDirectory(file), fs::filesystem_error);

    const fs::path tmp = dir.Path() / "banlist.dat.new";
    const fs::path target = dir.Path() / "banlist.dat";
    WriteBytes(tmp, "new");
    WriteBytes(target, "old");
    EXPECT_TRUE(RenameReplacingFile(tmp, target));
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_FALSE(fs::exists(tmp));
    // The first rename used up the source, so repeating it has nothing to move and reports
    // failure.
    EXPECT_FALSE(RenameReplacingFile(tmp, target));

    EXPECT_TRUE(fs::is_directory(GetTempFolderPath()));
}

TEST(ProcessSetup, DescriptorLimitAndSockets)
{
    struct rlimit lim;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
    const int nBefore = static_cast<int>(lim.rlim_cur);
    // Asking for less never lowers the limit.
    EXPECT_EQ(EnsureFileDescriptorLimit(1), nBefore);
    // Asking for more raises it as far as the hard limit allows, and says so truthfully.
    const int nGot = EnsureFileDescriptorLimit(nBefore + 100);
    // Asks the kernel again, so the returned number is held against the limit really in force.
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
    EXPECT_EQ(nGot, static_cast<int>(lim.rlim_cur));
    EXPECT_GE(nGot, nBefore);
    // Under a lower hard limit the full raise is impossible, and only the checks above apply.
    if (lim.rlim_max == RLIM_INFINITY || lim.rlim_max >= static_cast<rlim_t>(nBefore + 100)) {
        EXPECT_EQ(nGot, nBefore + 100);
    }

    EXPECT_TRUE(SetupSocketLibrary());
    SetupProcessEnvironment();
}
