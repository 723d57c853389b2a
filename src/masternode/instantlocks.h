#ifndef ZELQUENT_MASTERNODE_INSTANTLOCKS_H
#define ZELQUENT_MASTERNODE_INSTANTLOCKS_H

// The instant transaction locks' table of locked outpoints, mapLockedOutpoints (outpoint
// -> the transaction holding the lock), read by pool acceptance and block checks. Until
// start-up installs the lock store, the table is the one of a node that has seen no lock:
// empty.

class COutPoint;
class uint256;

class CLockedOutpoints
{
public:
    virtual ~CLockedOutpoints() {}
    // True, with the locking transaction's id, when outpoint is locked.
    virtual bool FindLockedOutpoint(const COutPoint& outpoint, uint256& txidLocking) const = 0;
    /** The block check refused a block for spending a locked outpoint another way. */
    virtual void BlockRefusedForLock() {}
};

/** The installed table; null restores the default. Set before other threads run. */
CLockedOutpoints& GetLockedOutpoints();
void SetLockedOutpoints(CLockedOutpoints* pTable);

bool FindLockedOutpoint(const COutPoint& outpoint, uint256& txidLocking);

#endif // ZELQUENT_MASTERNODE_INSTANTLOCKS_H
