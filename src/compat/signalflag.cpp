#include "compat/signalflag.h"

#include <csignal>
#include <cstring>
#include <signal.h>

namespace {

// Indexed by signal number; written before the signal's handler is installed, only read
// by the handler.
std::atomic<bool>* volatile pSignalFlags[NSIG] = {};

extern "C" void HandleFlagSignal(int nSignal)
{
    if (nSignal <= 0 || nSignal >= NSIG)
        return;
    std::atomic<bool>* pflag = pSignalFlags[nSignal];
    if (pflag != nullptr)
        pflag->store(true, std::memory_order_relaxed);
}

} // namespace

bool InstallSignalFlag(int nSignal, std::atomic<bool>* pflag)
{
    static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
    if (nSignal <= 0 || nSignal >= NSIG)
        return false;
    pSignalFlags[nSignal] = pflag;

    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = HandleFlagSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return sigaction(nSignal, &sa, nullptr) == 0;
}
