/*
 * Guards that command handlers call first: each tests one precondition and either returns the
 * object or throws the JSON-RPC error, so callers need no null checks of their own.
 */
#include "rpc/chainready.h"

#include "blocktreedb.h"
#include "chain.h"
#include "chainstate.h"
#include "coins.h"
#include "rpc/protocol.h"
#include "rpc/warmup.h"
#include "shutdown.h"
#include "zerocoindb.h"

CBlockIndex* RequireChainTip()
{
    AssertLockHeld(cs_main);
    CBlockIndex* pindexTip = chainActive.Tip();
    if (pindexTip == nullptr)
        throw JSONRPCWarmupError();
    return pindexTip;
}

CBlockIndex* RequireBlockIndex(const uint256& hash)
{
    AssertLockHeld(cs_main);
    CBlockIndex* pindex = LookupBlockIndex(hash);
    if (pindex == nullptr)
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Block not found");
    return pindex;
}

CCoinsViewCache& RequireCoinsTip()
{
    AssertLockHeld(cs_main);
    // Both pointers are tested although only the coins cache is returned, so a caller that gets
    // past this line may rely on the block-tree database as well, as long as it keeps cs_main.
    if (pcoinsTip == nullptr || pblocktree == nullptr)
        throw JSONRPCWarmupError();
    return *pcoinsTip;
}

CZerocoinDB& RequireZerocoinDB()
{
    AssertLockHeld(cs_main);
    if (zerocoinDB == nullptr)
        throw JSONRPCWarmupError();
    return *zerocoinDB;
}

void ThrowIfShuttingDown()
{
    // Only reads the shutdown request and needs no lock, so a long walk can call it whether or not
    // it holds cs_main.
    if (ShutdownRequested())
        throw JSONRPCError(RPC_CLIENT_NOT_CONNECTED, "Shutting down");
}
