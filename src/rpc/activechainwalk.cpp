/*
 * Walks the active chain entry by entry, releasing cs_main between steps so that a long walk does
 * not hold up other users of the lock.
 */
#include "rpc/activechainwalk.h"

#include "chain.h"
#include "chainstate.h"
#include "rpc/chainready.h"
#include "rpc/protocol.h"

#include <univalue.h>

const CBlockIndex* RequireActiveEntry(int nHeight)
{
    // Indexing gives null for a height outside the chain, negative ones included.
    const CBlockIndex* pindex = chainActive[nHeight];
    if (pindex == nullptr)
        throw JSONRPCError(RPC_INVALID_PARAMETER, "invalid block height");
    return pindex;
}

void WalkActiveRange(int heightStart, int heightEnd, const std::function<int(const CBlockIndex*)>& visit)
{
    const CBlockIndex* pindex;
    {
        LOCK(cs_main);
        pindex = RequireActiveEntry(heightStart);
    }
    while (true) {
        ThrowIfShuttingDown();
        // Tested after the visit, so the starting entry is visited even when heightStart equals
        // heightEnd.
        if (visit(pindex) >= heightEnd)
            return;
        LOCK(cs_main);
        // Next is null for an entry no longer on the active chain: never read past it.
        pindex = chainActive.Next(pindex);
        if (pindex == nullptr)
            throw JSONRPCError(RPC_INVALID_PARAMETER, "invalid block height");
    }
}
