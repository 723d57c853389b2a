#include "alertmessage.h"

#include "alertrelay.h"
#include "alertstore.h"
#include "hash.h"
#include "misbehaviour.h"
#include "net.h"
#include "nodelist.h"
#include "sync.h"
#include "uint256.h"

#include <vector>

bool ProcessAlertMessage(CNode* pfrom, CDataStream& vRecv)
{
    std::vector<unsigned char> vchMsg;
    std::vector<unsigned char> vchSig;
    vRecv >> vchMsg >> vchSig;
    const uint256 hash = Hash(vchMsg.begin(), vchMsg.end());
    if (pfrom->setKnownAlertHashes.count(hash))
        return true;
    switch (GetAlertStore().ProcessAlert(vchMsg, vchSig, true)) {
    case AlertVerdict::Accepted: {
        pfrom->setKnownAlertHashes.insert(hash);
        LOCK(cs_vNodes);
        for (CNode* pnode : vNodes)
            OfferStoredAlerts(pnode, &hash);
        break;
    }
    case AlertVerdict::BadSignature:
        // Only a forgery scores: an expired or already stored alert may come from an
        // honest peer that is behind.
        ScoreMisbehaviourTakingMain(pfrom->GetId(), 10, "alert with an invalid signature");
        break;
    case AlertVerdict::Refused:
        break;
    }
    return true;
}
