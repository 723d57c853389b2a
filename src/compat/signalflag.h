#ifndef ZELQUENT_COMPAT_SIGNALFLAG_H
#define ZELQUENT_COMPAT_SIGNALFLAG_H

#include <atomic>

/**
 * Installs a handler for the signal that only sets *pflag to true and, when fdWake is a
 * descriptor, then writes one byte to it (a CWakePipe's write end wakes its waiter). The
 * flag and the descriptor must outlive the process's signal handling; one flag per signal
 * number. Returns false when the handler could not be installed.
 */
bool InstallSignalFlag(int nSignal, std::atomic<bool>* pflag, int fdWake = -1);

#endif // ZELQUENT_COMPAT_SIGNALFLAG_H
