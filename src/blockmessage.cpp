#include "blockmessage.h"

#include "activeprotocol.h"
#include "blockaccept.h"
#include "blockrefusals.h"
#include "chain.h"
#include "chainstate.h"
#include "logging.h"
#include "misbehaviour.h"
#include "net.h"
#include "peersyncstate.h"
#include "peerstate.h"
#include "protocol.h"
#include "validationstate.h"

void AskPeerForBlocksAfterTip(CNode* pfrom, const CBlockLocator& locator)
{
    pfrom->PushMessage("getblocks", locator, uint256());
}

bool ProcessBlockMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv)
{
    CBlock block;
    vRecv >> block;
    const uint256 hash = block.GetHash();
    LogIfCategory("net", "received block %s peer=%d\n", hash.ToString(), pfrom->GetId());

    bool fParentKnown = false;
    bool fHaveData = false;
    CBlockLocator locator;
    {
        LOCK(cs_main);
        // Whatever becomes of it, the block has arrived: no request of it stays in flight.
        MarkBlockAsReceivedByPeer(hash);
        fParentKnown = LookupBlockIndex(block.hashPrevBlock) != nullptr;
        if (fParentKnown) {
            // An entry without data is a block the download asked for: it goes on.
            const CBlockIndex* pindex = LookupBlockIndex(hash);
            fHaveData = pindex != nullptr && (pindex->nStatus & BLOCK_HAVE_DATA);
        } else if (RememberIfOnRefusedBlock(hash, block.hashPrevBlock, pfrom->GetId())) {
            // Asking for the blocks after our tip would bring the refused parent and this
            // block back, again and again: both wait while the parent's refusal stands.
            LogIfCategory("net", "block %s builds on %s, which this node refused: not fetched again while that "
                                 "refusal stands\n",
                          hash.ToString(), block.hashPrevBlock.ToString());
            return true;
        } else {
            locator = chainActive.GetLocator();
        }
    }

    if (!fParentKnown) {
        AskPeerForBlocksAfterTip(pfrom, locator);
        return true;
    }

    pfrom->AddInventoryKnown(CInv(MSG_BLOCK, hash));
    if (fHaveData) {
        LogIfCategory("net", "%s : Already processed block %s, skipping ProcessNewBlock()\n", "ProcessMessage",
                      hash.ToString());
        return true;
    }

    CValidationState state;
    ProcessNewBlock(state, pfrom, &block);
    int nDoS = 0;
    if (state.IsInvalid(nDoS)) {
        {
            // A block refused for its payee is asked of its senders after the view changes.
            LOCK(cs_main);
            NoteRefusalSource(hash, pfrom->GetId());
        }
        pfrom->PushMessage("reject", strCommand, state.GetRejectCode(),
                           state.GetRejectReason().substr(0, MAX_REJECT_REASON_LENGTH), hash);
        // The score waits for cs_main: a try-lock would let bad blocks go unpunished
        // whenever the chain is busy.
        if (nDoS > 0)
            ScoreMisbehaviourTakingMain(pfrom->GetId(), nDoS,
                                        "invalid block " + hash.ToString() + ": " + state.GetLogReason());
    }
    pfrom->DisconnectOldProtocol(ActiveProtocol(), strCommand);
    return true;
}
