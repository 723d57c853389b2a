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
    const auto it = mapBlockIndex.find(notifiedBlock.hash);
    if (it == mapBlockIndex.end() || it->second->nHeight <= pindex->nHeight)
        return false;
    return it->second->GetAncestor(pindex->nHeight) == pindex;
}

} // namespace

void RPCNotifyBlockChange(const uint256& hashBlock)
{
    {
        LOCK(cs_main);
        const auto it = mapBlockIndex.find(hashBlock);
        if (it != mapBlockIndex.end()) {
            LOCK(cs_notifiedBlock);
            if (!IsBehindNotifiedBlock(it->second)) {
                notifiedBlock.hash = it->second->GetBlockHash();
                notifiedBlock.height = it->second->nHeight;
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
