#ifndef ZELQUENT_MASTERNODE_LOCKREQUESTS_H
#define ZELQUENT_MASTERNODE_LOCKREQUESTS_H

// Instant-lock requests that this node starts itself (the raw-transaction submit command,
// later the wallet's relay): the request is recorded in the lock store's request map and
// a lock entry is created for it; sending the "lq" message to peers is the caller's part.
// Until start-up installs the lock store, the installed service is the one of a node
// without the masternode network: it keeps no request and creates no lock.

class CTransaction;

class CLockRequestService
{
public:
    virtual ~CLockRequestService() {}
    /** Records tx in mapLockRequests under its hash; an entry already there stays. */
    virtual void AddLockRequest(const CTransaction& tx) = 0;
    /** Creates or refreshes the lock entry of tx; the lock height, 0 when no lock was made. */
    virtual int CreateNewLock(const CTransaction& tx) = 0;
};

/**
 * Installs the service. Owner: start-up installs the lock store once it exists; tests
 * install fakes. Set before other threads run; null restores the default.
 */
void SetLockRequestService(CLockRequestService* pService);

/** Forward to the installed service. */
void AddLockRequest(const CTransaction& tx);
int CreateNewLock(const CTransaction& tx);

#endif // ZELQUENT_MASTERNODE_LOCKREQUESTS_H
