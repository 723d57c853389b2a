#ifndef ZELQUENT_BLOCKCHECKS_H
#define ZELQUENT_BLOCKCHECKS_H

// The checks every block and header passes before it is stored or connected: the
// context-free ones (CheckBlockHeader, CheckBlock), the target a block must carry
// (CheckWork) and the ones that need the parent entry (the contextual checks).
//
// A rejection fills the state (score, reject code, reason) and logs one line through
// LogError; the caller turns the score into a misbehaviour report and the code and
// reason into the "reject" answer. The corruption flag is set only where the data may
// have been damaged in transit (the header and merkle steps and the sigop count), so
// that the block is not marked failed for what may be a bad copy.

#include <cstdint>

#include "chainlocks.h"

class CBlock;
class CBlockHeader;
class CBlockIndex;
class CValidationState;
struct CBlockVariantKey;

/** Most transactions in a block, and most bytes of its network serialization. */
static const unsigned int MAX_BLOCK_SIZE = 2000000;
/** Most legacy signature operations in a block dated after ZerocoinStartTime... */
static const unsigned int MAX_BLOCK_SIGOPS = 40000;
/** ...and in one dated at or before it. */
static const unsigned int MAX_BLOCK_SIGOPS_LEGACY = 20000;
/** How far ahead of the adjusted time a block's time may lie (seconds). */
static const int64_t MAX_FUTURE_BLOCK_TIME_POS = 180;
static const int64_t MAX_FUTURE_BLOCK_TIME_POW = 7200;
/** Up to this height a proof-of-work block's target may differ from the required one. */
static const int DGW_TOLERANT_HEIGHT = 68589;
/** What CheckBlock makes of the masternode or budget payee (step 10). */
enum class PayeeStep {
    /** Left to the caller: block acceptance judges it after the checks that do not rest on
     *  this node's budget and masternode view (CheckBlockPayee). */
    SKIP,
    /** Judged; a refusal is not remembered (a block template or a proposal). */
    JUDGE,
    /** Judged; a refusal is remembered (payeerefusals.h) and, under it, a block refused
     *  under the synchronised rules stays refused while they are not in force. */
    REMEMBER,
};

/**
 * Context-free header rules: the proof of work (with fCheckPOW; score 50, "high-hash")
 * and the version rule around ZerocoinStartTime (score 50, "block-version"; the
 * regression-test network accepts an old version after that time).
 */
bool CheckBlockHeader(const CBlockHeader& block, CValidationState& state, bool fCheckPOW = true);

/**
 * Context-free block rules, in order: the header (without the proof of work for a
 * proof-of-stake block), time drift, merkle root, size, coinbase and coinstake
 * placement, transaction-lock conflicts, the masternode or budget payee (as payee says),
 * each transaction's own rules, zerocoin serials spent twice, signature operations.
 *
 * Runs before the main lock is held as well as under it: it takes cs_main itself around
 * the steps that read the chain, the block index and the lock table and that record
 * refused blocks in mapRejectedBlocks.
 */
bool CheckBlock(const CBlock& block, CValidationState& state, bool fCheckPOW = true, bool fCheckMerkleRoot = true,
                PayeeStep payee = PayeeStep::REMEMBER);

/**
 * Step 10 of CheckBlock: once the node has caught up, the block of a known parent pays the
 * payee IsBlockPayeeValid elects; else it is refused with score 0 and "bad-cb-payee" and
 * recorded in mapRejectedBlocks. pvariant: the maker of a block from a peer, remembered
 * with a refusal (PayeeStep::REMEMBER).
 */
bool CheckBlockPayee(const CBlock& block, CValidationState& state, PayeeStep payee,
                     const CBlockVariantKey* pvariant = nullptr) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Whether a block at nHeight forks off at or beyond the -maxreorg depth below the tip
 *  (ContextualCheckBlockHeader refuses its header). */
bool IsForkBeyondReorganizationLimit(int nHeight) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Whether the block carries the target required after pindexPrev: exactly on the
 * regression-test network, for proof of stake and above DGW_TOLERANT_HEIGHT; earlier
 * proof-of-work blocks within half their own difficulty. Fills no state; false is only
 * logged (also for a null pindexPrev).
 */
bool CheckWork(const CBlock& block, const CBlockIndex* pindexPrev) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The difficulty of a compact target, relative to 0x1d00ffff (1.0). */
double ConvertBitsToDifficulty(unsigned int nBits);

/**
 * Header rules against the parent pindexPrev (null only for the genesis block, which
 * passes): the regression-test target, the -maxreorg depth, the median time past (not
 * on regression test), checkpoints and obsolete versions.
 */
bool ContextualCheckBlockHeader(const CBlockHeader& block, CValidationState& state, const CBlockIndex* pindexPrev)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Block rules against the parent pindexPrev (null for the genesis block): every
 * transaction final at the block's height and time, and the height at the start of the
 * coinbase's script once version 2 is enforced.
 */
bool ContextualCheckBlock(const CBlock& block, CValidationState& state, const CBlockIndex* pindexPrev)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_BLOCKCHECKS_H
