#ifndef ZELQUENT_ALERT_H
#define ZELQUENT_ALERT_H

// Alerts: short notices signed with the network's alert key, spread with the "alert"
// message, stored until cancelled or expired, and shown while in force. The node only
// receives and relays them; it never signs one.

#include "alertstore.h"
#include "serialize.h"
#include "sync.h"
#include "uint256.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CNode;

/** The most alerts stored; a further one crowds out the one expiring first. */
static const size_t MAX_STORED_ALERTS = 100;
/** The most alert hashes remembered per peer. */
static const size_t ALERT_KNOWN_BOUND = 1000;
/** The id, priority and text of the one alert that announces a compromised key. */
static const int32_t ALERT_KEY_COMPROMISE_ID = 2147483647;
static const char* const ALERT_KEY_COMPROMISE_TEXT = "URGENT: Alert key compromised, upgrade required";

/** The signed content of an alert. */
class CAlertBody
{
public:
    int32_t nVersion;
    int64_t nRelayUntil; // relayed to every peer before this adjusted time
    int64_t nExpiration; // in force before this adjusted time
    int32_t nID;
    int32_t nCancel; // cancels every id up to and including this one
    std::set<int32_t> setCancel;
    int32_t nMinVer;
    int32_t nMaxVer;
    std::set<std::string> setSubVer; // empty: every sub-version
    int32_t nPriority;
    std::string strComment;
    std::string strStatusBar;
    std::string strReservedText;

    CAlertBody() { SetNull(); }

    ADD_SERIALIZE_METHODS;
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(nVersion, nRelayUntil, nExpiration, nID, nCancel, setCancel, nMinVer, nMaxVer, setSubVer,
                  nPriority, LIMITED_STRING(strComment, 65536), LIMITED_STRING(strStatusBar, 256),
                  LIMITED_STRING(strReservedText, 256));
    }

    void SetNull();
    bool IsEmpty() const { return nExpiration == 0; }
    bool IsInForce() const;
    bool CancelsAlert(const CAlertBody& other) const;
    bool AppliesToVersion(int nProtocolVersion, const std::string& strSubVerIn) const;
    std::string ToString() const;
};

/** An alert as it travels: the serialized body and its signature. */
class CAlert : public CAlertBody
{
public:
    std::vector<unsigned char> vchMessage;
    std::vector<unsigned char> vchSignature;

    CAlert() { SetNull(); }

    ADD_SERIALIZE_METHODS;
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(vchMessage, vchSignature);
    }

    void SetNull();
    uint256 GetHash() const;
    /** Applies to this node's protocol version and its own sub-version (no comments). */
    bool AppliesToMe() const;
    /** Verifies the signature with the active network's alert key and, when it holds,
     *  decodes vchMessage into the body (throwing on malformed content). */
    bool CheckSignature();
    /** The store's ProcessAlert for this alert: true when accepted. */
    bool ProcessAlert(bool fThread);
    /** Queues this alert for the peer when in force, after its "version", new to it, and
     *  for it, for us or still within the relay period. */
    bool RelayTo(CNode* pnode) const;
    /** The -alertnotify command for the text (the notify worker when fThread). */
    static void Notify(const std::string& strMessage, bool fThread);
    /** A copy of the stored alert with the hash, or a null alert. */
    static CAlert FindByHash(const uint256& hash);
};

/** The P2P layer's alert store behind the seam of alertstore.h. */
class CStoredAlerts : public CAlertStore
{
public:
    void ForEachAlertApplyingToMe(const std::function<void(int, const std::string&)>& fn) const override;
    AlertVerdict ProcessAlert(const std::vector<unsigned char>& vchMsg, const std::vector<unsigned char>& vchSig,
                              bool fThread) override;
    void ForEachAlertToRelay(int nPeerVersion, const std::string& strPeerSubVer,
                             const std::function<void(const CRelayedAlert&)>& fn) const override;

    /** ProcessAlert for an alert read from a message (its body is decoded here). */
    AlertVerdict Process(CAlert& alert, bool fThread);
    CAlert FindByHash(const uint256& hash) const;
    size_t Size() const;
    /** Forgets every alert (the tests, between cases). */
    void Clear();

private:
    // Below cs_main, above cs_vNodes and a peer's send lock; see doc/lockorder.md.
    mutable CCriticalSection cs_mapStoredAlerts;
    std::map<uint256, CAlert> mapStoredAlerts GUARDED_BY(cs_mapStoredAlerts);
};

/**
 * Every accepted alert until cancelled or found expired; never saved. Guard: its own
 * cs_mapStoredAlerts. Owner: start-up installs it as the alert store; it starts empty
 * and the tests clear it between cases.
 */
extern CStoredAlerts storedAlerts;

#endif // ZELQUENT_ALERT_H
