#ifndef ZELQUENT_RPC_MINING_H
#define ZELQUENT_RPC_MINING_H

#include "chainlocks.h"

#include <univalue.h>

#include <cstdint>

/**
 * The mining commands beside the block template: reports on block production and the
 * fee estimates (categories "mining", "generating", "util"). The block production they
 * drive (setgenerate, generate) belongs to the miner and needs a wallet; until both are
 * built those two only answer their refusals.
 */

/**
 * Hashes per second over the lookup blocks before the active-chain block at height (the
 * tip for a negative height or one at or above the tip's): chain work gained over the
 * spread of their times. lookup <= 0 means the blocks since the last multiple of 2016; 0
 * with no chain, at the genesis block and when all the times are equal.
 */
int64_t EstimateNetworkHashRate(int lookup, int height) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

UniValue getnetworkhashps(const UniValue& params, bool fHelpOnly);
UniValue getmininginfo(const UniValue& params, bool fHelpOnly);
UniValue prioritisetransaction(const UniValue& params, bool fHelpOnly);
UniValue getgenerate(const UniValue& params, bool fHelpOnly);
UniValue gethashespersec(const UniValue& params, bool fHelpOnly);
UniValue setgenerate(const UniValue& params, bool fHelpOnly);
UniValue generate(const UniValue& params, bool fHelpOnly);
UniValue estimatefee(const UniValue& params, bool fHelpOnly);
UniValue estimatepriority(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_RPC_MINING_H
