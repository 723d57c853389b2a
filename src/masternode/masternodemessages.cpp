#include "masternode/masternodemessages.h"

#include "addrman.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "hashwriter.h"
#include "logging.h"
#include "masternode/legacyannounce.h"
#include "masternode/masternodebroadcast.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodeping.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesignedtxs.h"
#include "masternode/masternodesync.h"
#include "masternode/obfuscationpool.h"
#include "misbehaviour.h"
#include "netnode.h"
#include "nodelist.h"
#include "protocol.h"
#include "utiltime.h"
#include "validationstate.h"
#include "version.h"

#include <vector>

CMasternodeListHandoff masternodeListHandoff;

namespace
{
const int SYNC_ITEM_LIST = 2;
const int64_t LIST_REQUEST_SECONDS = 3 * 60 * 60;
const int64_t ENTRY_REQUEST_SECONDS = 600;
/** Peers tracked for the single-entry limit; past it the stalest windows go. */
const size_t MAX_TRACKED_PEERS = 1000;

/** The digest of a message's whole wire form, signatures included. */
template <typename T>
uint256 MessageDigest(const T& obj)
{
    CHashWriter ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ss << obj;
    return ss.GetHash();
}

bool IsMainNetwork()
{
    return Params().NetworkID() == CBaseChainParams::MAIN;
}

bool IsRoutablePeer(const CNode* pnode)
{
    return !pnode->addr.IsRFC1918() && !pnode->addr.IsLocal();
}

/** The seen broadcast's entry is listed, out of the count for want of a recent ping. */
bool IsEntryAwaitingPing(const uint256& hashBroadcast)
{
    const std::optional<CMasternodeBroadcast> mnb = masternodeMan.GetSeenBroadcast(hashBroadcast);
    if (!mnb)
        return false;
    const std::optional<CMasternode> mn = masternodeMan.Find(mnb->vin);
    return mn && mn->IsAwaitingPing();
}
} // namespace

void CMasternodeListHandoff::ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv)
{
    if (fLiteMode || !masternodeSync.IsBlockchainSynced())
        return;
    if (strCommand == "mnb")
        ProcessBroadcast(pfrom, vRecv);
    else if (strCommand == "mnp")
        ProcessPing(pfrom, vRecv);
    else if (strCommand == "mxeg")
        ProcessListRequest(pfrom, vRecv);
    else
        legacyAnnounces.ProcessMessage(pfrom, strCommand, vRecv);
}

void CMasternodeListHandoff::ProcessBroadcast(CNode* pfrom, CDataStream& vRecv)
{
    CMasternodeBroadcast mnb;
    vRecv >> mnb;
    const uint256 hash = mnb.GetHash();
    {
        // The request is answered: the spacing of the requests other peers' announcements
        // queued ends here, or it would delay the next fetch of this broadcast (its entry
        // removed during a long cut) by two minutes for every announcement seen since.
        LOCK(cs_main);
        mapAlreadyAskedFor.erase(CInv(MSG_MASTERNODE_ANNOUNCE, hash));
    }
    if (masternodeMan.HasSeenBroadcast(hash)) {
        masternodeSync.AddedMasternodeList(hash);
        // The entry expired here while a cut kept its pings away: the ping it carries now
        // (AlreadyHave lets it be fetched) enables it again.
        if (IsEntryAwaitingPing(hash))
            TakePing(pfrom, mnb.lastPing);
        return;
    }
    const uint256 hashMessage = MessageDigest(mnb);
    if (masternodeMan.IsRejected(hashMessage))
        return;

    const std::string strWhat = "\"mnb\" " + mnb.vin.prevout.hash.ToString();
    CValidationState state;
    int nDos = 0;
    if (!mnb.CheckAndUpdate(state)) {
        masternodeMan.AddRejected(hashMessage);
        if (state.IsInvalid(nDos))
            ScoreMisbehaviourTakingMain(pfrom->GetId(), nDos, strWhat + ": " + state.GetLogReason());
        return;
    }
    if (!IsCollateralOfKey(mnb.vin, mnb.pubKeyCollateralAddress)) {
        LogFormatted("CMasternodeMan::ProcessMessage() : mnb - Got mismatched pubkey and vin\n");
        masternodeMan.AddRejected(hashMessage);
        ScoreMisbehaviourTakingMain(pfrom->GetId(), 33, strWhat + ": its input is not its key's collateral");
        return;
    }
    // Signed by its collateral key: held from here, even when the collateral test refuses
    // it; the test forgets it again when the refusal is not the sender's fault.
    masternodeMan.AddSeenBroadcast(mnb);
    CValidationState stateCollateral;
    if (mnb.CheckCollateralAndAdd(stateCollateral)) {
        GetAddrMan().Add(CAddress(mnb.addr, NODE_NETWORK), pfrom->addr, 2 * 60 * 60);
        masternodeSync.AddedMasternodeList(hash);
    } else {
        LogIfCategory("masternode", "mnb - Rejected Masternode entry %s\n", mnb.vin.prevout.hash.ToString());
        if (stateCollateral.IsInvalid(nDos))
            ScoreMisbehaviourTakingMain(pfrom->GetId(), nDos, strWhat + ": " + stateCollateral.GetLogReason());
    }
}

void CMasternodeListHandoff::ProcessPing(CNode* pfrom, CDataStream& vRecv)
{
    CMasternodePing mnp;
    vRecv >> mnp;
    LogIfCategory("masternode", "mnp - Masternode ping, vin: %s\n", mnp.vin.prevout.hash.ToString());
    TakePing(pfrom, mnp);
}

void CMasternodeListHandoff::TakePing(CNode* pfrom, const CMasternodePing& mnp)
{
    if (masternodeMan.HasSeenPing(mnp.GetHash()))
        return;
    const uint256 hashMessage = MessageDigest(mnp);
    if (masternodeMan.IsRejected(hashMessage))
        return;

    CValidationState state;
    int nDos = 0;
    bool fAskForEntry = false;
    // An entry that expired while a cut kept its pings away takes them again once the cut
    // heals: refused, the two sides' lists would stay different.
    const std::optional<CMasternode> mn = masternodeMan.Find(mnp.vin);
    const bool fRequireEnabled = !(mn && mn->IsAwaitingPing());
    if (mnp.vchSig.size() == 65 && mnp.CheckAndUpdate(state, fRequireEnabled, &fAskForEntry)) {
        masternodeMan.AddSeenPing(mnp);
        return;
    }
    masternodeMan.AddRejected(hashMessage);
    if (state.IsInvalid(nDos) && nDos > 0) {
        ScoreMisbehaviourTakingMain(pfrom->GetId(), nDos,
                                    "\"mnp\" " + mnp.vin.prevout.hash.ToString() + ": " + state.GetLogReason());
    } else if (!fAskForEntry && masternodeMan.Has(mnp.vin)) {
        return;
    }
    AskForMN(pfrom, mnp.vin);
}

bool CMasternodeListHandoff::TakeEntryRequest(NodeId id)
{
    const int64_t nNow = GetTimeOrMock();
    LOCK(cs_entryRequests);
    if (!mapEntryRequests.count(id) && mapEntryRequests.size() >= MAX_TRACKED_PEERS) {
        auto itOldest = mapEntryRequests.begin();
        for (auto it = mapEntryRequests.begin(); it != mapEntryRequests.end(); ++it)
            if (it->second.nStart < itOldest->second.nStart)
                itOldest = it;
        mapEntryRequests.erase(itOldest);
    }
    RequestWindow& window = mapEntryRequests[id];
    if (nNow - window.nStart >= ENTRY_REQUEST_WINDOW_SECONDS) {
        window.nStart = nNow;
        window.nCount = 0;
    }
    return ++window.nCount <= MAX_ENTRY_REQUESTS;
}

void CMasternodeListHandoff::ProcessListRequest(CNode* pfrom, CDataStream& vRecv)
{
    CTxIn vin;
    vRecv >> vin;
    const bool fWhole = vin == CTxIn();
    const int64_t nNow = GetTimeOrMock();
    if (fWhole) {
        if (IsMainNetwork() && IsRoutablePeer(pfrom)) {
            const std::optional<int64_t> nUntil = masternodeMan.AskedUsForListUntil(pfrom->addr);
            if (nUntil && nNow < *nUntil) {
                LogFormatted("CMasternodeMan::ProcessMessage() : mxeg - peer already asked me for the list\n");
                ScoreMisbehaviourTakingMain(pfrom->GetId(), 34, "\"mxeg\" for the whole list again");
                return;
            }
            masternodeMan.SetAskedUsForList(pfrom->addr, nNow + LIST_REQUEST_SECONDS);
        }
    } else if (!TakeEntryRequest(pfrom->GetId())) {
        return;
    }

    int nCount = 0;
    for (const CMasternode& mn : masternodeMan.GetEntries()) {
        if (mn.addr.IsRFC1918() || !mn.IsEnabled())
            continue;
        LogIfCategory("masternode", "mxeg - Sending Masternode entry - %s \n", mn.vin.prevout.hash.ToString());
        if (!fWhole && !(vin == mn.vin))
            continue;
        const CMasternodeBroadcast mnb(mn);
        // One entry is asked for when a ping finds it missing: an announcement made before
        // (the entry since expired there) must not keep it away.
        if (fWhole)
            pfrom->PushInventory(CInv(MSG_MASTERNODE_ANNOUNCE, mnb.GetHash()));
        else
            pfrom->PushInventoryAsked(CInv(MSG_MASTERNODE_ANNOUNCE, mnb.GetHash()));
        nCount++;
        masternodeMan.AddSeenBroadcast(mnb);
        if (!fWhole) {
            LogIfCategory("masternode", "mxeg - Sent 1 Masternode entry to peer %i\n", pfrom->GetId());
            return;
        }
    }
    if (fWhole) {
        pfrom->PushMessage("ssc", SYNC_ITEM_LIST, nCount);
        LogIfCategory("masternode", "mxeg - Sent %d Masternode entries to peer %i\n", nCount, pfrom->GetId());
    }
}

bool CMasternodeListHandoff::AlreadyHave(const CInv& inv)
{
    if (inv.type == MSG_MASTERNODE_SIGNED_TX)
        return masternodeSignedTxs.IsMixingBroadcastTx(inv.hash);
    if (inv.type == MSG_MASTERNODE_ANNOUNCE) {
        if (!masternodeMan.HasSeenBroadcast(inv.hash))
            return false;
        // Peers offering broadcasts we hold tell the sync the list is still arriving.
        masternodeSync.AddedMasternodeList(inv.hash);
        // A peer announces a broadcast once per connection: declined now, the ping it
        // carries could never reach an entry that expired here.
        return !IsEntryAwaitingPing(inv.hash);
    }
    return masternodeMan.HasSeenPing(inv.hash);
}

bool CMasternodeListHandoff::ProcessGetData(CNode* pfrom, const CInv& inv)
{
    if (inv.type == MSG_MASTERNODE_SIGNED_TX) {
        const std::optional<CMasternodeSignedTx> record = masternodeSignedTxs.Get(inv.hash);
        if (!record)
            return false;
        pfrom->PushMessage("mxtx", record->tx, record->sig.vin, record->sig.vchSig, record->sig.nSigTime);
        return true;
    }
    if (inv.type == MSG_MASTERNODE_ANNOUNCE) {
        const std::optional<CMasternodeBroadcast> mnb = masternodeMan.GetSeenBroadcast(inv.hash);
        if (!mnb)
            return false;
        pfrom->PushMessage("mnb", *mnb);
        return true;
    }
    const std::optional<CMasternodePing> mnp = masternodeMan.GetSeenPing(inv.hash);
    if (!mnp)
        return false;
    pfrom->PushMessage("mnp", *mnp);
    return true;
}

MasternodeTxCheck CMasternodeListHandoff::CheckMasternodeTx(const CTransaction& tx, const CMasternodeTxSignature& sig)
{
    return masternodeSignedTxs.Check(tx, sig);
}

void CMasternodeListHandoff::MasternodeTxAccepted(const CTransaction& tx, const CMasternodeTxSignature& sig)
{
    masternodeSignedTxs.Accepted(tx, sig);
}

void CMasternodeListHandoff::Clear()
{
    LOCK(cs_entryRequests);
    mapEntryRequests.clear();
}

void AskForMN(CNode* pnode, const CTxIn& vin)
{
    const int64_t nNow = GetTimeOrMock();
    const std::optional<int64_t> nUntil = masternodeMan.WeAskedForEntryUntil(vin.prevout);
    if (nUntil && nNow < *nUntil)
        return;
    // Peers name the outpoints: past the cap of the asked-for record we ask for none.
    if (!masternodeMan.SetWeAskedForEntry(vin.prevout, nNow + ENTRY_REQUEST_SECONDS))
        return;
    LogIfCategory("masternode", "CMasternodeMan::AskForMN - Asking node for missing entry, vin: %s\n",
                  vin.prevout.hash.ToString());
    pnode->PushMessage("mxeg", vin);
}

void RequestList(CNode* pnode)
{
    const int64_t nNow = GetTimeOrMock();
    if (IsMainNetwork() && IsRoutablePeer(pnode)) {
        const std::optional<int64_t> nUntil = masternodeMan.WeAskedForListUntil(pnode->addr);
        if (nUntil && nNow < *nUntil) {
            LogIfCategory("masternode", "mxeg - we already asked peer %i for the list; skipping...\n", pnode->GetId());
            return;
        }
    }
    pnode->PushMessage("mxeg", CTxIn());
    masternodeMan.SetWeAskedForList(pnode->addr, nNow + LIST_REQUEST_SECONDS);
}

void ReleaseMasternodeConnections()
{
    if (Params().NetworkID() == CBaseChainParams::REGTEST)
        return;
    // The pool submits to no masternode until mixing sessions exist, so no peer is kept
    // for a session here.
    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes) {
        if (!pnode->fMasternodeConnection)
            continue;
        LogIfCategory("masternode", "Closing Masternode connection peer=%i \n", pnode->GetId());
        pnode->fMasternodeConnection = false;
        if (pnode->GetRefCount() > 0)
            pnode->Release();
    }
}
