/*
 * Announces inventory and transactions to connected peers, finds peers by address, and tells a
 * peer which address this node can be reached at. A relayed transaction is first stored in
 * mapRelay with an expiry, then announced by hash, so its bytes are in place before a peer can ask
 * for them. Walks over vNodes hold cs_vNodes; the relay store has its own lock, released before
 * that one is taken.
 */
#include "relay.h"

#include "activeprotocol.h"
#include "chainparams.h"
#include "localaddresses.h"
#include "logging.h"
#include "net.h"
#include "nodelist.h"
#include "protocol.h"
#include "random.h"
#include "utiltime.h"
#include "validationstate.h"
#include "version.h"

CCriticalSection cs_mapRelay;
std::map<CInv, CDataStream> mapRelay;
std::deque<std::pair<int64_t, CInv>> vRelayExpiration;

namespace {
// Inventory types 6 and up belong to the masternode layer; peers that announce only one
// of these two service flags do not take them.
const uint64_t SERVICE_ONLY_16 = 16;
const uint64_t SERVICE_ONLY_32 = 32;
// How long a relayed transaction stays available to "getdata".
const int64_t RELAY_STORE_SECONDS = 15 * 60;
} // namespace

void RelayInv(const CInv& inv)
{
    const int nActive = ActiveProtocol();
    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes) {
        const uint64_t nServices = pnode->nServices;
        // Compares the whole service word, not single bits: a peer with 16 alone is passed over
        // for these types, one with 17 or 48 is not.
        if ((nServices == SERVICE_ONLY_16 || nServices == SERVICE_ONLY_32) && inv.IsMasternodeLayerType())
            continue;
        if (pnode->nVersion >= nActive)
            pnode->PushInventory(inv);
    }
}

void RelayTransactionToPeers(const CTransaction& tx)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss.reserve(10000);
    ss << tx;
    RelayTransactionToPeers(tx, ss);
}

void RelayTransactionToPeers(const CTransaction& tx, const CDataStream& ss)
{
    const CInv inv(MSG_TX, tx.GetHash());
    {
        LOCK(cs_mapRelay);
        const int64_t nNow = GetTimeOrMock();
        // Every entry gets the same lifetime, so the front expires first while the clock does not
        // run back. Stored at 1000, a transaction expires at 1900 and is dropped by the first
        // relay at 1901 or later.
        while (!vRelayExpiration.empty() && vRelayExpiration.front().first < nNow) {
            mapRelay.erase(vRelayExpiration.front().second);
            vRelayExpiration.pop_front();
        }
        mapRelay.insert(std::make_pair(inv, ss));
        vRelayExpiration.push_back(std::make_pair(nNow + RELAY_STORE_SECONDS, inv));
    }

    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes) {
        if (!pnode->fRelayTxes) continue;
        // The match may also update the filter, so it needs the peer's filter lock. A peer without
        // a filter is told of every transaction.
        LOCK(pnode->cs_filter);
        if (!pnode->pfilter || pnode->pfilter->IsRelevantAndUpdate(tx))
            pnode->PushInventory(inv);
    }
}

// Sends the whole transaction instead of an announcement and does not consult the peer's filter;
// fRelayToAll also reaches peers that turned transaction relay off.
void RelayTransactionLockReqToPeers(const CTransaction& tx, bool fRelayToAll)
{
    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes) {
        if (!fRelayToAll && !pnode->fRelayTxes) continue;
        pnode->PushMessage("lq", tx);
    }
}

bool CNode::DisconnectOldProtocol(int nVersionRequired, const std::string& strLastCommand)
{
    if (nVersion >= nVersionRequired)
        return false;
    LogFormatted("%s : peer=%d using obsolete version %i; disconnecting\n", "DisconnectOldProtocol", id, nVersion.load());
    PushMessage("reject", strLastCommand, REJECT_OBSOLETE,
                FormatToString("Version must be %d or greater", ActiveProtocol()));
    // Only marks the peer for disconnection; the true result tells the caller that it was refused.
    fDisconnect = true;
    return true;
}

CNode* FindNode(const CNetAddr& ip)
{
    // The port is left out of the comparison, so of several peers on one host the first in vNodes
    // is returned.
    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes)
        if (static_cast<const CNetAddr&>(pnode->addr) == ip) return pnode;
    return nullptr;
}

CNode* FindNode(const CSubNet& subNet)
{
    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes)
        if (subNet.Match(pnode->addr)) return pnode;
    return nullptr;
}

CNode* FindNode(const std::string& strAddrName)
{
    // Compares the text exactly as stored in addrName; nothing is parsed or resolved, so another
    // spelling of the same address does not match.
    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes)
        if (pnode->addrName == strAddrName) return pnode;
    return nullptr;
}

CNode* FindNode(const CService& addr)
{
    // On regtest the port is ignored: a peer on port 1000 is found when port 2000 of the same host
    // is asked for.
    const bool fAddressOnly = Params().NetworkID() == CBaseChainParams::REGTEST;
    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes) {
        if (fAddressOnly ? static_cast<const CNetAddr&>(pnode->addr) == static_cast<const CNetAddr&>(addr)
                         : static_cast<const CService&>(pnode->addr) == addr)
            return pnode;
    }
    return nullptr;
}

bool IsPeerAddrLocalGood(CNode* pnode)
{
    CService addrLocal;
    {
        LOCK(pnode->cs_subVer);
        addrLocal = pnode->addrLocal;
    }
    return fDiscover && pnode->addr.IsRoutable() && addrLocal.IsRoutable() && !IsLimited(addrLocal.GetNetwork());
}

void AdvertizeLocal(CNode* pnode)
{
    if (!fListen || !pnode->fSuccessfullyConnected) return;
    CAddress addrLocal = GetLocalAddress(&pnode->addr);
    // An unroutable address of our own is always replaced by the peer's view. Otherwise that
    // happens by chance: one time in 8 when our score is above LOCAL_MANUAL, else one time in 2.
    if (IsPeerAddrLocalGood(pnode) &&
        (!addrLocal.IsRoutable() || RandUniformUint64(GetLocalScore(addrLocal) > LOCAL_MANUAL ? 8 : 2) == 0)) {
        CService addrPeerView;
        {
            LOCK(pnode->cs_subVer);
            addrPeerView = pnode->addrLocal;
        }
        // The peer's view of our address, with our port, services and time.
        static_cast<CNetAddr&>(addrLocal) = static_cast<const CNetAddr&>(addrPeerView);
    }
    // Checked again for both cases: our own address may be unroutable with no usable view from the
    // peer to replace it, and then nothing is sent.
    if (addrLocal.IsRoutable()) {
        LogFormatted("AdvertizeLocal: advertizing address %s\n", addrLocal.ToString());
        pnode->PushAddress(addrLocal);
    }
}
