#ifndef ZELQUENT_COINSVIEWPOOLINPUTS_H
#define ZELQUENT_COINSVIEWPOOLINPUTS_H

#include "coins.h"

#include <vector>

class CTxMemPool;

/**
 * The coins one transaction's inputs spend, as memory-pool acceptance reads them: each
 * record as CCoinsViewMemPool would give it (a pool transaction wins over the base, with
 * height MEMPOOL_HEIGHT and its OP_RETURN outputs null), but holding only the outputs the
 * transaction spends; every other output is null. A spend's cost then does not grow with
 * its parent's size: a spend of one output of a 2,001-output parent copies one output, not
 * 2,001 (the null outputs in front of it own no memory).
 *
 * HaveCoins answers for the whole record, as CCoinsViewMemPool's cache would: true when it
 * has an output left, whether or not the transaction spends it. Pool transactions are read
 * in place: the caller holds the pool's lock while using this view. Owns nothing; the base
 * cache, the pool and the transaction must outlive it.
 */
class CCoinsViewPoolInputs : public CCoinsView
{
    const CCoinsViewCache& base;
    const CTxMemPool& mempool;
    /** The outpoints the transaction spends, sorted, to find a parent's in one search. */
    std::vector<COutPoint> vSpent;

    /** Copies into coins the outputs of vout that the transaction spends; fPool nulls the
     *  OP_RETURN ones among them, as CCoins::FromTx does. */
    void CopySpentOutputs(const uint256& txid, const std::vector<CTxOut>& vout, bool fPool, CCoins& coins) const;

public:
    CCoinsViewPoolInputs(const CCoinsViewCache& baseIn, const CTxMemPool& mempoolIn, const CTransaction& txSpender);

    bool GetCoins(const uint256& txid, CCoins& coins) const override;
    bool HaveCoins(const uint256& txid) const override;
    /** The base's best block: the one the records are valid for. */
    uint256 GetBestBlock() const override;
};

#endif // ZELQUENT_COINSVIEWPOOLINPUTS_H
