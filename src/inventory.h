#ifndef ZELQUENT_INVENTORY_H
#define ZELQUENT_INVENTORY_H

// The inventory commands: "inv" (a peer announces objects; the ones we lack are asked
// for), "getdata" (a peer asks for objects; the get-data service answers) and "mempool"
// (a peer asks for the memory pool's contents, as announcements).

#include "chainlocks.h"
#include "protocol.h"
#include "streams.h"

#include <cstddef>
#include <vector>

class CNode;

/** The most items of one "inv" or "getdata", and of each "inv" answering "mempool". */
static const size_t MAX_INV_SZ = 50000;

/**
 * Reads an inventory vector of at most nMax items. A longer one is refused from its
 * count alone, before any item is read or any storage is taken for it: false, and the
 * stated count in nCount. Throws on a short or malformed stream.
 */
bool ReadBoundedInventory(CDataStream& vRecv, size_t nMax, std::vector<CInv>& vInv, uint64_t& nCount);

/** "inv": over MAX_INV_SZ items scores 20 and is refused; a send buffer past twice its
 *  limit while the items are processed scores 50 and is refused. */
bool ProcessInvMessage(CNode* pfrom, CDataStream& vRecv) LOCKS_EXCLUDED(cs_main);

/** "getdata": over MAX_INV_SZ items scores 20 and is refused; else queued and served. */
bool ProcessGetDataMessage(CNode* pfrom, CDataStream& vRecv) LOCKS_EXCLUDED(cs_main);

/**
 * "mempool": the pool's transactions (those the peer's filter wants, when it has one) as
 * "inv" messages of at most MAX_INV_SZ items. A walk of the whole pool under cs_main is
 * costly, so a connection gets one answer, and one more after each "filterload".
 */
bool ProcessMempoolMessage(CNode* pfrom) LOCKS_EXCLUDED(cs_main);

#endif // ZELQUENT_INVENTORY_H
