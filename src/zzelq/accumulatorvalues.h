#ifndef ZELQUENT_ZZELQ_ACCUMULATORVALUES_H
#define ZELQUENT_ZZELQ_ACCUMULATORVALUES_H

// The accumulator values behind the checkpoints: the zerocoin database's records ('2' and
// the checksum as four little-endian bytes -> the value's stream form) and an in-memory
// cache of them, keyed by checksum.

#include <cstdint>
#include <list>
#include <map>

#include "chainlocks.h"
#include "sync.h"
#include "threadsafety.h"
#include "uint256.h"
#include "zerocoin/bignum.h"
#include "zerocoin/denominations.h"
#include "zzelq/accumulatormap.h"

namespace zzelq
{
/** Guards mapAccValueCache; a leaf lock, held around single map operations only (its
 *  place: doc/lockorder.md). */
extern CMutex csAccValueCache;
/**
 * Checksum -> accumulator value, for the readers that run without cs_main (witnesses,
 * the light worker, RPC). Filled by storing and by the block-index load, each keeping an
 * existing entry; entries leave only through ForgetAccumulatorValue. Owner: the zerocoin
 * chain state, empty at start; tests clear it between cases.
 */
extern std::map<uint32_t, CBigNum> mapAccValueCache GUARDED_BY(csAccValueCache);

/**
 * Checkpoints whose values are missing, without duplicates, in insertion order: filled by
 * the block-index load (LoadAccumulatorValuesFromDB) and by checks that found a value of
 * the active chain missing; start-up recomputes them (ReindexAccumulators removes each one
 * it stored). Owner: the zerocoin chain state under cs_main; tests clear it between cases.
 */
extern std::list<uint256> listMissingCheckpoints GUARDED_BY(cs_main);

/** Appends the checkpoint to listMissingCheckpoints unless it is there already. */
void QueueMissingCheckpoint(const uint256& nCheckpoint) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Writes the value under its checksum and caches it (an existing cache entry stays);
 *  nothing while the active chain is below the zerocoin version-2 height. */
void StoreAccumulatorValue(uint32_t nChecksum, const CBigNum& bnValue) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** StoreAccumulatorValue of each denomination's value in list order; an empty map stores
 *  nothing. */
void StoreAccumulatorChecksums(const AccumulatorMap& mapAccumulators) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** Drops the checksum from the cache and erases its record; the erase's result. */
bool ForgetAccumulatorValue(uint32_t nChecksum);
/** ForgetAccumulatorValue of every checksum of nCheckpoint that nCheckpointPrev does not
 *  carry for the same denomination; false at the first failed erase. */
bool ForgetChangedAccumulatorValues(const uint256& nCheckpoint, const uint256& nCheckpointPrev);
/** Caches the eight values of the checkpoint from the database; at the first one missing
 *  the checkpoint is queued in listMissingCheckpoints and the result is false. */
bool LoadAccumulatorValuesFromDB(const uint256& nCheckpoint) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** Forgets the checksums of the active chain's blocks nHeightFirst..nHeightLast (clamped
 *  to the tip) that the checkpoint before nHeightFirst does not carry; false when
 *  nHeightFirst is above the tip. */
bool EraseCheckpoints(int nHeightFirst, int nHeightLast) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** The value of the checksum: from the cache, else (unless fMemoryOnly) from the
 *  database, where a missing record gives 0 and true. */
bool LookupAccumulatorValue(uint32_t nChecksum, bool fMemoryOnly, CBigNum& bnValue);
/** LookupAccumulatorValue of the denomination's checksum in the checkpoint. */
bool LookupAccumulatorValueAt(const uint256& nCheckpoint, ZerocoinDenomination denomination, CBigNum& bnValue);
} // namespace zzelq

#endif // ZELQUENT_ZZELQ_ACCUMULATORVALUES_H
