#ifndef ZELQUENT_RELAY_H
#define ZELQUENT_RELAY_H

// The operations over the node list that the rest of the node uses to reach its peers:
// relaying inventory, transactions and lock requests, looking peers up, and advertising
// our own address to one peer.

#include "netbase.h"
#include "primitives/transaction.h"
#include "protocol.h"
#include "streams.h"
#include "sync.h"

#include <deque>
#include <map>
#include <string>
#include <utility>

class CNode;

/**
 * The relay store: transactions as relayed, by item, for the "getdata" answers of message
 * handling, with their expiry times (900 s after the relay) in relay order; under
 * cs_mapRelay, a leaf. Owner: RelayTransaction adds and expires entries; tests empty it.
 */
extern CCriticalSection cs_mapRelay;
extern std::map<CInv, CDataStream> mapRelay GUARDED_BY(cs_mapRelay);
extern std::deque<std::pair<int64_t, CInv>> vRelayExpiration GUARDED_BY(cs_mapRelay);

/** Offers the item to every peer of the active protocol (masternode-layer items not to
 *  peers that announce only service 16 or only 32). */
void RelayInv(const CInv& inv);
/** Serializes tx and relays it as below. */
void RelayTransactionToPeers(const CTransaction& tx);
/** Files tx in the relay store for 15 minutes and offers it to every peer that relays
 *  transactions and whose filter (if any) wants it. */
void RelayTransactionToPeers(const CTransaction& tx, const CDataStream& ss);
/** Sends tx as "lq" to every peer, or only to those that relay transactions. */
void RelayTransactionLockReqToPeers(const CTransaction& tx, bool fRelayToAll);

/** The first connected node that matches, or null; no reference is taken for the caller. */
CNode* FindNode(const CNetAddr& ip);
CNode* FindNode(const CSubNet& subNet);
CNode* FindNode(const std::string& strAddrName);
/** Address and port; on the regression-test network the address alone. */
CNode* FindNode(const CService& addr);

/** Discovery is on and the peer's address and its view of ours are routable, ours on a
 *  network that is not limited. */
bool IsPeerAddrLocalGood(CNode* pnode);
/** Queues our own address to the peer when due (listening, handshake done). */
void AdvertizeLocal(CNode* pnode);

#endif // ZELQUENT_RELAY_H
