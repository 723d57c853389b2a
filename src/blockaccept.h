#ifndef ZELQUENT_BLOCKACCEPT_H
#define ZELQUENT_BLOCKACCEPT_H

// The way of every full block into the chain: from a peer, the node's own staking or
// mining, the block-generation and block-submission commands, or a block file being
// imported. ProcessNewBlock checks it, stores it through AcceptBlock under cs_main, moves
// the active chain with ActivateBestChain, then gives the masternode, budget and wallet
// code their per-block turn.

#include "chainlocks.h"
#include "peernetwork.h"

class CBlock;
class CBlockIndex;
class CNode;
class CValidationState;
struct CDiskBlockPos;

/**
 * pfrom: the sending peer, null for blocks made or submitted locally and for imports. dbp:
 * the block's position in the node's own block file when it is imported from there (the
 * block is then registered where it lies), else null. Takes cs_main itself for the
 * acceptance and releases it before the activation.
 *
 * True when the block was stored (or already was) and the activation succeeded. On false
 * the state says whether the block was invalid (with a score) or an internal error
 * occurred. A bad block signature scores 100 ("bad-block-signature") unless the
 * context-free checks had already refused the block. The state is left untouched when,
 * from a peer, the parent is unknown (the peer is then asked, once per block, for the
 * blocks in between). A failing block from a peer also counts in that peer's block spam
 * filter, which bans repeat senders by scoring the state.
 *
 * Refused at once, without a check or a log line: a block whose stake this node could not
 * judge on its current tip (unjudgedblocks.h; the state untouched), a block whose refusal
 * stands (blockrefusals.h; the state as that refusal made it, without a score) and a
 * proof of stake on a side branch as long as the reorganisation limit (remembered so; the
 * state untouched).
 *
 * The peer is neither told nor scored here: the caller that passed its block in answers
 * it from the state, once, also when the block fails while being connected (the state
 * then holds that failure). Only a block of another source that fails on the way is
 * answered for its source by the activation.
 */
bool ProcessNewBlock(CValidationState& state, CNode* pfrom, const CBlock* pblock, CDiskBlockPos* dbp = nullptr);

/**
 * Stores a block under cs_main: parent, target, proof of stake, payee, header, contextual
 * rules and the stake's spends, then writes it (unless it lies at *dbp already) and records
 * its transactions. The payee (CheckBlockPayee, remembered when refused) comes after
 * everything that does not rest on this node's budget and masternode view that can be
 * judged before the header enters the tree. *ppindex receives the block's entry whenever
 * header acceptance got that far. A block already stored returns true. A child of a failed
 * parent is refused, unless the parent is an exact checkpoint and no block the operator
 * invalidated would be reconsidered: then the parent is reconsidered and the child stored
 * normally.
 * A failed proof of stake scores 100 with reject code 0 and no reason (the log says why),
 * unless this node could not judge the stake: then the state is in error mode and the
 * block is remembered as unjudged. A target other than the one the parent's chain
 * requires (CheckWork) scores 100 with code 0x10 "bad-diffbits" for a block of a peer; for
 * a block of this node's own making, an RPC submission or an import it leaves the state
 * untouched. idFrom: the sending peer, -1 for those. A block of a peer whose maker has
 * another block remembered refused for its payee or value is refused with code 0x12
 * "refused-variant" and no score, and not stored; a header refused for a fork beyond the
 * reorganisation limit is remembered so (blockrefusals.h).
 */
bool AcceptBlock(const CBlock& block, CValidationState& state, CBlockIndex** ppindex, CDiskBlockPos* dbp,
                 bool fAlreadyCheckedBlock, NodeId idFrom = -1) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_BLOCKACCEPT_H
