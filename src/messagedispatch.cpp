#include "messagedispatch.h"

#include "compat/threadpriority.h"
#include "net.h"
#include "nodelist.h"
#include "nodesignals.h"
#include "payeerecheck.h"
#include "random.h"
#include "sync.h"
#include "utiltime.h"

#include <boost/thread/thread.hpp>

#include <chrono>
#include <vector>

namespace {

// Without a handler ProcessMessages has no result: the peer is disconnected.
void ProcessFrom(CNode* pnode, bool& fHasWork) NO_THREAD_SAFETY_ANALYSIS
{
    TRY_LOCK(pnode->cs_vRecvMsg, lockRecv);
    if (!lockRecv) return;
    const boost::optional<bool> result = GetNodeSignals().ProcessMessages(pnode);
    if (!result || !*result)
        pnode->CloseSocketDisconnect();
    fHasWork = !pnode->vRecvGetData.empty() || (!pnode->vRecvMsg.empty() && pnode->vRecvMsg.front().complete());
}

void SendFor(CNode* pnode, bool fTrickle, bool fHasWork, bool& fSleep) NO_THREAD_SAFETY_ANALYSIS
{
    {
        TRY_LOCK(pnode->cs_vSend, lockSend);
        if (!lockSend) {
            // Unknown fill: do not sleep on work that may be waiting.
            if (fHasWork) fSleep = false;
            return;
        }
        // A peer whose send buffer is full has no work until it reads.
        if (fHasWork && pnode->nSendSize < SendBufferSize())
            fSleep = false;
    }
    // Called with the send lock released: the send step takes cs_main and the node list,
    // which come before it, and each message it builds takes the lock itself.
    GetNodeSignals().SendMessages(pnode, fTrickle);
}

} // namespace

bool MessageDispatchPass()
{
    std::vector<CNode*> vNodesCopy;
    {
        LOCK(cs_vNodes);
        vNodesCopy = vNodes;
        for (CNode* pnode : vNodesCopy)
            pnode->AddRef();
    }

    bool fSleep = true;
    CNode* pnodeTrickle = vNodesCopy.empty() ? nullptr : vNodesCopy[RandUniformUint64(vNodesCopy.size())];
    for (CNode* pnode : vNodesCopy) {
        if (pnode->fDisconnect) continue;
        bool fHasWork = false;
        ProcessFrom(pnode, fHasWork);
        boost::this_thread::interruption_point();
        SendFor(pnode, pnode == pnodeTrickle || pnode->fWhitelisted, fHasWork, fSleep);
        boost::this_thread::interruption_point();
    }
    RecheckPayeeRefusals(vNodesCopy, GetTimeMicroseconds());

    LOCK(cs_vNodes);
    for (CNode* pnode : vNodesCopy)
        pnode->Release();
    return fSleep;
}

void ThreadMessageDispatch()
{
    SetCurrentThreadPriority(THREAD_PRIORITY_BELOW_NORMAL);
    // Only this thread takes it: a new message's notify may come before the wait, so the
    // wait is bounded and the next pass looks again.
    CMutex csMessageWait;
    while (true) {
        if (MessageDispatchPass()) {
            WAIT_LOCK(csMessageWait, lock);
            messageHandlerCondition.wait_for(lock, boost::chrono::milliseconds(100));
        }
    }
}
