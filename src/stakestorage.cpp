#include "stakestorage.h"

#include "blockrecords.h"

#include "seam.h"

namespace
{
CDefaultStakeStorage defaultStakeStorage;
CSeamSlot<CStakeStorage> stakeStorageSlot(defaultStakeStorage);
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
    return stakeStorageSlot.Get();
}

void SetStakeStorage(CStakeStorage* pStorage)
{
    stakeStorageSlot.Set(pStorage);
}
