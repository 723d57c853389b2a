#ifndef ZELQUENT_COINSVIEWMEMPOOL_H
#define ZELQUENT_COINSVIEWMEMPOOL_H

#include "coins.h"

class CTxMemPool;

/**
 * A coins view in which the outputs of pool transactions look unspent, over a base view
 * (normally the tip's coins cache). Coins built from a pool transaction carry height
 * MEMPOOL_HEIGHT, and a pool transaction wins over the base for the same txid. Outputs
 * that other pool transactions spend still read as unspent (CTxMemPool::PruneSpent
 * applies those). Owns nothing: the base view and the pool must outlive it. Callers that
 * need one picture of the pool across lookups hold the pool's lock while using it.
 */
class CCoinsViewMemPool : public CCoinsViewBacked
{
protected:
    CTxMemPool& mempool;

public:
    CCoinsViewMemPool(CCoinsView* baseIn, CTxMemPool& mempoolIn);
    bool GetCoins(const uint256& txid, CCoins& coins) const override;
    bool HaveCoins(const uint256& txid) const override;
};

#endif // ZELQUENT_COINSVIEWMEMPOOL_H
