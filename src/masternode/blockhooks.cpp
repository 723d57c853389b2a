#include "masternode/blockhooks.h"

#include "seam.h"

namespace {

// Synchronisation not started: nothing to maintain per block.
class CUnsyncedMasternodeBlockHooks : public CMasternodeBlockHooks
{
public:
    bool ShouldRunBlockHooks() const override { return false; }
    void MixingPoolNewBlock() override {}
    void PaymentsProcessBlock(int) override {}
    void BudgetNewBlock() override {}
};

CUnsyncedMasternodeBlockHooks defaultHooks;
CSeamSlot<CMasternodeBlockHooks> slot(defaultHooks);

} // namespace

CMasternodeBlockHooks& GetMasternodeBlockHooks() { return slot.Get(); }
void SetMasternodeBlockHooks(CMasternodeBlockHooks* pHooks) { slot.Set(pHooks); }
