#ifndef ZELQUENT_COINSVIEWDB_H
#define ZELQUENT_COINSVIEWDB_H

// The bottom of the stack of coin views: the persistent set of unspent outputs in the
// directory "chainstate" of the network's data directory.
//
// Records:
//   'c' + txid (33 bytes)  -> the CCoins record of the transaction (its disk form, see
//                             coins.h); no record for a fully spent transaction
//   'B' (1 byte)           -> the hash of the block up to which the set is current
// The coin records and the best block change only together, in one atomic batch.

#include <cstddef>

#include "coins.h"
#include "leveldbwrapper.h"
#include "uint256.h"

class CCoinsViewDB : public CCoinsView
{
protected:
    CLevelDBWrapper db;

public:
    CCoinsViewDB(size_t nCacheSize, bool fMemory = false, bool fWipe = false);

    bool GetCoins(const uint256& txid, CCoins& coins) const override;
    bool HaveCoins(const uint256& txid) const override;
    /** The zero hash while none is stored. */
    uint256 GetBestBlock() const override;
    /** Writes the DIRTY entries (erasing pruned ones) in one batch and empties mapCoins;
     *  when the commit throws, the DIRTY entries are still in mapCoins. */
    bool BatchWrite(CCoinsMap& mapCoins, const uint256& hashBlock) override;
    /** False (logged) when a record or the scan itself fails, or a shutdown is requested
     *  during the scan: the figures are then unusable. */
    bool GetStats(CCoinsStats& stats) const override;
};

#endif // ZELQUENT_COINSVIEWDB_H
