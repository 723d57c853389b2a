#ifndef ZELQUENT_ORPHANTXS_H
#define ZELQUENT_ORPHANTXS_H

// The orphan pool: transactions from peers whose inputs spend outputs the node does not
// know yet, kept until a parent arrives, random eviction takes them or their sender goes.

#include "chainlocks.h"
#include "peernetwork.h"
#include "primitives/transaction.h"
#include "uint256.h"

#include <cstdint>
#include <map>
#include <set>

/** -maxorphantx's default. */
static const int64_t DEFAULT_MAX_ORPHAN_TRANSACTIONS = 100;
/** The largest orphan stored, in network bytes. */
static const unsigned int MAX_ORPHAN_TX_SIZE = 5000;

struct COrphanEntry {
    CTransaction tx;
    NodeId nFromPeer;
};

/**
 * The orphans by hash, and by the hash of each transaction they spend from (never an
 * empty set). Owner: the transaction handler adds and removes, FinalizePeerState drops a
 * peer's; the tests empty them between cases.
 */
extern std::map<uint256, COrphanEntry> mapOrphanTxs GUARDED_BY(cs_main);
extern std::map<uint256, std::set<uint256>> mapOrphanTxsByPrev GUARDED_BY(cs_main);

/** Stores tx unless it is there already or over MAX_ORPHAN_TX_SIZE bytes. */
bool AddOrphanTx(const CTransaction& tx, NodeId nFromPeer) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
void EraseOrphanTx(const uint256& hash) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** Evicts random orphans until at most nMaxOrphans remain; how many went. */
unsigned int LimitOrphanTxSize(unsigned int nMaxOrphans) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
void RemoveOrphansOfPeer(NodeId id) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** -maxorphantx, read now; negative values count as 0, large ones stop at 2^32 - 1. */
unsigned int MaxOrphanTransactions();

#endif // ZELQUENT_ORPHANTXS_H
