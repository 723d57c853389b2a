#ifndef ZELQUENT_TEST_CHAINDATABASES_H
#define ZELQUENT_TEST_CHAINDATABASES_H

// The chain state's databases in the data directory, opened and closed as a test or a
// benchmark needs them around a run or a restart within one: the block tree, a coins
// database the caller holds with pcoinsTip over it, and the zerocoin database. Free of
// GoogleTest, so the benchmarks use it too.

#include "blockfiles.h"
#include "blocktree.h"
#include "blocktreedb.h"
#include "chainstate.h"
#include "coins.h"
#include "coinsviewdb.h"
#include "sync.h"
#include "zerocoindb.h"

#include <cstddef>
#include <memory>

/** Opens the block tree and the coins database with caches of nCacheBytes each, pcoinsTip
 *  over the coins database, and the zerocoin database (1 MiB cache) if fZerocoin. */
inline void OpenTestChainDatabases(std::unique_ptr<CCoinsViewDB>& pcoinsdb, size_t nCacheBytes, bool fZerocoin)
{
    pblocktree = new CBlockTreeDB(nCacheBytes);
    if (fZerocoin)
        zerocoinDB = new CZerocoinDB(1 << 20);
    pcoinsdb.reset(new CCoinsViewDB(nCacheBytes));
    LOCK(cs_main);
    pcoinsTip = new CCoinsViewCache(pcoinsdb.get());
}

/** Closes whichever of those databases are open, pcoinsTip first, and empties the block
 *  index and the block-file bookkeeping loaded from them. */
inline void CloseTestChainDatabases(std::unique_ptr<CCoinsViewDB>& pcoinsdb)
{
    {
        LOCK(cs_main);
        delete pcoinsTip;
        pcoinsTip = nullptr;
    }
    pcoinsdb.reset();
    delete pblocktree;
    pblocktree = nullptr;
    delete zerocoinDB;
    zerocoinDB = nullptr;
    UnloadBlockIndex();
    UnloadBlockFileInfo();
}

#endif // ZELQUENT_TEST_CHAINDATABASES_H
