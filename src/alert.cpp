#include "alert.h"

#include "alertnotify.h"
#include "chainparams.h"
#include "clientversion.h"
#include "hash.h"
#include "logging.h"
#include "net.h"
#include "networkclock.h"
#include "pubkey.h"
#include "streams.h"
#include "textformat.h"
#include "ui_interface.h"
#include "version.h"

#include <algorithm>

CStoredAlerts storedAlerts;

void CAlertBody::SetNull()
{
    nVersion = 1;
    nRelayUntil = 0;
    nExpiration = 0;
    nID = 0;
    nCancel = 0;
    setCancel.clear();
    nMinVer = 0;
    nMaxVer = 0;
    setSubVer.clear();
    nPriority = 0;
    strComment.clear();
    strStatusBar.clear();
    strReservedText.clear();
}

bool CAlertBody::IsInForce() const
{
    return GetAdjustedTime() < nExpiration;
}

bool CAlertBody::CancelsAlert(const CAlertBody& other) const
{
    if (!IsInForce())
        return false;
    return other.nID <= nCancel || setCancel.count(other.nID) != 0;
}

bool CAlertBody::AppliesToVersion(int nProtocolVersion, const std::string& strSubVerIn) const
{
    return IsInForce() && nMinVer <= nProtocolVersion && nProtocolVersion <= nMaxVer &&
           (setSubVer.empty() || setSubVer.count(strSubVerIn) != 0);
}

std::string CAlertBody::ToString() const
{
    std::string strSetCancel;
    for (int32_t n : setCancel)
        strSetCancel += FormatToString("%d ", n);
    std::string strSetSubVer;
    for (const std::string& str : setSubVer)
        strSetSubVer += "\"" + str + "\" ";
    return FormatToString("CAlert(\n"
                     "    nVersion     = %d\n"
                     "    nRelayUntil  = %d\n"
                     "    nExpiration  = %d\n"
                     "    nID          = %d\n"
                     "    nCancel      = %d\n"
                     "    setCancel    = %s\n"
                     "    nMinVer      = %d\n"
                     "    nMaxVer      = %d\n"
                     "    setSubVer    = %s\n"
                     "    nPriority    = %d\n"
                     "    strComment   = \"%s\"\n"
                     "    strStatusBar = \"%s\"\n"
                     ")\n",
                     nVersion, nRelayUntil, nExpiration, nID, nCancel, strSetCancel, nMinVer, nMaxVer, strSetSubVer,
                     nPriority, strComment, strStatusBar);
}

void CAlert::SetNull()
{
    CAlertBody::SetNull();
    vchMessage.clear();
    vchSignature.clear();
}

uint256 CAlert::GetHash() const
{
    return Hash(vchMessage.begin(), vchMessage.end());
}

bool CAlert::AppliesToMe() const
{
    return AppliesToVersion(NETWORK_PROTOCOL_VERSION,
                            FormatClientSubversion(strClientName, nClientVersionNumber, std::vector<std::string>()));
}

bool CAlert::CheckSignature()
{
    const CPubKey key(Params().AlertKey());
    if (!key.Verify(Hash(vchMessage.begin(), vchMessage.end()), vchSignature))
        return LogError("CAlert::CheckSignature() : verify signature failed");
    CDataStream sMsg(vchMessage, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    sMsg >> *static_cast<CAlertBody*>(this);
    return true;
}

bool CAlert::ProcessAlert(bool fThread)
{
    return storedAlerts.Process(*this, fThread) == AlertVerdict::Accepted;
}

bool CAlert::RelayTo(CNode* pnode) const
{
    if (!IsInForce())
        return false;
    if (pnode->nVersion == 0)
        return false;
    if (!pnode->setKnownAlertHashes.insert(GetHash()).second)
        return false;
    std::string strPeerSubVer;
    {
        LOCK(pnode->cs_subVer);
        strPeerSubVer = pnode->strSubVer;
    }
    if (AppliesToVersion(pnode->nVersion, strPeerSubVer) || AppliesToMe() || GetAdjustedTime() < nRelayUntil) {
        pnode->PushMessage("alert", vchMessage, vchSignature);
        return true;
    }
    return false;
}

void CAlert::Notify(const std::string& strMessage, bool fThread)
{
    AlertNotify(strMessage, fThread);
}

CAlert CAlert::FindByHash(const uint256& hash)
{
    return storedAlerts.FindByHash(hash);
}

namespace {

// The one alert a holder of a compromised key can still send: it cancels all others and
// tells every version to upgrade. Any other alert with its id is refused.
bool PassesKeyCompromiseRule(const CAlertBody& alert)
{
    if (alert.nID != ALERT_KEY_COMPROMISE_ID)
        return true;
    return alert.nExpiration == ALERT_KEY_COMPROMISE_ID && alert.nCancel == ALERT_KEY_COMPROMISE_ID - 1 &&
           alert.nMinVer == 0 && alert.nMaxVer == ALERT_KEY_COMPROMISE_ID && alert.setSubVer.empty() &&
           alert.nPriority == ALERT_KEY_COMPROMISE_ID && alert.strStatusBar == ALERT_KEY_COMPROMISE_TEXT;
}

} // namespace

AlertVerdict CStoredAlerts::Process(CAlert& alert, bool fThread)
{
    if (!alert.CheckSignature())
        return AlertVerdict::BadSignature;
    if (!alert.IsInForce())
        return AlertVerdict::Refused;
    if (!PassesKeyCompromiseRule(alert))
        return AlertVerdict::Refused;

    const uint256 hash = alert.GetHash();
    {
        LOCK(cs_mapStoredAlerts);
        for (auto it = mapStoredAlerts.begin(); it != mapStoredAlerts.end();) {
            const CAlert& stored = it->second;
            if (stored.GetHash() != hash && alert.CancelsAlert(stored)) {
                LogIfCategory("alert", "cancelling alert %d\n", stored.nID);
                uiSignals.AlertStatusChanged(it->first, CHANGE_DELETED);
                it = mapStoredAlerts.erase(it);
            } else if (!stored.IsInForce()) {
                LogIfCategory("alert", "expiring alert %d\n", stored.nID);
                uiSignals.AlertStatusChanged(it->first, CHANGE_DELETED);
                it = mapStoredAlerts.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& entry : mapStoredAlerts) {
            if (entry.first != hash && entry.second.CancelsAlert(alert)) {
                LogIfCategory("alert", "alert already cancelled by %d\n", entry.second.nID);
                return AlertVerdict::Refused;
            }
        }

        // A copy from another peer changes nothing stored and runs no second notification.
        if (mapStoredAlerts.count(hash) == 0) {
            if (mapStoredAlerts.size() >= MAX_STORED_ALERTS) {
                auto itFirst = std::min_element(mapStoredAlerts.begin(), mapStoredAlerts.end(),
                                                [](const std::pair<const uint256, CAlert>& a,
                                                   const std::pair<const uint256, CAlert>& b) {
                                                    return a.second.nExpiration < b.second.nExpiration;
                                                });
                if (itFirst->second.nExpiration > alert.nExpiration) {
                    LogIfCategory("alert", "alert %d expires before all %u stored, not stored\n", alert.nID,
                                  (unsigned int)mapStoredAlerts.size());
                    return AlertVerdict::Refused;
                }
                LogIfCategory("alert", "store full, dropping alert %d\n", itFirst->second.nID);
                uiSignals.AlertStatusChanged(itFirst->first, CHANGE_DELETED);
                mapStoredAlerts.erase(itFirst);
            }
            mapStoredAlerts.emplace(hash, alert);
            if (alert.AppliesToMe()) {
                uiSignals.AlertStatusChanged(hash, CHANGE_NEW);
                CAlert::Notify(alert.strStatusBar, fThread);
            }
        }
    }
    LogIfCategory("alert", "accepted alert %d, AppliesToMe()=%d\n", alert.nID, alert.AppliesToMe() ? 1 : 0);
    return AlertVerdict::Accepted;
}

AlertVerdict CStoredAlerts::ProcessAlert(const std::vector<unsigned char>& vchMsg,
                                         const std::vector<unsigned char>& vchSig, bool fThread)
{
    CAlert alert;
    alert.vchMessage = vchMsg;
    alert.vchSignature = vchSig;
    return Process(alert, fThread);
}

void CStoredAlerts::ForEachAlertApplyingToMe(const std::function<void(int, const std::string&)>& fn) const
{
    LOCK(cs_mapStoredAlerts);
    for (const auto& entry : mapStoredAlerts) {
        if (entry.second.AppliesToMe())
            fn(entry.second.nPriority, entry.second.strStatusBar);
    }
}

void CStoredAlerts::ForEachAlertToRelay(int nPeerVersion, const std::string& strPeerSubVer,
                                        const std::function<void(const CRelayedAlert&)>& fn) const
{
    LOCK(cs_mapStoredAlerts);
    for (const auto& entry : mapStoredAlerts) {
        const CAlert& alert = entry.second;
        if (!alert.IsInForce())
            continue;
        if (alert.AppliesToVersion(nPeerVersion, strPeerSubVer) || alert.AppliesToMe() ||
            GetAdjustedTime() < alert.nRelayUntil)
            fn(CRelayedAlert{entry.first, alert.vchMessage, alert.vchSignature});
    }
}

CAlert CStoredAlerts::FindByHash(const uint256& hash) const
{
    LOCK(cs_mapStoredAlerts);
    auto it = mapStoredAlerts.find(hash);
    if (it != mapStoredAlerts.end())
        return it->second;
    return CAlert();
}

size_t CStoredAlerts::Size() const
{
    LOCK(cs_mapStoredAlerts);
    return mapStoredAlerts.size();
}

void CStoredAlerts::Clear()
{
    LOCK(cs_mapStoredAlerts);
    mapStoredAlerts.clear();
}
