#include "compat/signalflag.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <signal.h>
#include <unistd.h>

namespace {

// Indexed by signal number; written before the signal's handler is installed, only read
// by the handler.
std::atomic<bool>* volatile pSignalFlags[NSIG] = {};
// The descriptor to write to after setting the flag, plus one (zero: none).
volatile int nSignalWakeFds[NSIG] = {};

extern "C" void HandleFlagSignal(int nSignal)
{
    if (nSignal <= 0 || nSignal >= NSIG)
        return;
    std::atomic<bool>* pflag = pSignalFlags[nSignal];
    if (pflag != nullptr)
        pflag->store(true, std::memory_order_seq_cst);
    const int fdWake = nSignalWakeFds[nSignal] - 1;
    if (fdWake >= 0) {
        const int nSavedErrno = errno;
        const char c = 1;
        const ssize_t nWritten = write(fdWake, &c, 1);
        (void)nWritten;
        errno = nSavedErrno;
    }
}

} // namespace

bool InstallSignalFlag(int nSignal, std::atomic<bool>* pflag, int fdWake)
{
    static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
    if (nSignal <= 0 || nSignal >= NSIG)
        return false;
    pSignalFlags[nSignal] = pflag;
    nSignalWakeFds[nSignal] = fdWake >= 0 ? fdWake + 1 : 0;

    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = HandleFlagSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return sigaction(nSignal, &sa, nullptr) == 0;
}
