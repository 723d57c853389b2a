#include "sendmessages.h"

#include "blockdownload.h"
#include "chain.h"
#include "chainstate.h"
#include "getdata.h"
#include "hash.h"
#include "initialblockdownload.h"
#include "logging.h"
#include "misbehaviour.h"
#include "net.h"
#include "nodelist.h"
#include "peersyncstate.h"
#include "protocol.h"
#include "random.h"
#include "relay.h"
#include "timedata.h"
#include "utiltime.h"
#include "validationinterface.h"

#include <cstdint>
#include <vector>

namespace {

/** The most items of one "addr", "inv" or "getdata". */
const size_t MAX_ITEMS_PER_MESSAGE = 1000;
/** Peers above this version get a ping with a nonce. */
const int BIP0031_VERSION = 60000;
/** Interval of our own address's rebroadcast, in seconds. */
const int64_t ADDR_REBROADCAST_INTERVAL = 24 * 60 * 60;
/** A best header younger than this lets further peers get the initial "getblocks". */
const int64_t SYNC_MORE_PEERS_AGE = 6 * 60 * 60;

// The time of the last rebroadcast of our address (0: none yet), and the salt of the
// trickle's choice of transactions (drawn on first use). Owner: the send step; the tests
// between cases reset both (ResetSendState).
int64_t nLastAddrRebroadcast GUARDED_BY(cs_main) = 0;
uint256 hashTrickleSalt GUARDED_BY(cs_main);

void SendPingIfDue(CNode* pto)
{
    const bool fPingQueued = pto->fPingQueued;
    if (!fPingQueued && !(pto->nPingNonceSent == 0 && pto->nPingUsecStart + PING_INTERVAL_USEC < GetTimeMicroseconds()))
        return;
    uint64_t nonce = 0;
    while (nonce == 0)
        GetRandBytes(reinterpret_cast<unsigned char*>(&nonce), sizeof(nonce));
    pto->fPingQueued = false;
    pto->nPingUsecStart = GetTimeMicroseconds();
    if (pto->nVersion > BIP0031_VERSION) {
        pto->nPingNonceSent = nonce;
        pto->PushMessage("ping", nonce);
    } else {
        pto->nPingNonceSent = 0;
        pto->PushMessage("ping");
    }
}

void RebroadcastOurAddress() EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    const int64_t nNow = GetTimeOrMock();
    if (IsInitialBlockDownload() || nNow - nLastAddrRebroadcast <= ADDR_REBROADCAST_INTERVAL)
        return;
    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes) {
        // The first pass after start-up keeps what peers learnt in their handshakes.
        if (nLastAddrRebroadcast != 0)
            pnode->setAddrKnown.clear();
        AdvertizeLocal(pnode);
    }
    if (!vNodes.empty())
        nLastAddrRebroadcast = nNow;
}

void SendQueuedAddresses(CNode* pto)
{
    std::vector<CAddress> vAddr;
    vAddr.reserve(std::min(pto->vAddrToSend.size(), MAX_ITEMS_PER_MESSAGE));
    for (const CAddress& addr : pto->vAddrToSend) {
        if (!pto->setAddrKnown.insert(addr).second)
            continue;
        vAddr.push_back(addr);
        if (vAddr.size() >= MAX_ITEMS_PER_MESSAGE) {
            pto->PushMessage("addr", vAddr);
            vAddr.clear();
        }
    }
    pto->vAddrToSend.clear();
    if (!vAddr.empty())
        pto->PushMessage("addr", vAddr);
}

void SendBlockRejects(CNode* pto, CPeerState& state) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    for (const BlockRejectNotice& reject : state.vRejects)
        pto->PushMessage("reject", std::string("block"), reject.nRejectCode, reject.strReason, reject.hashBlock);
    state.vRejects.clear();
}

void StartInitialSync(CNode* pto, CPeerState& state, bool fFetch) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    if (state.fSyncRequested || pto->fClient || pto->fOneShot || fReindex)
        return;
    // A peer that reported more blocks than we have is always asked, whether or not it is
    // a fetch candidate and whoever was asked first: on a quiet chain nothing else would
    // ever bring us its blocks (the first peer asked may have had none, or only a shorter
    // branch).
    const bool fAhead = pto->nStartingHeight > chainActive.Height();
    if (!fFetch && !fAhead)
        return;
    const bool fHeaderOld = pindexBestHeader->GetBlockTime() <= GetAdjustedTime() - SYNC_MORE_PEERS_AGE;
    if (!fAhead && nSyncRequestedPeers != 0 && fHeaderOld)
        return;
    state.fSyncRequested = true;
    nSyncRequestedPeers++;
    pto->PushMessage("getblocks", chainActive.GetLocator(chainActive.Tip()), uint256());
}

// Transaction announcements outside a trickle pass go out for one hash in four; the
// rest wait, the same ones for every peer.
bool HoldBackTransaction(const CInv& inv) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    if (hashTrickleSalt == uint256())
        hashTrickleSalt = GetRandUint256();
    const uint256 hashSalted = inv.hash ^ hashTrickleSalt;
    const uint256 hashRand = Hash(hashSalted.begin(), hashSalted.end());
    return (hashRand.begin()[0] & 3) != 0;
}

void SendInventory(CNode* pto, bool fSendTrickle) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    std::vector<CInv> vInv;
    {
        LOCK(pto->cs_inventory);
        std::vector<CInv> vWait;
        vInv.reserve(std::min(pto->vInventoryToSend.size(), MAX_ITEMS_PER_MESSAGE));
        for (const CInv& inv : pto->vInventoryToSend) {
            if (pto->setInventoryKnown.count(inv))
                continue;
            if (inv.type == MSG_TX && !fSendTrickle && HoldBackTransaction(inv)) {
                vWait.push_back(inv);
                continue;
            }
            if (pto->setInventoryKnown.insert(inv).second) {
                vInv.push_back(inv);
                if (vInv.size() >= MAX_ITEMS_PER_MESSAGE) {
                    pto->PushMessage("inv", vInv);
                    vInv.clear();
                }
            }
        }
        pto->vInventoryToSend.swap(vWait);
    }
    if (!vInv.empty())
        pto->PushMessage("inv", vInv);
}

void RequestAnnounced(CNode* pto, int64_t nNow, std::vector<CInv>& vGetData) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    auto it = pto->mapAskFor.begin();
    while (!pto->fDisconnect && it != pto->mapAskFor.end() && it->first <= nNow) {
        const CInv& inv = it->second;
        if (!AlreadyHave(inv)) {
            LogIfCategory("net", "Requesting %s peer=%d\n", inv.ToString(), pto->GetId());
            vGetData.push_back(inv);
            if (vGetData.size() >= MAX_ITEMS_PER_MESSAGE) {
                pto->PushMessage("getdata", vGetData);
                vGetData.clear();
            }
        }
        it = pto->mapAskFor.erase(it);
    }
    if (!vGetData.empty())
        pto->PushMessage("getdata", vGetData);
}

// Everything after the ping waits for a pass on which cs_main is free at once.
bool SendUnderMain(CNode* pto, bool fSendTrickle) NO_THREAD_SAFETY_ANALYSIS
{
    TRY_LOCK(cs_main, lockMain);
    if (!lockMain)
        return false;

    RebroadcastOurAddress();
    if (fSendTrickle)
        SendQueuedAddresses(pto);

    CPeerState* state = FindPeerState(pto->GetId());
    if (state == nullptr) {
        // A peer made before message handling was connected: nothing to act on.
        return true;
    }
    RunBanStep(pto, *state);
    SendBlockRejects(pto, *state);

    if (pindexBestHeader == nullptr)
        pindexBestHeader = chainActive.Tip();
    const bool fFetch = state->fPreferredSource || (nPreferredSources == 0 && !pto->fClient && !pto->fOneShot);
    if (pindexBestHeader != nullptr)
        StartInitialSync(pto, *state, fFetch);
    if (!fReindex)
        GetMainSignals().ResendWalletTransactions();

    SendInventory(pto, fSendTrickle);

    const int64_t nNow = GetTimeMicroseconds();
    if (pto->fDisconnect || CheckDownloadTimeouts(pto, *state, nNow))
        return true;
    std::vector<CInv> vGetData;
    RequestBlocks(pto, *state, fFetch, nNow, vGetData);
    RequestAnnounced(pto, nNow, vGetData);
    return true;
}

} // namespace

bool SendMessages(CNode* pto, bool fSendTrickle)
{
    if (pto->nVersion == 0)
        return true;
    SendPingIfDue(pto);
    SendUnderMain(pto, fSendTrickle);
    return true;
}

void ResetSendState()
{
    LOCK(cs_main);
    nLastAddrRebroadcast = 0;
    hashTrickleSalt = uint256();
}
