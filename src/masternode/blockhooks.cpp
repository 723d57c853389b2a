/*
 * Keeps the slot behind the per-block masternode hooks: until another object is installed, it
 * hands out a default that answers false and has empty methods, so block processing can call
 * through it without testing for null.
 */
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
CSeamSlot<CMasternodeBlockHooks> masternodeBlockHooksSlot(defaultHooks);

} // namespace

CMasternodeBlockHooks& GetMasternodeBlockHooks() { return masternodeBlockHooksSlot.Get(); }
void SetMasternodeBlockHooks(CMasternodeBlockHooks* pHooks) { masternodeBlockHooksSlot.Set(pHooks); }
