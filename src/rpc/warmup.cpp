#include "rpc/warmup.h"

#include "rpc/protocol.h"
#include "sync.h"

#include <cassert>

namespace {

// Lock order: doc/lockorder.md.
CCriticalSection csRPCWarmup;
bool fRPCInWarmup GUARDED_BY(csRPCWarmup) = true;
std::string strRPCWarmupText GUARDED_BY(csRPCWarmup) = "RPC server started";

} // namespace

void SetRPCWarmupText(const std::string& strText)
{
    LOCK(csRPCWarmup);
    strRPCWarmupText = strText;
}

void SetRPCWarmupFinished()
{
    LOCK(csRPCWarmup);
    assert(fRPCInWarmup);
    fRPCInWarmup = false;
}

bool GetRPCWarmupState(std::string* pstrText)
{
    LOCK(csRPCWarmup);
    if (pstrText != nullptr)
        *pstrText = strRPCWarmupText;
    return fRPCInWarmup;
}

UniValue JSONRPCWarmupError()
{
    std::string strText;
    GetRPCWarmupState(&strText);
    return JSONRPCError(RPC_IN_WARMUP, strText);
}
