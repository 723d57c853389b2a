// "ping", "pong" and "reject".

#include "messagehandlers.h"

#include "logging.h"
#include "net.h"
#include "serialize.h"
#include "utilstrencodings.h"

#include <ios>
#include <string>

namespace {

/** Peers above this version send a nonce with "ping" and expect it back. */
const int BIP0031_VERSION = 60000;

std::string CleanSubVer(CNode* pfrom)
{
    LOCK(pfrom->cs_subVer);
    return pfrom->cleanSubVer;
}

} // namespace

bool ProcessPingMessage(CNode* pfrom, CDataStream& vRecv)
{
    if (pfrom->nVersion > BIP0031_VERSION) {
        uint64_t nonce = 0;
        vRecv >> nonce;
        pfrom->PushMessage("pong", nonce);
    }
    return true;
}

bool ProcessPongMessage(CNode* pfrom, CDataStream& vRecv, int64_t nTimeReceived)
{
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
            if (nElapsed > 0)
                pfrom->nPingUsecTime = nElapsed;
            else
                sProblem = "Timing mishap";
        } else {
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

bool ProcessRejectMessage(CDataStream& vRecv)
{
    if (!fDebugCategoriesOn)
        return true;
    try {
        std::string strMsg;
        unsigned char ccode;
        std::string strReason;
        vRecv >> LIMITED_STRING(strMsg, 12) >> ccode >> LIMITED_STRING(strReason, 111);
        std::string strText = strMsg + " code " + std::to_string(ccode) + ": " + strReason;
        if (strMsg == "block" || strMsg == "tx") {
            uint256 hash;
            vRecv >> hash;
            strText += ": hash " + hash.ToString();
        }
        LogIfCategory("net", "Reject %s\n", FilterToSafeChars(strText));
    } catch (const std::ios_base::failure&) {
        LogIfCategory("net", "Unparseable reject message received\n");
    }
    return true;
}
