#ifndef ZELQUENT_MASTERNODE_MASTERNODEWALLET_H
#define ZELQUENT_MASTERNODE_MASTERNODEWALLET_H

// What the local masternode asks of the wallet, which lives in the layer above: whether it
// is locked, its balance, its spendable outputs, the key of an output and the locking of a
// collateral outpoint. Until the wallet installs its answer (and on a node without a
// wallet) the answer is that of no wallet: locked out of nothing, balance 0, no outputs,
// no keys, so the masternode can only be started from elsewhere (hot/cold).

#include "amount.h"
#include "key.h"
#include "primitives/transaction.h"

#include <optional>
#include <vector>

/** One spendable output of the wallet: where it is and what it pays. */
struct CWalletCollateralOutput {
    COutPoint outpoint;
    CTxOut txout;
};

class CMasternodeWallet
{
public:
    virtual ~CMasternodeWallet() = default;
    /** Whether a wallet is loaded at all. */
    virtual bool HasWallet() const { return false; }
    /** Encrypted: a pass phrase guards its keys. */
    virtual bool IsCrypted() const { return false; }
    /** Its keys may sign: not locked, nor unlocked for staking and anonymization only. */
    virtual bool IsUnlockedForSigning() const { return false; }
    /** Locks an encrypted wallet again. */
    virtual void Lock() {}
    /** Encrypted and locked: its keys cannot sign. */
    virtual bool IsLocked() const { return false; }
    virtual CAmount GetBalance() const { return 0; }
    /**
     * The spendable (not watch-only) outputs of trusted transactions, every coin type and
     * no zero values, in the wallet's order; the outpoints vUnlock are unlocked for the
     * listing and locked again after it. Takes cs_main, then only tries the wallet's lock:
     * nullopt when another thread holds it (or there is no wallet).
     */
    virtual std::optional<std::vector<CWalletCollateralOutput>> ListSpendableOutputs(
        const std::vector<COutPoint>& /* vUnlock */) const
    {
        return std::nullopt;
    }
    /** The private key of the key id; false when the wallet does not hold it. */
    virtual bool GetKey(const CKeyID& /* keyId */, CKey& /* keyOut */) const { return false; }
    /** Keeps the outpoint out of ordinary spending. */
    virtual void LockCoin(const COutPoint& /* outpoint */) {}
};

/**
 * The installed wallet answer (that of no wallet until start-up installs the wallet's).
 * Owner: start-up; tests install fakes. The object must outlive its installation; null
 * reinstalls the default.
 */
CMasternodeWallet& GetMasternodeWallet();
void SetMasternodeWallet(CMasternodeWallet* pWallet);

#endif // ZELQUENT_MASTERNODE_MASTERNODEWALLET_H
