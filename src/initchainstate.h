#ifndef ZELQUENT_INITCHAINSTATE_H
#define ZELQUENT_INITCHAINSTATE_H

// Phase 4 of start-up: the chain-state load. It decides whether the block index must be
// rebuilt (-reindex, block files of the old layout), divides -dbcache among the databases,
// opens the block tree, coins, zerocoin and spork databases with the coins cache over
// them, loads the block index, runs the repairs that options ask for and the start-up
// verification of the last blocks, and reads the fee estimates. A load that fails is
// offered as a rebuild question (-reindex); declined, start-up ends and the failed
// attempt's databases are closed without writing anything.
//
// JSON-RPC commands run during the load: the database objects and pcoinsTip are deleted
// and created only under cs_main, so code that reaches them takes cs_main and finds
// either null or a complete object.

#include <cstdint>

/** How -dbcache is divided, in bytes (the coins cache as an entry count). */
struct CacheBudget {
    uint64_t nBlockTreeDBCache;
    uint64_t nCoinDBCache;
    /** The coins-cache entries beyond which a flush is needed (nCoinCacheSize). */
    uint64_t nCoinCacheEntries;
};

/**
 * nDbCacheMiB (converted to an unsigned byte count, so a negative value is huge) is
 * limited to 4 MiB..4 GiB; the block tree gets an eighth (512 KiB at the minimum, at most
 * 2 MiB without the transaction index), the coins database half of the rest, and the
 * coins cache the remainder at 300 bytes an entry.
 */
CacheBudget CalculateCacheBudget(int64_t nDbCacheMiB, bool fTxIndex);

/**
 * True once phase 4 has reached the fee estimates (whether or not fee_estimates.dat
 * existed): shutdown writes the file back only then, and clears it (so do the tests
 * between cases). Main thread only.
 */
extern bool fFeeEstimatesLoaded;

/**
 * Phase 4, on the main thread after the servers have started. False when start-up must
 * end; the reason has been reported (StartupError, or the log for a declined rebuild and
 * a stop requested during the load).
 */
bool AppInitChainState();

/**
 * Takes cs_main and deletes, each when it exists, the coins cache (without writing it),
 * the error-catching coins view, the coins database view and the block tree, zerocoin
 * and spork databases, leaving every pointer null. Shutdown flushes the cache first.
 */
void CloseChainStateDatabases();

#endif // ZELQUENT_INITCHAINSTATE_H
