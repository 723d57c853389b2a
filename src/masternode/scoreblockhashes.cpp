#include "masternode/scoreblockhashes.h"

#include "chain.h"
#include "chainstate.h"

#include <map>

namespace
{
/**
 * Height to the answer given for it. Guard: cs_main (the chain walk needs it anyway).
 * Owner: this file; the tests between cases clear it.
 */
std::map<int64_t, uint256> mapScoreBlockHashes GUARDED_BY(cs_main);
} // namespace

bool GetBlockHashForScore(uint256& hashRet, int64_t nBlockHeight)
{
    const CBlockIndex* pindexTip = chainActive.Tip();
    if (pindexTip == nullptr)
        return false;
    if (nBlockHeight == 0)
        nBlockHeight = pindexTip->nHeight;

    const auto it = mapScoreBlockHashes.find(nBlockHeight);
    if (it != mapScoreBlockHashes.end()) {
        // A reorganisation may have taken the cached block off the active chain.
        const CBlockIndex* pindexCached = LookupBlockIndex(it->second);
        if (pindexCached != nullptr && chainActive.Contains(pindexCached)) {
            hashRet = it->second;
            return true;
        }
        mapScoreBlockHashes.erase(it);
    }

    if (pindexTip->nHeight == 0 || pindexTip->nHeight + 1 < nBlockHeight)
        return false;
    const int64_t nSteps = nBlockHeight > 0 ? pindexTip->nHeight + 1 - nBlockHeight : 0;
    const CBlockIndex* pindex = pindexTip;
    for (int64_t i = 0; i < nSteps && pindex != nullptr && pindex->nHeight > 0; i++)
        pindex = pindex->pprev;
    if (pindex == nullptr || pindex->nHeight <= 0)
        return false;

    // The answer for a negative height follows the tip, so only heights are cached.
    if (nBlockHeight > 0) {
        mapScoreBlockHashes[nBlockHeight] = pindex->GetBlockHash();
        if (mapScoreBlockHashes.size() > MAX_SCORE_BLOCK_HASHES)
            mapScoreBlockHashes.erase(mapScoreBlockHashes.begin());
    }
    hashRet = pindex->GetBlockHash();
    return true;
}

void ClearScoreBlockHashes()
{
    mapScoreBlockHashes.clear();
}
