/*
 * Stores a master seed through the key store and keeps the slot that holds the process's zerocoin
 * wallet. Until one is installed, the default object answers, using the shared SetMasterSeed
 * below.
 */
#include "wallet/zerocoinseedinterface.h"

#include "logging.h"
#include "seam.h"
#include "wallet/cryptokeystore.h"
#include "wallet/walletdb.h"

#include <exception>

namespace {

CNoZerocoinWallet noZerocoinWallet;
CSeamSlot<CZerocoinSeedInterface> zerocoinSeedSlot(noZerocoinWallet);

} // namespace

bool CZerocoinSeedInterface::SetMasterSeed(CCryptoKeyStore& store, const uint256& seedMaster, bool fResetCount)
{
    // Comes first, so a locked store is left with its seed and counter untouched.
    if (store.IsCrypted() && store.IsLocked())
        return false;
    if (seedMaster != uint256() && !store.AddDeterministicSeed(seedMaster))
        return LogError("%s: failed to set master seed.", "SetMasterSeed");
    if (fResetCount) {
        // Database errors arrive as exceptions and become a logged false; the seed step has
        // already run by then.
        try {
            CWalletDB walletdb(store.GetSeedWalletFile());
            walletdb.WriteZZELQCount(0);
        } catch (const std::exception& e) {
            return LogError("%s: %s", "SetMasterSeed", e.what());
        }
    }
    return true;
}

CZerocoinSeedInterface& GetZerocoinSeedInterface()
{
    return zerocoinSeedSlot.Get();
}

void SetZerocoinSeedInterface(CZerocoinSeedInterface* pzwallet)
{
    zerocoinSeedSlot.Set(pzwallet);
}
