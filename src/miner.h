#ifndef ZELQUENT_MINER_H
#define ZELQUENT_MINER_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "amount.h"
#include "primitives/block.h"
#include "script/script.h"

class CBlockIndex;
class CStakingWallet;

/**
 * Block production: the block assembler, which builds a candidate block (a template) on
 * the active tip from the memory pool, and the figures of block production that the
 * mining commands report. The assembler never submits what it builds.
 */

/**
 * A template: the candidate block and, index-aligned with the memory-pool transactions
 * taken, their fees and signature-operation counts. Entry 0 of both belongs to the
 * coinbase: vFeePerTx[0] is minus the fees the coinbase collects (proof of work),
 * vSigOpsPerTx[0] the coinbase's legacy count. Owned by the caller of CreateNewBlock.
 */
struct CNewBlockTemplate {
    CBlock block;
    std::vector<CAmount> vFeePerTx;
    std::vector<int64_t> vSigOpsPerTx;
};

// Limits of a template.
/** Room kept for the header and the coinbase: the size counter's start. */
static const unsigned int BLOCK_ASSEMBLY_RESERVED_SIZE = 1000;
/** Signature operations counted for the coinbase before selection. */
static const unsigned int BLOCK_ASSEMBLY_RESERVED_SIGOPS = 100;
/** A transaction is refused when the counter plus its count would exceed this. */
static const unsigned int BLOCK_ASSEMBLY_MAX_SIGOPS = 39999;
/** -blockmaxsize is kept within [1,000, 1,999,000]. */
static const unsigned int BLOCK_ASSEMBLY_MAX_SIZE = 2000000 - 1000;
/** Defaults of -blockmaxsize, -blockprioritysize and -blockminsize. */
static const unsigned int DEFAULT_BLOCK_MAX_SIZE = 750000;
static const unsigned int DEFAULT_BLOCK_PRIORITY_SIZE = 50000;
static const unsigned int DEFAULT_BLOCK_MIN_SIZE = 0;
/** Priority order holds only while the next candidate's priority is above this. */
static const double BLOCK_ASSEMBLY_HIGH_PRIORITY = 576000000.0;

/** Signs a staked block: a zerocoin stake with the key of its spend's serial, any other
 *  with the key of its coin-stake's input. False, logged, when no such key signs. */
bool SignStakedBlock(CBlock& block, const CStakingWallet& wallet);

/**
 * A new template on the active tip paying scriptPubKeyIn, or null when it cannot be built
 * (the reason is logged). Takes cs_main and then mempool.cs and holds both from the
 * transaction selection to the end, the final validity test included.
 *
 * A proof-of-stake template (fProofOfStake) asks pwallet, which must be set, for a
 * coin-stake over the search window since the last search (nLastStakeSearchTime, moved
 * on under a lock of its own whatever the answer): none gives null ("CreateNewBlock():
 * stake not found\n" under "staking"). Its coinbase pays nothing, the coin-stake is
 * vtx[1] (no entry in vFeePerTx or vSigOpsPerTx, and vFeePerTx[0] stays -1), the block
 * time is the coin-stake's, the coinbase carries the extra nonce and the block is signed
 * with the wallet's key of the stake; a zerocoin stake cannot be signed yet and gives
 * null. scriptPubKeyIn is not used on that path; pwallet is not read on the other.
 *
 * A template the chain's validity test refuses is dropped and the memory pool is kept (a
 * tip that arrived while the template was built makes that routine); the refusal is
 * logged with its reason.
 */
std::unique_ptr<CNewBlockTemplate> CreateNewBlock(const CScript& scriptPubKeyIn, CStakingWallet* pwallet,
                                                  bool fProofOfStake);

/**
 * Rewrites the coinbase signature script as the height after pindexPrev, the next extra
 * nonce as a data push, then scriptCoinbaseFlags, and rebuilds the merkle root. The counter
 * restarts (at 1) whenever the block's previous hash differs from that of the last call
 * in the process. Throws std::runtime_error when the script would pass 100 bytes.
 */
void IncrementExtraNonce(CBlock* pblock, const CBlockIndex* pindexPrev, unsigned int& nExtraNonce);

/** nTime = max(median time past of pindexPrev + 1, adjusted time); on networks that
 *  allow minimum-difficulty blocks also nBits. */
void UpdateTime(CBlockHeader* pblock, const CBlockIndex* pindexPrev);

// --- Figures of block production (atomics: written by block production, read by the
//     RPC workers without a lock; only the tests between cases reset them) -------------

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

/** End (adjusted time, seconds) of the last stake search; the first template request of
 *  the process sets it, the proof-of-stake path moves it. 0 before. */
extern std::atomic<int64_t> nLastStakeSearchTime;
/** Length (seconds) of the last stake search window; the staking loop sets it to 0 while
 *  it waits; the staking status commands read it. */
extern std::atomic<int64_t> nLastStakeSearchSpan;

/** The figures above, the stake search clock, the cached accumulator checkpoint and the
 *  extra nonce's block as at process start (the tests between cases). Takes cs_main. */
void ResetBlockProductionState();

#endif // ZELQUENT_MINER_H
