#ifndef ZELQUENT_RPC_CHAINREADY_H
#define ZELQUENT_RPC_CHAINREADY_H

#include "chainlocks.h"
#include "uint256.h"

class CBlockIndex;
class CCoinsViewCache;
class CZerocoinDB;

/**
 * For the commands that need the loaded chain state: start-up creates the coins cache and
 * loads the block index and the tip while the servers already answer, so a command that
 * runs earlier gets the warm-up error (-28 with the current start-up text) instead of
 * reaching for an object that is not there yet.
 */

/** The active tip; throws the warm-up error while the chain has none. */
CBlockIndex* RequireChainTip() EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** The entry of a known block hash; -5 "Block not found" otherwise. */
CBlockIndex* RequireBlockIndex(const uint256& hash) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/**
 * The chain state's coins cache; throws the warm-up error unless the chain state that
 * commands read is there: the coins cache and the block-tree database, which start-up
 * creates (and re-creates while it retries a load) together under cs_main.
 */
CCoinsViewCache& RequireCoinsTip() EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The zerocoin database; the warm-up error while start-up has not opened it. */
CZerocoinDB& RequireZerocoinDB() EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * For the commands that walk the whole chain or coin set: -9 "Shutting down" once a
 * shutdown is requested, so that the shutdown's wait for the HTTP workers is not held
 * up by one of them. Called between steps.
 */
void ThrowIfShuttingDown();

#endif // ZELQUENT_RPC_CHAINREADY_H
