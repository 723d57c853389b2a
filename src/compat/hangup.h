#ifndef ZELQUENT_COMPAT_HANGUP_H
#define ZELQUENT_COMPAT_HANGUP_H

#include <atomic>

/**
 * Installs a SIGHUP handler that sets *pflag to true (log rotation asks the daemon
 * to reopen its log this way). The flag must be lock-free and outlive the process's
 * signal handling. Returns false when the handler could not be installed.
 */
bool InstallHangupHandler(std::atomic<bool>* pflag);

#endif // ZELQUENT_COMPAT_HANGUP_H
