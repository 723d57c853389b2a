#ifndef ZELQUENT_MASTERNODE_MASTERNODESIGNEDTXS_H
#define ZELQUENT_MASTERNODE_MASTERNODESIGNEDTXS_H

// Transactions that a listed masternode signed and sent as "mxtx": the check against the
// masternode's current list entry, and the store (mapMasternodeSignedTxs) that memory-pool
// acceptance favours, inventory type 16 announces and getdata serves.
//
// A record is kept only once the memory pool took its transaction, and only while it is
// useful: it goes when its transaction has left the pool (mined, above all) or after an
// hour, and the store is capped, oldest out.

#include "masternode/mixingbroadcasts.h"
#include "messagehandoff.h"
#include "primitives/transaction.h"
#include "sync.h"
#include "uint256.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

/** The masternode's signed text of an "mxtx": the transaction id in hex, then the signing
 *  time in decimal, without a separator. */
std::string MasternodeSignedTxText(const uint256& txid, int64_t nSigTime);

/** A stored "mxtx": the transaction, the masternode's signature and when we took it. */
struct CMasternodeSignedTx {
    CTransaction tx;
    CMasternodeTxSignature sig;
    int64_t nTimeReceived = 0;
};

class CMasternodeSignedTxs : public CMixingBroadcasts
{
public:
    static constexpr size_t MAX_RECORDS = 10000;
    static constexpr int64_t RECORD_SECONDS = 3600;

    /** The masternode steps of an "mxtx", checked against the current entry of sig.vin
     *  (its operating key and its free-transaction allowance); spends nothing. */
    MasternodeTxCheck Check(const CTransaction& tx, const CMasternodeTxSignature& sig) const;
    /** The pool took a Signed transaction: the entry's allowance is spent and the record
     *  is stored unless one is stored under the id already. */
    void Accepted(const CTransaction& tx, const CMasternodeTxSignature& sig) LOCKS_EXCLUDED(cs);

    bool IsMixingBroadcastTx(const uint256& txid) const override LOCKS_EXCLUDED(cs);
    std::optional<CMasternodeSignedTx> Get(const uint256& txid) const LOCKS_EXCLUDED(cs);

    /** Drops the records whose transaction is no longer in the memory pool and those older
     *  than RECORD_SECONDS. Takes mempool.cs, so the caller holds no masternode lock. */
    void Prune() LOCKS_EXCLUDED(cs);
    void Clear() LOCKS_EXCLUDED(cs);
    size_t size() const LOCKS_EXCLUDED(cs);

private:
    /** A leaf lock, see doc/lockorder.md. */
    mutable CMutex cs;
    std::map<uint256, CMasternodeSignedTx> mapMasternodeSignedTxs GUARDED_BY(cs);
};

/**
 * The node's masternode-signed transactions. Guard: its own cs. Owner: start-up installs it
 * as the memory pool's table of mixing broadcasts; the masternode list's hand-off checks and
 * stores "mxtx" through it; the tests between cases clear it.
 */
extern CMasternodeSignedTxs masternodeSignedTxs;

#endif // ZELQUENT_MASTERNODE_MASTERNODESIGNEDTXS_H
