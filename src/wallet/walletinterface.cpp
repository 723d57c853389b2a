/*
 * Supplies the base class's no-wallet answers and holds the process-wide slot that
 * SetWalletInterface fills and GetWalletInterface reads.
 */
#include "wallet/walletinterface.h"

#include "logging.h"
#include "seam.h"

namespace {

// Defined before walletSlot, which takes it as its fallback: objects of one source file are
// constructed in order, so the slot never refers to an unbuilt default.
CNoWallet noWallet;
CSeamSlot<CWalletInterface> walletSlot(noWallet);

} // namespace

bool CWalletInterface::IsMyZerocoinSpend(const CBigNum&)
{
    return false;
}

bool CWalletInterface::SetMintUnspent(const CBigNum&)
{
    return LogError("%s: did not find mint", "SetMintUnspent");
}

void CWalletInterface::NotifyZerocoinChanged(const std::string&, const std::string&, int) {}

void CWalletInterface::AddBlockTransaction(const CTransaction&, const CBlock&, uint32_t) {}

bool CWalletInterface::IsMyMint(const CBigNum&)
{
    return false;
}

void CWalletInterface::UpdateMint(const CBigNum&, int, const uint256&, int) {}

std::unique_ptr<CBlockKeyReservation> CWalletInterface::ReserveBlockKey()
{
    return nullptr;
}

std::unique_ptr<CWalletKeysView> CWalletInterface::ViewKeys()
{
    return nullptr;
}

CWalletInterface& GetWalletInterface()
{
    return walletSlot.Get();
}

void SetWalletInterface(CWalletInterface* pwallet)
{
    walletSlot.Set(pwallet);
}
