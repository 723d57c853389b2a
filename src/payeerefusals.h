#ifndef ZELQUENT_PAYEEREFUSALS_H
#define ZELQUENT_PAYEEREFUSALS_H

// Blocks refused before they were stored because they lack the masternode or budget payee
// this node expects, and blocks that arrive on top of one: they are not fetched again from
// every announcement while the node's payee view stays as it was. Refused again and again,
// such a block and its successors would be fetched thousands of times a minute (asking for
// the blocks after the tip brings them all back). The masternode layer reports each change
// of the view (budgets and their votes, payment votes, the synchronisation); from then on the
// refusals made under the old view are forgotten and the blocks are fetched again.

#include "chainlocks.h"
#include "uint256.h"

#include <atomic>
#include <cstdint>
#include <map>

/** Most refusals remembered: a branch's blocks come well below it; beyond it (blocks peers
 *  made for nothing) a refusal is not remembered and the block is fetched as before. Those
 *  that no longer stand are dropped when it is full. */
static const size_t MAX_PAYEE_REFUSALS = 5000;

/** A remembered refusal: when (GetTimeOrMock) it was first made (again after the keep
 *  window) and under which payee view it was last made. */
struct CPayeeRefusal {
    int64_t nTime;
    uint64_t nView;
};

/** Refused block -> its refusal. Guard: cs_main. Owner: the block checks and the block
 *  message handler fill it; entries of another view, or older than the keep window of
 *  refused blocks, count for nothing and make room when it is full; the tests between
 *  cases empty it. */
extern std::map<uint256, CPayeeRefusal> mapPayeeRefusedBlocks GUARDED_BY(cs_main);
/** The payee view's number, raised at each change. Owner: the masternode layer raises it;
 *  the tests between cases put it back to 0. */
extern std::atomic<uint64_t> nPayeeView;

/** The masternode layer's budget or masternode view changed. Takes no lock. */
void NotePayeeViewChange();

/** Remembers that the block was refused for its payee under view nView (read before the
 *  check ran). A block refused again keeps its first time within the keep window. */
void RememberPayeeRefusal(const uint256& hashBlock, uint64_t nView) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Whether the block's refusal for its payee stands: made under the current view, within
 *  the keep window of refused blocks. */
bool IsRefusedForPayee(const uint256& hashBlock) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** A block whose parent is unknown: when the parent's refusal stands, the block is
 *  remembered with it (under the parent's view) and true is returned. */
bool RememberIfOnRefusedBlock(const uint256& hashBlock, const uint256& hashPrevBlock) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Empties the memory and puts the view back to 0 (the tests between cases). */
void ForgetPayeeRefusals() LOCKS_EXCLUDED(cs_main);

#endif // ZELQUENT_PAYEEREFUSALS_H
