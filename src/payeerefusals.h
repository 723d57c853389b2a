#ifndef ZELQUENT_PAYEEREFUSALS_H
#define ZELQUENT_PAYEEREFUSALS_H

// Blocks refused because they lack the masternode or budget payee this node expects, or
// when connected because they create more than their value by what only a budget payment
// could make good, and blocks that arrive on top of one: they are not fetched again from
// every announcement while the node's payee view stays as it was. Refused again and again,
// such a block and its successors would be fetched thousands of times a minute (asking for
// the blocks after the tip brings them all back). The masternode layer reports each change
// of the view (budgets and their votes, payment votes, an entry added to or removed from
// the list, a new value of a payee spork, the synchronisation); from then on the refusals
// made under the old view no longer stand, and a recheck asks the peers that sent or
// announced those blocks for them again, or reconsiders those stored before they failed:
// else a heavier branch that has gone quiet would never be taken.

#include "amount.h"
#include "chainlocks.h"
#include "peernetwork.h"
#include "uint256.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class CBlockIndex;

/** Most refusals remembered: a branch's blocks come well below it; beyond it (blocks peers
 *  made for nothing) a refusal is not remembered and the block is fetched as before. Those
 *  that no longer stand are dropped when it is full. */
static const size_t MAX_PAYEE_REFUSALS = 5000;
/** Most peers remembered per refusal: those that sent or announced the block last. */
static const size_t MAX_PAYEE_REFUSAL_SOURCES = 4;
/** Least wall-clock microseconds between two rechecks: the view changes with every vote,
 *  and each recheck may ask for every remembered block again. */
static const int64_t PAYEE_RECHECK_INTERVAL_MICROS = 5 * 1000 * 1000;

/** A block refused when connected for creating more than its value, where only a
 *  superblock of a budget this node does not count could allow it: what it was allowed
 *  to create and what it created, as the value check was asked. */
struct CRefusedValue {
    CAmount nExpected;
    CAmount nMinted;
};

/** A remembered refusal: when (GetTimeOrMock) it was first made (again after the keep
 *  window), under which payee view it was last made, its place in the order of first
 *  refusals (parents come before the blocks on them), its sources, oldest first, and,
 *  for a refusal of its value, the amounts its value check is asked again with. */
struct CPayeeRefusal {
    int64_t nTime;
    uint64_t nView;
    uint64_t nOrder;
    std::vector<NodeId> vSources;
    std::optional<CRefusedValue> value;
};

/** Refused block -> its refusal. Guard: cs_main. Owner: the block checks and the block
 *  and inventory handlers fill it, the recheck empties it of blocks it is done with;
 *  entries of another view, or older than the keep window of refused blocks, count for
 *  nothing and make room when it is full; the tests between cases empty it. */
extern std::map<uint256, CPayeeRefusal> mapPayeeRefusedBlocks GUARDED_BY(cs_main);
/** The payee view's number, raised at each change. Owner: the masternode layer raises it;
 *  the tests between cases put it back to 0. */
extern std::atomic<uint64_t> nPayeeView;

/** The masternode layer's budget or masternode view changed. Takes no lock. */
void NotePayeeViewChange();

/** Remembers that the block was refused for its payee, or with value for the value it
 *  creates, under view nView (read before the check ran). A block refused again keeps its
 *  first time within the keep window. */
void RememberPayeeRefusal(const uint256& hashBlock, uint64_t nView,
                          const std::optional<CRefusedValue>& value = std::nullopt) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The peer sent or announced the block: a remembered refusal of it keeps the peer among
 *  its sources. Nothing for a block not remembered. */
void NotePayeeRefusalSource(const uint256& hashBlock, NodeId idPeer) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Whether the block's refusal for its payee stands: made under the current view, within
 *  the keep window of refused blocks. */
bool IsRefusedForPayee(const uint256& hashBlock) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** A block from peer idFrom whose parent is unknown: when the parent's refusal stands,
 *  the block is remembered with it (under the parent's view) and true is returned. */
bool RememberIfOnRefusedBlock(const uint256& hashBlock, const uint256& hashPrevBlock, NodeId idFrom)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** A block on pindexPrev, which is marked failed: when each block of that ancestry marked
 *  failed for itself (down to the first not marked failed) was refused for its payee or
 *  value (a refusal of any view within the keep window) and the operator invalidated none
 *  of it, the block is remembered with them (under the oldest of their views) and true is
 *  returned. */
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
 * Starts a recheck when the view changed since the last one and, unless the clock went
 * back, PAYEE_RECHECK_INTERVAL_MICROS have passed since it (nNowMicros: the wall clock).
 * Each refusal of an older view within the keep window is rechecked once: a block this
 * node lacks goes to recheck.vFetch; a stored block marked failed is asked about its payee
 * again and, when it passes and no failure the operator set is cleared with it, is
 * reconsidered; refused again, it waits for the next change. Refusals past the keep
 * window and blocks stored and not failed are forgotten. False when no recheck is due.
 */
bool StartPayeeRecheck(int64_t nNowMicros, CPayeeRecheck& recheck) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Empties the memory, puts the view back to 0 and forgets the last recheck (the tests
 *  between cases). */
void ForgetPayeeRefusals() LOCKS_EXCLUDED(cs_main);

#endif // ZELQUENT_PAYEEREFUSALS_H
