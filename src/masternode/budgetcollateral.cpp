/*
 * Decides whether a fee transaction backs a proposal or finalized budget. CheckBudgetCollateral
 * fetches it through a replaceable source or, failing that, from the branch of a refused block,
 * then tests its outputs and counts confirmations on the active chain, with the refused branch as
 * second chance. CBranchCollateral makes the count for a block whose parent may lie off the active
 * chain: it reads the side blocks down to the fork once and remembers each answer. Those answers
 * hold only while the chain stands still, so one object must not outlive its cs_main section.
 */
#include "masternode/budgetcollateral.h"

#include "blockrecords.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "getdata.h"
#include "logging.h"
#include "masternode/refusedbranches.h"
#include "primitives/block.h"
#include "seam.h"
#include "textformat.h"

namespace
{
class CChainCollateralSource : public CBudgetCollateralSource
{
public:
    bool GetTransaction(const uint256& hash, CTransaction& tx, uint256& hashBlock) override
    {
        return ::GetTransaction(hash, tx, hashBlock, true);
    }
    // Without the leading :: the member would call itself without end.
    int GetTransactionLockDepth(const uint256& hash) override { return ::GetTransactionLockDepth(hash); }
};

// Defined before the slot, which refers to it: objects in one source file are constructed in
// order.
CChainCollateralSource chainSource;
CSeamSlot<CBudgetCollateralSource> budgetCollateralSourceSlot(chainSource);

void Fail(const std::string& strError)
{
    LogIfCategory("mnbudget", "CBudgetProposalBroadcast::IsBudgetCollateralValid - %s\n", strError);
}
} // namespace

CBudgetCollateralSource& GetBudgetCollateralSource()
{
    return budgetCollateralSourceSlot.Get();
}

void SetBudgetCollateralSource(CBudgetCollateralSource* pSource)
{
    budgetCollateralSourceSlot.Set(pSource);
}

CScript BudgetCommitmentScript(const uint256& nExpectedHash)
{
    CScript script;
    // Streaming a vector writes its length before the bytes, so the script has 1 + 1 + 32 = 34
    // bytes. The check compares whole scripts, so extra data after the hash would not match.
    script << OP_RETURN << std::vector<unsigned char>(nExpectedHash.begin(), nExpectedHash.end());
    return script;
}

int CollateralConfirmations(const uint256& nTxCollateralHash, const uint256& nBlockHash, int64_t& nTime)
{
    int nConfirmations = GetBudgetCollateralSource().GetTransactionLockDepth(nTxCollateralHash);
    if (nBlockHash != uint256()) {
        const CBlockIndex* pindex = LookupBlockIndex(nBlockHash);
        if (pindex != nullptr && chainActive.Contains(pindex)) {
            // The fee's own block counts as one: a fee at height 100 under a tip at 105 has 105 +
            // 1 - 100 = 6. For a block off the active chain nothing is added and nTime keeps the
            // caller's value.
            nConfirmations += chainActive.Height() + 1 - pindex->nHeight;
            nTime = pindex->GetBlockTime();
        }
    }
    return nConfirmations;
}

bool CBranchCollateral::Counts(const uint256& nTxCollateralHash)
{
    const auto it = mapCounts.find(nTxCollateralHash);
    if (it != mapCounts.end())
        return it->second;
    const bool fCounts = Confirmed(nTxCollateralHash);
    // Both answers are remembered, so several objects naming the same fee cost one lookup.
    mapCounts.emplace(nTxCollateralHash, fCounts);
    return fCounts;
}

void CBranchCollateral::ReadBranch()
{
    // Set before the walk, so a failed read is not tried again. pindexFork then stays null, which
    // Confirmed takes as counting and SideConfirmations as no answer.
    fBranchRead = true;
    // A branch that leaves the active chain deeper than a reorganisation may go is not read.
    const CBlockIndex* pindex = pindexPrev;
    // A parent on the active chain ends the loop at once: it is its own fork and mapSideHeights
    // stays empty. With a limit of 100, a hundred side blocks are read and a 101st gives up.
    for (int nRead = 0; pindex != nullptr && !chainActive.Contains(pindex); nRead++, pindex = pindex->pprev) {
        CBlock block;
        if (nRead == Params().MaxReorganizationDepth() || !ReadBlockFromDisk(block, pindex))
            return;
        for (const CTransaction& tx : block.vtx)
            mapSideHeights.emplace(tx.GetHash(), pindex->nHeight);
    }
    pindexFork = pindex;
}

bool CBranchCollateral::Confirmed(const uint256& nTxCollateralHash)
{
    AssertLockHeld(cs_main);
    if (pindexPrev == nullptr)
        return true;
    if (!fBranchRead)
        ReadBranch();
    if (pindexFork == nullptr)
        return true;
    // Stays -1 for a fee in no block of this branch, which leaves it just its instant-lock depth.
    int nHeightFee = -1;
    const auto itSide = mapSideHeights.find(nTxCollateralHash);
    if (itSide != mapSideHeights.end()) {
        nHeightFee = itSide->second;
    } else {
        CTransaction tx;
        uint256 nBlockHash;
        // A fee kept only for a refused block's branch sits in that branch's side blocks, which
        // this branch's own read would have found: it is elsewhere.
        if (!GetBudgetCollateralSource().GetTransaction(nTxCollateralHash, tx, nBlockHash))
            return !refusedBranches.SideConfirmations(nTxCollateralHash);
        // Below the fork the branch is the active chain.
        const CBlockIndex* pindexFee = nBlockHash == uint256() ? nullptr : LookupBlockIndex(nBlockHash);
        // Blocks above the fork belong to the active chain alone. With the fork at 100, a fee at
        // 98 counts for this branch, while one at 101 keeps -1.
        if (pindexFee != nullptr && chainActive.Contains(pindexFee) && pindexFee->nHeight <= pindexFork->nHeight)
            nHeightFee = pindexFee->nHeight;
    }
    return ConfirmationsAt(nTxCollateralHash, nHeightFee) >= static_cast<int>(Params().BudgetFeeConfirmations());
}

// The sum of CollateralConfirmations with the parent in place of the tip: a parent at 110 and a
// fee at 105 give 6. Both callers have returned already when pindexPrev is null, so it can be
// dereferenced here.
int CBranchCollateral::ConfirmationsAt(const uint256& nTxCollateralHash, int nHeightFee)
{
    int nConfirmations = GetBudgetCollateralSource().GetTransactionLockDepth(nTxCollateralHash);
    if (nHeightFee >= 0)
        nConfirmations += pindexPrev->nHeight + 1 - nHeightFee;
    return nConfirmations;
}

std::optional<int> CBranchCollateral::SideConfirmations(const uint256& nTxCollateralHash, CTransaction* ptx)
{
    AssertLockHeld(cs_main);
    if (pindexPrev == nullptr)
        return std::nullopt;
    if (!fBranchRead)
        ReadBranch();
    const auto it = mapSideHeights.find(nTxCollateralHash);
    // The fork is tested as well because a walk that gave up may have left heights in the map.
    if (pindexFork == nullptr || it == mapSideHeights.end())
        return std::nullopt;
    if (ptx != nullptr) {
        uint256 nBlockHash;
        // The global lookup, not the replaceable source, pointed at the side block itself, which
        // GetAncestor finds from the recorded height.
        if (!GetTransaction(nTxCollateralHash, *ptx, nBlockHash, false, pindexPrev->GetAncestor(it->second)))
            return std::nullopt;
    }
    return ConfirmationsAt(nTxCollateralHash, it->second);
}

BudgetCollateralStatus CheckBudgetCollateral(const uint256& nTxCollateralHash, const uint256& nExpectedHash,
                                             std::string& strError, int64_t& nTime, int& nConf, bool fBudgetFinalization)
{
    CBudgetCollateralSource& source = GetBudgetCollateralSource();
    CTransaction txCollateral;
    uint256 nBlockHash;
    // A fee only a stored side branch holds, off the pool and the index: read from that branch.
    if (!source.GetTransaction(nTxCollateralHash, txCollateral, nBlockHash) &&
        !refusedBranches.SideConfirmations(nTxCollateralHash, &txCollateral)) {
        strError = FormatToString("Can't find collateral tx %s", CTransaction().ToString());
        Fail(strError);
        return BudgetCollateralStatus::NotFound;
    }
    if (txCollateral.vout.empty() || txCollateral.nLockTime != 0)
        return BudgetCollateralStatus::Invalid;

    const CScript findScript = BudgetCommitmentScript(nExpectedHash);
    const char* pszKind = fBudgetFinalization ? "Final Budget" : "Normal Budget";
    const CAmount nFee = fBudgetFinalization ? BUDGET_FEE_TX : PROPOSAL_FEE_TX;
    bool fFound = false;
    // The loop does not stop at a match: a disallowed script after the committing output still
    // refuses the transaction.
    for (const CTxOut& o : txCollateral.vout) {
        if (!o.scriptPubKey.IsPayToPublicKeyHash() && !(!o.scriptPubKey.empty() && o.scriptPubKey[0] == OP_RETURN)) {
            strError = FormatToString("Invalid Script %s", txCollateral.ToString());
            Fail(strError);
            return BudgetCollateralStatus::Invalid;
        }
        LogIfCategory("mnbudget", "%s: o.scriptPubKey(%s) == findScript(%s) ?\n", pszKind, o.scriptPubKey.ToString(),
                      findScript.ToString());
        if (o.scriptPubKey == findScript) {
            LogIfCategory("mnbudget", fBudgetFinalization ? "%s: o.nValue(%ld) >= BUDGET_FEE_TX(%ld) ?\n"
                                                          : "%s: o.nValue(%ld) >= PROPOSAL_FEE_TX(%ld) ?\n",
                          pszKind, o.nValue, nFee);
            // A single output must hold the whole fee: two committing outputs of 25 coins do not
            // make a proposal's 50.
            if (o.nValue >= nFee)
                fFound = true;
        }
    }
    if (!fFound) {
        strError = FormatToString("Couldn't find opReturn %s in %s", nExpectedHash.ToString(), txCollateral.ToString());
        Fail(strError);
        return BudgetCollateralStatus::Invalid;
    }

    const int nConfirmations = CollateralConfirmations(nTxCollateralHash, nBlockHash, nTime);
    // Set before the comparison, so the caller learns the count even when it is too low.
    nConf = nConfirmations;
    const int nRequired = static_cast<int>(Params().BudgetFeeConfirmations());
    if (nConfirmations < nRequired) {
        // Confirmed on the branch of a block refused for its payee: held, so that the branch
        // can be judged with it (each block counts only the fees its own branch confirms).
        const std::optional<int> nSide = refusedBranches.SideConfirmations(nTxCollateralHash);
        // The side count has to reach the requirement alone; it replaces the active chain's count
        // and is not added to it.
        if (nSide && *nSide >= nRequired) {
            LogIfCategory("mnbudget",
                          "CBudgetProposalBroadcast::IsBudgetCollateralValid - %s confirmed %d times on the stored "
                          "branch of a block refused for its payee\n",
                          nTxCollateralHash.ToString(), *nSide);
            nConf = *nSide;
            return BudgetCollateralStatus::Valid;
        }
        strError = FormatToString("Collateral requires at least %d confirmations - %d confirmations", nRequired,
                                  nConfirmations);
        LogIfCategory("mnbudget", "CBudgetProposalBroadcast::IsBudgetCollateralValid - %s - %d confirmations\n",
                      strError, nConfirmations);
        return BudgetCollateralStatus::Unconfirmed;
    }
    return BudgetCollateralStatus::Valid;
}

bool IsBudgetCollateralValid(const uint256& nTxCollateralHash, const uint256& nExpectedHash, std::string& strError,
                             int64_t& nTime, int& nConf, bool fBudgetFinalization)
{
    // Folds the other three results into false; a caller that must tell a fee that may still come
    // from a refused one needs CheckBudgetCollateral.
    return CheckBudgetCollateral(nTxCollateralHash, nExpectedHash, strError, nTime, nConf, fBudgetFinalization) ==
           BudgetCollateralStatus::Valid;
}
