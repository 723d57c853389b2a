#ifndef ZELQUENT_GETDATA_H
#define ZELQUENT_GETDATA_H

// The lookups that turn an inventory item into a local object: whether an announced
// object needs requesting at all, and the service of a peer's data requests.

#include "chainlocks.h"
#include "protocol.h"
#include "uint256.h"

class CNode;

/** Whether the object is here already (types without a store count as known). */
bool AlreadyHave(const CInv& inv) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Serves the peer's queued data requests from the front until its send buffer is full,
 * at most one block per call; answers "notfound" for the known-type items no store
 * holds. A block of ours that cannot be read takes the storage fatal-error path: the
 * node stops and the request stays unanswered.
 */
void ProcessGetData(CNode* pfrom) LOCKS_EXCLUDED(cs_main);

/** The extra confirmations of an instantly locked transaction; 0 until instant locks
 *  exist. */
int GetTransactionLockDepth(const uint256& hash);

#endif // ZELQUENT_GETDATA_H
