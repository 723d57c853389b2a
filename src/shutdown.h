#ifndef ZELQUENT_SHUTDOWN_H
#define ZELQUENT_SHUTDOWN_H

#include <atomic>

/**
 * The shutdown request. Any thread (and the stop signals) may ask the daemon to stop;
 * a request sets a flag and wakes the main thread's wait, which then interrupts the
 * servers and runs the ordered shutdown. Long loops poll ShutdownRequested to end early.
 *
 * Both flags are atomic and need only eventual visibility. Owner: start-up and shutdown;
 * the tests between cases clear both.
 */

/** Set by StartShutdown, the stop signals, PrepareShutdown and the import thread; only the
 *  start-up stage clears it (when the operator agrees to rebuild the block database). */
extern std::atomic<bool> fStopRequested;
/** Set when PrepareShutdown begins; only the tests between cases clear it. */
extern std::atomic<bool> fShutdownPrepared;
/** Set by StartShutdownAfterFatalError (the fatal storage error); only the tests between
 *  cases clear it. The process then ends with a failure status: a supervisor must not take
 *  a stop that a full disk or a failed database forced for a normal one. */
extern std::atomic<bool> fStopForcedByFatalError;

/** Sets fStopRequested, wakes WaitForShutdownRequest and returns at once. */
void StartShutdown();
/** Sets fStopForcedByFatalError, then StartShutdown. */
void StartShutdownAfterFatalError();
/** Whether fStopRequested or fShutdownPrepared is set. */
bool ShutdownRequested();

/**
 * Blocks until ShutdownRequested: woken by StartShutdown and by the stop signals
 * installed with ShutdownWakeDescriptor, with no polling. A flag set directly does not
 * wake it; only where no wake-up pipe could be made does it look every 200 ms.
 */
void WaitForShutdownRequest();
/** The descriptor the stop signal handlers write to so the wait wakes; -1 without one. */
int ShutdownWakeDescriptor();

#endif // ZELQUENT_SHUTDOWN_H
