#ifndef ZELQUENT_SHUTDOWN_H
#define ZELQUENT_SHUTDOWN_H

#include <atomic>

/**
 * The shutdown request. Any thread (and the stop signals) may ask the daemon to stop;
 * a request only sets a flag, which the main thread's wait polls before it interrupts the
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

/** Sets fStopRequested and returns at once. */
void StartShutdown();
/** Whether fStopRequested or fShutdownPrepared is set. */
bool ShutdownRequested();

#endif // ZELQUENT_SHUTDOWN_H
