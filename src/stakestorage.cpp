#include "stakestorage.h"

#include "blockrecords.h"

#include <atomic>

namespace
{
CDefaultStakeStorage defaultStakeStorage;
std::atomic<CStakeStorage*> pInstalledStakeStorage{nullptr};
} // namespace

bool CDefaultStakeStorage::GetTransaction(const uint256& hash, CTransaction& tx, uint256& hashBlock) const
{
    return ::GetTransaction(hash, tx, hashBlock, true);
}

bool CDefaultStakeStorage::ReadBlockFromDisk(CBlock& block, const CDiskBlockPos& pos) const
{
    return ::ReadBlockFromDisk(block, pos);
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
