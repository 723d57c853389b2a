#include "threadname.h"

#include <cstring>
#include <string>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void SetThreadName(const char* pszName)
{
    // The kernel takes at most 15 characters plus the terminator.
    char buf[16];
    std::strncpy(buf, pszName, sizeof(buf) - 1);
    buf[sizeof(buf) - 1] = '\0';
    pthread_setname_np(pthread_self(), buf);
}

void SetCurrentThreadPriority(int nPriority)
{
    // Linux gives each thread its own nice value; lowering it again needs
    // privilege, so a return to normal may be refused and is then ignored.
    int nNice = 0;
    if (nPriority <= -2)
        nNice = 19;
    else if (nPriority == -1)
        nNice = 10;
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nNice);
}
