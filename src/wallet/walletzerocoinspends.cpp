#include "wallet/walletzerocoinspends.h"

#include "logging.h"
#include "seam.h"

namespace {

// No wallet loaded: no serial is the wallet's, so the other calls never come.
class CNoWalletZerocoinSpends : public CWalletZerocoinSpends
{
public:
    bool IsMyZerocoinSpend(const CBigNum&) override { return false; }
    bool SetMintUnspent(const CBigNum&) override { return LogError("%s: did not find mint", "SetMintUnspent"); }
    void NotifyZerocoinChanged(const std::string&, const std::string&, int) override {}
    void AddBlockTransaction(const CTransaction&, const CBlock&, uint32_t) override {}
};

// Declared before the slot because the slot's constructor takes it, and objects in one file are
// constructed in order.
CNoWalletZerocoinSpends noWallet;
CSeamSlot<CWalletZerocoinSpends> slot(noWallet);

} // namespace

CWalletZerocoinSpends& GetWalletZerocoinSpends() { return slot.Get(); }
void SetWalletZerocoinSpends(CWalletZerocoinSpends* pWallet) { slot.Set(pWallet); }
