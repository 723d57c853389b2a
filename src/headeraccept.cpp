/*
 * Puts block headers into the in-memory block tree. AcceptBlockHeader is the checking entrance: it
 * looks the hash up, tests the header and its parent, and hands over to AddToBlockIndex, which
 * builds the entry, links it and registers it in mapBlockIndex. Both look the hash up first, so
 * repeated calls yield the same entry. The new entry's fields are derived from its parent's, so
 * the parent must be in the map beforehand; cs_main guards the whole sequence.
 */
#include "headeraccept.h"

#include <cstdint>
#include <string>

#include "blockchecks.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "logging.h"
#include "pow.h"
#include "primitives/block.h"
#include "stakemodifier.h"
#include "validationstate.h"

bool AcceptBlockHeader(const CBlock& block, CValidationState& state, CBlockIndex** ppindex)
{
    AssertLockHeld(cs_main);
    const uint256 hash = block.GetHash();

    CBlockIndex* pindexSelf = LookupBlockIndex(hash);
    if (pindexSelf != nullptr) {
        // Set before the failure test, so the caller gets the entry even when the header is
        // refused.
        if (ppindex != nullptr)
            *ppindex = pindexSelf;
        if (pindexSelf->nStatus & BLOCK_FAILED_MASK)
            return state.Invalid(LogError("%s : block is marked invalid", "AcceptBlockHeader"), 0, "duplicate");
        return true;
    }

    if (!CheckBlockHeader(block, state, false)) {
        LogFormatted("AcceptBlockHeader(): CheckBlockHeader failed \n");
        return false;
    }

    CBlockIndex* pindexPrev = nullptr;
    // Only the genesis block may come without a parent; ContextualCheckBlockHeader then receives a
    // null pindexPrev.
    if (hash != Params().HashGenesisBlock()) {
        pindexPrev = LookupBlockIndex(block.hashPrevBlock);
        if (pindexPrev == nullptr)
            return state.Invalid(
                LogError("%s : prev block %s not found", "AcceptBlockHeader", block.hashPrevBlock.ToString()), 0,
                "bad-prevblk");
        // Building on a failed block scores 100, while an unknown parent above scores 0, since the
        // sender may merely be ahead of us.
        if (pindexPrev->nStatus & BLOCK_FAILED_MASK)
            return state.DoS(100,
                             LogError("%s : prev block height=%d hash=%s is invalid, unable to add block %s",
                                      "AcceptBlockHeader", pindexPrev->nHeight, block.hashPrevBlock.ToString(),
                                      hash.ToString()),
                             REJECT_INVALID, "bad-prevblk");
    }

    if (!ContextualCheckBlockHeader(block, state, pindexPrev))
        return false;

    CBlockIndex* pindex = AddToBlockIndex(block);
    if (ppindex != nullptr)
        *ppindex = pindex;
    return true;
}

CBlockIndex* AddToBlockIndex(const CBlock& block)
{
    AssertLockHeld(cs_main);
    const uint256 hash = block.GetHash();
    if (CBlockIndex* pindexKnown = LookupBlockIndex(hash))
        return pindexKnown;

    // The block constructor fills the header and stake fields; the rest starts at zero.
    CBlockIndex* pindexNew = new CBlockIndex(block);
    pindexNew->nSequenceId = 0;
    const BlockMap::iterator mi = mapBlockIndex.emplace(hash, pindexNew).first;
    // Points at the map's own key, so the hash is stored once and the pointer is good only while
    // the entry stays in the map.
    pindexNew->phashBlock = &mi->first;

    CBlockIndex* pprev = LookupBlockIndex(block.hashPrevBlock);
    if (pprev != nullptr) {
        pindexNew->pprev = pprev;
        // Height and parent come first because the skip pointer is built from them. Without a
        // known parent the height and chain trust stay zero.
        pindexNew->nHeight = pprev->nHeight + 1;
        pindexNew->BuildSkip();
        pprev->pnext = pindexNew;
        pindexNew->nChainTrust = pprev->nChainTrust + GetBlockTrust(*pindexNew);
        pindexNew->SetStakeEntropyBit(pindexNew->GetStakeEntropyBit());

        if (pindexNew->IsProofOfStake()) {
            // Recorded by the stake check of a stored block; a header that arrives alone
            // has none yet and keeps a zero proof hash.
            if (mapProofOfStake.count(hash) == 0)
                LogFormatted("AddToBlockIndex() : hashProofOfStake not found in map \n");
            pindexNew->hashProofOfStake = mapProofOfStake[hash];
        }

        // Every entry carries the modifier its kernels use, proof of work included.
        uint64_t nStakeModifier = 0;
        bool fGeneratedStakeModifier = false;
        if (!ComputeNextStakeModifier(pprev, nStakeModifier, fGeneratedStakeModifier))
            LogFormatted("AddToBlockIndex() : ComputeNextStakeModifier() failed \n");
        // The modifier must be in the entry before the checksum is taken from that entry.
        pindexNew->SetStakeModifier(nStakeModifier, fGeneratedStakeModifier);
        pindexNew->nStakeModifierChecksum = StakeModifierChecksum(pindexNew);
        if (!CheckModifierCheckpoint(pindexNew->nHeight, pindexNew->nStakeModifierChecksum))
            LogFormatted("AddToBlockIndex() : Rejected by stake modifier checkpoint height=%d, modifier=%s \n",
                         pindexNew->nHeight, std::to_string(nStakeModifier));
    }

    // Work accumulates along the branch: a parent at 100 and a proof of 5 give 105. An entry
    // without a parent starts from its own proof.
    pindexNew->nChainWork = (pprev != nullptr ? pprev->nChainWork : uint256()) + GetBlockProof(*pindexNew);
    pindexNew->RaiseValidity(BLOCK_VALID_TREE);
    // Strictly more work is needed, so on a tie the header that came first stays best.
    if (pindexBestHeader == nullptr || pindexBestHeader->nChainWork < pindexNew->nChainWork)
        pindexBestHeader = pindexNew;

    setDirtyBlockIndex.insert(pindexNew);
    return pindexNew;
}
