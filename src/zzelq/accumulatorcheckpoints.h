#ifndef ZELQUENT_ZZELQ_ACCUMULATORCHECKPOINTS_H
#define ZELQUENT_ZZELQ_ACCUMULATORCHECKPOINTS_H

// The accumulator values the daemon carries for fixed heights of each network, for where
// the accumulators cannot be rebuilt from the chain.
//
// JSON form of a table: an array of objects with two-space indentation, each with the
// members "height" (a number) and "1", "5", "10", "50", "100", "500", "1000", "5000" (the
// denomination's accumulator value as lower-case hexadecimal, no prefix). The main and
// test networks never minted a zerocoin, so their value at every listed height is the
// accumulator base, 961 ("3c1").

#include <map>
#include <string>

#include <univalue.h>

#include "zerocoin/bignum.h"
#include "zerocoin/denominations.h"

namespace zzelq
{
namespace AccumulatorCheckpoints
{
typedef std::map<ZerocoinDenomination, CBigNum> HardCheckpoint;

/**
 * Height -> the values of every denomination there. Constant after start-up: filled once
 * by LoadCheckpoints (start-up, before the chain loads; tests between cases), read
 * without a lock afterwards.
 */
extern std::map<int, HardCheckpoint> mapHardCheckpoints;

/** The embedded tables: 19 objects at 870,020 to 1,050,020, 21 at 210,020 to 410,020, one
 *  at 0 with every value "0". */
std::string MainCheckpointsJson();
std::string TestCheckpointsJson();
std::string RegtestCheckpointsJson();

/** The text parsed as a JSON array; an empty array for anything else. */
UniValue ReadCheckpointJson(const std::string& strJson);

/**
 * Adds the table of the named network ("main", "test", "regtest") to the map, keeping
 * entries it holds already; false for another name, an empty table, a height that is not
 * a number or is negative, or a value that is not a string (the entries before it stay).
 */
bool LoadCheckpoints(const std::string& strNetwork);

/**
 * The entry used for height nHeight, its height in nHeightCheckpoint (-1 and an empty
 * result when none): walking upwards through the entries below nHeight, the first one,
 * then any whose distance to nHeight is below the height chosen so far.
 */
HardCheckpoint FindHardCheckpoint(int nHeight, int& nHeightCheckpoint);
} // namespace AccumulatorCheckpoints
} // namespace zzelq

#endif // ZELQUENT_ZZELQ_ACCUMULATORCHECKPOINTS_H
