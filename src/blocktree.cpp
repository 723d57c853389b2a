#include "blocktree.h"

#include "chainparams.h"
#include "chainstate.h"

#include <cassert>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace
{
// Added by the owning subsystems during set-up; read by UnloadBlockIndex.
std::vector<std::function<void()>> vUnloadBlockIndexSteps GUARDED_BY(cs_main);
} // namespace

CBlockIndex* InsertBlockIndex(const uint256& hash)
{
    if (hash == 0)
        return nullptr;

    if (CBlockIndex* pindexKnown = LookupBlockIndex(hash))
        return pindexKnown;

    CBlockIndex* pindexNew = new CBlockIndex();
    const BlockMap::iterator mi = mapBlockIndex.insert(std::make_pair(hash, pindexNew)).first;
    pindexNew->phashBlock = &mi->first;
    return pindexNew;
}

bool IsBlockHashInChain(const uint256& hash)
{
    if (hash == 0)
        return false;
    const CBlockIndex* pindex = LookupBlockIndex(hash);
    return pindex != nullptr && chainActive.Contains(pindex);
}

int GetHeightAfter(const uint256& hashPrevBlock)
{
    const CBlockIndex* pindexTip = chainActive.Tip();
    if (pindexTip != nullptr && pindexTip->GetBlockHash() == hashPrevBlock)
        return pindexTip->nHeight + 1;
    const CBlockIndex* pindexPrev = LookupBlockIndex(hashPrevBlock);
    return pindexPrev != nullptr ? pindexPrev->nHeight + 1 : 0;
}

void PruneBlockIndexCandidates()
{
    // The tip and everything that orders above it stay.
    auto it = setBlockIndexCandidates.begin();
    while (it != setBlockIndexCandidates.end() && CBlockIndexWorkComparator()(*it, chainActive.Tip()))
        setBlockIndexCandidates.erase(it++);
    assert(!setBlockIndexCandidates.empty());
}

bool ReceivedBlockTransactions(const CBlock& block, CValidationState& /*state*/, CBlockIndex* pindexNew,
                               const CDiskBlockPos& pos)
{
    if (block.IsProofOfStake())
        pindexNew->SetProofOfStake();
    pindexNew->nTx = block.vtx.size();
    pindexNew->nChainTx = 0;
    pindexNew->nFile = pos.nFile;
    pindexNew->nDataPos = pos.nPos;
    pindexNew->nUndoPos = 0;
    pindexNew->nStatus |= BLOCK_HAVE_DATA;
    pindexNew->RaiseValidity(BLOCK_VALID_TRANSACTIONS);
    setDirtyBlockIndex.insert(pindexNew);

    if (pindexNew->pprev == nullptr || pindexNew->pprev->nChainTx) {
        // The entry's ancestry is complete: link it and every descendant that waited for it.
        std::deque<CBlockIndex*> queue;
        queue.push_back(pindexNew);
        while (!queue.empty()) {
            CBlockIndex* pindex = queue.front();
            queue.pop_front();
            pindex->nChainTx = (pindex->pprev ? pindex->pprev->nChainTx : 0) + pindex->nTx;
            {
                LOCK(cs_nBlockSequenceId);
                pindex->nSequenceId = nBlockSequenceId++;
            }
            if (chainActive.Tip() == nullptr || !CBlockIndexWorkComparator()(pindex, chainActive.Tip()))
                setBlockIndexCandidates.insert(pindex);
            std::pair<std::multimap<CBlockIndex*, CBlockIndex*>::iterator,
                      std::multimap<CBlockIndex*, CBlockIndex*>::iterator>
                range = mapBlocksUnlinked.equal_range(pindex);
            while (range.first != range.second) {
                queue.push_back(range.first->second);
                range.first = mapBlocksUnlinked.erase(range.first);
            }
        }
    } else if (pindexNew->pprev->IsValid(BLOCK_VALID_TREE)) {
        mapBlocksUnlinked.insert(std::make_pair(pindexNew->pprev, pindexNew));
    }
    return true;
}

bool ReconsiderBlock(CValidationState& /*state*/, CBlockIndex* pindex)
{
    const int nHeight = pindex->nHeight;

    // The entry and every descendant.
    for (BlockMap::value_type& entry : mapBlockIndex) {
        CBlockIndex* pindexEntry = entry.second;
        if (!pindexEntry->IsValid() && pindexEntry->GetAncestor(nHeight) == pindex) {
            pindexEntry->nStatus &= ~static_cast<uint32_t>(BLOCK_FAILED_MASK);
            setDirtyBlockIndex.insert(pindexEntry);
            if (pindexEntry->IsValid(BLOCK_VALID_TRANSACTIONS) && pindexEntry->nChainTx &&
                CBlockIndexWorkComparator()(chainActive.Tip(), pindexEntry)) {
                setBlockIndexCandidates.insert(pindexEntry);
            }
            if (pindexEntry == pindexBestInvalid)
                pindexBestInvalid = nullptr;
        }
    }

    // The ancestors.
    while (pindex != nullptr) {
        if (pindex->nStatus & BLOCK_FAILED_MASK) {
            pindex->nStatus &= ~static_cast<uint32_t>(BLOCK_FAILED_MASK);
            setDirtyBlockIndex.insert(pindex);
        }
        pindex = pindex->pprev;
    }
    return true;
}

void AddUnloadBlockIndexStep(std::function<void()> fnStep)
{
    LOCK(cs_main);
    // A subsystem that adds its step on every set-up must not have it run twice.
    using StepFunction = void (*)();
    const StepFunction* pfnNew = fnStep.target<StepFunction>();
    for (const std::function<void()>& fnAdded : vUnloadBlockIndexSteps) {
        const StepFunction* pfnAdded = fnAdded.target<StepFunction>();
        if (pfnNew != nullptr && pfnAdded != nullptr && *pfnNew == *pfnAdded)
            return;
    }
    vUnloadBlockIndexSteps.push_back(std::move(fnStep));
}

void ClearUnloadBlockIndexSteps()
{
    LOCK(cs_main);
    vUnloadBlockIndexSteps.clear();
}

void UnloadBlockIndex()
{
    LOCK(cs_main);
    setBlockIndexCandidates.clear();
    chainActive.SetTip(nullptr);
    pindexBestInvalid = nullptr;
    pindexBestHeader = nullptr;
    // They would point at deleted entries otherwise.
    pindexBestForkTip = nullptr;
    pindexBestForkBase = nullptr;
    nSyncRequestedPeers = 0;
    mapBlocksUnlinked.clear();
    {
        LOCK(cs_nBlockSequenceId);
        nBlockSequenceId = 1;
    }
    mapBlockSource.clear();
    nValidatedInFlight = 0;
    nPreferredSources = 0;
    setDirtyBlockIndex.clear();

    // The memory pool, the orphans, the block files and the peers' records: their owners'
    // steps, before the entries that some of them point at go away.
    for (const std::function<void()>& fnStep : vUnloadBlockIndexSteps)
        fnStep();

    for (BlockMap::value_type& entry : mapBlockIndex)
        delete entry.second;
    mapBlockIndex.clear();
}

void CheckBlockIndex()
{
    if (!fCheckBlockIndex)
        return;

    LOCK(cs_main);

    // Without a chain, at most the genesis entry may exist (its data not yet connected).
    if (chainActive.Height() < 0) {
        assert(mapBlockIndex.size() <= 1);
        return;
    }

    // Parent -> children of every entry; the genesis entry under null.
    std::multimap<CBlockIndex*, CBlockIndex*> forward;
    for (BlockMap::value_type& entry : mapBlockIndex)
        forward.insert(std::make_pair(entry.second->pprev, entry.second));
    assert(forward.size() == mapBlockIndex.size());

    std::pair<std::multimap<CBlockIndex*, CBlockIndex*>::iterator, std::multimap<CBlockIndex*, CBlockIndex*>::iterator>
        rangeGenesis = forward.equal_range(nullptr);
    CBlockIndex* pindex = nullptr;
    if (rangeGenesis.first != rangeGenesis.second) {
        pindex = rangeGenesis.first->second;
        rangeGenesis.first++;
    }
    assert(rangeGenesis.first == rangeGenesis.second); // exactly one entry without a parent

    // A depth-first walk with an explicit position instead of recursion. Each marker is
    // the oldest entry on the path from genesis with its property; it is cleared when the
    // walk climbs back above that entry.
    size_t nNodes = 0;
    int nHeight = 0;
    CBlockIndex* pindexFirstInvalid = nullptr;       // BLOCK_FAILED_VALID set
    CBlockIndex* pindexFirstMissing = nullptr;       // BLOCK_HAVE_DATA clear
    CBlockIndex* pindexFirstNotTreeValid = nullptr;  // level below BLOCK_VALID_TREE
    CBlockIndex* pindexFirstNotChainValid = nullptr; // level below BLOCK_VALID_CHAIN
    CBlockIndex* pindexFirstNotScriptsValid = nullptr; // level below BLOCK_VALID_SCRIPTS
    while (pindex != nullptr) {
        nNodes++;
        const uint32_t nLevel = pindex->nStatus & BLOCK_VALID_MASK;
        if (pindexFirstInvalid == nullptr && (pindex->nStatus & BLOCK_FAILED_VALID))
            pindexFirstInvalid = pindex;
        if (pindexFirstMissing == nullptr && !(pindex->nStatus & BLOCK_HAVE_DATA))
            pindexFirstMissing = pindex;
        if (pindex->pprev != nullptr && pindexFirstNotTreeValid == nullptr && nLevel < BLOCK_VALID_TREE)
            pindexFirstNotTreeValid = pindex;
        if (pindex->pprev != nullptr && pindexFirstNotChainValid == nullptr && nLevel < BLOCK_VALID_CHAIN)
            pindexFirstNotChainValid = pindex;
        if (pindex->pprev != nullptr && pindexFirstNotScriptsValid == nullptr && nLevel < BLOCK_VALID_SCRIPTS)
            pindexFirstNotScriptsValid = pindex;

        // The entry on its own and on its path.
        if (pindex->pprev == nullptr) {
            assert(pindex->GetBlockHash() == Params().HashGenesisBlock());
            assert(pindex == chainActive.Genesis());
        }
        assert(!(pindex->nStatus & BLOCK_HAVE_DATA) == (pindex->nTx == 0));
        assert(((pindex->nStatus & BLOCK_VALID_MASK) >= BLOCK_VALID_TRANSACTIONS) == (pindex->nTx > 0));
        if (pindex->nChainTx == 0)
            assert(pindex->nSequenceId == 0);
        assert((pindexFirstMissing != NULL) == (pindex->nChainTx == 0));
        assert(pindex->nHeight == nHeight);
        assert(pindex->pprev == NULL || pindex->nChainWork >= pindex->pprev->nChainWork);
        assert(nHeight < 2 || (pindex->pskip && (pindex->pskip->nHeight < nHeight)));
        assert(pindexFirstNotTreeValid == NULL);
        if (nLevel >= BLOCK_VALID_TREE)
            assert(pindexFirstNotTreeValid == NULL);
        if (nLevel >= BLOCK_VALID_CHAIN)
            assert(pindexFirstNotChainValid == NULL);
        if (nLevel >= BLOCK_VALID_SCRIPTS)
            assert(pindexFirstNotScriptsValid == NULL);
        if (pindexFirstInvalid == nullptr)
            assert((pindex->nStatus & BLOCK_FAILED_MASK) == 0);

        // Candidates: a complete, valid entry at least as good as the tip is one; an entry
        // below the tip or with missing data is not. One below a failed ancestor may be
        // either (failed entries may remain in the set).
        if (!CBlockIndexWorkComparator()(pindex, chainActive.Tip()) && pindexFirstMissing == nullptr) {
            if (pindexFirstInvalid == nullptr)
                assert(setBlockIndexCandidates.count(pindex));
        } else {
            assert(setBlockIndexCandidates.count(pindex) == 0);
        }

        // The unlinked map: a stored entry waiting for an ancestor's data is in it under its
        // parent, unless an ancestor failed (then it may be either); no other entry is.
        std::pair<std::multimap<CBlockIndex*, CBlockIndex*>::iterator,
                  std::multimap<CBlockIndex*, CBlockIndex*>::iterator>
            rangeUnlinked = mapBlocksUnlinked.equal_range(pindex->pprev);
        bool foundInUnlinked = false;
        while (rangeUnlinked.first != rangeUnlinked.second) {
            assert(rangeUnlinked.first->first == pindex->pprev);
            if (rangeUnlinked.first->second == pindex) {
                foundInUnlinked = true;
                break;
            }
            rangeUnlinked.first++;
        }
        if (pindex->pprev && (pindex->nStatus & BLOCK_HAVE_DATA) && pindexFirstMissing != nullptr) {
            if (pindexFirstInvalid == nullptr)
                assert(foundInUnlinked);
        } else {
            assert(!foundInUnlinked);
        }

        // Down to the first child, if any.
        std::pair<std::multimap<CBlockIndex*, CBlockIndex*>::iterator,
                  std::multimap<CBlockIndex*, CBlockIndex*>::iterator>
            range = forward.equal_range(pindex);
        if (range.first != range.second) {
            pindex = range.first->second;
            nHeight++;
            continue;
        }
        // A leaf: climb until an entry with a next sibling, leaving the markers behind.
        while (pindex != nullptr) {
            if (pindex == pindexFirstInvalid)
                pindexFirstInvalid = nullptr;
            if (pindex == pindexFirstMissing)
                pindexFirstMissing = nullptr;
            if (pindex == pindexFirstNotTreeValid)
                pindexFirstNotTreeValid = nullptr;
            if (pindex == pindexFirstNotChainValid)
                pindexFirstNotChainValid = nullptr;
            if (pindex == pindexFirstNotScriptsValid)
                pindexFirstNotScriptsValid = nullptr;
            CBlockIndex* pindexPar = pindex->pprev;
            std::pair<std::multimap<CBlockIndex*, CBlockIndex*>::iterator,
                      std::multimap<CBlockIndex*, CBlockIndex*>::iterator>
                rangePar = forward.equal_range(pindexPar);
            while (rangePar.first != rangePar.second && rangePar.first->second != pindex)
                rangePar.first++;
            assert(rangePar.first != rangePar.second);
            rangePar.first++;
            if (rangePar.first != rangePar.second) {
                pindex = rangePar.first->second; // a sibling: same height
                break;
            }
            pindex = pindexPar;
            nHeight--;
        }
    }

    assert(nNodes == forward.size());
}
