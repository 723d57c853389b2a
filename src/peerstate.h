#ifndef ZELQUENT_PEERSTATE_H
#define ZELQUENT_PEERSTATE_H

// The per-peer synchronisation records of P2P message handling, as block processing
// reaches them through this seam. Start-up installs message handling's records
// (MessagePeerStates, peersyncstate.h); the default records are those of a node without
// peers: no peer has a record, so scores, rejects and spam filters have nowhere to go,
// and no block is in flight.

#include "blockspamfilter.h"
#include "chainlocks.h"
#include "peernetwork.h"
#include "uint256.h"

#include <cstdint>
#include <string>

/** Most characters of a reject reason sent back to a peer. */
static const size_t MAX_REJECT_REASON_LENGTH = 111;

/** A reject waiting in a peer's record to be sent to it as a "reject" message. */
struct BlockRejectNotice {
    unsigned char nRejectCode;
    std::string strReason; // at most MAX_REJECT_REASON_LENGTH characters
    uint256 hashBlock;
};

class CPeerStates
{
public:
    virtual ~CPeerStates() = default;

    /** Forgets the in-flight request of the block. */
    virtual void MarkBlockAsReceived(const uint256& hash) EXCLUSIVE_LOCKS_REQUIRED(cs_main) = 0;
    /** Adds to the peer's misbehaviour score (banned at -banscore), logged with the
     *  reason; no record, no effect. */
    virtual void Misbehaving(NodeId id, int nHowMuch, const std::string& strReason)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main) = 0;
    /** The spam filter of the peer's record; null when the peer has no record. */
    virtual CBlockSpamFilter* GetBlockSpamFilter(NodeId id) EXCLUSIVE_LOCKS_REQUIRED(cs_main) = 0;
    /** Appends the reject to the peer's queue; false when the peer has no record. */
    virtual bool QueueBlockReject(NodeId id, const BlockRejectNotice& reject) EXCLUSIVE_LOCKS_REQUIRED(cs_main) = 0;
};

/**
 * The installed records (those of a node without peers until something else is
 * installed). Owner: start-up installs message handling once it exists; tests install
 * fakes. The pointer is atomic; the object must outlive its installation. Null
 * reinstalls the default.
 */
CPeerStates& GetPeerStates();
void SetPeerStates(CPeerStates* pStates);

void MarkBlockAsReceived(const uint256& hash) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
void Misbehaving(NodeId id, int nHowMuch, const std::string& strReason) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_PEERSTATE_H
