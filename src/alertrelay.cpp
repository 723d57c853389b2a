#include "alertrelay.h"

#include "alertstore.h"
#include "net.h"

#include <string>

void OfferStoredAlerts(CNode* pnode, const uint256* phashOnly)
{
    std::string strSubVer;
    {
        LOCK(pnode->cs_subVer);
        strSubVer = pnode->strSubVer;
    }
    GetAlertStore().ForEachAlertToRelay(pnode->nVersion, strSubVer, [pnode, phashOnly](const CRelayedAlert& alert) {
        if (phashOnly != nullptr && alert.hash != *phashOnly)
            return;
        if (pnode->setKnownAlertHashes.insert(alert.hash).second)
            pnode->PushMessage("alert", alert.vchMsg, alert.vchSig);
    });
}
