#ifndef ZELQUENT_WALLET_BLOCKHOOKS_H
#define ZELQUENT_WALLET_BLOCKHOOKS_H

// The wallet's turn after a new block was accepted: multisend and dust combining. The
// wallet is not built yet; until it is, the installed hooks are those of a node with no
// wallet loaded: nothing is switched on.

class CWalletBlockHooks
{
public:
    virtual ~CWalletBlockHooks() = default;

    /** A wallet is loaded and its multisend is on for stakes or for masternode rewards. */
    virtual bool IsMultiSendEnabled() const = 0;
    virtual void MultiSend() = 0;
    /** A wallet is loaded and its automatic dust combining is on. */
    virtual bool IsAutoCombineDustEnabled() const = 0;
    virtual void AutoCombineDust() = 0;
};

/**
 * The installed hooks. Owner: start-up installs the wallet's once one is loaded; tests
 * install fakes. The pointer is atomic; the object must outlive its installation. Null
 * reinstalls the default.
 */
CWalletBlockHooks& GetWalletBlockHooks();
void SetWalletBlockHooks(CWalletBlockHooks* pHooks);

#endif // ZELQUENT_WALLET_BLOCKHOOKS_H
