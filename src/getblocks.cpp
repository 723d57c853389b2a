/*
 * Answers a peer's locator with an inventory of the blocks after the fork point on the active
 * chain. The message is parsed before cs_main is taken for the walk and the reply. The walk ends
 * at the stop hash, the limit or the tip; a limit stop leaves a continuation hash on the peer.
 */
#include "getblocks.h"

#include "blocklocator.h"
#include "chain.h"
#include "chainstate.h"
#include "logging.h"
#include "misbehaviour.h"
#include "net.h"
#include "protocol.h"
#include "textformat.h"

#include <vector>

bool ProcessGetBlocksMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv)
{
    CBlockLocator locator;
    uint64_t nCount = 0;
    if (!ReadBoundedLocator(vRecv, MAX_LOCATOR_SZ, locator, nCount)) {
        LOCK(cs_main);
        ScoreMisbehaviour(pfrom->GetId(), 20, FormatToString("\"%s\" locator of %u hashes", strCommand, nCount));
        return LogError("message %s locator size() = %u", strCommand, nCount);
    }
    uint256 hashStop;
    vRecv >> hashStop;

    LOCK(cs_main);
    const CBlockIndex* pindex = chainActive.FindForkInGlobalIndex(locator);
    // The fork block is common to both chains, so the walk starts at its successor. At our tip
    // that is null: the log shows height -1 and no inv is sent.
    if (pindex != nullptr)
        pindex = chainActive.Next(pindex);
    int nLimit = MAX_GETBLOCKS_ANNOUNCEMENTS;
    LogIfCategory("net", "getblocks %d to %s limit %d from peer=%d\n", pindex != nullptr ? pindex->nHeight : -1,
                  hashStop == uint256() ? "end" : hashStop.ToString(), nLimit, pfrom->GetId());
    // The peer's locator says what it lacks: the blocks are announced even when it was
    // told of them before (a block whose parent it lacked was dropped, and only an
    // announcement brings it back).
    std::vector<CInv> vInv;
    for (; pindex != nullptr; pindex = chainActive.Next(pindex)) {
        // The stop block itself is not announced: with the fork at 100 and hashStop at 103, the
        // peer gets 101 and 102.
        if (pindex->GetBlockHash() == hashStop) {
            LogIfCategory("net", "  getblocks stopping at %d %s\n", pindex->nHeight, pindex->GetBlockHash().ToString());
            break;
        }
        vInv.push_back(CInv(MSG_BLOCK, pindex->GetBlockHash()));
        // Counted after the push, so exactly 500 blocks fit: from a fork at 100 these are 101 to
        // 600, and the hash of 600 becomes hashContinue.
        if (--nLimit <= 0) {
            LogIfCategory("net", "  getblocks stopping at limit %d %s\n", pindex->nHeight,
                          pindex->GetBlockHash().ToString());
            pfrom->hashContinue = pindex->GetBlockHash();
            break;
        }
    }
    if (!vInv.empty()) {
        for (const CInv& inv : vInv)
            pfrom->AddInventoryKnown(inv);
        pfrom->PushMessage("inv", vInv);
    }
    return true;
}
