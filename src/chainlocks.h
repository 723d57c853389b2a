#ifndef ZELQUENT_CHAINLOCKS_H
#define ZELQUENT_CHAINLOCKS_H

#include "sync.h"

/**
 * The chain-state locks, apart from the state they guard (chainstate.h and the
 * subsystems' headers), so that code that only takes or requires them needs no more.
 * Defined in chainlocks.cpp.
 *
 * Lock order: doc/lockorder.md.
 */

/** Guards the block index, the active chain, the candidates, the unlinked map, the dirty
 *  sets, the coins cache, block and transaction validation and the per-peer sync records. */
extern CCriticalSection cs_main;
/** Guards the block-file bookkeeping of storage. */
extern CCriticalSection cs_LastBlockFile ACQUIRED_AFTER(cs_main);
/** Guards nBlockSequenceId; taken around the counter only. */
extern CCriticalSection cs_nBlockSequenceId ACQUIRED_AFTER(cs_main);

#endif // ZELQUENT_CHAINLOCKS_H
