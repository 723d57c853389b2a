#include "messagehandoff.h"

#include "protocol.h"
#include "seam.h"

namespace {

class CUnbuiltSubsystem : public CMessageHandoff
{
public:
    void ProcessMessage(CNode*, const std::string&, CDataStream&) override {}
    bool AlreadyHave(const CInv&) override { return true; }
    bool ProcessGetData(CNode*, const CInv&) override { return false; }
};

CUnbuiltSubsystem unbuilt;
CSeamSlot<CMessageHandoff> slots[HANDOFF_SLOT_COUNT] = {
    CSeamSlot<CMessageHandoff>(unbuilt), CSeamSlot<CMessageHandoff>(unbuilt), CSeamSlot<CMessageHandoff>(unbuilt),
    CSeamSlot<CMessageHandoff>(unbuilt), CSeamSlot<CMessageHandoff>(unbuilt), CSeamSlot<CMessageHandoff>(unbuilt)};

} // namespace

CMessageHandoff& GetMessageHandoff(HandoffSlot slot) { return slots[static_cast<int>(slot)].Get(); }

void SetMessageHandoff(HandoffSlot slot, CMessageHandoff* pHandoff) { slots[static_cast<int>(slot)].Set(pHandoff); }

bool HandoffSlotOfType(int nType, HandoffSlot& slot)
{
    switch (nType) {
    case MSG_TXLOCK_REQUEST:
    case MSG_TXLOCK_VOTE:
        slot = HandoffSlot::InstantLocks;
        return true;
    case MSG_SPORK:
        slot = HandoffSlot::Sporks;
        return true;
    case MSG_MASTERNODE_WINNER:
        slot = HandoffSlot::Payments;
        return true;
    case MSG_BUDGET_VOTE:
    case MSG_BUDGET_PROPOSAL:
    case MSG_BUDGET_FINALIZED:
    case MSG_BUDGET_FINALIZED_VOTE:
        slot = HandoffSlot::Budgets;
        return true;
    case MSG_MASTERNODE_ANNOUNCE:
    case MSG_MASTERNODE_PING:
    case MSG_MASTERNODE_SIGNED_TX:
        slot = HandoffSlot::MasternodeList;
        return true;
    default:
        return false;
    }
}

void HandOffMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv)
{
    // Each subsystem reads only its own commands, so one stream serves them all.
    for (CSeamSlot<CMessageHandoff>& slot : slots)
        slot.Get().ProcessMessage(pfrom, strCommand, vRecv);
}

void ResetMessageHandoffs()
{
    for (CSeamSlot<CMessageHandoff>& slot : slots)
        slot.Set(nullptr);
}
