#include "zzelq/accumulators.h"

#include <atomic>

namespace {

CDefaultAccumulatorService defaultService;
std::atomic<CAccumulatorService*> pService{nullptr};

} // namespace

bool CDefaultAccumulatorService::LoadAccumulatorValuesFromDB(const uint256&)
{
    return false;
}

CAccumulatorService& GetAccumulatorService()
{
    CAccumulatorService* service = pService.load();
    return service != nullptr ? *service : defaultService;
}

void SetAccumulatorService(CAccumulatorService* service)
{
    pService.store(service);
}

bool LoadAccumulatorValuesFromDB(const uint256& nCheckpoint)
{
    return GetAccumulatorService().LoadAccumulatorValuesFromDB(nCheckpoint);
}
