#ifndef ZELQUENT_BLOCKREFUSALS_H
#define ZELQUENT_BLOCKREFUSALS_H

// The blocks this node refused and keeps refusing without asking for them or checking them
// again, and the blocks that arrive on one. Without this memory a refused block and the
// blocks on it would come back from every announcement (asking a peer for the blocks
// after the tip brings them all back), each refused, logged and scored again.
//
// Each reason keeps its own rule (refusalmemory.h):
// - PAYEE and VALUE rest on this node's budget and masternode view (payeerefusals.h). They
//   stand until the view has changed while the synchronised rules are in force, and the
//   judged ones are kept on disk, so that neither a restart nor time lifts them.
// - DEEP_FORK and LONG_BRANCH rest on the chain alone and stand as long as they are
//   remembered: such a block cost its sender once, and is not fetched or checked again.
// A block remembered for the refused block it builds on stands with it.

#include "chainlocks.h"
#include "peernetwork.h"
#include "refusalmemory.h"
#include "uint256.h"

#include <cstddef>

class CValidationState;

/** The bound of each pool of the memory. */
static const size_t MAX_REFUSED_BLOCKS_PER_POOL = 5000;

/**
 * The node's memory of refused blocks. Guard: cs_main. Owner: block acceptance and
 * connection and the block and inventory handlers fill it, the recheck of the payee view
 * empties it of blocks it is done with, start-up loads the kept refusals; the tests between
 * cases empty it (ForgetBlockRefusals).
 */
extern CRefusalMemory blockRefusals GUARDED_BY(cs_main);

/**
 * Whether the block's refusal stands: always for the lasting reasons; for those that rest on
 * the view, while a stored block is marked failed (until the recheck lifts the mark), else
 * by PayeeRefusalStands; for an unchecked block, while the refusal it rests on stands.
 */
bool RefusalStands(const uint256& hashBlock, const CRefusedBlock& refusal) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** Whether the block is remembered with a refusal that stands: it is not asked for. */
bool IsRefusalStanding(const uint256& hashBlock) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Remembers the refusal (CRefusalMemory::Remember). A judged refusal that rests on the view
 * is written to the block index database, and one pushed out of its pool is erased there.
 */
CRefusedBlock& RememberRefusal(const uint256& hashBlock, const CRefusedBlock& refusal)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** Forgets the block's refusal, and its record. */
void ForgetRefusal(const uint256& hashBlock) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The peer sent or announced the block: a remembered refusal of it keeps the peer among
 *  its sources. Nothing for a block not remembered. */
void NoteRefusalSource(const uint256& hashBlock, NodeId idPeer) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * A block from peer idFrom whose parent is unknown: when the parent's refusal stands, the
 * block is remembered with it (unchecked, the parent's reason and view, idFrom its source)
 * and true is returned.
 */
bool RememberIfOnRefusedBlock(const uint256& hashBlock, const uint256& hashPrevBlock, NodeId idFrom)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * A block received again whose refusal stands: true, with the state made invalid with the
 * reject code and reason of the block's own refusal, without a score or a log line. The
 * state stays untouched for a block whose sender was never told: one remembered for the
 * block it builds on, or refused for its long branch.
 */
bool RefuseAgainIfStanding(const uint256& hashBlock, CValidationState& state) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Start-up, once the block index is loaded: the kept refusals enter the memory. False
 *  when the database could not be read. */
bool LoadBlockRefusals() EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Empties the memory, not the database (the tests between cases). */
void ForgetBlockRefusals() LOCKS_EXCLUDED(cs_main);

#endif // ZELQUENT_BLOCKREFUSALS_H
