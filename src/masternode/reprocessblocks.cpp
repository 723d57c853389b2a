/*
 * Clears the failure marks of recently rejected blocks first, then disconnects and reactivates, so
 * that the final chain selection can consider those blocks again.
 */
#include "masternode/reprocessblocks.h"

#include "blocktree.h"
#include "chainactivation.h"
#include "chainstate.h"
#include "logging.h"
#include "reorg.h"
#include "utiltime.h"
#include "validationstate.h"

void ReprocessBlocks(int nBlocks)
{
    {
        // Block checks write the map under cs_main; it is walked under it too.
        LOCK(cs_main);
        if (chainActive.Tip() == nullptr)
            return;
        // The cast keeps the product in 64 bits; with nBlocks = 10, entries rejected within the
        // last 3000 seconds qualify.
        const int64_t nSince = GetTimeOrMock() - static_cast<int64_t>(nBlocks) * 300;
        for (const auto& entry : mapRejectedBlocks) {
            if (entry.second <= nSince)
                continue;
            CBlockIndex* pindex = LookupBlockIndex(entry.first);
            if (pindex == nullptr)
                continue;
            LogFormatted("ReprocessBlocks - %s\n", entry.first.ToString());
            // Each block gets a fresh state, so one result can't carry over to the next.
            CValidationState state;
            ReconsiderBlock(state, pindex);
        }
    }
    DisconnectBlocksAndReprocess(nBlocks);
    CValidationState state;
    ActivateBestChain(state);
}
