#include "stakestorage.h"

#include "logging.h"

#include <atomic>

namespace
{
CDefaultStakeStorage defaultStakeStorage;
std::atomic<CStakeStorage*> pInstalledStakeStorage{nullptr};
} // namespace

bool CDefaultStakeStorage::GetTransaction(const uint256&, CTransaction&, uint256&) const
{
    return LogError("%s: block storage not available", "GetTransaction");
}

bool CDefaultStakeStorage::ReadBlockFromDisk(CBlock&, const CDiskBlockPos&) const
{
    return LogError("%s: block storage not available", "ReadBlockFromDisk");
}

CStakeStorage& GetStakeStorage()
{
    CStakeStorage* pStorage = pInstalledStakeStorage.load();
    return pStorage ? *pStorage : defaultStakeStorage;
}

void SetStakeStorage(CStakeStorage* pStorage)
{
    pInstalledStakeStorage.store(pStorage);
}
