#ifndef ZELQUENT_COMPAT_STOPSIGNAL_H
#define ZELQUENT_COMPAT_STOPSIGNAL_H

#include <atomic>

/**
 * The signals by which the system or an operator asks the daemon to stop (SIGTERM,
 * SIGINT) set *pflag. False when a handler could not be installed.
 */
bool InstallStopSignalHandlers(std::atomic<bool>* pflag);

/**
 * A client that closes its connection before the reply is written must not end the
 * process: writing to such a socket then fails with an error instead of SIGPIPE.
 */
bool IgnoreBrokenPipeSignal();

#endif // ZELQUENT_COMPAT_STOPSIGNAL_H
