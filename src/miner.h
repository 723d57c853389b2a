#ifndef ZELQUENT_MINER_H
#define ZELQUENT_MINER_H

#include <atomic>
#include <cstdint>

/**
 * Block production: the block assembler and the mining and staking loop. What is here so
 * far are the process-wide figures of block production that the mining commands report;
 * the assembler and the miner threads that keep them current come with the rest of
 * block production. Each figure is an atomic, written by block production and read by
 * the RPC workers without a lock; nothing resets them.
 */

/** Size counter of the last template that went through transaction selection (bytes);
 *  written by the block assembler, read by getmininginfo. 0 until a template is built. */
extern std::atomic<uint64_t> nLastTemplateSize;
/** Memory-pool transactions taken into that template; same owner and reader. */
extern std::atomic<uint64_t> nLastTemplateTxCount;

/**
 * The proof-of-work miners' hash meter: the start of the current measurement
 * (milliseconds since 1970, 0 until the first hashing run) and the rate last measured
 * (hashes per second). The miner threads restart the measurement every 4 s while they
 * hash; gethashespersec reads both and reports 0 once the start is more than 8 s old.
 */
extern std::atomic<int64_t> nHashMeterStart;
extern std::atomic<double> dHashesPerSec;

#endif // ZELQUENT_MINER_H
