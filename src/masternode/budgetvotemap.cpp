/*
 * Builds a snapshot's two lookup tables, then lists the keys that differ from the snapshot before
 * it. The tables come first because FindKey reads them for that list.
 */
#include "masternode/budgetvotemap.h"

#include "random.h"

#include <algorithm>
#include <iterator>
#include <vector>

CListedOutpoints::CListedOutpoints(std::set<COutPoint> setListedIn, const std::shared_ptr<const CListedOutpoints>& pPreviousIn)
    : setListed(std::move(setListedIn)), pPrevious(pPreviousIn), salt(GetRandUint256())
{
    // At most half full, so that a probe ends soon.
    size_t nSlots = 1;
    // A power of two, since the slot functions mask with size - 1: 3 outpoints need 7 and get 8
    // slots. An empty set gets one slot that stays 0, which ends a probe.
    while (nSlots < 2 * setListed.size() + 1)
        nSlots *= 2;
    vByKey.assign(nSlots, 0);
    vByOutpoint.assign(nSlots, 0);
    vEntries.reserve(setListed.size());
    for (const COutPoint& outpoint : setListed) {
        // A key already known is copied, so only new outpoints are hashed.
        const uint256* pKnown = pPreviousIn != nullptr ? pPreviousIn->FindKey(outpoint) : nullptr;
        vEntries.push_back({outpoint, pKnown != nullptr ? *pKnown : outpoint.GetHash()});
        // Taken after the push, so positions start at 1 and 0 can mean an empty slot.
        const uint32_t nPos = static_cast<uint32_t>(vEntries.size());
        Place(vByKey, SlotOfKey(vEntries.back().key), nPos);
        Place(vByOutpoint, SlotOfOutpoint(outpoint), nPos);
    }
    if (pPreviousIn == nullptr)
        return;
    std::vector<COutPoint> vDiff;
    std::set_symmetric_difference(setListed.begin(), setListed.end(), pPreviousIn->setListed.begin(),
                                  pPreviousIn->setListed.end(), std::back_inserter(vDiff));
    for (const COutPoint& outpoint : vDiff) {
        const uint256* pKey = FindKey(outpoint);
        // An outpoint missing here came from the previous set, so that lookup cannot be null.
        vChanged.push_back(pKey != nullptr ? *pKey : *pPreviousIn->FindKey(outpoint));
    }
}
