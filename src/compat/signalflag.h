#ifndef ZELQUENT_COMPAT_SIGNALFLAG_H
#define ZELQUENT_COMPAT_SIGNALFLAG_H

#include <atomic>

/**
 * Installs a handler for the signal that only sets *pflag to true. The flag must be
 * lock-free and outlive the process's signal handling; one flag per signal number.
 * Returns false when the handler could not be installed.
 */
bool InstallSignalFlag(int nSignal, std::atomic<bool>* pflag);

#endif // ZELQUENT_COMPAT_SIGNALFLAG_H
