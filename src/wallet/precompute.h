#ifndef ZELQUENT_WALLET_PRECOMPUTE_H
#define ZELQUENT_WALLET_PRECOMPUTE_H

// The spend precomputer: with -precompute a thread of the wallet that owns the store
// precomputes.dat for the life of the process and asks the stake selection, once per
// cycle, for the zerocoin inputs whose witnesses it would bring up to date. That
// selection yields none in its precompute mode, so the thread keeps the store and waits.

#include <atomic>

class CWallet;

// The spend cache's flags, shared by clearspendcache and the precomputer. Owner: the
// precomputer clears them at the start of each cycle; the unit tests put them back
// between cases (ResetPrecomputeFlags).
/** Set by clearspendcache after it emptied the tracker's spend cache. */
extern std::atomic<bool> fSpendCacheClearRequested;
/** Set by clearspendcache while the spend cache's lock is busy: a request to let it go. */
extern std::atomic<bool> fReleaseSpendCacheLock;

/** Both flags cleared, as the process starts. */
void ResetPrecomputeFlags();

/**
 * The thread's entry ("zelquent-precomputer"): runs the wallet's PrecomputeSpends until
 * the thread is interrupted, logging how it ended; rethrows nothing.
 */
void ThreadPrecomputeSpends(CWallet* pwallet);

#endif // ZELQUENT_WALLET_PRECOMPUTE_H
