/*
 * Adapts a CWallet to the interface the backup functions take, each override reading or calling
 * the wallet directly.
 */
#ifndef ZELQUENT_WALLET_WALLETBACKUPSOURCE_H
#define ZELQUENT_WALLET_WALLETBACKUPSOURCE_H

// The wallet as the backup code (walletbackup.h) sees it.

#include "wallet/wallet.h"
#include "wallet/walletbackup.h"

#include <string>

class WalletBackupSource : public CWalletBackupSource
{
public:
    explicit WalletBackupSource(CWallet& walletIn) : wallet(walletIn) {}
    bool IsFileBacked() const override { return wallet.fFileBacked; }
    std::string GetWalletFile() const override { return wallet.strWalletFile; }
    void NotifyWalletBacked(bool fSuccess, const std::string& strMessage) override
    {
        wallet.NotifyWalletBacked(fSuccess, strMessage);
    }

private:
    // A reference, not owned: the wallet must outlive this adapter, and later changes to it show
    // through.
    CWallet& wallet;
};

#endif // ZELQUENT_WALLET_WALLETBACKUPSOURCE_H
