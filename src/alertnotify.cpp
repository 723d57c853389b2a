#include "alertnotify.h"

#include "logging.h"
#include "shellcommand.h"
#include "sync.h"
#include "threadname.h"
#include "util.h"
#include "utilstrencodings.h"

#include <boost/algorithm/string/replace.hpp>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

/**
 * The notify worker's queue and thread. Guard: csAlertNotify (a leaf) for the queue and
 * the running command, csAlertNotifyThread for the thread handle; see doc/lockorder.md.
 * Owner: the first queued command starts the thread, shutdown (StopAlertNotifyWorker)
 * closes the queue and joins it, the tests reopen it between cases. Built on first use.
 */
struct CAlertNotifyWorker {
    CMutex csAlertNotify;
    std::condition_variable_any cvAlertNotify;
    std::deque<std::string> queue GUARDED_BY(csAlertNotify);
    bool fClosed GUARDED_BY(csAlertNotify) = false;
    bool fRunning GUARDED_BY(csAlertNotify) = false; // a command is being run
    pid_t pidCommand GUARDED_BY(csAlertNotify) = 0;  // its process group, 0 when none
    // Taken before csAlertNotify where both are held.
    CMutex csAlertNotifyThread;
    std::thread thread GUARDED_BY(csAlertNotifyThread);
};

CAlertNotifyWorker& Worker()
{
    static CAlertNotifyWorker worker;
    return worker;
}

// Runs one command in a process group of its own (so that shutdown can end it with
// whatever it started) and waits for it. The spawn happens under the lock so that Stop
// either sees the group or finds the queue closed first.
void RunQueuedCommand(CAlertNotifyWorker& w, const std::string& strCommand)
{
    pid_t pid = 0;
    {
        LOCK(w.csAlertNotify);
        if (w.fClosed)
            return;
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t setEmpty, setDefault;
        sigemptyset(&setEmpty);
        sigemptyset(&setDefault);
        sigaddset(&setDefault, SIGTERM);
        sigaddset(&setDefault, SIGINT);
        sigaddset(&setDefault, SIGHUP);
        sigaddset(&setDefault, SIGPIPE);
        posix_spawnattr_setsigmask(&attr, &setEmpty);
        posix_spawnattr_setsigdefault(&attr, &setDefault);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const char* argv[] = {"/bin/sh", "-c", strCommand.c_str(), nullptr};
        const int nErr = posix_spawn(&pid, "/bin/sh", nullptr, &attr, const_cast<char* const*>(argv), environ);
        posix_spawnattr_destroy(&attr);
        if (nErr != 0) {
            LogError("%s: cannot start the notification command: %s", __func__, std::strerror(nErr));
            return;
        }
        w.pidCommand = pid;
    }
    int nStatus = 0;
    while (waitpid(pid, &nStatus, 0) < 0 && errno == EINTR) {
    }
    {
        LOCK(w.csAlertNotify);
        w.pidCommand = 0;
    }
    if (nStatus != 0)
        LogFormatted("runCommand error: system(%s) returned %d\n", strCommand, nStatus);
}

void WorkerLoop(CAlertNotifyWorker& w)
{
    SetThreadName("zelquent-notify");
    while (true) {
        std::string strCommand;
        {
            WAIT_LOCK(w.csAlertNotify, lock);
            w.fRunning = false;
            w.cvAlertNotify.notify_all();
            while (!w.fClosed && w.queue.empty())
                w.cvAlertNotify.wait(lock);
            if (w.fClosed)
                return;
            strCommand = std::move(w.queue.front());
            w.queue.pop_front();
            w.fRunning = true;
        }
        RunQueuedCommand(w, strCommand);
    }
}

void QueueCommand(const std::string& strCommand)
{
    CAlertNotifyWorker& w = Worker();
    {
        LOCK(w.csAlertNotify);
        if (w.fClosed) {
            LogFormatted("AlertNotify: shutting down, notification dropped: %s\n", strCommand);
            return;
        }
        if (w.queue.size() >= MAX_ALERT_NOTIFY_QUEUE) {
            LogFormatted("AlertNotify: %u notifications waiting, notification dropped: %s\n",
                         (unsigned int)w.queue.size(), strCommand);
            return;
        }
        w.queue.push_back(strCommand);
        w.cvAlertNotify.notify_all();
    }
    LOCK(w.csAlertNotifyThread);
    if (w.thread.joinable())
        return;
    try {
        w.thread = std::thread(WorkerLoop, std::ref(w));
    } catch (const std::system_error& e) {
        LogError("%s: cannot start the notification thread: %s", __func__, e.what());
        LOCK(w.csAlertNotify);
        w.queue.clear();
    }
}

} // namespace

std::string FormatAlertNotifyCommand(const std::string& strTemplate, const std::string& strMessage)
{
    const std::string strSafeText = "'" + FilterToSafeChars(strMessage, SafeTextRule::General) + "'";
    // replace_all resumes after each inserted text, so a message holding "%s" is not expanded again.
    std::string strCommand = strTemplate;
    boost::replace_all(strCommand, "%s", strSafeText);
    return strCommand;
}

void AlertNotify(const std::string& strMessage, bool fThread)
{
    const std::string strTemplate = GetArgString("-alertnotify", "");
    if (strTemplate.empty())
        return;
    const std::string strCommand = FormatAlertNotifyCommand(strTemplate, strMessage);
    if (fThread)
        QueueCommand(strCommand);
    else
        runCommand(strCommand);
}

void StopAlertNotifyWorker()
{
    CAlertNotifyWorker& w = Worker();
    {
        LOCK(w.csAlertNotify);
        w.fClosed = true;
        if (!w.queue.empty())
            LogFormatted("AlertNotify: shutting down, %u queued notifications dropped\n", (unsigned int)w.queue.size());
        w.queue.clear();
        if (w.pidCommand > 0) {
            LogFormatted("AlertNotify: shutting down, ending the running notification command\n");
            kill(-w.pidCommand, SIGTERM);
        }
        w.cvAlertNotify.notify_all();
    }
    LOCK(w.csAlertNotifyThread);
    if (w.thread.joinable())
        w.thread.join();
}

void ReopenAlertNotifyWorker()
{
    CAlertNotifyWorker& w = Worker();
    LOCK(w.csAlertNotify);
    w.fClosed = false;
}

bool WaitForAlertNotifyIdle(int nTimeoutMs)
{
    CAlertNotifyWorker& w = Worker();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    WAIT_LOCK(w.csAlertNotify, lock);
    while (!w.queue.empty() || w.fRunning) {
        if (w.cvAlertNotify.wait_until(lock, deadline) == std::cv_status::timeout)
            return w.queue.empty() && !w.fRunning;
    }
    return true;
}
