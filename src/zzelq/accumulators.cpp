#include "zzelq/accumulators.h"

#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "logging.h"
#include "seam.h"

namespace {

CDefaultAccumulatorService defaultService;
CSeamSlot<CAccumulatorService> slot(defaultService);

} // namespace

bool CDefaultAccumulatorService::LoadAccumulatorValuesFromDB(const uint256&)
{
    return false;
}

bool CDefaultAccumulatorService::ValidateAccumulatorCheckpoint(const CBlock&, const CBlockIndex* pindex,
                                                               CAccumulatorMap&)
{
    if (pindex->nHeight < Params().ZerocoinV2Height() || fVerifyingBlocks)
        return true;
    return LogError("%s: zerocoin chain state is not available, height=%d", "ValidateAccumulatorCheckpoint",
                    pindex->nHeight);
}

bool CDefaultAccumulatorService::StoreAccumulatorChecksums(const CAccumulatorMap& mapAccumulators)
{
    if (mapAccumulators.mapValues.empty())
        return true;
    return LogError("%s: zerocoin chain state is not available", "StoreAccumulatorChecksums");
}

bool CDefaultAccumulatorService::ForgetChangedAccumulatorValues(const uint256&, const uint256&)
{
    // Nothing was ever stored, so every record it could name is already absent.
    return true;
}

bool CAccumulatorService::CalculateAccumulatorCheckpoint(int, uint256&, CAccumulatorMap&)
{
    return LogError("%s: zerocoin chain state is not available", "CalculateAccumulatorCheckpoint");
}

CAccumulatorService& GetAccumulatorService()
{
    return slot.Get();
}

void SetAccumulatorService(CAccumulatorService* service)
{
    slot.Set(service);
}

bool LoadAccumulatorValuesFromDB(const uint256& nCheckpoint)
{
    return GetAccumulatorService().LoadAccumulatorValuesFromDB(nCheckpoint);
}

bool ValidateAccumulatorCheckpoint(const CBlock& block, const CBlockIndex* pindex, CAccumulatorMap& mapAccumulators)
{
    return GetAccumulatorService().ValidateAccumulatorCheckpoint(block, pindex, mapAccumulators);
}

bool StoreAccumulatorChecksums(const CAccumulatorMap& mapAccumulators)
{
    return GetAccumulatorService().StoreAccumulatorChecksums(mapAccumulators);
}

bool ForgetChangedAccumulatorValues(const uint256& nCheckpoint, const uint256& nCheckpointPrev)
{
    return GetAccumulatorService().ForgetChangedAccumulatorValues(nCheckpoint, nCheckpointPrev);
}

bool CalculateAccumulatorCheckpoint(int nHeight, uint256& nCheckpoint, CAccumulatorMap& mapAccumulators)
{
    return GetAccumulatorService().CalculateAccumulatorCheckpoint(nHeight, nCheckpoint, mapAccumulators);
}
