#include "threadname.h"

#include <cstring>
#include <string>

#include <pthread.h>

void SetThreadName(const char* pszName)
{
    // The kernel takes at most 15 characters plus the terminator.
    char buf[16];
    std::strncpy(buf, pszName, sizeof(buf) - 1);
    buf[sizeof(buf) - 1] = '\0';
    pthread_setname_np(pthread_self(), buf);
}
