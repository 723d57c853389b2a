#ifndef ZELQUENT_BLOCKCONNECT_H
#define ZELQUENT_BLOCKCONNECT_H

#include <cstdint>
#include <map>

#include "amount.h"
#include "chainlocks.h"

class CBigNum;
class CBlock;
class CBlockIndex;
class CBlockUndo;
class CCoinsViewCache;
class COutPoint;
class CValidationState;

/** Serials of invalid spends found by block connection -> the spent denomination's value.
 *  Owner: block connection fills them; empty at start, only the tests between cases
 *  reset them. */
extern std::map<CBigNum, CAmount> mapInvalidSerials GUARDED_BY(cs_main);
/** Outputs tainted by those spends. */
extern std::map<COutPoint, COutPoint> mapInvalidOutPoints GUARDED_BY(cs_main);

/**
 * The serialized length of a block's undo record (what the undo file receives between
 * its header and its checksum), counted without building the bytes.
 */
uint64_t BlockUndoSerializedSize(const CBlockUndo& blockundo);

/**
 * Applies the block to view, whose best block must be the block's predecessor (zero for
 * none): every transaction against the coins the predecessor left, its zerocoin spends
 * and mints, the money supply (pindex->nMoneySupply and nMint, also when only checking),
 * the reward limit, the scripts (on the script-check queue when there are script-check
 * threads; block connection only reads the signature cache, it never stores into it).
 * Unless fJustCheck it then stores: the undo data (once per entry), the validity level
 * BLOCK_VALID_SCRIPTS, the zerocoin serials, mints and accumulator checksums, the
 * transaction positions (with the transaction index), the wallet's own zerocoin spends,
 * and moves the view's best block to the block. fAlreadyChecked: the caller has run
 * CheckBlock on it.
 *
 * While blocks are being verified (fVerifyingBlocks) it keeps away from the zerocoin
 * database and the wallet: their records of the block are already there.
 *
 * An invalid block leaves the state invalid with score 100 (the score of the failing
 * check for the checks it calls); a storage failure goes through AbortNode. The view is
 * left changed on failure: the caller drops it. An excess only a budget could pay is
 * refused with score 0 and, unless fJustCheck, remembered with the payee refusals
 * (payeerefusals.h); a block remembered so is refused while the synchronised payee rules
 * are not in force, and forgotten once it passes.
 */
bool ConnectBlock(const CBlock& block, CValidationState& state, CBlockIndex* pindex, CCoinsViewCache& view,
                  bool fJustCheck = false, bool fAlreadyChecked = false) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Proof of work up to the last proof-of-work height, proof of stake after it: else score 100
 * with "PoS-early" or "PoW-ended", logged as pszCaller's.
 */
bool CheckProofKind(const CBlock& block, int nHeight, CValidationState& state, const char* pszCaller);

/**
 * The full check of a new block on top of pindexPrev, which must be the active tip
 * (false, state untouched, when it no longer is): contextual header checks, CheckBlock
 * with the given flags, contextual block checks and ConnectBlock on a throw-away view
 * and entry. Nothing reaches the chain state.
 */
bool TestBlockValidity(CValidationState& state, const CBlock& block, CBlockIndex* pindexPrev, bool fCheckPOW = true,
                       bool fCheckMerkleRoot = true) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_BLOCKCONNECT_H
