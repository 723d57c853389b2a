#ifndef ZELQUENT_FLUSHSTATE_H
#define ZELQUENT_FLUSHSTATE_H

// Making the chain state durable. Between flushes the block files grow, block index
// entries change and spent and new coins collect in pcoinsTip, in memory only. A flush
// writes them in an order that keeps the disk consistent after a crash at any point:
//   1. the blk and rev files are committed (those of the last block file, and the rev
//      files of earlier ones that received undo data since the last flush);
//   2. the changed file records ('f', then 'l') and block index entries ('b') are written
//      and the block tree database is synced, so every index record on disk points at
//      data already on disk;
//   3. the coins cache is written in one atomic batch with its best block, so the coins'
//      best block is always an indexed block whose data and undo data are on disk.

#include <cstdint>

#include "chainlocks.h"

class CValidationState;

enum FlushMode {
    FLUSH_IF_NEEDED = 0, // the coins cache holds more than nCoinCacheSize entries
    FLUSH_PERIODIC = 1,  // as above, or the last flush is more than an hour old
    FLUSH_ALWAYS = 2,
};

/**
 * Time of the last completed flush, microseconds since 1970; 0 at start so that the
 * first periodic flush writes. Guarded by cs_main. Owner: only FlushStateToDisk moves
 * it; tests reset it.
 */
extern int64_t nLastFlushTime GUARDED_BY(cs_main);

/**
 * Flushes as the mode asks (takes cs_main). False with the state in error mode when
 * anything cannot be written; every failure has then gone through AbortNode, which
 * requested shutdown. Records written before a failure stay written and leave their dirty
 * set; the rest stay dirty.
 */
bool FlushStateToDisk(CValidationState& state, FlushMode mode);
/** FLUSH_ALWAYS with a fresh state; the result is dropped (shutdown, coin statistics). */
void FlushStateToDiskAlways();

#endif // ZELQUENT_FLUSHSTATE_H
