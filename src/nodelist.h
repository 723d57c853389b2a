#ifndef ZELQUENT_NODELIST_H
#define ZELQUENT_NODELIST_H

// The small process-wide state that the peer object, the network threads, the relays and
// message handling share: the node list, the wake-up of the message thread, the outbound
// slots and the queue of one-shot destinations.

#include "semaphore.h"
#include "sync.h"

#include <boost/thread/condition_variable.hpp>

#include <deque>
#include <string>
#include <vector>

class CNode;

/** Outbound slots; also the share of the connection limit kept free of inbound peers. */
static const int MAX_OUTBOUND_SLOTS = 16;
/** -maxconnections' default. */
static const int DEFAULT_MAX_PEER_CONNECTIONS = 125;

/**
 * The connected peers in creation order, under cs_vNodes, which also guards every
 * change of a node's reference count and is taken before any lock of a single node.
 * Owner: the socket thread and the connectors add and remove nodes; the shutdown's
 * clean-up empties it after the network threads are joined.
 */
extern CCriticalSection cs_vNodes;
extern std::vector<CNode*> vNodes GUARDED_BY(cs_vNodes);

/**
 * Wakes the message thread early (a notification only shortens its sleep; it waits with
 * a private mutex). Owner: the receive path notifies; the message thread waits.
 */
extern boost::condition_variable_any messageHandlerCondition;

/**
 * Destinations to connect to once, to fetch addresses, under cs_dequeOneShots. Owner:
 * start-up (-seednode), DNS seeding and the one-shot connector add; the connector takes.
 */
extern CCriticalSection cs_dequeOneShots;
extern std::deque<std::string> dequeOneShots GUARDED_BY(cs_dequeOneShots);

/**
 * The outbound connection slots, min(nMaxPeerConnections, 16) of them. Owner: StartNode
 * creates it (before the connectors start), StopNode posts every slot, the shutdown's
 * clean-up deletes it after the threads are joined; constant between.
 */
extern CSemaphore* semOutboundSlots;

/** The connection limit; constant after start-up, which sets it from -maxconnections. */
extern int nMaxPeerConnections;

/** Appends a destination to the one-shot queue (a text queued twice is tried twice). */
void AddOneShot(const std::string& strDest);

#endif // ZELQUENT_NODELIST_H
