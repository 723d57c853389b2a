/*
 * Walks the active chain back from its tip under cs_main, testing stored blocks more strictly as
 * the level rises and, from level 3, undoing them in a scratch coin view. pindexState links the
 * two passes: it marks the block that view stands at, so the walk back lowers it and the level 4
 * pass reconnects from it up to the tip. Failed reads and checks end the run at once, while an
 * unclean disconnect is remembered and reported after the walk.
 */
#include "verifydb.h"

#include <algorithm>
#include <atomic>

#include <boost/thread/thread.hpp>

#include "blockchecks.h"
#include "blockconnect.h"
#include "blockdisconnect.h"
#include "blockrecords.h"
#include "blockundo.h"
#include "chain.h"
#include "chainstate.h"
#include "coins.h"
#include "logging.h"
#include "primitives/block.h"
#include "shutdown.h"
#include "ui_interface.h"
#include "validationstate.h"

namespace {

// Clamped to 1 to 99, since 0 and 100 are reported by the constructor and the destructor; the
// walk's first value, 0 at the tip, shows as 1.
void ReportProgress(int nPercent)
{
    uiSignals.ProgressUpdate(TranslateText("Verifying blocks..."), std::max(1, std::min(99, nPercent)));
}

} // namespace

CVerifyDB::CVerifyDB()
{
    uiSignals.ProgressUpdate(TranslateText("Verifying blocks..."), 0);
}

CVerifyDB::~CVerifyDB()
{
    uiSignals.ProgressUpdate("", 100);
}

bool CVerifyDB::VerifyDB(CCoinsView* coinsview, int nCheckLevel, int nCheckDepth)
{
    LOCK(cs_main);
    // Past this test the height is at least 1, and so is the depth once clamped below, which the
    // progress divisions rely on.
    if (chainActive.Tip() == nullptr || chainActive.Tip()->pprev == nullptr)
        return true;

    const int nChainHeight = chainActive.Height();
    if (nCheckDepth <= 0)
        nCheckDepth = 1000000000;
    if (nCheckDepth > nChainHeight)
        nCheckDepth = nChainHeight;
    nCheckLevel = std::max(0, std::min(4, nCheckLevel));
    LogFormatted("Verifying last %i blocks at level %i\n", nCheckDepth, nCheckLevel);

    // The callers raise it too; held here as well, since the zerocoin database and the
    // wallet must survive the disconnects whoever runs them.
    CVerifyingBlocksScope verifying;
    CCoinsViewCache coins(coinsview);
    CBlockIndex* pindexState = chainActive.Tip();
    CBlockIndex* pindexFailure = nullptr;
    int nGoodTransactions = 0;
    CValidationState state;
    // The walk back fills the first half of the progress bar when the reconnect pass follows.
    const double dWalkShare = nCheckLevel >= 4 ? 50 : 100;

    for (CBlockIndex* pindex = chainActive.Tip(); pindex->pprev != nullptr; pindex = pindex->pprev) {
        boost::this_thread::interruption_point();
        // With tip 100, depth 10 and level 4, block 95 gives 5 / 10 * 50 = 25.
        ReportProgress(static_cast<int>(static_cast<double>(nChainHeight - pindex->nHeight) / nCheckDepth * dWalkShare));
        if (pindex->nHeight < nChainHeight - nCheckDepth)
            break;

        CBlock block;
        if (!ReadBlockFromDisk(block, pindex))
            return LogError("VerifyDB() : *** ReadBlockFromDisk failed at %d, hash=%s", pindex->nHeight,
                            pindex->GetBlockHash().ToString());
        if (nCheckLevel >= 1 && !CheckBlock(block, state, true, true, PayeeStep::JUDGE))
            return LogError("VerifyDB() : *** found bad block at %d, hash=%s\n", pindex->nHeight,
                            pindex->GetBlockHash().ToString());
        if (nCheckLevel >= 2) {
            const CDiskBlockPos pos = pindex->GetUndoPos();
            CBlockUndo undo;
            // A block with a null undo position passes this level unread.
            if (!pos.IsNull() && !undo.ReadFromDisk(pos, pindex->pprev->GetBlockHash()))
                return LogError("VerifyDB() : *** found bad undo data at %d, hash=%s\n", pindex->nHeight,
                                pindex->GetBlockHash().ToString());
        }
        // Disconnects go down from the tip without gaps, while memory allows.
        if (nCheckLevel >= 3 && pindex == pindexState &&
            coins.GetCacheSize() + pcoinsTip->GetCacheSize() <= nCoinCacheSize) {
            bool fClean = true;
            if (!DisconnectBlock(block, state, pindex, coins, &fClean))
                return LogError("VerifyDB() : *** irrecoverable inconsistency in block data at %d, hash=%s",
                                pindex->nHeight, pindex->GetBlockHash().ToString());
            // Once a block is skipped for memory, pindex stays below pindexState and no later
            // block is disconnected.
            pindexState = pindex->pprev;
            if (!fClean) {
                // The walk goes on after an unclean block, so the count ends up covering only
                // clean blocks below the lowest unclean one.
                nGoodTransactions = 0;
                pindexFailure = pindex;
            } else {
                nGoodTransactions += static_cast<int>(block.vtx.size());
            }
        }
        if (ShutdownRequested())
            return true;
    }
    if (pindexFailure != nullptr)
        return LogError("VerifyDB() : *** coin database inconsistencies found (last %i blocks, %i good transactions "
                        "before that)\n",
                        nChainHeight - pindexFailure->nHeight + 1, nGoodTransactions);

    if (nCheckLevel >= 4) {
        // Equal to the tip when nothing was disconnected, and the loop then does nothing.
        CBlockIndex* pindex = pindexState;
        while (pindex != chainActive.Tip()) {
            boost::this_thread::interruption_point();
            ReportProgress(100 - static_cast<int>(static_cast<double>(nChainHeight - pindex->nHeight) / nCheckDepth * 50));
            // Steps up before reading, because the block at pindexState itself is still connected
            // in the scratch view.
            pindex = chainActive.Next(pindex);
            CBlock block;
            if (!ReadBlockFromDisk(block, pindex))
                return LogError("VerifyDB() : *** ReadBlockFromDisk failed at %d, hash=%s", pindex->nHeight,
                                pindex->GetBlockHash().ToString());
            if (!ConnectBlock(block, state, pindex, coins))
                return LogError("VerifyDB() : *** found unconnectable block at %d, hash=%s", pindex->nHeight,
                                pindex->GetBlockHash().ToString());
        }
    }

    // Counts disconnected blocks only: below level 3 both figures are 0.
    LogFormatted("No coin database inconsistencies in last %i blocks (%i transactions)\n",
                 nChainHeight - pindexState->nHeight, nGoodTransactions);
    return true;
}
