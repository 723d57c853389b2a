#ifndef ZELQUENT_COMPAT_STOPSIGNAL_H
#define ZELQUENT_COMPAT_STOPSIGNAL_H

#include <atomic>

/**
 * The signals by which the system or an operator asks the daemon to stop (SIGTERM,
 * SIGINT) set *pflag, then write a byte to fdWake when it is a descriptor. False when a
 * handler could not be installed.
 */
bool InstallStopSignalHandlers(std::atomic<bool>* pflag, int fdWake = -1);

/**
 * A client that closes its connection before the reply is written must not end the
 * process: writing to such a socket then fails with an error instead of SIGPIPE.
 */
bool IgnoreBrokenPipeSignal();

#endif // ZELQUENT_COMPAT_STOPSIGNAL_H
