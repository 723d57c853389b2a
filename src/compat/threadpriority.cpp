/*
 * Translates the daemon's priority levels into nice values.
 */
#include "compat/threadpriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void SetCurrentThreadPriority(int nPriority)
{
    int nNice = 0;
    if (nPriority <= THREAD_PRIORITY_LOWEST)
        nNice = 19;
    else if (nPriority == THREAD_PRIORITY_BELOW_NORMAL)
        nNice = 10;
    // On Linux, PRIO_PROCESS with a thread id changes that thread alone.
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nNice);
}
