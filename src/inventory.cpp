/*
 * Answers a peer's inventory messages. "inv" and "getdata" share one bounded reader, which scores
 * an oversized message before its items are looked at. Announced objects then become requests to
 * the peer, requested ones join the peer's queue for ProcessGetData, and a "mempool" request is
 * answered with batches of announcements. cs_main is taken after the message is read, so parsing a
 * long list does not hold it.
 */
#include "inventory.h"

#include "blockdownload.h"
#include "blockrefusals.h"
#include "bloom.h"
#include "chain.h"
#include "chainstate.h"
#include "getdata.h"
#include "logging.h"
#include "misbehaviour.h"
#include "net.h"
#include "protocol.h"
#include "serialize.h"
#include "textformat.h"
#include "txmempool.h"
#include "validationinterface.h"

#include <boost/thread/thread.hpp>

bool ReadBoundedInventory(CDataStream& vRecv, size_t nMax, std::vector<CInv>& vInv, uint64_t& nCount)
{
    nCount = ReadCompactSize(vRecv);
    // A count equal to nMax is still accepted: with 50000, only 50001 and above are refused. On
    // refusal vInv is untouched and the items stay unread in the stream.
    if (nCount > nMax)
        return false;
    vInv.clear();
    // The peer chooses the count, so storage is reserved only after the bound above holds.
    vInv.reserve(static_cast<size_t>(nCount));
    for (uint64_t i = 0; i < nCount; i++) {
        CInv inv;
        vRecv >> inv;
        vInv.push_back(inv);
    }
    return true;
}

namespace {

/** Reads the message's inventory; an oversized one is scored 20 and refused (false). */
bool ReadInventoryOrScore(CNode* pfrom, CDataStream& vRecv, const char* pszCommand, std::vector<CInv>& vInv)
{
    uint64_t nCount = 0;
    if (ReadBoundedInventory(vRecv, MAX_INV_SZ, vInv, nCount))
        return true;
    LOCK(cs_main);
    ScoreMisbehaviour(pfrom->GetId(), 20, FormatToString("\"%s\" of %u items", pszCommand, nCount));
    return LogError("message %s size() = %u", pszCommand, nCount);
}

// Hands the size back as well, so that the caller can report the very value that was judged after
// cs_vSend is released.
bool SendBufferOverTwiceItsLimit(CNode* pfrom, size_t& nSendSize)
{
    LOCK(pfrom->cs_vSend);
    nSendSize = pfrom->nSendSize;
    return nSendSize > 2 * static_cast<size_t>(SendBufferSize());
}

} // namespace

bool ProcessInvMessage(CNode* pfrom, CDataStream& vRecv)
{
    std::vector<CInv> vInv;
    if (!ReadInventoryOrScore(pfrom, vRecv, "inv", vInv))
        return false;

    LOCK(cs_main);
    std::vector<CInv> vToFetch;
    for (const CInv& inv : vInv) {
        // Lets the thread be stopped in the middle of a long list.
        boost::this_thread::interruption_point();
        pfrom->AddInventoryKnown(inv);
        const bool fAlreadyHave = AlreadyHave(inv);
        LogIfCategory("net", "got inv: %s  %s peer=%d\n", inv.ToString(), fAlreadyHave ? "have" : "new",
                      pfrom->GetId());
        // Nothing is asked for during an import or a reindex, but the announcements are still
        // recorded.
        const bool fMayFetch = !fAlreadyHave && !fImporting && !fReindex;
        if (fMayFetch && inv.type != MSG_BLOCK)
            pfrom->AskFor(inv);
        if (inv.type == MSG_BLOCK) {
            // Both notes are made even for a block we have or may not fetch now; only the request
            // depends on fMayFetch.
            NoteBlockAnnouncement(pfrom->GetId(), inv.hash);
            NoteRefusalSource(inv.hash, pfrom->GetId());
            // A block already requested is not asked for again. The others are gathered for a
            // single "getdata" after the loop, whereas other objects go through AskFor one by one.
            if (fMayFetch && !IsBlockInFlight(inv.hash)) {
                vToFetch.push_back(inv);
                LogIfCategory("net", "getblocks (%d) %s to peer=%d\n",
                              pindexBestHeader != nullptr ? pindexBestHeader->nHeight : -1, inv.hash.ToString(),
                              pfrom->GetId());
            }
        }
        GetMainSignals().Inventory(inv.hash);

        size_t nSendSize = 0;
        // Asked after each item, because the buffer can change during the loop. Returning here
        // drops the blocks gathered in vToFetch without a request, while the AskFor calls and
        // notes already made stand.
        if (SendBufferOverTwiceItsLimit(pfrom, nSendSize)) {
            ScoreMisbehaviour(pfrom->GetId(), 50,
                              FormatToString("\"inv\" while the send buffer holds %u bytes", nSendSize));
            return LogError("send buffer size() = %u", nSendSize);
        }
    }
    if (!vToFetch.empty())
        pfrom->PushMessage("getdata", vToFetch);
    return true;
}

bool ProcessGetDataMessage(CNode* pfrom, CDataStream& vRecv)
{
    std::vector<CInv> vInv;
    if (!ReadInventoryOrScore(pfrom, vRecv, "getdata", vInv))
        return false;

    const bool fDebug = fDebugCategoriesOn;
    if (fDebug || vInv.size() != 1)
        LogIfCategory("net", "received getdata (%u invsz) peer=%d\n", vInv.size(), pfrom->GetId());
    // The emptiness test guards vInv[0]: an empty request logs only its count.
    if ((fDebug && !vInv.empty()) || vInv.size() == 1)
        LogIfCategory("net", "received getdata for: %s peer=%d\n", vInv[0].ToString(), pfrom->GetId());

    // Appended, so requests still queued from earlier messages keep their place ahead of these.
    pfrom->vRecvGetData.insert(pfrom->vRecvGetData.end(), vInv.begin(), vInv.end());
    ProcessGetData(pfrom);
    return true;
}

bool ProcessMempoolMessage(CNode* pfrom)
{
    // A repeated request is ignored without a score, and true is returned.
    if (pfrom->fMempoolAnswered) {
        LogIfCategory("net", "mempool request from peer=%d already answered on this connection\n", pfrom->GetId());
        return true;
    }
    pfrom->fMempoolAnswered = true;

    // cs_filter is held for the whole walk because IsRelevantAndUpdate may change the filter as it
    // matches.
    LOCK2(cs_main, pfrom->cs_filter);
    std::vector<uint256> vtxid;
    // Only the hashes are taken at this point; each transaction is looked up later, when it may
    // have left the pool.
    mempool.QueryHashes(vtxid);
    std::vector<CInv> vInv;
    for (const uint256& hash : vtxid) {
        CTransaction tx;
        if (!mempool.Lookup(hash, tx))
            continue; // gone meanwhile
        if (pfrom->pfilter && !pfrom->pfilter->IsRelevantAndUpdate(tx))
            continue;
        vInv.push_back(CInv(MSG_TX, hash));
        // Sent whenever a batch is full: 120000 wanted transactions go out as 50000, 50000 and
        // 20000. With exactly 100000 nothing is left over, and the test after the loop prevents an
        // empty "inv".
        if (vInv.size() == MAX_INV_SZ) {
            pfrom->PushMessage("inv", vInv);
            vInv.clear();
        }
    }
    if (!vInv.empty())
        pfrom->PushMessage("inv", vInv);
    return true;
}
