#ifndef ZELQUENT_PEERNETWORK_H
#define ZELQUENT_PEERNETWORK_H

// The P2P network layer as block processing and the RPC commands reach it, which sit
// below it: the least of it that they use, the peer number, a peer's id and starting
// height, and the sending of "getblocks", of block inventory and of loose transactions,
// all through CPeerNetwork. Start-up installs the P2P layer's network (CNodePeerNetwork,
// nodepeernetwork.h). The peer object CNode belongs to the P2P layer (net.h); below it,
// a peer is only a CNode reference to hand back to the network. The default network is a
// node without peers: its node list is empty and nothing reaches a wire.

#include "primitives/block.h"
#include "primitives/transaction.h"
#include "protocol.h"
#include "uint256.h"

#include <functional>

/** A peer's process-unique number. */
typedef int NodeId;

/** A connected peer (net.h, the P2P layer). */
class CNode;

class CPeerNetwork
{
public:
    virtual ~CPeerNetwork() = default;

    /** The peer's process-unique number. */
    virtual NodeId GetNodeId(const CNode& node) const = 0;
    /** The peer's best height from its "version" message; -1 when unknown. */
    virtual int GetStartingHeight(const CNode& node) const = 0;
    /** Calls fn for every connected peer, holding the node list's lock (cs_vNodes). */
    virtual void ForEachNode(const std::function<void(CNode&)>& fn) = 0;
    /** Queues a "getblocks" message with the locator and the stop hash to the peer. */
    virtual void PushGetBlocks(CNode& node, const CBlockLocator& locator, const uint256& hashStop) = 0;
    /** Queues the item for the peer's next inventory message unless the peer knows it. */
    virtual void PushInventory(CNode& node, const CInv& inv) = 0;

    // Loose transactions; without peers they reach nobody, which is what the base does.
    /** Announces tx to the peers and keeps it in the relay map for their requests. */
    virtual void RelayTransaction(const CTransaction& tx);
    /** Sends tx as an "lq" instant-lock request to every peer with fRelayToAll, else to the
     *  peers that relay transactions. */
    virtual void RelayTransactionLockReq(const CTransaction& tx, bool fRelayToAll);
};

/**
 * The installed network (the node without peers until something else is installed).
 * Owner: start-up installs the P2P layer once it exists; tests install fakes. The pointer
 * is atomic; the object must outlive its installation. Null reinstalls the default.
 */
CPeerNetwork& GetPeerNetwork();
void SetPeerNetwork(CPeerNetwork* pNetwork);

/** Forward to the installed network. */
void RelayTransaction(const CTransaction& tx);
void RelayTransactionLockReq(const CTransaction& tx, bool fRelayToAll = false);

#endif // ZELQUENT_PEERNETWORK_H
