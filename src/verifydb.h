#ifndef ZELQUENT_VERIFYDB_H
#define ZELQUENT_VERIFYDB_H

#include "chainstate.h"

class CCoinsView;

/**
 * Raises fVerifyingBlocks for its lifetime and puts back what it was, however the scope
 * is left: the callers of a verification (start-up, the verifychain command) and the
 * verification itself each hold one.
 */
class CVerifyingBlocksScope
{
public:
    CVerifyingBlocksScope() : fWas(fVerifyingBlocks.exchange(true)) {}
    ~CVerifyingBlocksScope() { fVerifyingBlocks = fWas; }
    CVerifyingBlocksScope(const CVerifyingBlocksScope&) = delete;
    CVerifyingBlocksScope& operator=(const CVerifyingBlocksScope&) = delete;

private:
    const bool fWas;
};

/**
 * Re-verifies the last blocks of the active chain against what is stored for them. An
 * object lives around each run: building it reports progress 0 ("Verifying blocks...")
 * to the UI hub, destroying it progress 100.
 */
class CVerifyDB
{
public:
    CVerifyDB();
    ~CVerifyDB();
    CVerifyDB(const CVerifyDB&) = delete;
    CVerifyDB& operator=(const CVerifyDB&) = delete;

    /**
     * Checks the last nCheckDepth blocks (0 or less: all) at nCheckLevel (clamped to 0 to
     * 4), cumulative: 0 each block reads back, 1 passes CheckBlock, 2 its undo record reads
     * back, 3 disconnecting from a scratch view over coinsview is clean (while the scratch
     * view and pcoinsTip together hold at most nCoinCacheSize entries), 4 the disconnected
     * blocks connect again. Takes cs_main for the whole run and keeps fVerifyingBlocks
     * raised, so nothing but the scratch view changes: coinsview is only read and the
     * zerocoin records and wallet entries of the blocks stay as they are, whichever way
     * the run ends.
     *
     * False at the first problem (logged); true when all is consistent, when there is
     * nothing to check and when shutdown is requested during the walk back. A thread
     * interruption unwinds out of the call.
     */
    bool VerifyDB(CCoinsView* coinsview, int nCheckLevel, int nCheckDepth);
};

#endif // ZELQUENT_VERIFYDB_H
