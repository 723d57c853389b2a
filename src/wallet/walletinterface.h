#ifndef ZELQUENT_WALLET_WALLETINTERFACE_H
#define ZELQUENT_WALLET_WALLETINTERFACE_H

/**
 * What the node asks of the wallet subsystem before that subsystem is built: whether a
 * wallet is loaded (the RPC layer's help list and the before-command hook leave out and
 * refuse the commands that need one), and the wallet's turn after block processing
 * accepted a new block (multisend, dust combining). The default answers as the daemon
 * without a wallet does.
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

    // After a new block: multisend runs when a loaded wallet has it on for stakes or for
    // masternode rewards, dust combining when a loaded wallet has it on. Off without a
    // wallet.
    virtual bool IsMultiSendEnabled() const { return false; }
    virtual void MultiSend() {}
    virtual bool IsAutoCombineDustEnabled() const { return false; }
    virtual void AutoCombineDust() {}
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
