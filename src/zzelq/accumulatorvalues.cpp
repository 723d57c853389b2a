/*
 * Saves, loads, looks up and forgets accumulator values by their 32-bit checksum. Storing writes
 * the database first and the cache second; a lookup goes the other way, trying the cache and then
 * the database. A checkpoint packs one checksum per denomination, so the checkpoint-level
 * functions split it with ParseChecksum and handle one checksum at a time. The cache lock covers
 * just the map operation and is not held across a database call.
 */
#include "zzelq/accumulatorvalues.h"

#include <algorithm>

#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "logging.h"
#include "zerocoindb.h"

namespace zzelq
{

CMutex csAccValueCache;
std::map<uint32_t, CBigNum> mapAccValueCache;
std::list<uint256> listMissingCheckpoints;

namespace
{

void CacheValue(uint32_t nChecksum, const CBigNum& bnValue)
{
    LOCK(csAccValueCache);
    // insert leaves an existing entry alone, so replacing the value of a checksum needs an erase
    // first.
    mapAccValueCache.insert(std::make_pair(nChecksum, bnValue));
}

} // namespace

void QueueMissingCheckpoint(const uint256& nCheckpoint)
{
    if (std::find(listMissingCheckpoints.begin(), listMissingCheckpoints.end(), nCheckpoint) ==
        listMissingCheckpoints.end())
        listMissingCheckpoints.push_back(nCheckpoint);
}

void StoreAccumulatorValue(uint32_t nChecksum, const CBigNum& bnValue)
{
    if (chainActive.Height() < Params().ZerocoinV2Height())
        return;
    // A write failure throws out of the database wrapper, as every record write does.
    zerocoinDB->WriteAccumulatorValue(nChecksum, bnValue);
    // Cached last: when the write throws, the cache does not gain a value the database lacks.
    CacheValue(nChecksum, bnValue);
}

void StoreAccumulatorChecksums(const AccumulatorMap& mapAccumulators)
{
    if (mapAccumulators.IsEmpty())
        return;
    for (ZerocoinDenomination denomination : zerocoinDenomList) {
        const CBigNum bnValue = mapAccumulators.GetValue(denomination);
        StoreAccumulatorValue(GetChecksum(bnValue), bnValue);
    }
}

bool ForgetAccumulatorValue(uint32_t nChecksum)
{
    {
        LOCK(csAccValueCache);
        // Lookups do not refill the cache from the database, so a reader running between the two
        // erases cannot bring the entry back.
        mapAccValueCache.erase(nChecksum);
    }
    return zerocoinDB->EraseAccumulatorValue(nChecksum);
}

bool ForgetChangedAccumulatorValues(const uint256& nCheckpoint, const uint256& nCheckpointPrev)
{
    for (ZerocoinDenomination denomination : zerocoinDenomList) {
        const uint32_t nChecksum = ParseChecksum(nCheckpoint, denomination);
        // An unchanged checksum still belongs to the previous checkpoint and must stay. If two
        // checkpoints differ in one denomination, one record goes. Records erased before a failure
        // are not restored.
        if (nChecksum != ParseChecksum(nCheckpointPrev, denomination) && !ForgetAccumulatorValue(nChecksum))
            return false;
    }
    return true;
}

bool LoadAccumulatorValuesFromDB(const uint256& nCheckpoint)
{
    for (ZerocoinDenomination denomination : zerocoinDenomList) {
        const uint32_t nChecksum = ParseChecksum(nCheckpoint, denomination);
        CBigNum bnValue;
        if (!zerocoinDB->ReadAccumulatorValue(nChecksum, bnValue)) {
            // Values cached for earlier denominations stay cached, although the checkpoint as a
            // whole counts as missing.
            QueueMissingCheckpoint(nCheckpoint);
            LogIfCategory("zero", "%s : Missing databased value for checksum %d\n", "LoadAccumulatorValuesFromDB",
                          nChecksum);
            return false;
        }
        CacheValue(nChecksum, bnValue);
    }
    return true;
}

bool EraseCheckpoints(int nHeightFirst, int nHeightLast)
{
    if (nHeightFirst > chainActive.Height())
        return false;
    nHeightLast = std::min(nHeightLast, chainActive.Height());
    const CBlockIndex* pindex = chainActive[nHeightFirst];
    std::set<uint32_t> setRetained;
    // Block 0 has no predecessor, so nothing is retained when the range starts there.
    if (pindex->pprev != nullptr)
        for (ZerocoinDenomination denomination : zerocoinDenomList)
            setRetained.insert(ParseChecksum(pindex->pprev->nAccumulatorCheckpoint, denomination));
    for (; pindex != nullptr; pindex = chainActive.Next(pindex)) {
        for (ZerocoinDenomination denomination : zerocoinDenomList) {
            const uint32_t nChecksum = ParseChecksum(pindex->nAccumulatorCheckpoint, denomination);
            if (setRetained.count(nChecksum) == 0)
                ForgetAccumulatorValue(nChecksum);
        }
        LogFormatted("%s : erasing checksums for block %d\n", "EraseCheckpoints", pindex->nHeight);
        if (pindex->nHeight >= nHeightLast)
            break;
    }
    return true;
}

bool LookupAccumulatorValue(uint32_t nChecksum, bool fMemoryOnly, CBigNum& bnValue)
{
    {
        LOCK(csAccValueCache);
        const auto it = mapAccValueCache.find(nChecksum);
        if (it != mapAccValueCache.end()) {
            bnValue = it->second;
            return true;
        }
    }
    // bnValue is left untouched on this path.
    if (fMemoryOnly)
        return false;
    // The result does not tell a missing record from a found one; a caller that needs a real value
    // must test for zero, as the witness walk does.
    if (!zerocoinDB->ReadAccumulatorValue(nChecksum, bnValue))
        bnValue = CBigNum(0);
    return true;
}

bool LookupAccumulatorValueAt(const uint256& nCheckpoint, ZerocoinDenomination denomination, CBigNum& bnValue)
{
    return LookupAccumulatorValue(ParseChecksum(nCheckpoint, denomination), false, bnValue);
}

} // namespace zzelq
