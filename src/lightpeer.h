#ifndef ZELQUENT_LIGHTPEER_H
#define ZELQUENT_LIGHTPEER_H

// A peer held for a reply sent later from another thread: the light-client worker answers
// a "genwit" request seconds after message handling queued it, and the peer may have
// disconnected by then. The holder keeps a counted reference to the node (so the node is
// not deleted under it) and releases it with its last copy.

#include <memory>
#include <string>
#include <vector>

#include "peernetwork.h"

class CNode;

class CLightPeer
{
public:
    virtual ~CLightPeer() = default;
    virtual NodeId GetId() const = 0;
    /** The peer's address name. */
    virtual std::string GetName() const = 0;
    /** Whether the peer is being disconnected: a reply to it is dropped. */
    virtual bool IsGone() const = 0;
    /** Sends "pubcoins" with the payload bytes as they are. */
    virtual void PushPubcoins(const std::vector<unsigned char>& vPayload) = 0;
};

/** A counted reference to the node (taken under cs_vNodes), released when the last copy
 *  of the pointer goes; never take that last copy under a lock that cs_vNodes precedes. */
std::shared_ptr<CLightPeer> HoldLightPeer(CNode* pnode);

/** Sends "pubcoins" with the payload bytes as they are (no length prefix). */
void PushPubcoinsPayload(CNode* pnode, const std::vector<unsigned char>& vPayload);

#endif // ZELQUENT_LIGHTPEER_H
