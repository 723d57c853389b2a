/*
 * Ties SIGHUP to the caller's flag, with no wake descriptor.
 */
#include "compat/hangup.h"

#include "compat/signalflag.h"

#include <csignal>

bool InstallHangupHandler(std::atomic<bool>* pflag)
{
    return InstallSignalFlag(SIGHUP, pflag);
}
