#include "rpc/blockchange.h"

#include "chainstate.h"

CMutex cs_notifiedBlock;
NotifiedBlock notifiedBlock;
boost::condition_variable_any cond_notifiedBlock;

void RPCNotifyBlockChange(const uint256& hashBlock)
{
    {
        LOCK(cs_main);
        const auto it = mapBlockIndex.find(hashBlock);
        if (it != mapBlockIndex.end()) {
            LOCK(cs_notifiedBlock);
            notifiedBlock.hash = it->second->GetBlockHash();
            notifiedBlock.height = it->second->nHeight;
        }
    }
    cond_notifiedBlock.notify_all();
}

void WakeBlockWaiters()
{
    LOCK(cs_notifiedBlock);
    cond_notifiedBlock.notify_all();
}
