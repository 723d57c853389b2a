#ifndef ZELQUENT_MASTERNODE_TRANSACTIONLOCKS_H
#define ZELQUENT_MASTERNODE_TRANSACTIONLOCKS_H

// What the wallet reads of the instant transaction locks: the votes a transaction's lock
// has collected and the depth a lock adds. Until start-up installs the lock store,
// the installed answer is that of a node that has seen no lock, with the default depth.

class uint256;

/** Confirmations an instant lock adds to a shallow transaction by default (-vexlitxdepth). */
static const int DEFAULT_INSTANT_LOCK_DEPTH = 5;

class CTransactionLockVotes
{
public:
    virtual ~CTransactionLockVotes() {}
    /** The vote count of the transaction's lock; -1 when instant locks are off or the
     *  transaction holds no lock. */
    virtual int CountLockSignatures(const uint256& txid) const = 0;
    /** Confirmations a lock adds: -vexlitxdepth, 0 with -enablevexlitx=0. */
    virtual int GetLockDepth() const = 0;
    /** The confirmations the transaction's lock adds: GetLockDepth for a lock of six or
     *  more signatures, else 0. */
    virtual int GetTransactionLockDepth(const uint256& /*txid*/) const { return 0; }
};

/** The installed answer; null restores the default. Set before other threads run. */
CTransactionLockVotes& GetTransactionLockVotes();
void SetTransactionLockVotes(CTransactionLockVotes* pVotes);

#endif // ZELQUENT_MASTERNODE_TRANSACTIONLOCKS_H
