/*
 * Turns a peer's reject message into one log line, reading the payload only when debug categories
 * are on.
 */
#include "rejectmessage.h"

#include "logging.h"
#include "serialize.h"
#include "uint256.h"
#include "utilstrencodings.h"

#include <ios>
#include <string>

bool ProcessRejectMessage(CDataStream& vRecv)
{
    if (!fDebugCategoriesOn)
        return true;
    try {
        std::string strMsg;
        unsigned char ccode;
        std::string strReason;
        // A string longer than its limit throws, which ends in the "Unparseable" line below.
        vRecv >> LIMITED_STRING(strMsg, 12) >> ccode >> LIMITED_STRING(strReason, 111);
        std::string strText = strMsg + " code " + std::to_string(ccode) + ": " + strReason;
        if (strMsg == "block" || strMsg == "tx") {
            uint256 hash;
            vRecv >> hash;
            strText += ": hash " + hash.ToString();
        }
        // The text comes from the peer, so it is filtered before it reaches the log.
        LogIfCategory("net", "Reject %s\n", FilterToSafeChars(strText));
    } catch (const std::ios_base::failure&) {
        LogIfCategory("net", "Unparseable reject message received\n");
    }
    return true;
}
