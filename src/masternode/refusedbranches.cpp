/*
 * Keeps a short list of refused branches, ordered by when they were last refused, and looks up
 * collateral fees in them. Note keeps one rule that the rest relies on: no kept branch is an
 * ancestor of another, so growing a branch replaces at most one entry. Fee lookups fill each
 * branch's data lazily.
 */
#include "masternode/refusedbranches.h"

#include "chain.h"
#include "chainstate.h"

#include <algorithm>

CRefusedBranches refusedBranches;

namespace
{
bool IsAncestor(const CBlockIndex* pindexAncestor, const CBlockIndex* pindex)
{
    // A block counts as its own ancestor here, so noting the same parent twice is treated as
    // covered.
    return pindex->nHeight >= pindexAncestor->nHeight && pindex->GetAncestor(pindexAncestor->nHeight) == pindexAncestor;
}
} // namespace

void CRefusedBranches::Note(const CBlockIndex* pindexPrev)
{
    AssertLockHeld(cs_main);
    if (pindexPrev == nullptr)
        return;
    for (auto it = vBranches.begin(); it != vBranches.end(); ++it) {
        if (IsAncestor(pindexPrev, it->pindexPrev)) {
            // Covered: it only moves to the end, as refused last.
            std::rotate(it, it + 1, vBranches.end());
            return;
        }
        if (IsAncestor(it->pindexPrev, pindexPrev)) {
            // The erase invalidates the iterator, so the loop has to end here.
            vBranches.erase(it);
            break;
        }
    }
    if (vBranches.size() >= MAX_BRANCHES)
        vBranches.erase(vBranches.begin());
    // A new entry has no fees yet, which forces a read at the next lookup.
    vBranches.push_back(Branch{pindexPrev, nullptr, std::nullopt});
    ++nGeneration;
}

std::optional<int> CRefusedBranches::SideConfirmations(const uint256& nTxCollateralHash, CTransaction* ptx)
{
    AssertLockHeld(cs_main);
    std::optional<int> nBest;
    for (Branch& branch : vBranches) {
        // A tip change moves the fork point, so fees read under the old tip can't be reused.
        if (!branch.fees || branch.pindexTipRead != chainActive.Tip()) {
            branch.fees.emplace(branch.pindexPrev);
            branch.pindexTipRead = chainActive.Tip();
        }
        const std::optional<int> nConfirmations = branch.fees->SideConfirmations(nTxCollateralHash, ptx);
        if (nConfirmations && (!nBest || *nConfirmations > *nBest))
            nBest = nConfirmations;
    }
    return nBest;
}

std::vector<const CBlockIndex*> CRefusedBranches::Parents() const
{
    AssertLockHeld(cs_main);
    std::vector<const CBlockIndex*> vParents;
    for (const Branch& branch : vBranches)
        vParents.push_back(branch.pindexPrev);
    return vParents;
}

void CRefusedBranches::Clear()
{
    AssertLockHeld(cs_main);
    vBranches.clear();
    nGeneration = 0;
}
