#ifndef ZELQUENT_RPC_BLOCKSTATS_H
#define ZELQUENT_RPC_BLOCKSTATS_H

#include <univalue.h>

/**
 * Statistics over a range of active-chain blocks (category "blockchain"). The walk holds
 * cs_main only to look up each next entry; blocks and spent transactions are read
 * without it. A range reaching past a block that a reorganisation took off the active
 * chain meanwhile ends with -8 "invalid block height"; a shutdown request ends it with
 * -9 "Shutting down".
 */

/**
 * Reads params[0] as the first height and params[1] as the range length: heightEnd =
 * heightStart + range - 1, computed in 64 bits and checked against the chain height
 * before use. A start below nMinHeightStart whose range reaches it is raised to it. Throws
 * -8 for fewer than two parameters, a start or end above the chain height, or a range
 * that is not positive.
 */
void validaterange(const UniValue& params, int& heightStart, int& heightEnd, int nMinHeightStart);

/** The blocks a height-range command covers (getblockindexstats, getmintsinblocks,
 *  getserials): its first two parameters as validaterange reads them. */
struct CHeightRange {
    int nStart = 0;
    int nEnd = 0;

    /** A result object that begins with "Starting block" and "Ending block". */
    UniValue ResultObject() const;
};
CHeightRange ReadHeightRange(const UniValue& params, int nMinHeightStart);

UniValue getblockindexstats(const UniValue& params, bool fHelpOnly);
UniValue getfeeinfo(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_RPC_BLOCKSTATS_H
