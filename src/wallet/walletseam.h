#ifndef ZELQUENT_WALLET_WALLETSEAM_H
#define ZELQUENT_WALLET_WALLETSEAM_H

// The wallet as the layers below it see it (CWalletInterface), and the one place the
// wallet commands find it. Start-up loads the wallet while JSON-RPC already runs, so the
// wallet is published here only once it is fully loaded, rescanned and synchronised:
// until then the commands that need it answer the warm-up error.

#include "wallet/walletinterface.h"

#include <atomic>
#include <cstdint>

class CWallet;

class CWalletSeam : public CWalletInterface
{
public:
    bool IsWalletLoaded() const override { return pwalletPublished.load() != nullptr; }
    bool IsWalletLoading() const override { return fEnabled.load() && pwalletPublished.load() == nullptr; }
    void AddBlockTransaction(const CTransaction& tx, const CBlock& block, uint32_t nTimeReceived) override;
    std::unique_ptr<CBlockKeyReservation> ReserveBlockKey() override;
    void GenerateCoins(bool fGenerate, int nThreads) override;
    void RunStakeMinter() override;
    std::unique_ptr<CWalletKeysView> ViewKeys() override;
    bool IsMyZerocoinSpend(const CBigNum& bnSerial) override;
    bool SetMintUnspent(const CBigNum& bnSerial) override;
    bool IsMyMint(const CBigNum& bnValue) override;
    void UpdateMint(const CBigNum& bnValue, int nHeight, const uint256& txid, int nDenomination) override;
    bool IsMultiSendEnabled() const override;
    void MultiSend() override;
    bool IsAutoCombineDustEnabled() const override;
    void AutoCombineDust() override;

    /** Whether start-up will load a wallet (not -disablewallet); set before the servers
     *  start. */
    void SetEnabled(bool fEnabledIn) { fEnabled = fEnabledIn; }
    /** Makes the loaded wallet reachable; null withdraws it (shutdown, before deleting). */
    void Publish(CWallet* pwallet) { pwalletPublished = pwallet; }
    /** The published wallet, or null while none is loaded. */
    CWallet* GetWallet() const { return pwalletPublished.load(); }

private:
    std::atomic<bool> fEnabled{false};
    std::atomic<CWallet*> pwalletPublished{nullptr};
};

/**
 * The process's wallet seam. Owner: start-up installs it as the wallet interface, enables
 * it in phase 5 and publishes the wallet at the end of that phase; shutdown withdraws the
 * wallet before deleting it. Guard: atomic members; the object is built before main with
 * nothing but constants.
 */
extern CWalletSeam walletSeam;

#endif // ZELQUENT_WALLET_WALLETSEAM_H
