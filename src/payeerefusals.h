#ifndef ZELQUENT_PAYEEREFUSALS_H
#define ZELQUENT_PAYEEREFUSALS_H

// The refusals that rest on this node's budget and masternode view (PAYEE and VALUE in the
// memory of blockrefusals.h): a block that lacks the payee this node expects, or that when
// connected creates more than its value by what only a budget could pay. Such a verdict
// depends on gossip, so:
// - it is made under the synchronised rules only (an unsynchronised node accepts every
//   payee, and early in a cycle what any budget could pay) and it never scores the sender;
// - once made, it is judged again under the synchronised rules only: while they are not in
//   force (the masternode synchronisation started again, the initial download) the block
//   stays refused, and is refused again at once wherever it would be checked;
// - a block this node lacks stands refused while the view is the one it was refused
//   under, a stored one while it is marked failed. The masternode layer reports each
//   change of the view (budgets and their votes, payment votes, an entry added to or
//   removed from the list, a new value of a payee spork, the synchronisation); then the
//   recheck (payeerecheck.h) asks a peer that has it for each refused block this node
//   lacks, and judges the stored ones again, reconsidering those that pass: else a heavier
//   branch that has gone quiet would never be taken;
// - it is kept on disk (blockrefusals.h) and no time lifts it, so that after a restart the
//   blocks on a refused branch cost honest peers nothing and wait for the synchronisation.

#include "chainlocks.h"
#include "peernetwork.h"
#include "refusalmemory.h"
#include "uint256.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class CBlock;
class CBlockIndex;
class CValidationState;

/** Least wall-clock microseconds between two rechecks: the view changes with every vote,
 *  and each recheck may ask for refused blocks again. */
static const int64_t PAYEE_RECHECK_INTERVAL_MICROS = 5 * 1000 * 1000;
/** Most blocks one recheck asks of one peer. */
static const size_t MAX_RECHECK_BLOCKS_PER_PEER = 100;

/** The payee view's number, raised at each change. Owner: the masternode layer raises it;
 *  the tests between cases put it back to 0 (ResetPayeeView). */
extern std::atomic<uint64_t> nPayeeView;

/** The masternode layer's budget or masternode view changed. Takes no lock. */
void NotePayeeViewChange();

/** Whether the payee and value checks judge by the view: the payment rules are those of a
 *  synchronised node and the initial download is over. */
bool SynchronisedPayeeRulesInForce();

/** Whether a refusal that rests on the view stands: it was made under the current view, or
 *  the synchronised rules are not in force. */
bool PayeeRefusalStands(const CRefusedBlock& refusal);

/**
 * Remembers that the block, which passed every other check, was refused for its payee, or
 * with value for the value it creates, under view nView (read before the check ran; a view
 * that passed meanwhile leaves the refusal standing no longer). variant names the maker of
 * a block from a peer.
 */
void RememberPayeeRefusal(const uint256& hashBlock, uint64_t nView,
                          const std::optional<CRefusedValue>& value = std::nullopt,
                          const std::optional<CBlockVariantKey>& variant = std::nullopt)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The block passed its payee and value checks: a refusal of it that rests on the view goes
 *  (with its record). */
void ForgetPayeeRefusal(const uint256& hashBlock) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * A block refused under the synchronised rules, while they are not in force: true, with the
 * state invalid as its refusal was (no score), and the block is to be refused. It is judged
 * again once they are.
 */
bool RefuseWhileUnsynchronised(const uint256& hashBlock, CValidationState& state) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The maker of a block of nHeight from peer idFrom; none for -1 (this node, an RPC
 *  submission, an import). */
std::optional<CBlockVariantKey> MakerOf(const CBlock& block, int nHeight, NodeId idFrom);

/**
 * A block of a maker another of whose blocks is remembered refused for its payee or value:
 * true, and the block is remembered with that one (unchecked) and neither judged nor stored
 * while it waits (a maker could vary a refused block without end, each variant stored and
 * refused). The maker of a block is the output it stakes, or the peer that sent its work.
 */
bool IsVariantOfPayeeRefusal(const uint256& hashBlock, const CBlockVariantKey& key) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * A block on pindexPrev, which is marked failed: when each block of that ancestry marked
 * failed for itself (down to the first not marked failed) was refused for its payee or
 * value (under any view) and the operator invalidated none of it, the block is remembered
 * as resting on the nearest of them (unchecked, under the oldest of their views) and true
 * is returned.
 */
bool RememberIfOnPayeeRefusedBranch(const uint256& hashBlock, const CBlockIndex* pindexPrev)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** What one recheck leaves to the P2P layer and to activation. */
struct CPayeeRecheck {
    /** Blocks to ask for again, parents first, each with its sources (oldest first). */
    std::vector<std::pair<uint256, std::vector<NodeId>>> vFetch;
    /** A stored block passed its payee check now and lost its failure marks. */
    bool fReconsidered = false;
};

/**
 * Starts a recheck when the view changed since the last one, the synchronised rules are in
 * force and, unless the clock went back, PAYEE_RECHECK_INTERVAL_MICROS have passed since it
 * (nNowMicros: the wall clock). Each refusal of an older view is rechecked once: a block
 * this node lacks goes to recheck.vFetch; a stored block marked failed is asked about its
 * payee and value again and, when it passes and no failure the operator set is cleared with
 * it, is reconsidered; refused again, it waits for the next change. Blocks stored and not
 * failed are forgotten. False when no recheck is due.
 */
bool StartPayeeRecheck(int64_t nNowMicros, CPayeeRecheck& recheck) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Puts the view back to 0 and forgets the last recheck (the tests between cases). */
void ResetPayeeView() LOCKS_EXCLUDED(cs_main);

#endif // ZELQUENT_PAYEEREFUSALS_H
