#ifndef ZELQUENT_PAYEERECHECK_H
#define ZELQUENT_PAYEERECHECK_H

// The P2P side of the recheck of blocks refused for their payee (payeerefusals.h): after
// a change of the payee view, each such block this node lacks is asked again of one
// connected peer that sent or announced it, without waiting for a new announcement, and
// the best chain is activated again when a stored one was reconsidered.

#include <cstdint>
#include <vector>

class CNode;

/**
 * Runs a recheck when one is due (StartPayeeRecheck, with the wall clock nNowMicros): one
 * "getdata" per peer for the blocks it is asked for, each block of the newest of its
 * sources among vPeers that is connected, past its handshake and asked for fewer than
 * MAX_RECHECK_BLOCKS_PER_PEER blocks so far. Takes cs_main, then each peer's send lock with
 * cs_main released, and activates the best chain without either.
 */
void RecheckPayeeRefusals(const std::vector<CNode*>& vPeers, int64_t nNowMicros);

#endif // ZELQUENT_PAYEERECHECK_H
