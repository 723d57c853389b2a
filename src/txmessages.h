#ifndef ZELQUENT_TXMESSAGES_H
#define ZELQUENT_TXMESSAGES_H

// "tx" and "mxtx": a loose transaction from a peer, plain or signed by a masternode,
// offered to the memory pool. Only an accepted transaction is relayed; it may release
// orphans that were waiting for it. One with missing inputs waits as an orphan; an
// invalid one earns the peer a "reject" and its score.

#include "chainlocks.h"
#include "streams.h"

#include <string>

class CNode;

/** False only for an "mxtx" whose masternode signature does not verify. */
bool ProcessTxMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv) LOCKS_EXCLUDED(cs_main);

#endif // ZELQUENT_TXMESSAGES_H
