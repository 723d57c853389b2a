// "ping" and "pong".

#include "messagehandlers.h"

#include "logging.h"
#include "net.h"

#include <string>

namespace {

/** Peers above this version send a nonce with "ping" and expect it back. */
const int BIP0031_VERSION = 60000;

// Returns a copy made while cs_subVer is held, so the caller can format it after the lock is gone.
std::string CleanSubVer(CNode* pfrom)
{
    LOCK(pfrom->cs_subVer);
    return pfrom->cleanSubVer;
}

} // namespace

bool ProcessPingMessage(CNode* pfrom, CDataStream& vRecv)
{
    // A peer at version 60000 or below gets no reply, and its payload stays unread.
    if (pfrom->nVersion > BIP0031_VERSION) {
        uint64_t nonce = 0;
        vRecv >> nonce;
        pfrom->PushMessage("pong", nonce);
    }
    return true;
}

bool ProcessPongMessage(CNode* pfrom, CDataStream& vRecv, int64_t nTimeReceived)
{
    // Taken before the read below, which shrinks vRecv, so the log gives the full payload size.
    const size_t nAvail = vRecv.size();
    const uint64_t nSent = pfrom->nPingNonceSent;
    uint64_t nonce = 0;
    bool fFinished = false;
    std::string sProblem;
    if (nAvail < sizeof(nonce)) {
        fFinished = true;
        sProblem = "Short payload";
    } else {
        vRecv >> nonce;
        if (nSent == 0) {
            sProblem = "Unsolicited pong without ping";
        } else if (nonce == nSent) {
            fFinished = true;
            const int64_t nElapsed = nTimeReceived - pfrom->nPingUsecStart;
            // If the clock was set back this can be zero or negative: the ping still ends, but the
            // previous round-trip time is kept.
            if (nElapsed > 0)
                pfrom->nPingUsecTime = nElapsed;
            else
                sProblem = "Timing mishap";
        } else {
            // The pong may answer an earlier ping, so the current one stays outstanding unless the
            // nonce received is zero.
            sProblem = "Nonce mismatch";
            if (nonce == 0) {
                fFinished = true;
                sProblem = "Nonce zero";
            }
        }
    }
    if (!sProblem.empty())
        LogIfCategory("net", "pong peer=%d %s: %s, %x expected, %x received, %u bytes\n", pfrom->GetId(),
                      CleanSubVer(pfrom), sProblem, nSent, nonce, nAvail);
    if (fFinished)
        pfrom->nPingNonceSent = 0;
    return true;
}
