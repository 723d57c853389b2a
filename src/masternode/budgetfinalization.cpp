// The ranking of proposals into the next cycle's budget, the periodic prune, this node's
// finalized-budget submission and its automatic vote.

#include "activeprotocol.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "logging.h"
#include "masternode/budgetcollateral.h"
#include "masternode/budgetcollateralwallet.h"
#include "masternode/budgetmanager.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodesettings.h"
#include "payeerefusals.h"
#include "random.h"

#include <algorithm>

std::string budgetVoteMode = "auto";

namespace
{
/** The finalization window before a cycle start, in blocks. */
int FinalizationWindow()
{
    if (Params().NetworkIDString() == "test")
        return 64;
    // The division comes first and drops the remainder: a cycle of 300 blocks gives 10 * 2 = 20,
    // one of 100 gives 3 * 2 = 6.
    return Params().BudgetCycleBlocks() / 30 * 2;
}

// The result lies strictly above nHeight: with a cycle of 300, height 570 gives 570 - 270 + 300 =
// 600, and height 600 itself gives 900.
int NextCycleStart(int nHeight)
{
    const int nCycle = Params().BudgetCycleBlocks();
    return nHeight - nHeight % nCycle + nCycle;
}

// The maintenance skips its work while cs_main is busy rather than wait for it.
bool TryTipHeight(int& nHeight) NO_THREAD_SAFETY_ANALYSIS
{
    // The lock ends with this function, so the height may be out of date when the caller uses it.
    TRY_LOCK(cs_main, lockMain);
    if (!lockMain || chainActive.Tip() == nullptr)
        return false;
    nHeight = chainActive.Height();
    return true;
}
} // namespace

// Ranks the proposals by yeas less nays, then hands out the cycle's total in that order. The
// pointers returned lead into mapProposals, and nAlloted is written on the stored proposals
// themselves, so a call changes shared state.
std::vector<CBudgetProposal*> CBudgetManager::GetBudget()
{
    std::vector<std::pair<const CBudgetProposal*, int>> vRanked;
    const ListedOutpoints pListed = ListedMasternodes();
    for (auto& entry : mapProposals) {
        // The recheck comes before the counts are read, or the ranking would use votes checked
        // against an older masternode list.
        entry.second.RecheckVotes(pListed);
        vRanked.emplace_back(&entry.second, entry.second.GetYeas() - entry.second.GetNays());
    }
    std::sort(vRanked.begin(), vRanked.end(), ProposalRanksBefore);

    std::vector<CBudgetProposal*> vBudget;
    const CBlockIndex* pindexTip = chainActive.Tip();
    if (pindexTip == nullptr)
        return vBudget;
    const int nBlockStart = NextCycleStart(pindexTip->nHeight);
    // The end is inclusive: a start of 600 with a cycle of 300 ends at 899.
    const int nBlockEnd = nBlockStart + Params().BudgetCycleBlocks() - 1;
    const CAmount nTotalBudget = GetTotalBudget(nBlockStart);
    const int mnCount = masternodeMan.CountEnabled(ActiveProtocol());

    // A proposal that does not fit is passed over and the walk goes on: with a total of 100 and
    // ranked amounts of 60, 50 and 40, the first takes 60, the second would make 110 and gets
    // nothing, and the third brings the sum to exactly 100.
    CAmount nAllocated = 0;
    for (const auto& ranked : vRanked) {
        CBudgetProposal* pProposal = const_cast<CBudgetProposal*>(ranked.first);
        LogIfCategory("mnbudget", "CBudgetManager::GetBudget() - Processing Budget %s\n", pProposal->strProposalName);
        const bool fPassing = pProposal->IsPassing(pindexTip, nBlockStart, nBlockEnd, mnCount);
        LogIfCategory("mnbudget",
                      fPassing ? "CBudgetManager::GetBudget() -   Check 1 passed: valid=%d | %ld <= %ld | %ld >= %ld | "
                                 "Yeas=%d Nays=%d Count=%d | established=%d\n"
                               : "CBudgetManager::GetBudget() -   Check 1 failed: valid=%d | %ld <= %ld | %ld >= %ld | "
                                 "Yeas=%d Nays=%d Count=%d | established=%d\n",
                      pProposal->fValid, pProposal->nBlockStart, nBlockStart, pProposal->nBlockEnd, nBlockEnd,
                      pProposal->GetYeas(), pProposal->GetNays(), mnCount / 10, pProposal->IsEstablished());
        if (!fPassing)
            continue;
        // Both terms lie in the money range (IsValid), so the sum cannot overflow.
        if (nAllocated + pProposal->nAmount <= nTotalBudget) {
            pProposal->nAlloted = pProposal->nAmount;
            nAllocated += pProposal->nAmount;
            vBudget.push_back(pProposal);
            LogIfCategory("mnbudget", "CBudgetManager::GetBudget() -     Check 2 passed: Budget added\n");
        } else {
            pProposal->nAlloted = 0;
            LogIfCategory("mnbudget", "CBudgetManager::GetBudget() -     Check 2 failed: no amount allotted\n");
        }
    }
    return vBudget;
}

// Builds new maps from the entries that still validate and swaps them in at the end. Finalized
// budgets go first because AutoCheck calls GetBudget, which reads mapProposals: the proposals must
// not have been moved out by then.
void CBudgetManager::CheckAndRemove()
{
    LOCK(csBudgets);
    const int nHeight = chainActive.Tip() == nullptr ? 0 : chainActive.Height();
    LogIfCategory("mnbudget", "CBudgetManager::CheckAndRemove at Height=%d\n", nHeight);

    std::map<uint256, CFinalizedBudget> mapFinalizedBudgetsNew;
    std::map<uint256, CBudgetProposal> mapProposalsNew;

    LogIfCategory("mnbudget", "CBudgetManager::CheckAndRemove - mapFinalizedBudgets cleanup - size before: %d\n",
                  mapFinalizedBudgets.size());
    for (auto& entry : mapFinalizedBudgets) {
        CFinalizedBudget& budget = entry.second;
        std::string strError;
        // fValid alone decides whether the entry is kept; strError only picks the log line.
        budget.fValid = budget.IsValid(strError, true);
        if (!strError.empty()) {
            LogIfCategory("mnbudget", "CBudgetManager::CheckAndRemove - Invalid finalized budget: %s\n", strError);
        } else {
            LogIfCategory("mnbudget", "CBudgetManager::CheckAndRemove - Found valid finalized budget: %s %s\n",
                          budget.strBudgetName, budget.nFeeTXHash.ToString());
        }
        if (budget.fValid) {
            budget.AutoCheck();
            const uint256 nHash = budget.GetHash();
            // The fee the validity check settled on is the one peers are to be sent.
            const auto itSeen = mapSeenFinalizedBroadcasts.find(nHash);
            if (itSeen != mapSeenFinalizedBroadcasts.end())
                itSeen->second.nFeeTXHash = budget.nFeeTXHash;
            // The old map is dropped below: the rebuilt entry takes its contents over.
            mapFinalizedBudgetsNew.emplace(nHash, std::move(budget));
        }
    }

    LogIfCategory("mnbudget", "CBudgetManager::CheckAndRemove - mapProposals cleanup - size before: %d\n",
                  mapProposals.size());
    for (auto& entry : mapProposals) {
        CBudgetProposal& proposal = entry.second;
        std::string strError;
        proposal.fValid = proposal.IsValid(strError, true);
        if (!strError.empty()) {
            LogIfCategory("mnbudget", "CBudgetManager::CheckAndRemove - Invalid budget proposal - %s\n", strError);
        } else {
            LogIfCategory("mnbudget", "CBudgetManager::CheckAndRemove - Found valid budget proposal: %s %s\n",
                          proposal.strProposalName, proposal.nFeeTXHash.ToString());
        }
        if (proposal.fValid) {
            // Taken while the proposal is still whole, since its fields cannot be relied on after
            // the move.
            const uint256 nHash = proposal.GetHash();
            mapProposalsNew.emplace(nHash, std::move(proposal));
        }
    }

    // After the swaps the names are reversed: the "New" maps hold the old entries, which are
    // destroyed when the function ends, and older pointers into the maps die with them.
    mapFinalizedBudgets.swap(mapFinalizedBudgetsNew);
    mapProposals.swap(mapProposalsNew);
    // Moving a value out leaves its key in the old map, so the sizes still compare the entries
    // before and after. Pruning adds none, so equal sizes mean that nothing was dropped.
    if (mapFinalizedBudgets.size() != mapFinalizedBudgetsNew.size() || mapProposals.size() != mapProposalsNew.size())
        NotePayeeViewChange();
    LogIfCategory("mnbudget", "CBudgetManager::CheckAndRemove - mapFinalizedBudgets cleanup - size after: %d\n",
                  mapFinalizedBudgets.size());
    LogIfCategory("mnbudget", "CBudgetManager::CheckAndRemove - mapProposals cleanup - size after: %d\n",
                  mapProposals.size());
    LogIfCategory("mnbudget", "CBudgetManager::CheckAndRemove - PASSED\n");
}

// Works over several calls, because a new fee transaction needs confirmations first. One call pays
// the fee and stores its id under the budget's hash; later calls with the same ranking find that
// id, wait for the confirmations, then validate, relay and store the budget. A ranking with other
// payments has another hash and needs a fee of its own.
void CBudgetManager::SubmitFinalBudget()
{
    int nHeight = 0;
    if (!TryTipHeight(nHeight))
        return;
    const int nBlockStart = NextCycleStart(nHeight);
    const int nWindow = FinalizationWindow();
    std::vector<CBudgetPayment> vecPayments;
    uint256 nBudgetHash;
    uint256 nCollateralHash;
    {
        // TryTipHeight has let go of cs_main, so both locks are taken here, and released again
        // before the wallet is called.
        LOCK2(cs_main, csBudgets);
        if (nSubmittedHeight >= nBlockStart) {
            LogIfCategory("mnbudget",
                          "CBudgetManager::SubmitFinalBudget - nSubmittedHeight(=%ld) < nBlockStart(=%ld) condition not "
                          "fulfilled.\n",
                          nSubmittedHeight, nBlockStart);
            return;
        }
        // With a cycle of 300 and a window of 20, height 570 is 30 blocks before the start at 600
        // and waits; height 580 is exactly 20 before it and goes on.
        if (nBlockStart - nHeight > nWindow) {
            LogIfCategory("mnbudget",
                          "CBudgetManager::SubmitFinalBudget - Too early for finalization. Current block is %ld, next "
                          "Superblock is %ld.\n",
                          nHeight, nBlockStart);
            LogIfCategory("mnbudget",
                          "CBudgetManager::SubmitFinalBudget - First possible block for finalization: %ld. Last possible "
                          "block for finalization: %ld. You have to wait for %ld block(s) until Budget finalization will "
                          "be possible\n",
                          nBlockStart - nWindow, nBlockStart, nBlockStart - nWindow - nHeight);
            return;
        }
        // Values are copied out because GetBudget's pointers must not be used once csBudgets is
        // released, while the payments are needed again after the wallet's part.
        for (const CBudgetProposal* pProposal : GetBudget())
            vecPayments.emplace_back(pProposal->GetHash(), pProposal->payee, pProposal->nAlloted);
        if (vecPayments.empty()) {
            LogIfCategory("mnbudget", "CBudgetManager::SubmitFinalBudget - Found No Proposals For Period\n");
            return;
        }
        // The hash leaves out the fee id, so a null one will do here, and the broadcast built
        // further down with the real fee has the same hash.
        nBudgetHash = CFinalizedBudgetBroadcast("main", nBlockStart, vecPayments, uint256()).GetHash();
        if (mapSeenFinalizedBroadcasts.count(nBudgetHash)) {
            LogIfCategory("mnbudget", "CBudgetManager::SubmitFinalBudget - Budget already exists - %s\n",
                          nBudgetHash.ToString());
            // An equal budget that is already known, whoever sent it, makes a fee from this node
            // needless.
            nSubmittedHeight = nHeight;
            return;
        }
        const auto it = mapFinalizationCollateral.find(nBudgetHash);
        if (it != mapFinalizationCollateral.end())
            nCollateralHash = it->second;
    }

    // The wallet takes its own lock, which lies above csBudgets.
    if (nCollateralHash == uint256()) {
        std::string strError;
        // On failure nothing is recorded, so the next call asks the wallet again.
        if (!GetBudgetCollateralWallet().CommitFinalizationCollateral(nBudgetHash, nCollateralHash, strError)) {
            LogIfCategory("mnbudget", "CBudgetManager::SubmitFinalBudget - Can't make collateral transaction\n");
            return;
        }
        LOCK(csBudgets);
        // Recorded at once, before the checks below can return, so that later calls reuse this fee
        // rather than pay another.
        mapFinalizationCollateral[nBudgetHash] = nCollateralHash;
    }

    LOCK2(cs_main, csBudgets);
    CFinalizedBudgetBroadcast finalizedBudget("main", nBlockStart, vecPayments, nCollateralHash);
    CTransaction txCollateral;
    uint256 nBlockHash;
    if (!GetBudgetCollateralSource().GetTransaction(nCollateralHash, txCollateral, nBlockHash)) {
        LogIfCategory("mnbudget", "CBudgetManager::SubmitFinalBudget - Can't find collateral tx %s",
                      nCollateralHash.ToString());
        return;
    }
    int64_t nTime = 0;
    const int nConf = CollateralConfirmations(nCollateralHash, nBlockHash, nTime);
    const int nRequired = static_cast<int>(Params().BudgetFeeConfirmations());
    // The comparison is strict: with 6 required, 6 confirmations still wait and 7 go on. Returning
    // loses nothing, as the recorded fee id lets a later call get back to this point.
    if (nConf <= nRequired) {
        LogIfCategory("mnbudget",
                      "CBudgetManager::SubmitFinalBudget - Collateral requires at least %d confirmations - %s - %d "
                      "confirmations\n",
                      nRequired + 1, nCollateralHash.ToString(), nConf);
        return;
    }
    std::string strError;
    if (!finalizedBudget.IsValid(strError, true)) {
        LogIfCategory("mnbudget", "CBudgetManager::SubmitFinalBudget - Invalid finalized budget - %s \n", strError);
        return;
    }
    // Entered before Relay, so that the budget is already among those this node can offer when
    // peers hear of it. The entry also stops later calls with the same payments at the look-up
    // above.
    mapSeenFinalizedBroadcasts.emplace(nBudgetHash, finalizedBudget);
    finalizedBudget.Relay();
    AddFinalizedBudget(finalizedBudget);
    nSubmittedHeight = nHeight;
    LogIfCategory("mnbudget", "CBudgetManager::SubmitFinalBudget - Done! %s\n", nBudgetHash.ToString());
}

// Votes for this finalized budget when its payments equal, item for item, what this node's own
// GetBudget returns now. CheckAndRemove calls it with cs_main and csBudgets held, and the code
// relies on both.
void CFinalizedBudget::AutoCheck()
{
    LOCK(csFinalizedBudget);
    if (chainActive.Tip() == nullptr)
        return;
    LogIfCategory("mnbudget", "CFinalizedBudget::AutoCheck - %lli - %d\n", chainActive.Height(), fAutoChecked);
    if (!fMasterNode || fAutoChecked) {
        LogIfCategory("mnbudget", "CFinalizedBudget::AutoCheck fMasterNode=%d fAutoChecked=%d\n", fMasterNode.load(),
                      fAutoChecked);
        return;
    }
    // A draw other than 0 returns with fAutoChecked still false, so a later CheckAndRemove draws
    // again; the votes of many masternodes are thus spread over several passes.
    if (RandUniformInt(4) != 0) {
        LogIfCategory("mnbudget", "CFinalizedBudget::AutoCheck - waiting\n");
        return;
    }
    // Set before the comparison, so the first outcome is final: after a mismatch, an empty ranking
    // or a mode other than "auto", this object is not compared again.
    fAutoChecked = true;
    if (budgetVoteMode != "auto")
        return;

    // The pointers are used down to the end of the method, past the inner lock. They stay good
    // because the caller holds csBudgets, a recursive lock, all along.
    std::vector<CBudgetProposal*> vProposals;
    {
        LOCK(budgetManager.csBudgets);
        vProposals = budgetManager.GetBudget();
    }
    // GetBudget returns rank order, which the payments need not follow. Sorting both by proposal
    // hash lets equal sets line up index by index; the payments are sorted in a copy, so the
    // budget keeps its own order.
    const auto byHash = [](const CBudgetProposal* a, const CBudgetProposal* b) { return a->GetHash() < b->GetHash(); };
    std::sort(vProposals.begin(), vProposals.end(), byHash);
    std::vector<CBudgetPayment> vPayments = vecBudgetPayments;
    std::sort(vPayments.begin(), vPayments.end(),
              [](const CBudgetPayment& a, const CBudgetPayment& b) { return a.nProposalHash < b.nProposalHash; });

    for (size_t i = 0; i < vPayments.size(); i++) {
        LogIfCategory("mnbudget", "CFinalizedBudget::AutoCheck Budget-Payments - nProp %d %s\n", i,
                      vPayments[i].nProposalHash.ToString());
        LogIfCategory("mnbudget", "CFinalizedBudget::AutoCheck Budget-Payments - Payee %d %s\n", i,
                      vPayments[i].payee.ToString());
        LogIfCategory("mnbudget", "CFinalizedBudget::AutoCheck Budget-Payments - nAmount %d %lli\n", i,
                      vPayments[i].nAmount);
    }
    for (size_t i = 0; i < vProposals.size(); i++) {
        LogIfCategory("mnbudget", "CFinalizedBudget::AutoCheck Budget-Proposals - nProp %d %s\n", i,
                      vProposals[i]->GetHash().ToString());
        LogIfCategory("mnbudget", "CFinalizedBudget::AutoCheck Budget-Proposals - Payee %d %s\n", i,
                      vProposals[i]->payee.ToString());
        LogIfCategory("mnbudget", "CFinalizedBudget::AutoCheck Budget-Proposals - nAmount %d %lli\n", i,
                      vProposals[i]->nAmount);
    }
    // Needed besides the length check: an empty ranking and an empty payment list would both have
    // length 0, skip the loop and end in a vote.
    if (vProposals.empty()) {
        LogIfCategory("mnbudget", "CFinalizedBudget::AutoCheck - No Budget-Proposals found, aborting\n");
        return;
    }
    if (vProposals.size() != vPayments.size()) {
        LogIfCategory("mnbudget",
                      "CFinalizedBudget::AutoCheck - Budget-Proposal length (%ld) doesn't match Budget-Payment length "
                      "(%ld).\n",
                      vProposals.size(), vPayments.size());
        return;
    }
    for (size_t i = 0; i < vPayments.size(); i++) {
        const CBudgetProposal& proposal = *vProposals[i];
        if (vPayments[i].nProposalHash != proposal.GetHash()) {
            LogIfCategory("mnbudget", "CFinalizedBudget::AutoCheck - item #%d doesn't match %s %s\n", i,
                          vPayments[i].nProposalHash.ToString(), proposal.GetHash().ToString());
            return;
        }
        if (vPayments[i].payee.ToString() != proposal.payee.ToString()) {
            LogIfCategory("mnbudget", "CFinalizedBudget::AutoCheck - item #%d payee doesn't match %s %s\n", i,
                          vPayments[i].payee.ToString(), proposal.payee.ToString());
            return;
        }
        // nAmount can stand for nAlloted here, as GetBudget returns only proposals that were
        // allotted their full amount.
        if (vPayments[i].nAmount != proposal.nAmount) {
            LogIfCategory("mnbudget", "CFinalizedBudget::AutoCheck - item #%d payee doesn't match %lli %lli\n", i,
                          vPayments[i].nAmount, proposal.nAmount);
            return;
        }
    }
    LogIfCategory("mnbudget", "CFinalizedBudget::AutoCheck - Finalized Budget Matches! Submitting Vote.\n");
    SubmitVote();
}
