#ifndef ZELQUENT_MASTERNODE_MASTERNODEMESSAGES_H
#define ZELQUENT_MASTERNODE_MASTERNODEMESSAGES_H

// The masternode list's peer messages through the masternode-list hand-off slot: "mnb"
// (a broadcast), "mnp" (a ping), "mxeg" (a request for the list or one entry, answered
// with inventory type 14 and, for the list, "ssc" with id 2), and the data requests of
// inventory types 14 and 15, served from the seen broadcasts and pings; and the masternode
// steps of "mxtx", with inventory type 16 served from the masternode-signed transactions;
// the legacy "mxee" and "mxeep" go on to the legacy announcements (legacyannounce.h).
//
// Only checked objects are stored and served; refused messages are remembered by the
// digest of their whole wire form, so a repeat costs no check. On the main network the
// whole list is served to a routable address once per 3 hours, to private and local peers
// and on the test networks whenever asked; single-entry requests are limited per peer.

#include "masternode/masternodeping.h"
#include "messagehandoff.h"
#include "net.h"
#include "primitives/transaction.h"
#include "sync.h"

#include <cstdint>
#include <map>
#include <string>

class CMasternodeListHandoff : public CMessageHandoff
{
public:
    /** Single-entry "mxeg" answered per peer per window. */
    static constexpr int MAX_ENTRY_REQUESTS = 20;
    static constexpr int64_t ENTRY_REQUEST_WINDOW_SECONDS = 60;

    void ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv) override;
    bool AlreadyHave(const CInv& inv) override;
    bool ProcessGetData(CNode* pfrom, const CInv& inv) override;
    MasternodeTxCheck CheckMasternodeTx(const CTransaction& tx, const CMasternodeTxSignature& sig) override;
    void MasternodeTxAccepted(const CTransaction& tx, const CMasternodeTxSignature& sig) override;
    void Clear();

private:
    void ProcessBroadcast(CNode* pfrom, CDataStream& vRecv);
    void ProcessPing(CNode* pfrom, CDataStream& vRecv);
    /** A ping from the peer, on its own ("mnp") or inside a broadcast held already. */
    void TakePing(CNode* pfrom, const CMasternodePing& mnp);
    void ProcessListRequest(CNode* pfrom, CDataStream& vRecv);
    bool TakeEntryRequest(NodeId id);

    struct RequestWindow {
        int64_t nStart = 0;
        int nCount = 0;
    };
    /** A leaf lock, see doc/lockorder.md. */
    CMutex cs_entryRequests;
    std::map<NodeId, RequestWindow> mapEntryRequests GUARDED_BY(cs_entryRequests);
};

/** Asks the peer for the entry of vin, at most once per 600 s per outpoint. */
void AskForMN(CNode* pnode, const CTxIn& vin);
/** Asks the peer for the whole list; on the main network at most once per 3 hours per
 *  routable address. */
void RequestList(CNode* pnode);
/** Off regtest, lets go of every peer connected to a masternode for mixing (its mark
 *  cleared, the connection's reference released). */
void ReleaseMasternodeConnections();

/**
 * The masternode list's hand-off. Guard: its own cs_entryRequests. Owner: start-up
 * installs it in the masternode-list slot before the network threads run; the tests
 * between cases clear it and reset the slots.
 */
extern CMasternodeListHandoff masternodeListHandoff;

#endif // ZELQUENT_MASTERNODE_MASTERNODEMESSAGES_H
