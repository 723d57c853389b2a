#include "rpc/blockchange.h"

#include "chain.h"
#include "chainstate.h"

CMutex cs_notifiedBlock;
NotifiedBlock notifiedBlock;
boost::condition_variable_any cond_notifiedBlock;

namespace {

/**
 * Whether pindex is a strict ancestor of the block notified last. Notifications are fired
 * after the activating thread released cs_main, so two of them can arrive out of order;
 * an ancestor of the notified tip is such a late one (a reorganisation to a lower tip
 * announces a block of another branch, never an ancestor).
 */
bool IsBehindNotifiedBlock(const CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main, cs_notifiedBlock)
{
    const CBlockIndex* pindexNotified = LookupBlockIndex(notifiedBlock.hash);
    if (pindexNotified == nullptr || pindexNotified->nHeight <= pindex->nHeight)
        return false;
    return pindexNotified->GetAncestor(pindex->nHeight) == pindex;
}

} // namespace

void RPCNotifyBlockChange(const uint256& hashBlock)
{
    {
        LOCK(cs_main);
        const CBlockIndex* pindex = LookupBlockIndex(hashBlock);
        if (pindex != nullptr) {
            LOCK(cs_notifiedBlock);
            if (!IsBehindNotifiedBlock(pindex)) {
                notifiedBlock.hash = pindex->GetBlockHash();
                notifiedBlock.height = pindex->nHeight;
            }
        }
    }
    cond_notifiedBlock.notify_all();
}

void WakeBlockWaiters()
{
    LOCK(cs_notifiedBlock);
    cond_notifiedBlock.notify_all();
}
