#include "initialblockdownload.h"

#include <atomic>

#include "chainstate.h"
#include "checkpoints.h"
#include "utiltime.h"

namespace {

// Set the first time the tip has caught up; only the tests between cases clear it.
std::atomic<bool> fCaughtUp{false};

// Blocks the tip may lag behind the best header and still count as caught up.
const int MAX_TIP_LAG = 144;

} // namespace

bool IsInitialBlockDownload()
{
    LOCK(cs_main);
    if (fImporting || fReindex || fVerifyingBlocks || chainActive.Height() < GetLastCheckpointHeight())
        return true;
    if (fCaughtUp)
        return false;
    // No header known yet: nothing to have caught up with.
    if (pindexBestHeader == nullptr)
        return true;
    const bool fBehind = chainActive.Height() < pindexBestHeader->nHeight - MAX_TIP_LAG ||
                         pindexBestHeader->GetBlockTime() < GetTimeOrMock() - nMaxTipAge;
    if (!fBehind)
        fCaughtUp = true;
    return fBehind;
}

void ResetInitialBlockDownloadLatch()
{
    fCaughtUp = false;
}
