#ifndef ZELQUENT_NETTXRELAY_H
#define ZELQUENT_NETTXRELAY_H

// Sending loose transactions to peers, as the P2P network layer does it: an inventory
// announcement of an ordinary transaction, or the transaction itself as an "lq"
// instant-lock request. That layer is not built yet; until it is, the installed relay is
// the one of a node without peers: nothing reaches a wire.

class CTransaction;

class CTransactionRelay
{
public:
    virtual ~CTransactionRelay() {}
    /** Announces tx to the peers and keeps it in the relay map for their requests. */
    virtual void RelayTransaction(const CTransaction& tx) = 0;
    /** Sends tx as "lq" to every peer with fRelayToAll, else to peers that relay transactions. */
    virtual void RelayTransactionLockReq(const CTransaction& tx, bool fRelayToAll) = 0;
};

/**
 * The installed relay. Owner: start-up installs the P2P layer's once it exists; tests
 * install fakes. Set before other threads run; null restores the default.
 */
CTransactionRelay& GetTransactionRelay();
void SetTransactionRelay(CTransactionRelay* pRelay);

/** Forward to the installed relay. */
void RelayTransaction(const CTransaction& tx);
void RelayTransactionLockReq(const CTransaction& tx, bool fRelayToAll = false);

#endif // ZELQUENT_NETTXRELAY_H
