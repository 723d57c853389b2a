/*
 * Adapts the peer interface to real nodes by forwarding each call to the node itself, to the node
 * list or to the relay functions, keeping no state of its own.
 */
#include "nodepeernetwork.h"

#include "net.h"
#include "nodelist.h"
#include "relay.h"

NodeId CNodePeerNetwork::GetNodeId(const CNode& node) const { return node.GetId(); }

int CNodePeerNetwork::GetStartingHeight(const CNode& node) const { return node.nStartingHeight; }

void CNodePeerNetwork::ForEachNode(const std::function<void(CNode&)>& fn)
{
    // Held while fn runs, so the list stays stable, but a slow fn holds up every other user of it.
    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes)
        fn(*pnode);
}

void CNodePeerNetwork::PushGetBlocks(CNode& node, const CBlockLocator& locator, const uint256& hashStop)
{
    node.PushMessage("getblocks", locator, hashStop);
}

void CNodePeerNetwork::PushInventory(CNode& node, const CInv& inv) { node.PushInventory(inv); }

void CNodePeerNetwork::RelayTransaction(const CTransaction& tx) { RelayTransactionToPeers(tx); }

void CNodePeerNetwork::RelayTransactionLockReq(const CTransaction& tx, bool fRelayToAll)
{
    RelayTransactionLockReqToPeers(tx, fRelayToAll);
}

CNodePeerNetwork& NodePeerNetwork()
{
    static CNodePeerNetwork network;
    return network;
}
