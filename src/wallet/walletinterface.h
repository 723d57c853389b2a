#ifndef ZELQUENT_WALLET_WALLETINTERFACE_H
#define ZELQUENT_WALLET_WALLETINTERFACE_H

/**
 * What the node asks of the wallet subsystem before that subsystem is built: only
 * whether a wallet is loaded (the RPC layer's help list and the before-command hook leave
 * out and refuse the commands that need one). The default answers as the daemon without a
 * wallet does.
 *
 * Owner: start-up installs an implementation before the servers start (the wallet, once
 * built); tests install fakes. The object must outlive every caller.
 */
class CWalletInterface
{
public:
    virtual ~CWalletInterface() {}
    /** Whether a wallet is loaded (the process-wide wallet exists). */
    virtual bool IsWalletLoaded() const = 0;
};

/** The initial state: no wallet. */
class CNoWallet : public CWalletInterface
{
public:
    bool IsWalletLoaded() const override { return false; }
};

/** The installed implementation, CNoWallet until another is installed. */
CWalletInterface& GetWalletInterface();
/** Installs an implementation; null restores the default. */
void SetWalletInterface(CWalletInterface* pwallet);

#endif // ZELQUENT_WALLET_WALLETINTERFACE_H
