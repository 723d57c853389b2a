#include "getdata.h"

#include "abortnode.h"
#include "blockrecords.h"
#include "blockrefusals.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "coins.h"
#include "exceptionreport.h"
#include "lightclientservice.h"
#include "lightpeer.h"
#include "localaddresses.h"
#include "logging.h"
#include "masternode/mixingbroadcasts.h"
#include "masternode/transactionlocks.h"
#include "merkleblock.h"
#include "messagehandoff.h"
#include "net.h"
#include "orphantxs.h"
#include "primitives/block.h"
#include "protocol.h"
#include "relay.h"
#include "txmempool.h"
#include "validationinterface.h"

#include <boost/thread/thread.hpp>

#include <vector>

bool AlreadyHave(const CInv& inv)
{
    switch (inv.type) {
    case MSG_TX:
        return mempool.Exists(inv.hash) || mapOrphanTxs.count(inv.hash) || pcoinsTip->HaveCoins(inv.hash);
    case MSG_BLOCK:
        return mapBlockIndex.count(inv.hash) != 0 || IsRefusalStanding(inv.hash);
    case MSG_PUBCOINS:
        return mapBlockIndex.count(inv.hash) != 0;
    case MSG_MASTERNODE_SIGNED_TX:
        return GetMixingBroadcasts().IsMixingBroadcastTx(inv.hash);
    default:
        break;
    }
    HandoffSlot slot;
    if (HandoffSlotOfType(inv.type, slot))
        return GetMessageHandoff(slot).AlreadyHave(inv);
    return true;
}

namespace {

// Whether a block of ours may go to a peer: any block of the active chain; a side-chain
// block only when valid and shallower than the deepest reorganisation, so that a peer
// cannot map our stale branches.
bool MayServeBlock(const CBlockIndex* pindex, const CNode* pfrom) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    if (chainActive.Contains(pindex))
        return true;
    if (!(pindex->nStatus & BLOCK_FAILED_MASK) && pindex->IsValid(BLOCK_VALID_SCRIPTS) && pindexBestHeader != nullptr &&
        chainActive.Height() - pindex->nHeight < Params().MaxReorganizationDepth())
        return true;
    LogFormatted("ProcessGetData(): ignoring request from peer=%i for old block that isn't in the main chain\n",
                 pfrom->GetId());
    return false;
}

// False only when a block of ours could not be read: the node is stopping.
bool ServeBlock(CNode* pfrom, const CInv& inv) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    const auto mi = mapBlockIndex.find(inv.hash);
    if (mi == mapBlockIndex.end())
        return true;
    const CBlockIndex* pindex = mi->second;
    if (MayServeBlock(pindex, pfrom) && (pindex->nStatus & BLOCK_HAVE_DATA)) {
        CBlock block;
        if (!ReadBlockFromDisk(block, pindex)) {
            AbortNode("ProcessGetData(): cannot load block " + inv.hash.ToString() + " from disk");
            return false;
        }
        if (inv.type == MSG_BLOCK) {
            pfrom->PushMessage("block", block);
        } else {
            LOCK(pfrom->cs_filter);
            if (pfrom->pfilter) {
                const CMerkleBlock merkleBlock(block, *pfrom->pfilter);
                pfrom->PushMessage("merkleblock", merkleBlock);
                for (const auto& match : merkleBlock.vMatchedTxn) {
                    bool fKnown;
                    {
                        LOCK(pfrom->cs_inventory);
                        fKnown = pfrom->setInventoryKnown.count(CInv(MSG_TX, match.second)) != 0;
                    }
                    if (!fKnown)
                        pfrom->PushMessage("tx", block.vtx[match.first]);
                }
            }
        }
    }
    if (inv.hash == pfrom->hashContinue) {
        pfrom->PushMessage("inv", std::vector<CInv>{CInv(MSG_BLOCK, chainActive.Tip()->GetBlockHash())});
        pfrom->hashContinue = uint256();
    }
    return true;
}

// A light client's getdata item of type 17: the block's minted coins, under the rules of
// block serving; false (not found) without the light-client service, for a block we lack,
// may not serve or cannot list.
bool ServeBlockCoins(CNode* pfrom, const CInv& inv) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    if (!(nLocalServices & NODE_BLOOM_LIGHT_ZC))
        return false;
    const auto mi = mapBlockIndex.find(inv.hash);
    if (mi == mapBlockIndex.end() || !MayServeBlock(mi->second, pfrom) || !(mi->second->nStatus & BLOCK_HAVE_DATA))
        return false;
    std::vector<unsigned char> vPayload;
    try {
        vPayload = GetLightClientService().BlockCoinsPayload(mi->second);
    } catch (const std::exception& e) {
        ReportExceptionAndContinue(&e, "ProcessMessages()");
        return false;
    }
    PushPubcoinsPayload(pfrom, vPayload);
    return true;
}

// True when something was sent.
bool ServeObject(CNode* pfrom, const CInv& inv) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    {
        LOCK(cs_mapRelay);
        const auto mi = mapRelay.find(inv);
        if (mi != mapRelay.end()) {
            pfrom->PushMessage(inv.GetCommand().c_str(), mi->second);
            return true;
        }
    }
    if (inv.type == MSG_TX) {
        CTransaction tx;
        if (mempool.Lookup(inv.hash, tx)) {
            pfrom->PushMessage("tx", tx);
            return true;
        }
        return false;
    }
    if (inv.type == MSG_PUBCOINS)
        return ServeBlockCoins(pfrom, inv);
    HandoffSlot slot;
    if (HandoffSlotOfType(inv.type, slot))
        return GetMessageHandoff(slot).ProcessGetData(pfrom, inv);
    return false;
}

} // namespace

void ProcessGetData(CNode* pfrom)
{
    LOCK(cs_main);
    std::vector<CInv> vNotFound;
    auto it = pfrom->vRecvGetData.begin();
    while (it != pfrom->vRecvGetData.end()) {
        if (pfrom->SendBufferFull())
            break;
        boost::this_thread::interruption_point();
        const CInv inv = *it;
        if (inv.type == MSG_BLOCK || inv.type == MSG_FILTERED_BLOCK) {
            if (!ServeBlock(pfrom, inv))
                return;
        } else if (inv.IsKnownType()) {
            if (!ServeObject(pfrom, inv))
                vNotFound.push_back(inv);
        }
        ++it;
        GetMainSignals().Inventory(inv.hash);
        // Each of these is a block read: one per call, the rest after the peer's other
        // messages and the other peers.
        if (inv.type == MSG_BLOCK || inv.type == MSG_FILTERED_BLOCK || inv.type == MSG_PUBCOINS)
            break;
    }
    pfrom->vRecvGetData.erase(pfrom->vRecvGetData.begin(), it);
    if (!vNotFound.empty())
        pfrom->PushMessage("notfound", vNotFound);
}

int GetTransactionLockDepth(const uint256& hash)
{
    return GetTransactionLockVotes().GetTransactionLockDepth(hash);
}
