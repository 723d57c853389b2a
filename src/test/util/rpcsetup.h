#ifndef ZELQUENT_TEST_UTIL_RPCSETUP_H
#define ZELQUENT_TEST_UTIL_RPCSETUP_H

// The fixture of the RPC layer's tests, over the chain fixtures' root (chainsetup.h).

#include "miner.h"
#include "rpc/blockchange.h"
#include "rpc/blocktemplate.h"
#include "rpc/server.h"
#include "rpc/timer.h"
#include "rpc/warmup.h"
#include "test/util/chainsetup.h"
#include "test/util/validationsetup.h"

/** The RPC layer's process-wide state as at start: no table installed, in warm-up with
 *  its first text, no block announced to the block-wait commands, the running flag clear,
 *  no timer and no timer factory, no cached block template. */
inline void ResetRPCState()
{
    SetRPCTable(nullptr);
    ResetRPCWarmup();
    {
        LOCK(cs_notifiedBlock);
        notifiedBlock = NotifiedBlock();
    }
    InterruptRPC();
    DeleteAllRPCTimers();
    SetRPCTimerFactory(nullptr);
    LOCK(cs_main);
    ResetBlockTemplateCache();
}

/** Adds the resets of every layer from the seams up to the RPC layer. */
inline void AddRPCStateResets()
{
    AddValidationStateResets();
    AddProcessStateReset(&ResetBlockProductionState);
    AddProcessStateReset(&ResetRPCState);
}

/** BasicTestingSetup with every layer up to the RPC layer reset before and after. */
class RPCTestingSetup : public ChainTestingSetup
{
protected:
    RPCTestingSetup() { AddRPCStateResets(); }
};

#endif // ZELQUENT_TEST_UTIL_RPCSETUP_H
