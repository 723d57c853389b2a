/*
 * Routes both stop signals to one flag and ignores SIGPIPE process-wide.
 */
#include "compat/stopsignal.h"

#include "compat/signalflag.h"

#include <csignal>
#include <cstring>
#include <signal.h>

bool InstallStopSignalHandlers(std::atomic<bool>* pflag, int fdWake)
{
    // Both installs run before the results are combined, so a SIGTERM failure does not skip
    // SIGINT.
    const bool fTerm = InstallSignalFlag(SIGTERM, pflag, fdWake);
    const bool fInt = InstallSignalFlag(SIGINT, pflag, fdWake);
    return fTerm && fInt;
}

bool IgnoreBrokenPipeSignal()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    return sigaction(SIGPIPE, &sa, nullptr) == 0;
}
