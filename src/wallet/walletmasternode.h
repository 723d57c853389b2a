#ifndef ZELQUENT_WALLET_WALLETMASTERNODE_H
#define ZELQUENT_WALLET_WALLETMASTERNODE_H

// The wallet's answers to the local masternode (masternode/masternodewallet.h), from the
// published wallet (walletSeam); with none published, those of no wallet.

#include "masternode/masternodewallet.h"

class CWalletMasternode : public CMasternodeWallet
{
public:
    bool HasWallet() const override;
    bool IsCrypted() const override;
    bool IsUnlockedForSigning() const override;
    void Lock() override;
    bool IsLocked() const override;
    CAmount GetBalance() const override;
    std::optional<std::vector<CWalletCollateralOutput>> ListSpendableOutputs(
        const std::vector<COutPoint>& vUnlock) const override;
    bool GetKey(const CKeyID& keyId, CKey& keyOut) const override;
    void LockCoin(const COutPoint& outpoint) override;
};

/** The wallet's answers. Guard: none needed (no state). Owner: start-up installs it. */
extern CWalletMasternode walletMasternode;

#endif // ZELQUENT_WALLET_WALLETMASTERNODE_H
