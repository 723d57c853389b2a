/*
 * Names the calling thread and logs its start, exit or interruption for RunNamedThread.
 */
#include "namedthread.h"

#include <string>

#include "logging.h"
#include "threadname.h"

void NamedThreadStarting(const char* pszName)
{
    // Only the thread's name takes the prefix; log lines show pszName alone.
    const std::string strThreadName = std::string("zelquent-") + pszName;
    SetThreadName(strThreadName.c_str());
    LogFormatted("%s thread start\n", pszName);
}

void NamedThreadExiting(const char* pszName)
{
    LogFormatted("%s thread exit\n", pszName);
}

void NamedThreadInterrupted(const char* pszName)
{
    LogFormatted("%s thread interrupt\n", pszName);
}
