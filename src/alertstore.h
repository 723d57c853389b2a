#ifndef ZELQUENT_ALERTSTORE_H
#define ZELQUENT_ALERTSTORE_H

#include "uint256.h"

#include <functional>
#include <string>
#include <vector>

/** What the store made of an alert a peer sent. */
enum class AlertVerdict {
    Accepted,     // valid and signed: stored (or already stored) and to be relayed
    BadSignature, // the peer sent a forgery: message handling scores it
    Refused,      // expired, cancelled, against the key-compromise rule or crowded out: no score
};

/** One stored alert in the form it is relayed in. */
struct CRelayedAlert {
    uint256 hash; // double SHA-256 of vchMsg
    std::vector<unsigned char> vchMsg;
    std::vector<unsigned char> vchSig;
};

/**
 * The P2P layer's store of accepted alerts (mapStoredAlerts under cs_mapStoredAlerts), as
 * the warning texts and message handling reach it. Start-up installs the P2P layer's
 * store (alert.h); the default, for the layers' tests below, is the store of a node that
 * has received no alert and takes none: empty, and each alert refused without a score.
 */
class CAlertStore
{
public:
    virtual ~CAlertStore() {}
    /**
     * Calls fn with the priority and the status-bar text of every stored alert that
     * applies to this node (CAlert::AppliesToMe), in hash order, holding the store's lock
     * throughout.
     */
    virtual void
    ForEachAlertApplyingToMe(const std::function<void(int nPriority, const std::string& strStatusBar)>& fn) const = 0;

    /**
     * Checks and, when valid and signed, stores the alert of an "alert" message (running
     * -alertnotify on the notify worker when fThread, the alert applies here and it was
     * not stored before). Signed content that does not decode throws the stream's
     * std::ios_base::failure, as a malformed message does.
     */
    virtual AlertVerdict ProcessAlert(const std::vector<unsigned char>& vchMsg, const std::vector<unsigned char>& vchSig,
                                      bool fThread) = 0;

    /**
     * Calls fn with every stored alert that a peer of this version and sub-version should
     * get (CAlert::RelayTo's test but the peer's known set, which message handling
     * keeps), holding the store's lock throughout: fn may send, not call the store.
     */
    virtual void ForEachAlertToRelay(int nPeerVersion, const std::string& strPeerSubVer,
                                     const std::function<void(const CRelayedAlert&)>& fn) const = 0;
};

/** The installed store; null restores the default. Set before other threads run. */
CAlertStore& GetAlertStore();
void SetAlertStore(CAlertStore* pStore);

#endif // ZELQUENT_ALERTSTORE_H
