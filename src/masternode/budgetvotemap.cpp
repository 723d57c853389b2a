#include "masternode/budgetvotemap.h"

#include "random.h"

#include <algorithm>
#include <iterator>
#include <vector>

CListedOutpoints::CListedOutpoints(std::set<COutPoint> setListedIn, const std::shared_ptr<const CListedOutpoints>& pPreviousIn)
    : setListed(std::move(setListedIn)), pPrevious(pPreviousIn), mapKeys(setListed.size(), OutpointHasher(GetRandUint256())),
      setKeys(setListed.size(), SaltedUint256Hasher(GetRandUint256()))
{
    for (const COutPoint& outpoint : setListed) {
        const uint256* pKnown = pPreviousIn != nullptr ? pPreviousIn->FindKey(outpoint) : nullptr;
        const uint256 key = pKnown != nullptr ? *pKnown : outpoint.GetHash();
        mapKeys.emplace(outpoint, key);
        setKeys.insert(key);
    }
    if (pPreviousIn == nullptr)
        return;
    std::vector<COutPoint> vDiff;
    std::set_symmetric_difference(setListed.begin(), setListed.end(), pPreviousIn->setListed.begin(),
                                  pPreviousIn->setListed.end(), std::back_inserter(vDiff));
    for (const COutPoint& outpoint : vDiff) {
        const uint256* pKey = FindKey(outpoint);
        vChanged.push_back(pKey != nullptr ? *pKey : *pPreviousIn->FindKey(outpoint));
    }
}
