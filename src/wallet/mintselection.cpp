/*
 * Picks mints in two stages: first how many of each denomination to spend, then which mints of the
 * list fill those counts. SelectMintsFromList tries an exact set first and turns to PlanChange
 * when there is none within the spend limit; PlanChange in turn asks ReduceChange for a set with
 * fewer change mints. The helpers pass one DenomCounts map along, which planning fills and
 * CollectMints counts down again. The counting helpers read holdings with at(), so a holdings map
 * needs an entry for each denomination before it reaches them.
 */
#include "wallet/mintselection.h"

#include "logging.h"
#include "wallet/zerocoinmint.h"

#include <algorithm>

namespace {

CAmount AmountOf(ZerocoinDenomination denom)
{
    return ZerocoinDenominationToAmount(denom);
}

// Gives each denomination an entry, so that later loops and sums see a 0 and not a missing key.
DenomCounts ZeroCounts()
{
    DenomCounts mapCounts;
    for (ZerocoinDenomination denom : zerocoinDenomList)
        mapCounts[denom] = 0;
    return mapCounts;
}

int CountCoins(const DenomCounts& mapCounts)
{
    int64_t nCount = 0;
    for (const auto& item : mapCounts)
        nCount += item.second;
    return static_cast<int>(nCount);
}

ZerocoinDenomination HighestDenomHeld(const DenomCounts& mapCounts)
{
    for (auto it = zerocoinDenomList.rbegin(); it != zerocoinDenomList.rend(); ++it) {
        auto itCount = mapCounts.find(*it);
        if (itCount != mapCounts.end() && itCount->second != 0)
            return *it;
    }
    return ZQ_ERROR;
}

// Finds the highest held denomination strictly below denomAbove, or ZQ_ERROR when there is none.
// PlanChange uses it to keep ReduceChange's first pass below the coin that already covers the
// target.
ZerocoinDenomination HeldDenomBelow(ZerocoinDenomination denomAbove, const DenomCounts& mapHeld)
{
    for (auto it = zerocoinDenomList.rbegin(); it != zerocoinDenomList.rend(); ++it) {
        if (*it >= denomAbove)
            continue;
        auto itCount = mapHeld.find(*it);
        if (itCount != mapHeld.end() && itCount->second != 0)
            return *it;
    }
    return ZQ_ERROR;
}

// Greedy like ChangeForAmount, but bounded by the holdings. What the held coins cannot make up is
// dropped without a sign: 17 with one 10 and one 5 held gives those two coins, worth 15.
DenomCounts CoinsForAmount(CAmount nAmount, const DenomCounts& mapHeld)
{
    DenomCounts mapUsed = ZeroCounts();
    for (auto it = zerocoinDenomList.rbegin(); it != zerocoinDenomList.rend(); ++it) {
        const ZerocoinDenomination denom = *it;
        while (nAmount >= AmountOf(denom) && mapUsed[denom] < mapHeld.at(denom)) {
            mapUsed[denom]++;
            nAmount -= AmountOf(denom);
        }
    }
    return mapUsed;
}

// Takes unused mints from the highest denomination down while they still fit. A target of 17 with
// mints of 10, 5, 1 and 1 ends at 0 and succeeds; with 10 and 10 it stops at 7 and fails. Greedy
// choice misses no exact set as long as each denomination divides the next higher one. On failure
// mapUsed holds the partial counts, which PlanChange resets.
bool ExactSpendCounts(CAmount nValueTarget, const std::list<CMintMeta>& listMints, DenomCounts& mapUsed)
{
    for (ZerocoinDenomination denom : zerocoinDenomList)
        mapUsed.insert(std::make_pair(denom, 0));
    CAmount nRemaining = nValueTarget;
    for (auto it = zerocoinDenomList.rbegin(); it != zerocoinDenomList.rend(); ++it) {
        const ZerocoinDenomination denom = *it;
        for (const CMintMeta& mint : listMints) {
            if (mint.isUsed || mint.denom != denom || AmountOf(denom) > nRemaining)
                continue;
            mapUsed[denom]++;
            nRemaining -= AmountOf(denom);
        }
    }
    return nRemaining == 0;
}

// Uses up mapUsed: each mint taken lowers its count, so the map no longer describes the selection
// afterwards.
std::vector<CMintMeta> CollectMints(const std::list<CMintMeta>& listMints, DenomCounts& mapUsed,
                                    CAmount& nSelectedValue)
{
    std::vector<CMintMeta> vSelected;
    nSelectedValue = 0;
    for (auto it = zerocoinDenomList.rbegin(); it != zerocoinDenomList.rend(); ++it) {
        const ZerocoinDenomination denom = *it;
        for (const CMintMeta& mint : listMints) {
            if (mapUsed[denom] == 0)
                break;
            if (mint.isUsed || mint.denom != denom)
                continue;
            vSelected.push_back(mint);
            nSelectedValue += AmountOf(denom);
            mapUsed[denom]--;
        }
    }
    return vSelected;
}

// Looks for a set with fewer change mints than nChangeCount. Take a target of 17, denomTop 10, and
// one 50, one 10 and two 5s held: the first pass takes 10 and 5, leaving 2, and the second adds
// the other 5. The total of 20 needs three change mints of 1, against six (33 as three 10s and
// three 1s) when the 50 is spent. If the new set is not better or needs too many spends, mapUsed
// is put back and nChangeCount returned.
int ReduceChange(int nMaxNumberOfSpends, int nChangeCount, ZerocoinDenomination denomTop, CAmount nValueTarget,
                 const DenomCounts& mapHeld, DenomCounts& mapUsed)
{
    const DenomCounts mapSaved = mapUsed;
    for (auto& item : mapUsed)
        item.second = 0;
    CAmount nRemaining = nValueTarget;
    CAmount nAmountUsed = 0;

    for (auto it = zerocoinDenomList.rbegin(); it != zerocoinDenomList.rend(); ++it) {
        const ZerocoinDenomination denom = *it;
        if (denom > denomTop)
            continue;
        // The strict comparison leaves part of a positive target open, so that the next loop has
        // something to cover and the total ends above the target.
        while (nRemaining > AmountOf(denom) && mapUsed[denom] < mapHeld.at(denom)) {
            mapUsed[denom]++;
            nRemaining -= AmountOf(denom);
            nAmountUsed += AmountOf(denom);
        }
    }
    // Adds one coin, the smallest one still available that exceeds the rest. This loop is not
    // bound by denomTop, so it may take the larger coin that the pass above left out.
    for (ZerocoinDenomination denom : zerocoinDenomList) {
        if (AmountOf(denom) > nRemaining && mapUsed[denom] < mapHeld.at(denom)) {
            mapUsed[denom]++;
            nAmountUsed += AmountOf(denom);
            break;
        }
    }

    // A denomination both spent and returned as change cancels out.
    DenomCounts mapAlt = ChangeForAmount(nAmountUsed - nValueTarget);
    // With one 50 and one 10 held and a target of 17, both are in use by now, and the excess of 43
    // would return four 10s. Spending the 10 only to get one back is pointless, so it drops out
    // and the total falls to 50.
    for (ZerocoinDenomination denom : zerocoinDenomList) {
        while (mapAlt[denom] != 0 && mapUsed[denom] != 0) {
            mapAlt[denom]--;
            mapUsed[denom]--;
            nAmountUsed -= AmountOf(denom);
        }
    }

    // Rebuilds the same total from the highest held denominations down, so that the spend limit is
    // tested against few, large coins.
    mapUsed = CoinsForAmount(nAmountUsed, mapHeld);
    const int nSpendCount = CountCoins(mapUsed);
    const int nAltChangeCount = CountCoins(ChangeForAmount(nAmountUsed - nValueTarget));
    if (nAltChangeCount < nChangeCount && nSpendCount <= nMaxNumberOfSpends)
        return nAltChangeCount;
    mapUsed = mapSaved;
    return nChangeCount;
}

// Fills mapUsed with a set that overshoots the target and returns the number of change mints. One
// held coin above the target is preferred; otherwise coins are added up from the highest
// denomination. Holdings short of the target give a negative excess and so 0 change mints, which
// the caller reads as no plan.
int PlanChange(int nMaxNumberOfSpends, bool fMinimizeChange, CAmount nValueTarget, const DenomCounts& mapHeld,
               DenomCounts& mapUsed)
{
    mapUsed = ZeroCounts();

    ZerocoinDenomination denomCover = ZQ_ERROR;
    for (ZerocoinDenomination denom : zerocoinDenomList) {
        // The list is walked upwards, so the first match is the smallest held coin that covers the
        // target alone.
        if (AmountOf(denom) > nValueTarget && mapHeld.at(denom) != 0) {
            denomCover = denom;
            break;
        }
    }

    if (denomCover != ZQ_ERROR) {
        mapUsed[denomCover] = 1;
        const int nChangeCount = CountCoins(ChangeForAmount(AmountOf(denomCover) - nValueTarget));
        if (fMinimizeChange) {
            const int nAltChange = ReduceChange(nMaxNumberOfSpends, nChangeCount, HeldDenomBelow(denomCover, mapHeld),
                                                nValueTarget, mapHeld, mapUsed);
            if (nAltChange < nChangeCount)
                return nAltChange;
            for (auto& item : mapUsed)
                item.second = 0;
            mapUsed[denomCover] = 1;
        }
        return nChangeCount;
    }

    // No single coin is large enough, so coins are added until the target is reached or passed: 17
    // with two 10s held takes both and leaves 3 as change.
    CAmount nRemaining = nValueTarget;
    CAmount nAmountUsed = 0;
    int nCoinCount = 0;
    for (auto it = zerocoinDenomList.rbegin(); it != zerocoinDenomList.rend(); ++it) {
        const ZerocoinDenomination denom = *it;
        while (nRemaining > 0 && mapUsed[denom] < mapHeld.at(denom)) {
            mapUsed[denom]++;
            nAmountUsed += AmountOf(denom);
            nRemaining -= AmountOf(denom);
            nCoinCount++;
        }
        if (nRemaining < 0)
            break;
    }
    const int nMostChange = CountCoins(ChangeForAmount(nAmountUsed - nValueTarget));
    // ReduceChange works on a copy, so both sets can be compared. When it finds nothing better the
    // copy comes back unchanged, and taking it below does no harm.
    DenomCounts mapAltUsed = mapUsed;
    const int nAltChange =
        ReduceChange(nMaxNumberOfSpends, nMostChange, HighestDenomHeld(mapHeld), nValueTarget, mapHeld, mapAltUsed);
    const int nAltSpends = CountCoins(mapAltUsed);
    // Even without fMinimizeChange the alternative is taken when it needs no more spends than the
    // first set.
    if (fMinimizeChange || nCoinCount >= nAltSpends) {
        mapUsed = mapAltUsed;
        return nAltChange;
    }
    return nMostChange;
}

} // namespace

// An amount of 33 gives three 10s and three 1s. Zero and negative amounts give all zeros, and a
// rest below the smallest denomination is not represented.
DenomCounts ChangeForAmount(CAmount nAmount)
{
    DenomCounts mapChange = ZeroCounts();
    for (auto it = zerocoinDenomList.rbegin(); it != zerocoinDenomList.rend(); ++it) {
        while (nAmount >= AmountOf(*it)) {
            mapChange[*it]++;
            nAmount -= AmountOf(*it);
        }
    }
    return mapChange;
}

std::vector<CMintMeta> SelectMintsFromList(CAmount nValueTarget, CAmount& nSelectedValue, int nMaxNumberOfSpends,
                                           bool fMinimizeChange, int& nCoinsReturned,
                                           const std::list<CMintMeta>& listMints, DenomCounts mapHeld,
                                           int& nNeededSpends)
{
    nNeededSpends = 0;
    // Completes the by-value copy of the holdings for the at() look-ups below; existing counts
    // stay, and the caller's map is not touched.
    for (ZerocoinDenomination denom : zerocoinDenomList)
        mapHeld.insert(std::make_pair(denom, 0));
    DenomCounts mapUsed;
    std::vector<CMintMeta> vSelected;
    if (ExactSpendCounts(nValueTarget, listMints, mapUsed)) {
        nCoinsReturned = 0;
        nSelectedValue = nValueTarget;
        vSelected = CollectMints(listMints, mapUsed, nSelectedValue);
        if (static_cast<int>(vSelected.size()) <= nMaxNumberOfSpends)
            return vSelected;
        // The exact set is too large, but its size is kept for the caller even if a plan with
        // change succeeds below.
        nNeededSpends = static_cast<int>(vSelected.size());
    }

    nCoinsReturned = PlanChange(nMaxNumberOfSpends, fMinimizeChange, nValueTarget, mapHeld, mapUsed);
    // No change mints means no usable plan, either because the holdings fall short or because the
    // total is exact but was already over the limit. Callers should go by the empty vector here,
    // not by nSelectedValue.
    if (nCoinsReturned == 0) {
        LogIfCategory("zero", "%s: Problem getting change (TBD) or Too many spends %d\n", "SelectMintsFromList",
                      nValueTarget);
        return std::vector<CMintMeta>();
    }
    vSelected = CollectMints(listMints, mapUsed, nSelectedValue);
    LogIfCategory("zero", "%s: %d coins in change for %d\n", "SelectMintsFromList", nCoinsReturned, nValueTarget);
    return vSelected;
}

void listSpends(const std::vector<CZerocoinMint>& vSelectedMints)
{
    // Starting from zeros, denominations without a selected mint are logged too, with a count of
    // 0.
    DenomCounts mapCounts = ZeroCounts();
    for (const CZerocoinMint& mint : vSelectedMints)
        mapCounts[mint.GetDenomination()]++;
    CAmount nTotal = 0;
    for (ZerocoinDenomination denom : zerocoinDenomList) {
        LogIfCategory("zero", "%s %d coins for denomination %d used\n", "listSpends", mapCounts[denom],
                      ZerocoinDenominationToInt(denom));
        nTotal += mapCounts[denom] * AmountOf(denom);
    }
    LogIfCategory("zero", "Total value of coins %d\n", nTotal);
}
