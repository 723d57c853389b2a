/*
 * Hands a command line to std::system and logs a non-zero result, either on the calling thread or
 * on a detached one that runs the same function.
 */
#include "shellcommand.h"

#include <cstdlib>

#include <boost/thread/thread.hpp>

#include "logging.h"
#include "threadname.h"

void runCommand(const std::string& strCommand)
{
    const int nErr = std::system(strCommand.c_str());
    if (nErr)
        LogFormatted("runCommand error: system(%s) returned %d\n", strCommand, nErr);
}

void runCommandDetached(const std::string& strCommand)
{
    try {
        // Captures the string by value, because the thread can outlive the caller's reference.
        boost::thread([strCommand]() {
            SetThreadName("zelquent-notify");
            runCommand(strCommand);
        }).detach();
    } catch (const boost::thread_resource_error& e) {
        // Whatever the command was to report has happened regardless; only log.
        LogError("%s: cannot start a thread for the notification command: %s", __func__, e.what());
    }
}
