#ifndef ZELQUENT_NODEPEERNETWORK_H
#define ZELQUENT_NODEPEERNETWORK_H

#include "peernetwork.h"

/** The peer network over the node list, as block processing and RPC reach it. */
class CNodePeerNetwork : public CPeerNetwork
{
public:
    NodeId GetNodeId(const CNode& node) const override;
    int GetStartingHeight(const CNode& node) const override;
    void ForEachNode(const std::function<void(CNode&)>& fn) override;
    void PushGetBlocks(CNode& node, const CBlockLocator& locator, const uint256& hashStop) override;
    void PushInventory(CNode& node, const CInv& inv) override;
    void RelayTransaction(const CTransaction& tx) override;
    void RelayTransactionLockReq(const CTransaction& tx, bool fRelayToAll) override;
};

/** The process-wide instance start-up installs (built on first use). */
CNodePeerNetwork& NodePeerNetwork();

#endif // ZELQUENT_NODEPEERNETWORK_H
