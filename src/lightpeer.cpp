/*
 * Keeps a node alive for a reply from another thread by tying one AddRef and its Release to the
 * life of a shared object, and sends a ready-made payload as one message.
 */
#include "lightpeer.h"

#include "net.h"
#include "nodelist.h"

namespace
{
class CHeldNode : public CLightPeer
{
public:
    explicit CHeldNode(CNode* pnodeIn) EXCLUSIVE_LOCKS_REQUIRED(cs_vNodes) : pnode(pnodeIn->AddRef()) {}
    ~CHeldNode() override
    {
        // The last pointer may go on another thread, so the destructor takes cs_vNodes itself.
        LOCK(cs_vNodes);
        pnode->Release();
    }
    CHeldNode(const CHeldNode&) = delete;
    CHeldNode& operator=(const CHeldNode&) = delete;

    NodeId GetId() const override { return pnode->GetId(); }
    std::string GetName() const override { return pnode->addrName; }
    bool IsGone() const override { return pnode->fDisconnect; }
    void PushPubcoins(const std::vector<unsigned char>& vPayload) override { PushPubcoinsPayload(pnode, vPayload); }

private:
    CNode* const pnode;
};
} // namespace

std::shared_ptr<CLightPeer> HoldLightPeer(CNode* pnode)
{
    LOCK(cs_vNodes);
    return std::make_shared<CHeldNode>(pnode);
}

void PushPubcoinsPayload(CNode* pnode, const std::vector<unsigned char>& vPayload) NO_THREAD_SAFETY_ANALYSIS
{
    pnode->BeginMessage("pubcoins");
    try {
        pnode->ssSend.write(reinterpret_cast<const char*>(vPayload.data()), vPayload.size());
    } catch (...) {
        // A write that throws must not leave the begun message open, so it is aborted before the
        // exception goes on.
        pnode->AbortMessage();
        throw;
    }
    pnode->EndMessage();
}
