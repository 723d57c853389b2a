/*
 * Routes accumulator bookkeeping calls to whichever service is installed, and supplies the default
 * that stands in until one is. The free functions at the end look the service up on each call, so
 * a replacement takes effect from the next call on.
 */
#include "zzelq/accumulators.h"

#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "logging.h"
#include "seam.h"

namespace {

// Defined before the slot that refers to it: objects in one source file are constructed in order
// of definition.
CDefaultAccumulatorService defaultAccumulatorService;
CSeamSlot<CAccumulatorService> accumulatorServiceSlot(defaultAccumulatorService);

} // namespace

bool CDefaultAccumulatorService::LoadAccumulatorValuesFromDB(const uint256&)
{
    return false;
}

AccumulatorCheckpointCheck CDefaultAccumulatorService::ValidateAccumulatorCheckpoint(const CBlock&,
                                                                                     const CBlockIndex* pindex,
                                                                                     AccumulatorMap&)
{
    // These cases are accepted without looking at the block's checkpoint, and mapAccumulators is
    // left as it was.
    if (pindex->nHeight < Params().ZerocoinV2Height() || fVerifyingBlocks)
        return AccumulatorCheckpointCheck::VALID;
    LogError("%s: zerocoin chain state is not available, height=%d", "ValidateAccumulatorCheckpoint",
             pindex->nHeight);
    // Not MISMATCH: nothing was compared, so the block itself is not judged wrong.
    return AccumulatorCheckpointCheck::UNAVAILABLE;
}

bool CDefaultAccumulatorService::ReadStoredAccumulatorValue(uint32_t, CBigNum&)
{
    return false;
}

bool CDefaultAccumulatorService::StoreAccumulatorChecksums(const AccumulatorMap& mapAccumulators)
{
    // An empty map has nothing to lose, so this succeeds. A map with accumulators is refused, so
    // that the caller does not take its values for stored.
    if (mapAccumulators.IsEmpty())
        return true;
    return LogError("%s: zerocoin chain state is not available", "StoreAccumulatorChecksums");
}

bool CDefaultAccumulatorService::ForgetChangedAccumulatorValues(const uint256&, const uint256&)
{
    // Nothing was ever stored, so every record it could name is already absent.
    return true;
}

// Not pure, so a service that computes no checkpoint can leave it out. Neither nCheckpoint nor
// mapAccumulators is touched.
bool CAccumulatorService::CalculateAccumulatorCheckpoint(int, uint256&, AccumulatorMap&)
{
    return LogError("%s: zerocoin chain state is not available", "CalculateAccumulatorCheckpoint");
}

CAccumulatorService& GetAccumulatorService()
{
    return accumulatorServiceSlot.Get();
}

void SetAccumulatorService(CAccumulatorService* service)
{
    accumulatorServiceSlot.Set(service);
}

bool LoadAccumulatorValuesFromDB(const uint256& nCheckpoint)
{
    return GetAccumulatorService().LoadAccumulatorValuesFromDB(nCheckpoint);
}

AccumulatorCheckpointCheck ValidateAccumulatorCheckpoint(const CBlock& block, const CBlockIndex* pindex,
                                                         AccumulatorMap& mapAccumulators)
{
    return GetAccumulatorService().ValidateAccumulatorCheckpoint(block, pindex, mapAccumulators);
}

// AccumulatorMap::Load reads its values through this function, so under the default service it
// fails at the first denomination.
bool ReadStoredAccumulatorValue(uint32_t nChecksum, CBigNum& bnValue)
{
    return GetAccumulatorService().ReadStoredAccumulatorValue(nChecksum, bnValue);
}

bool StoreAccumulatorChecksums(const AccumulatorMap& mapAccumulators)
{
    return GetAccumulatorService().StoreAccumulatorChecksums(mapAccumulators);
}

bool ForgetChangedAccumulatorValues(const uint256& nCheckpoint, const uint256& nCheckpointPrev)
{
    return GetAccumulatorService().ForgetChangedAccumulatorValues(nCheckpoint, nCheckpointPrev);
}

bool CalculateAccumulatorCheckpoint(int nHeight, uint256& nCheckpoint, AccumulatorMap& mapAccumulators)
{
    return GetAccumulatorService().CalculateAccumulatorCheckpoint(nHeight, nCheckpoint, mapAccumulators);
}
