/*
 * Keeps the process-wide store of proposals, finalized budgets and their votes, and answers
 * look-ups in it. An incoming vote goes to its object when that is stored; otherwise, once the
 * node is synced, it is set aside in the orphan and early maps and the object is asked of the
 * sending peer. CheckOrphanVotes later feeds the waiting votes through the same update methods and
 * relays those accepted. The state is guarded by csBudgets, which some methods take and others
 * expect to be held.
 */
#include "masternode/budgetmanager.h"

#include "logging.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodesyncstate.h"
#include "net.h"
#include "payeerefusals.h"
#include "utiltime.h"

#include <algorithm>

CBudgetManager budgetManager;
int nSubmittedHeight = 0;

void CBudgetManager::Clear()
{
    LOCK(csBudgets);
    mapFinalizationCollateral.clear();
    mapProposals.clear();
    mapFinalizedBudgets.clear();
    mapSeenProposalBroadcasts.clear();
    mapSeenProposalVotes.clear();
    mapOrphanProposalVotes.Clear();
    mapSeenFinalizedBroadcasts.clear();
    mapSeenFinalizedVotes.clear();
    mapOrphanFinalizedVotes.Clear();
    mapEarlyProposalVotes.Clear();
    mapEarlyFinalizedVotes.Clear();
    askedForSourceProposalOrBudget.Clear();
    vecImmatureBudgetProposals.Clear();
    vecImmatureFinalizedBudgets.Clear();
    mapUnconfirmedProposals.Clear();
    mapUnconfirmedFinalizedBudgets.Clear();
    nBranchGenerationTried = 0;
    setRejectedBudgetItems.Clear();
    mapBudgetPaymentHeights.clear();
    pListedLast.reset();
    nSubmittedHeight = 0;
}

// Hands out the same shared object while the set of outpoints is unchanged, so an equal pointer
// means an equal list. A change makes a new snapshot, which is given the previous one. The sets
// are compared by content, so the order of the masternode list does not matter.
ListedOutpoints CBudgetManager::ListedMasternodes()
{
    std::set<COutPoint> setListed;
    for (const CMasternode& mn : masternodeMan.GetAllEntries())
        setListed.insert(mn.vin.prevout);
    if (pListedLast == nullptr || pListedLast->setListed != setListed)
        pListedLast = std::make_shared<const CListedOutpoints>(std::move(setListed), pListedLast);
    return pListedLast;
}

void CBudgetManager::RecheckAllVotes()
{
    const ListedOutpoints pListed = ListedMasternodes();
    for (auto& entry : mapProposals)
        entry.second.RecheckVotes(pListed);
    for (auto& entry : mapFinalizedBudgets)
        entry.second.RecheckVotes(pListed);
}

CBudgetProposal* CBudgetManager::FindProposal(const uint256& nHash)
{
    const auto it = mapProposals.find(nHash);
    return it == mapProposals.end() ? nullptr : &it->second;
}

CBudgetProposal* CBudgetManager::FindProposal(const std::string& strName)
{
    // Starts below 0, so that a proposal without yeas can still be chosen. Several proposals may
    // share a name: the most yeas win, and on a tie the first in hash order stays, as the
    // comparison is strict. Yeas of 3, 5 and 5 give the second.
    int nYesCount = -99999;
    CBudgetProposal* pBest = nullptr;
    for (auto& entry : mapProposals) {
        if (entry.second.strProposalName == strName && entry.second.GetYeas() > nYesCount) {
            pBest = &entry.second;
            nYesCount = pBest->GetYeas();
        }
    }
    return pBest;
}

CFinalizedBudget* CBudgetManager::FindFinalizedBudget(const uint256& nHash)
{
    const auto it = mapFinalizedBudgets.find(nHash);
    return it == mapFinalizedBudgets.end() ? nullptr : &it->second;
}

// Rechecks the votes first, so the counts read through these pointers fit the current masternode
// list. The order is that of the map's keys, not a ranking.
std::vector<CBudgetProposal*> CBudgetManager::GetAllProposals()
{
    std::vector<CBudgetProposal*> vProposals;
    const ListedOutpoints pListed = ListedMasternodes();
    for (auto& entry : mapProposals) {
        entry.second.RecheckVotes(pListed);
        vProposals.push_back(&entry.second);
    }
    return vProposals;
}

// Unlike GetAllProposals, this does not recheck the votes: the ranking rests on the counts left by
// the last recheck.
std::vector<CFinalizedBudget*> CBudgetManager::ListFinalizedBudgets()
{
    std::vector<std::pair<const CFinalizedBudget*, int>> vRanked;
    for (const auto& entry : mapFinalizedBudgets)
        vRanked.emplace_back(&entry.second, entry.second.GetVoteCount());
    std::sort(vRanked.begin(), vRanked.end(), FinalizedBudgetRanksBefore);
    std::vector<CFinalizedBudget*> vBudgets;
    for (const auto& ranked : vRanked)
        vBudgets.push_back(const_cast<CFinalizedBudget*>(ranked.first));
    return vBudgets;
}

// False stands for an invalid proposal and for one already stored; only the first is logged. The
// map gets a copy made after IsValid has run, so later changes to the caller's object do not reach
// it.
bool CBudgetManager::AddProposal(CBudgetProposal& budgetProposal)
{
    LOCK(csBudgets);
    std::string strError;
    if (!budgetProposal.IsValid(strError, true)) {
        LogIfCategory("mnbudget", "CBudgetManager::AddProposal - invalid budget proposal - %s\n", strError);
        return false;
    }
    const uint256 nHash = budgetProposal.GetHash();
    if (mapProposals.count(nHash))
        return false;
    mapProposals.emplace(nHash, budgetProposal);
    NotePayeeViewChange();
    LogIfCategory("mnbudget", "CBudgetManager::AddProposal - proposal %s added\n", budgetProposal.strProposalName);
    return true;
}

bool CBudgetManager::AddFinalizedBudget(CFinalizedBudget& finalizedBudget)
{
    std::string strError;
    if (!finalizedBudget.IsValid(strError, true))
        return false;
    const uint256 nHash = finalizedBudget.GetHash();
    if (mapFinalizedBudgets.count(nHash))
        return false;
    mapFinalizedBudgets.emplace(nHash, finalizedBudget);
    NotePayeeViewChange();
    return true;
}

void CBudgetManager::AskForSource(CNode* pfrom, const uint256& nHash)
{
    // One request per hash: while the record is held, further votes for the same unknown object
    // send nothing, whichever peer they come from.
    if (askedForSourceProposalOrBudget.Has(nHash))
        return;
    pfrom->PushMessage("mnvs", nHash);
    const int64_t nNow = GetTimeOrMock();
    askedForSourceProposalOrBudget.Insert(nHash, nNow, nNow);
}

// pfrom tells two kinds of call apart. With a peer, a vote on an unknown proposal can be stored
// and the proposal asked for. With null, as CheckOrphanVotes calls it, the vote is only refused,
// which leaves the waiting maps unchanged while they are being walked.
bool CBudgetManager::UpdateProposal(const CBudgetVote& vote, CNode* pfrom, std::string& strError)
{
    LOCK(csBudgets);
    CBudgetProposal* pProposal = FindProposal(vote.nProposalHash);
    if (pProposal != nullptr)
        return pProposal->AddOrUpdateVote(vote, strError);
    if (pfrom == nullptr) {
        strError = "Proposal not found!";
        return false;
    }
    if (!GetMasternodeSyncState().IsSynced())
        return false;
    LogIfCategory("mnbudget", "CBudgetManager::UpdateProposal - Unknown proposal %d, asking for source proposal\n",
                  vote.nProposalHash.ToString());
    // Erasing first makes the newest vote the one kept for this proposal. The early map is keyed
    // by the vote's own hash, so different votes for one proposal wait there side by side.
    mapOrphanProposalVotes.Erase(vote.nProposalHash);
    mapOrphanProposalVotes.Insert(vote.nProposalHash, vote, GetTimeOrMock());
    mapEarlyProposalVotes.Insert(vote.GetHash(), vote, GetTimeOrMock());
    AskForSource(pfrom, vote.nProposalHash);
    strError = "Proposal not found!";
    return false;
}

bool CBudgetManager::UpdateFinalizedBudget(const CFinalizedBudgetVote& vote, CNode* pfrom, std::string& strError)
{
    LOCK(csBudgets);
    CFinalizedBudget* pBudget = FindFinalizedBudget(vote.nBudgetHash);
    if (pBudget != nullptr) {
        LogIfCategory("mnbudget", "CBudgetManager::UpdateFinalizedBudget - Finalized Proposal %s added\n",
                      vote.nBudgetHash.ToString());
        if (!pBudget->AddOrUpdateVote(vote, strError))
            return false;
        // Votes decide how finalized budgets rank, so the payee view counts as changed although no
        // budget was added.
        NotePayeeViewChange();
        return true;
    }
    if (pfrom != nullptr) {
        if (!GetMasternodeSyncState().IsSynced())
            return false;
        LogIfCategory("mnbudget",
                      "CBudgetManager::UpdateFinalizedBudget - Unknown Finalized Proposal %s, asking for source budget\n",
                      vote.nBudgetHash.ToString());
        mapOrphanFinalizedVotes.Erase(vote.nBudgetHash);
        mapOrphanFinalizedVotes.Insert(vote.nBudgetHash, vote, GetTimeOrMock());
        mapEarlyFinalizedVotes.Insert(vote.GetHash(), vote, GetTimeOrMock());
        AskForSource(pfrom, vote.nBudgetHash);
    }
    strError = "Finalized Budget " + vote.nBudgetHash.ToString() + " not found!";
    return false;
}

void CBudgetManager::CheckOrphanVotes()
{
    LOCK(csBudgets);
    std::string strError;
    // A vote applied here was never relayed: its peers would not learn it from this node.
    const auto activate = [&](auto& mapOrphans, auto update) {
        // Erasing waits until ForEach has ended, so no entry leaves the map during the walk. A
        // vote that update refuses is not erased here.
        std::vector<uint256> vActivated;
        mapOrphans.ForEach([&](const uint256& nHash, const auto& vote) {
            if (update(vote)) {
                LogIfCategory("mnbudget", "CBudgetManager::CheckOrphanVotes - Proposal/Budget is known, activating and "
                                          "removing orphan vote\n");
                vote.Relay();
                vActivated.push_back(nHash);
            }
        });
        for (const uint256& nHash : vActivated)
            mapOrphans.Erase(nHash);
    };
    const auto updateProposal = [&](const CBudgetVote& vote) { return UpdateProposal(vote, nullptr, strError); };
    const auto updateBudget = [&](const CFinalizedBudgetVote& vote) {
        return UpdateFinalizedBudget(vote, nullptr, strError);
    };
    activate(mapOrphanProposalVotes, updateProposal);
    activate(mapOrphanFinalizedVotes, updateBudget);
    // The early votes go once their object is known, applied or refused by it.
    activate(mapEarlyProposalVotes, updateProposal);
    activate(mapEarlyFinalizedVotes, updateBudget);
    // Runs after the update passes, so the early votes have had their chance. Those whose object
    // is now stored go, even if it refused them; the rest wait on.
    mapEarlyProposalVotes.EraseIf(
        [&](const CBudgetVote& vote) {
            // Tells the thread-safety analysis that the lock is held, which it does not carry into
            // a lambda by itself.
            AssertLockHeld(csBudgets);
            return FindProposal(vote.nProposalHash) != nullptr;
        },
        [](const uint256&, const CBudgetVote&) {});
    mapEarlyFinalizedVotes.EraseIf(
        [&](const CFinalizedBudgetVote& vote) {
            AssertLockHeld(csBudgets);
            return FindFinalizedBudget(vote.nBudgetHash) != nullptr;
        },
        [](const uint256&, const CFinalizedBudgetVote&) {});
    LogIfCategory("mnbudget", "CBudgetManager::CheckOrphanVotes - Done\n");
}

// Starts from the seen broadcasts and skips those with no stored object or an invalid one. fn must
// accept the vote maps of both kinds of object, which is why the callers pass generic lambdas.
template <typename Fn>
void CBudgetManager::ForEachSeenVoteMap(Fn fn)
{
    for (const auto& entry : mapSeenProposalBroadcasts) {
        CBudgetProposal* pProposal = FindProposal(entry.first);
        if (pProposal != nullptr && pProposal->fValid)
            fn(pProposal->mapVotes);
    }
    for (const auto& entry : mapSeenFinalizedBroadcasts) {
        CFinalizedBudget* pBudget = FindFinalizedBudget(entry.first);
        if (pBudget != nullptr && pBudget->fValid)
            fn(pBudget->mapVotes);
    }
}

void CBudgetManager::ResetSync()
{
    LOCK(csBudgets);
    ForEachSeenVoteMap([](auto& mapVotes) { mapVotes.ResetSynced(); });
}

void CBudgetManager::MarkSynced()
{
    LOCK(csBudgets);
    ForEachSeenVoteMap([](auto& mapVotes) { mapVotes.MarkSynced(); });
}

// In the labels, "Seen Budgets" and "Seen Budget Votes" count the broadcasts and votes of
// proposals; those of finalized budgets are under "Final".
std::string CBudgetManager::ToString() const
{
    LOCK(csBudgets);
    return "Proposals: " + std::to_string(mapProposals.size()) +
           ", Budgets: " + std::to_string(mapFinalizedBudgets.size()) +
           ", Seen Budgets: " + std::to_string(mapSeenProposalBroadcasts.size()) +
           ", Seen Budget Votes: " + std::to_string(mapSeenProposalVotes.size()) +
           ", Seen Final Budgets: " + std::to_string(mapSeenFinalizedBroadcasts.size()) +
           ", Seen Final Budget Votes: " + std::to_string(mapSeenFinalizedVotes.size());
}
