/*
 * Serves trimmed parent records for one spending transaction. The constructor sorts the spender's
 * outpoints once; GetCoins then finds the parent in the pool or else in the base cache, copies its
 * general fields, and lets CopySpentOutputs pick the spent outputs by binary search. Both lookups
 * assert the pool's lock because they read through pointers into the pool.
 */
#include "coinsviewpoolinputs.h"

#include "txmempool.h"

#include <algorithm>

CCoinsViewPoolInputs::CCoinsViewPoolInputs(const CCoinsViewCache& baseIn, const CTxMemPool& mempoolIn,
                                           const CTransaction& txSpender)
    : base(baseIn), mempool(mempoolIn)
{
    vSpent.reserve(txSpender.vin.size());
    for (const CTxIn& txin : txSpender.vin)
        vSpent.push_back(txin.prevout);
    std::sort(vSpent.begin(), vSpent.end());
}

void CCoinsViewPoolInputs::CopySpentOutputs(const uint256& txid, const std::vector<CTxOut>& vout, bool fPool,
                                            CCoins& coins) const
{
    coins.vout.clear();
    // The outpoints of one txid lie together in rising index order, so the first index past vout
    // ends the search. With spends (A,3), (B,1), (B,4) and a B of 3 outputs, only output 1 of B is
    // copied and coins.vout grows to 2.
    for (auto it = std::lower_bound(vSpent.begin(), vSpent.end(), COutPoint(txid, 0));
         it != vSpent.end() && it->hash == txid && it->n < vout.size(); ++it) {
        if (coins.vout.size() <= it->n)
            coins.vout.resize(it->n + 1);
        coins.vout[it->n] = vout[it->n];
        if (fPool && vout[it->n].scriptPubKey.IsUnspendable())
            coins.vout[it->n].SetNull();
    }
    coins.Cleanup();
}

bool CCoinsViewPoolInputs::GetCoins(const uint256& txid, CCoins& coins) const
{
    AssertLockHeld(mempool.cs);
    if (const CTransaction* ptx = mempool.Find(txid)) {
        coins.fCoinBase = ptx->IsCoinBase();
        coins.fCoinStake = ptx->IsCoinStake();
        coins.nHeight = MEMPOOL_HEIGHT;
        coins.nVersion = ptx->nVersion;
        CopySpentOutputs(txid, ptx->vout, true, coins);
        // The parent exists, so this is true even when no output was copied, as when the spender
        // names an index past the parent's outputs.
        return true;
    }
    // A fully spent record from below counts as absent.
    const CCoins* pcoins = base.AccessCoins(txid);
    if (pcoins == nullptr || pcoins->IsPruned())
        return false;
    coins.fCoinBase = pcoins->fCoinBase;
    coins.fCoinStake = pcoins->fCoinStake;
    coins.nHeight = pcoins->nHeight;
    coins.nVersion = pcoins->nVersion;
    CopySpentOutputs(txid, pcoins->vout, false, coins);
    return true;
}

bool CCoinsViewPoolInputs::HaveCoins(const uint256& txid) const
{
    AssertLockHeld(mempool.cs);
    if (const CTransaction* ptx = mempool.Find(txid)) {
        // The record FromTx makes keeps every output that is not OP_RETURN.
        return std::any_of(ptx->vout.begin(), ptx->vout.end(),
                           [](const CTxOut& txout) { return !txout.IsNull() && !txout.scriptPubKey.IsUnspendable(); });
    }
    const CCoins* pcoins = base.AccessCoins(txid);
    return pcoins != nullptr && !pcoins->IsPruned();
}

uint256 CCoinsViewPoolInputs::GetBestBlock() const
{
    return base.GetBestBlock();
}
