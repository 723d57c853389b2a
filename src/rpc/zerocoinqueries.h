#ifndef ZELQUENT_RPC_ZEROCOINQUERIES_H
#define ZELQUENT_RPC_ZEROCOINQUERIES_H

#include <univalue.h>

/**
 * The zerocoin and accumulator queries (category "blockchain"): read-only, over the
 * zerocoin database, the block index and, through their seams, the zerocoin chain
 * state's accumulator and spend functions. Denomination parameters are the face values
 * 1 ... 5000.
 *
 * The walks over a range of blocks (getmintsinblocks, getserials) hold cs_main only to
 * look up each next entry and read the blocks without it; a shutdown request ends them
 * with -9, and a reorganisation that takes the next entry off the active chain with -8
 * "invalid block height".
 */

UniValue getaccumulatorvalues(const UniValue& params, bool fHelpOnly);
UniValue getaccumulatorwitness(const UniValue& params, bool fHelpOnly);
UniValue findserial(const UniValue& params, bool fHelpOnly);
UniValue getmintsinblocks(const UniValue& params, bool fHelpOnly);
UniValue getserials(const UniValue& params, bool fHelpOnly);
UniValue getchecksumblock(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_RPC_ZEROCOINQUERIES_H
