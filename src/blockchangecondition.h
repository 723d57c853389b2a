#ifndef ZELQUENT_BLOCKCHANGECONDITION_H
#define ZELQUENT_BLOCKCHANGECONDITION_H

#include "chainlocks.h"
#include "sync.h"

#include <boost/thread/condition_variable.hpp>

#include <cstdint>

/**
 * The chain's block-change condition: the tip update notifies it (all waiters) whenever
 * the tip changes, the long-polling block-template command waits on it while RPC runs,
 * and the RPC stop hook wakes it. Defined in blockchangecondition.cpp. Owner: built before
 * `main` (nothing but a lock and an empty condition), never reset.
 */

/** Paired with cvBlockChange and taken only around it; a leaf lock (doc/lockorder.md). */
extern CMutex csBestBlock ACQUIRED_AFTER(cs_main);
/** Wait under WAIT_LOCK(csBestBlock), so that waits stay interruption points. */
extern boost::condition_variable_any cvBlockChange;
/** Counts the tip changes, moved by the tip update before it notifies: a waiter that read
 *  it together with the tip under cs_main misses no change that came before it slept.
 *  Only ever grows, never reset. */
extern uint64_t nBlockChangeCount GUARDED_BY(csBestBlock);

#endif // ZELQUENT_BLOCKCHANGECONDITION_H
