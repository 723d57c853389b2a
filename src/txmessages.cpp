/*
 * Takes a loose transaction from a peer, offers it to the pool and settles what follows. An "mxtx"
 * passes a masternode check first, which can end the handling before anything about the
 * transaction is recorded. After that cs_main is held to the end, and the acceptance result
 * decides between relaying, storing as an orphan, and rejecting with a score. An accepted
 * transaction without zerocoin spends goes on to ReleaseOrphans, which feeds the orphans waiting
 * for it through the same acceptance.
 */
#include "txmessages.h"

#include "chainstate.h"
#include "logging.h"
#include "mempoolaccept.h"
#include "messagehandoff.h"
#include "misbehaviour.h"
#include "net.h"
#include "orphantxs.h"
#include "peerstate.h"
#include "primitives/transaction.h"
#include "protocol.h"
#include "relay.h"
#include "txmempool.h"
#include "validationstate.h"

#include <deque>
#include <set>
#include <vector>

namespace {

// Returns a copy made while cs_subVer is held, so the text can be logged after the lock is gone.
// The callers here hold cs_main already, so cs_subVer is taken inside it.
std::string FilteredSubVersion(CNode* pfrom)
{
    LOCK(pfrom->cs_subVer);
    return pfrom->cleanSubVer;
}

/**
 * The orphans waiting for hashParent, and for each transaction they release in turn,
 * generation by generation. An orphan that turns out invalid scores the peer that sent
 * it, each such peer once.
 */
void ReleaseOrphans(const uint256& hashParent) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    // With B spending A and C spending B, a call for A tries B; accepting B queues it, and the
    // next round tries C. An orphan that still lacks another parent stays stored for a later call.
    std::deque<uint256> vWorkQueue{hashParent};
    // Erasing waits until the walk is over, so the loops do not remove entries from the orphan
    // maps they are looking things up in.
    std::vector<uint256> vEraseQueue;
    std::set<NodeId> setScored;
    while (!vWorkQueue.empty()) {
        const uint256 hashPrev = vWorkQueue.front();
        vWorkQueue.pop_front();
        const auto itByPrev = mapOrphanTxsByPrev.find(hashPrev);
        if (itByPrev == mapOrphanTxsByPrev.end())
            continue;
        const std::set<uint256> setOrphans = itByPrev->second;
        for (const uint256& hashOrphan : setOrphans) {
            const auto itOrphan = mapOrphanTxs.find(hashOrphan);
            if (itOrphan == mapOrphanTxs.end())
                continue;
            const CTransaction orphanTx = itOrphan->second.tx;
            const NodeId idFrom = itOrphan->second.nFromPeer;
            // Once a peer is scored, its remaining orphans are passed over in this call: neither
            // tried nor queued for erasure.
            if (setScored.count(idFrom))
                continue;
            CValidationState stateOrphan;
            bool fMissingInputs = false;
            if (AcceptToMemoryPool(mempool, stateOrphan, orphanTx, true, &fMissingInputs)) {
                LogIfCategory("mempool", "   accepted orphan tx %s\n", hashOrphan.ToString());
                RelayTransactionToPeers(orphanTx);
                vWorkQueue.push_back(hashOrphan);
                vEraseQueue.push_back(hashOrphan);
            } else if (!fMissingInputs) {
                // Refused for something other than missing inputs, so waiting longer would not
                // help: the orphan goes even with a score of 0, but only a positive score reaches
                // the peer.
                int nDoS = 0;
                if (stateOrphan.IsInvalid(nDoS) && nDoS > 0) {
                    ScoreMisbehaviour(idFrom, nDoS,
                                      "invalid orphan transaction " + hashOrphan.ToString() + ": " +
                                          stateOrphan.GetLogReason());
                    setScored.insert(idFrom);
                    LogIfCategory("mempool", "   invalid orphan tx %s\n", hashOrphan.ToString());
                }
                LogIfCategory("mempool", "   removed orphan tx %s\n", hashOrphan.ToString());
                vEraseQueue.push_back(hashOrphan);
            }
            mempool.Check(pcoinsTip);
        }
    }
    for (const uint256& hash : vEraseQueue)
        EraseOrphanTx(hash);
}

/** The masternode steps of an "mxtx". False when it goes no further (fResult then holds
 *  the handler's result); fSigned says that the masternode signed it. */
bool CheckMasternodeSignedTx(const CTransaction& tx, const CMasternodeTxSignature& sig, bool& fSigned, bool& fResult)
{
    fSigned = false;
    // NotInList leaves fSigned false, so the transaction goes on like a plain "tx". A spent
    // allowance drops it yet reports success; only a bad signature makes the handler return false.
    switch (GetMessageHandoff(HandoffSlot::MasternodeList).CheckMasternodeTx(tx, sig)) {
    case MasternodeTxCheck::NotInList:
        return true;
    case MasternodeTxCheck::AllowanceSpent:
        if (fDebugCategoriesOn)
            LogFormatted("mxtx: Masternode sending too many transactions %s\n", tx.GetHash().ToString());
        fResult = true;
        return false;
    case MasternodeTxCheck::BadSignature:
        LogFormatted("mxtx: Got bad masternode address signature %s \n", sig.vin.ToString());
        fResult = false;
        return false;
    case MasternodeTxCheck::Signed:
        LogFormatted("mxtx: Got Masternode transaction %s\n", tx.GetHash().ToString());
        fSigned = true;
        return true;
    }
    return true;
}

} // namespace

bool ProcessTxMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv)
{
    CTransaction tx;
    vRecv >> tx;
    CMasternodeTxSignature sig;
    bool fSigned = false;
    if (strCommand == "mxtx") {
        // These fields follow the transaction in the message, so they can only be read after it
        // and in this order.
        vRecv >> sig.vin >> sig.vchSig >> sig.nSigTime;
        bool fResult = true;
        if (!CheckMasternodeSignedTx(tx, sig, fSigned, fResult))
            return fResult;
    }

    const uint256 hash = tx.GetHash();
    const CInv inv(MSG_TX, hash);
    pfrom->AddInventoryKnown(inv);

    // Held to the end of the handler, since ReleaseOrphans and the pool check both require it. The
    // masternode check above runs before it is taken.
    LOCK(cs_main);
    mapAlreadyAskedFor.erase(inv);

    CValidationState state;
    bool fMissingInputs = false;
    bool fAccepted = false;
    if (!tx.HasZerocoinSpendInputs()) {
        if (AcceptToMemoryPool(mempool, state, tx, true, &fMissingInputs, false, fSigned)) {
            fAccepted = true;
            mempool.Check(pcoinsTip);
            RelayTransactionToPeers(tx);
            LogIfCategory("mempool", "AcceptToMemoryPool: peer=%d %s : accepted %s (poolsz %u)\n", pfrom->GetId(),
                          FilteredSubVersion(pfrom), hash.ToString(), mempool.Size());
            ReleaseOrphans(hash);
        }
    } else {
        // A separate flag: fMissingInputs stays false on this path, so a refused zerocoin spend is
        // not stored as an orphan below.
        bool fMissingZerocoinInputs = false;
        if (AcceptToMemoryPool(mempool, state, tx, true, &fMissingZerocoinInputs, false, fSigned)) {
            fAccepted = true;
            RelayTransactionToPeers(tx);
            LogIfCategory("mempool", "AcceptToMemoryPool: Zerocoinspend peer=%d %s : accepted %s (poolsz %u)\n",
                          pfrom->GetId(), FilteredSubVersion(pfrom), hash.ToString(), mempool.Size());
        }
    }

    int nDoS = 0;
    const bool fInvalid = state.IsInvalid(nDoS);
    if (fAccepted) {
        if (fSigned)
            GetMessageHandoff(HandoffSlot::MasternodeList).MasternodeTxAccepted(tx, sig);
    } else if (fMissingInputs) {
        AddOrphanTx(tx, pfrom->GetId());
        const unsigned int nEvicted = LimitOrphanTxSize(MaxOrphanTransactions());
        if (nEvicted > 0)
            LogIfCategory("mempool", "mapOrphan overflow, removed %u tx\n", nEvicted);
    } else if (pfrom->fWhitelisted && nDoS == 0) {
        // A whitelisted peer's transactions are relayed even when refused here, unless
        // they break a rule.
        RelayTransactionToPeers(tx);
    }
    // Whatever became of it, an "mxtx" is announced as one, its masternode listed or not.
    if (strCommand == "mxtx")
        RelayInv(CInv(MSG_MASTERNODE_SIGNED_TX, hash));

    if (fInvalid) {
        LogIfCategory("mempool", "%s from peer=%d %s was not accepted into the memory pool: %s\n", hash.ToString(),
                      pfrom->GetId(), FilteredSubVersion(pfrom), state.GetRejectReason());
        // The peer gets the reason cut to a maximum length, while the log line above has it in
        // full. The reject goes out even when the score is 0.
        pfrom->PushMessage("reject", strCommand, state.GetRejectCode(),
                           state.GetRejectReason().substr(0, MAX_REJECT_REASON_LENGTH), hash);
        if (nDoS > 0)
            ScoreMisbehaviour(pfrom->GetId(), nDoS,
                              "invalid transaction " + hash.ToString() + ": " + state.GetLogReason());
    }
    return true;
}
