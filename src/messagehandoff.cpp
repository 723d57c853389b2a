#include "messagehandoff.h"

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
    case 4: // tx lock request
    case 5: // tx lock vote
        slot = HandoffSlot::InstantLocks;
        return true;
    case 6: // spork
        slot = HandoffSlot::Sporks;
        return true;
    case 7: // mn winner
        slot = HandoffSlot::Payments;
        return true;
    case 9:  // mn budget vote
    case 10: // mn budget proposal
    case 11: // mn budget finalized
    case 12: // mn budget finalized vote
        slot = HandoffSlot::Budgets;
        return true;
    case 14: // mn announce
    case 15: // mn ping
    case 16: // mxtx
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
