/*
 * Each call asks walletSeam afresh for the published wallet, so no pointer is kept between calls.
 * With none published, the answers are false, a zero balance or std::nullopt, and Lock and
 * LockCoin do nothing. Listing outputs can also go unanswered because the wallet is busy.
 */
#include "wallet/walletmasternode.h"

#include "chainlocks.h"
#include "wallet/availablecoins.h"
#include "wallet/wallet.h"
#include "wallet/walletseam.h"

CWalletMasternode walletMasternode;

bool CWalletMasternode::HasWallet() const
{
    return walletSeam.GetWallet() != nullptr;
}

bool CWalletMasternode::IsCrypted() const
{
    const CWallet* pwallet = walletSeam.GetWallet();
    return pwallet != nullptr && pwallet->IsCrypted();
}

// False for a wallet unlocked just for anonymizing, although IsLocked is false then too: the two
// are not opposites.
bool CWalletMasternode::IsUnlockedForSigning() const
{
    const CWallet* pwallet = walletSeam.GetWallet();
    return pwallet != nullptr && !pwallet->IsLocked() && !pwallet->fWalletUnlockAnonymizeOnly;
}

void CWalletMasternode::Lock()
{
    CWallet* pwallet = walletSeam.GetWallet();
    if (pwallet != nullptr)
        pwallet->Lock();
}

bool CWalletMasternode::IsLocked() const
{
    const CWallet* pwallet = walletSeam.GetWallet();
    return pwallet != nullptr && pwallet->IsLocked();
}

CAmount CWalletMasternode::GetBalance() const
{
    const CWallet* pwallet = walletSeam.GetWallet();
    return pwallet != nullptr ? pwallet->GetBalance() : 0;
}

// std::nullopt means the wallet was not read; an empty vector means it was read and had nothing
// spendable.
std::optional<std::vector<CWalletCollateralOutput>> CWalletMasternode::ListSpendableOutputs(
    const std::vector<COutPoint>& vUnlock) const
{
    CWallet* pwallet = walletSeam.GetWallet();
    if (pwallet == nullptr)
        return std::nullopt;
    LOCK(cs_main);
    // A busy wallet is not waited for: the caller tries again on its next tick.
    TRY_LOCK(pwallet->cs_wallet, lockWallet);
    if (!lockWallet)
        return std::nullopt;
    // Unlocking, listing and locking again share one hold of cs_wallet, so no other thread holding
    // it finds these outpoints released. Afterwards all of them are locked, even one that was not
    // before.
    for (const COutPoint& outpoint : vUnlock)
        pwallet->UnlockCoin(outpoint);
    std::vector<COutput> vCoins;
    pwallet->AvailableCoins(vCoins, true, nullptr, false, COINS_ALL, false, 1);
    for (const COutPoint& outpoint : vUnlock)
        pwallet->LockCoin(outpoint);

    std::vector<CWalletCollateralOutput> vOutputs;
    for (const COutput& out : vCoins) {
        if (!out.fSpendable)
            continue;
        vOutputs.push_back({COutPoint(out.tx->GetHash(), static_cast<uint32_t>(out.i)), out.tx->vout[out.i]});
    }
    return vOutputs;
}

bool CWalletMasternode::GetKey(const CKeyID& keyId, CKey& keyOut) const
{
    const CWallet* pwallet = walletSeam.GetWallet();
    return pwallet != nullptr && pwallet->GetKey(keyId, keyOut);
}

void CWalletMasternode::LockCoin(const COutPoint& outpoint)
{
    CWallet* pwallet = walletSeam.GetWallet();
    if (pwallet == nullptr)
        return;
    // Waits for a busy wallet, unlike the listing: the caller gets no result that could tell it to
    // retry.
    LOCK(pwallet->cs_wallet);
    pwallet->LockCoin(outpoint);
}
