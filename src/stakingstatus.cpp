#include "stakingstatus.h"

#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "kernel.h"
#include "miner.h"
#include "sync.h"

bool IsStakingActive()
{
    LOCK(cs_main);
    const CBlockIndex* pindexTip = chainActive.Tip();
    if (pindexTip == nullptr)
        return false;
    const unsigned int nTipHeight = static_cast<unsigned int>(pindexTip->nHeight);
    if (mapKernelSearchTimes.count(nTipHeight))
        return true;
    return nTipHeight > 0 && mapKernelSearchTimes.count(nTipHeight - 1) && nLastStakeSearchSpan != 0;
}
