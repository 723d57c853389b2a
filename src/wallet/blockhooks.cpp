#include "wallet/blockhooks.h"

#include "seam.h"

namespace {

class CNoWalletBlockHooks : public CWalletBlockHooks
{
public:
    bool IsMultiSendEnabled() const override { return false; }
    void MultiSend() override {}
    bool IsAutoCombineDustEnabled() const override { return false; }
    void AutoCombineDust() override {}
};

CNoWalletBlockHooks defaultHooks;
CSeamSlot<CWalletBlockHooks> slot(defaultHooks);

} // namespace

CWalletBlockHooks& GetWalletBlockHooks() { return slot.Get(); }
void SetWalletBlockHooks(CWalletBlockHooks* pHooks) { slot.Set(pHooks); }
