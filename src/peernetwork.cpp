#include "peernetwork.h"

#include "logging.h"
#include "seam.h"

namespace {

// No P2P layer: no peer is connected, and a peer object made elsewhere is none of its own:
// it knows neither its id nor its height, and a message for it has no connection to go
// out on.
class CNoPeersNetwork : public CPeerNetwork
{
public:
    NodeId GetNodeId(const CNode&) const override { return -1; }
    int GetStartingHeight(const CNode&) const override { return -1; }
    void ForEachNode(const std::function<void(CNode&)>&) override {}
    void PushGetBlocks(CNode& node, const CBlockLocator&, const uint256&) override
    {
        LogIfCategory("net", "no P2P layer: getblocks for peer=%d not sent\n", GetNodeId(node));
    }
    void PushInventory(CNode& node, const CInv& inv) override
    {
        LogIfCategory("net", "no P2P layer: inventory %s for peer=%d not sent\n", inv.ToString(), GetNodeId(node));
    }
};

CNoPeersNetwork defaultNetwork;
CSeamSlot<CPeerNetwork> peerNetworkSlot(defaultNetwork);

} // namespace

void CPeerNetwork::RelayTransaction(const CTransaction& tx)
{
    LogIfCategory("net", "no P2P layer: transaction %s not relayed\n", tx.GetHash().ToString());
}

void CPeerNetwork::RelayTransactionLockReq(const CTransaction& tx, bool)
{
    LogIfCategory("net", "no P2P layer: lock request %s not relayed\n", tx.GetHash().ToString());
}

CPeerNetwork& GetPeerNetwork() { return peerNetworkSlot.Get(); }
void SetPeerNetwork(CPeerNetwork* pNetwork) { peerNetworkSlot.Set(pNetwork); }

void RelayTransaction(const CTransaction& tx) { peerNetworkSlot.Get().RelayTransaction(tx); }
void RelayTransactionLockReq(const CTransaction& tx, bool fRelayToAll)
{
    peerNetworkSlot.Get().RelayTransactionLockReq(tx, fRelayToAll);
}
