#include "stakestorage.h"

#include "blockrecords.h"
#include "chainstate.h"
#include "coins.h"

#include "seam.h"

namespace
{
CDefaultStakeStorage defaultStakeStorage;
CSeamSlot<CStakeStorage> stakeStorageSlot(defaultStakeStorage);
} // namespace

bool CStakeStorage::GetUnspentOutput(const COutPoint&, CTxOut&, int&) const
{
    return false;
}

bool CDefaultStakeStorage::GetUnspentOutput(const COutPoint& outpoint, CTxOut& txout, int& nHeight) const
{
    AssertLockHeld(cs_main);
    if (pcoinsTip == nullptr)
        return false;
    const CCoins* coins = pcoinsTip->AccessCoins(outpoint.hash);
    if (coins == nullptr || !coins->IsAvailable(outpoint.n))
        return false;
    CTransaction txPool;
    if (GetMempoolTxSource().Lookup(outpoint.hash, txPool))
        return false;
    txout = coins->vout[outpoint.n];
    nHeight = coins->nHeight;
    return true;
}

bool CDefaultStakeStorage::GetTransaction(const uint256& hash, CTransaction& tx, uint256& hashBlock) const
{
    return ::GetTransaction(hash, tx, hashBlock, true);
}

bool CDefaultStakeStorage::FindsEveryChainTransaction() const
{
    return fTxIndex;
}

bool CDefaultStakeStorage::ReadBlock(const CBlockIndex* pindex, CBlock& block) const
{
    return ReadBlockFromDisk(block, pindex);
}

CStakeStorage& GetStakeStorage()
{
    return stakeStorageSlot.Get();
}

void SetStakeStorage(CStakeStorage* pStorage)
{
    stakeStorageSlot.Set(pStorage);
}
