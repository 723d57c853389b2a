#include "peerstate.h"

#include "seam.h"

namespace {

class CNoPeerStates : public CPeerStates
{
public:
    void MarkBlockAsReceived(const uint256&) override {}
    void Misbehaving(NodeId, int, const std::string&) override {}
    CBlockSpamFilter* GetBlockSpamFilter(NodeId) override { return nullptr; }
    bool QueueBlockReject(NodeId, const BlockRejectNotice&) override { return false; }
};

CNoPeerStates defaultStates;
CSeamSlot<CPeerStates> peerStatesSlot(defaultStates);

} // namespace

CPeerStates& GetPeerStates() { return peerStatesSlot.Get(); }
void SetPeerStates(CPeerStates* pStates) { peerStatesSlot.Set(pStates); }

void MarkBlockAsReceived(const uint256& hash)
{
    GetPeerStates().MarkBlockAsReceived(hash);
}

void Misbehaving(NodeId id, int nHowMuch, const std::string& strReason)
{
    GetPeerStates().Misbehaving(id, nHowMuch, strReason);
}
