/*
 * Holds the warm-up flag and its progress text under one lock, and builds the warm-up error from
 * that text.
 */
#include "rpc/warmup.h"

#include "rpc/protocol.h"
#include "sync.h"

#include <cassert>

namespace {

const char* const RPC_WARMUP_START_TEXT = "RPC server started";

// Lock order: doc/lockorder.md.
CCriticalSection csRPCWarmup;
bool fRPCInWarmup GUARDED_BY(csRPCWarmup) = true;
std::string strRPCWarmupText GUARDED_BY(csRPCWarmup) = RPC_WARMUP_START_TEXT;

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
    // Text and flag are read under the same lock, so the caller gets a matching pair.
    if (pstrText != nullptr)
        *pstrText = strRPCWarmupText;
    return fRPCInWarmup;
}

void ResetRPCWarmup()
{
    LOCK(csRPCWarmup);
    fRPCInWarmup = true;
    strRPCWarmupText = RPC_WARMUP_START_TEXT;
}

UniValue JSONRPCWarmupError()
{
    std::string strText;
    // The returned flag is ignored: the error is built even after warm-up has ended.
    GetRPCWarmupState(&strText);
    return JSONRPCError(RPC_IN_WARMUP, strText);
}
