#include "compat/hangup.h"

#include <csignal>
#include <cstring>
#include <signal.h>

namespace {

// Written before the handler is installed; the handler only reads it.
std::atomic<bool>* volatile pHangupFlag = nullptr;

extern "C" void HandleHangupSignal(int)
{
    std::atomic<bool>* pflag = pHangupFlag;
    if (pflag != nullptr)
        pflag->store(true, std::memory_order_relaxed);
}

} // namespace

bool InstallHangupHandler(std::atomic<bool>* pflag)
{
    static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
    pHangupFlag = pflag;

    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = HandleHangupSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return sigaction(SIGHUP, &sa, nullptr) == 0;
}
