#ifndef ZELQUENT_OUTBOUNDCONNECTIONS_H
#define ZELQUENT_OUTBOUNDCONNECTIONS_H

// The node's outbound connections: "opencon" fills the outbound slots with the -connect
// destinations or with addresses from the address manager and opens the one-shots;
// "addcon" keeps the -addnode peers connected.

#include "netbase.h"
#include "protocol.h"
#include "sync.h"

#include <set>
#include <string>
#include <vector>

class CNode;
class CSemaphoreGrant;

/**
 * The added nodes (-addnode and the addnode command), under cs_vAddedNodeNames, and every
 * service they resolved to, under cs_setAddedNodeServices; both leaves. Owner: "addcon"
 * fills them from -addnode; the RPC command adds and removes names; tests empty them.
 */
extern CCriticalSection cs_vAddedNodeNames;
extern std::vector<std::string> vAddedNodeNames GUARDED_BY(cs_vAddedNodeNames);
extern CCriticalSection cs_setAddedNodeServices;
extern std::set<CService> setAddedNodeServices GUARDED_BY(cs_setAddedNodeServices);

/**
 * Connects to the destination (a "host[:port]" text) or else to the address, creates the
 * outbound node and puts it into vNodes; the node comes back with one reference for the
 * caller. An existing node of the same address and port comes back instead (with one
 * more reference). Null when the address is our own or the connection failed.
 */
CNode* ConnectNode(CAddress addrConnect, const char* pszDest = nullptr, bool fConnectToMasternode = false);

/**
 * Opens a network node unless the address is our own, banned or already connected (by
 * address or name), or the destination already has a node; the grant, when given, moves
 * into the node. True when a node was connected.
 */
bool OpenNetworkConnection(const CAddress& addrConnect, CSemaphoreGrant* grantOutbound = nullptr,
                           const char* pszDest = nullptr, bool fOneShot = false);

/**
 * Makes a node from ConnectNode a network node, with the grant and the one-shot mark, and
 * its reference the node list's. A node that is already a network or inbound node (another
 * thread connected to the address first) keeps its owner: the reference is given back and
 * the result is false.
 */
bool ClaimNetworkNode(CNode* pnode, CSemaphoreGrant* grantOutbound, bool fOneShot);

/** Opens the front of the one-shot queue when a slot is free; a failure queues it again. */
void OpenOneShotConnection();

/** One round of -connect mode (pass counts from 0): the one-shots, then each destination but "0". */
void OpenConnectDestinations(const std::vector<std::string>& vConnect, int nPass);

/**
 * One round of automatic mode after its one-shot step: waits for a slot, adds the fixed
 * seeds once when the address manager is still empty 60 s after nStart, and opens the
 * best candidate outside the groups of our outbound peers.
 */
void OpenAutomaticOutbound(int64_t nStart, bool& fFixedSeedsAdded);

void ThreadOpenOutbound();
void ThreadAddedNodes();

#endif // ZELQUENT_OUTBOUNDCONNECTIONS_H
