#include "coinsviewmempool.h"

#include "txmempool.h"

CCoinsViewMemPool::CCoinsViewMemPool(CCoinsView* baseIn, CTxMemPool& mempoolIn)
    : CCoinsViewBacked(baseIn), mempool(mempoolIn)
{
}

bool CCoinsViewMemPool::GetCoins(const uint256& txid, CCoins& coins) const
{
    CTransaction tx;
    if (mempool.Lookup(txid, tx)) {
        // FromTx nulls the OP_RETURN outputs and drops null ones at the end.
        coins.FromTx(tx, MEMPOOL_HEIGHT);
        return true;
    }
    // A fully spent record from below counts as absent.
    return base->GetCoins(txid, coins) && !coins.IsPruned();
}

bool CCoinsViewMemPool::HaveCoins(const uint256& txid) const
{
    return mempool.Exists(txid) || base->HaveCoins(txid);
}
