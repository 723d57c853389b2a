#ifndef ZELQUENT_RPC_BLOCKCHANGE_H
#define ZELQUENT_RPC_BLOCKCHANGE_H

#include "chainlocks.h"
#include "sync.h"
#include "uint256.h"

#include <boost/thread/condition_variable.hpp>

#include <cstdint>

/**
 * The block-change notification of the block-wait commands: the latest announced tip
 * and the condition those commands sleep on. While the RPC layer runs, start-up connects
 * RPCNotifyBlockChange to the UI hub's block-tip signal; the commands wait while the RPC
 * layer runs, and when it stops WakeBlockWaiters releases every waiter so that the HTTP
 * server's wait for its workers ends.
 */
struct NotifiedBlock {
    uint256 hash;
    int32_t height = 0;
};

/** Leaf lock (doc/lockorder.md): a waiting command holds it alone. */
extern CMutex cs_notifiedBlock ACQUIRED_AFTER(cs_main);
/** The latest announced tip; hash zero and height 0 before the first announcement (and
 *  after the tests between cases). */
extern NotifiedBlock notifiedBlock GUARDED_BY(cs_notifiedBlock);
/** Waited on with cs_notifiedBlock (WAIT_LOCK), so waits stay interruption points. */
extern boost::condition_variable_any cond_notifiedBlock;

/**
 * Records the indexed block of that hash as the latest tip and wakes every waiter. A hash
 * the index does not hold, or an ancestor of the block recorded last (a notification that
 * arrived late), changes nothing. Takes cs_main for the lookup.
 */
void RPCNotifyBlockChange(const uint256& hashBlock);

/**
 * Wakes every waiter of cond_notifiedBlock. The notification is made under
 * cs_notifiedBlock: a waiter that tested the RPC running flag before it was cleared is
 * either asleep already (and woken) or tests it again after this call.
 */
void WakeBlockWaiters();

#endif // ZELQUENT_RPC_BLOCKCHANGE_H
