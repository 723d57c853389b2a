#include "masternode/budgetmessages.h"

#include "activeprotocol.h"
#include "chain.h"
#include "chainparams.h"
#include "chainrules.h"
#include "chainstate.h"
#include "hashwriter.h"
#include "logging.h"
#include "masternode/budgetcollateral.h"
#include "masternode/budgetmanager.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodemessages.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesync.h"
#include "masternode/masternodesyncstate.h"
#include "misbehaviour.h"
#include "net.h"
#include "nodelist.h"
#include "random.h"
#include "utilstrencodings.h"
#include "utiltime.h"

#include <string>

CBudgetHandoff budgetHandoff;

namespace
{
const int SYNC_ITEM_PROPOSALS = 10;
const int SYNC_ITEM_FINALIZED = 11;
const int MISBEHAVING_SCORE = 20;

/**
 * Held for the whole handling of one budget message, so two peers' messages never
 * interleave their checks. Above cs_main (doc/lockorder.md). Owner: this file.
 */
CCriticalSection cs_budgetMessages;

template <typename Vote>
void AddVoteInventory(CNode* pfrom, int nType, const CBudgetVoteMap<Vote>& mapVotes, bool fPartial, int& nCount)
{
    const auto add = [&](const auto& entry) {
        pfrom->PushInventory(CInv(nType, entry.second.GetHash()));
        nCount++;
    };
    // The upkeep's partial sync runs for every peer: it looks only at the unsynced votes.
    if (fPartial) {
        mapVotes.ForEachUnsynced(add);
        return;
    }
    for (const auto& entry : mapVotes)
        if (entry.second.fValid)
            add(entry);
}
} // namespace

void CBudgetManager::ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv)
{
    if (fLiteMode)
        return;
    if (!masternodeSync.IsBlockchainSynced())
        return;
    LOCK(cs_budgetMessages);
    int nDos = 0;
    if (strCommand == "mnvs") {
        uint256 nProp;
        vRecv >> nProp;
        // The main network answers a full request once per connection; the test networks'
        // sync asks twice.
        if (nProp == uint256() && Params().NetworkID() == CBaseChainParams::MAIN) {
            if (pfrom->HasFulfilledRequest("mnvs")) {
                LogIfCategory("mnbudget", "mnvs - peer already asked me for the list\n");
                ScoreMisbehaviourTakingMain(pfrom->GetId(), MISBEHAVING_SCORE, "\"mnvs\" for the whole list again");
                return;
            }
            pfrom->FulfilledRequest("mnvs");
        }
        LOCK(csBudgets);
        Sync(pfrom, nProp, false);
        LogIfCategory("mnbudget", "mnvs - Sent Masternode votes to peer %i\n", pfrom->GetId());
    } else if (strCommand == "mprop") {
        CBudgetProposalBroadcast proposal;
        vRecv >> proposal;
        LOCK2(cs_main, csBudgets);
        ProcessProposal(proposal);
    } else if (strCommand == "mvote") {
        CBudgetVote vote;
        vRecv >> vote;
        vote.fValid = true;
        LOCK(csBudgets);
        nDos = ProcessProposalVote(pfrom, vote);
    } else if (strCommand == "fbs") {
        CFinalizedBudgetBroadcast budget;
        vRecv >> budget;
        LOCK2(cs_main, csBudgets);
        ProcessFinalizedBudget(budget);
    } else if (strCommand == "fbvote") {
        CFinalizedBudgetVote vote;
        vRecv >> vote;
        vote.fValid = true;
        LOCK(csBudgets);
        nDos = ProcessFinalizedVote(pfrom, vote);
    }
    // Scoring takes cs_main, which lies above csBudgets. Only a bad vote signature scores.
    ScoreMisbehaviourTakingMain(pfrom->GetId(), nDos, "\"" + strCommand + "\" with an invalid signature");
}

namespace
{
// The structural rules of an object, which need neither the chain nor the fee: checked
// before the fee look-up and before anything of it is stored.
bool CheckStructure(const CBudgetProposal& proposal)
{
    return proposal.nBlockStart >= 0 && proposal.nBlockEnd >= proposal.nBlockStart &&
           proposal.nAmount >= BUDGET_PROPOSAL_MIN_AMOUNT && MoneyRange(proposal.nAmount) && !proposal.payee.empty();
}

bool CheckStructure(const CFinalizedBudget& budget)
{
    CAmount nTotal = 0;
    return !budget.strBudgetName.empty() && budget.nBlockStart % Params().BudgetCycleBlocks() == 0 &&
           budget.vecBudgetPayments.size() <= static_cast<size_t>(MAX_FINALIZED_BUDGET_PAYMENTS) &&
           budget.GetTotalPayout(nTotal);
}
} // namespace

void CBudgetManager::ProcessProposal(CBudgetProposalBroadcast& proposal)
{
    const uint256 nHash = proposal.GetHash();
    if (mapSeenProposalBroadcasts.count(nHash)) {
        masternodeSync.AddedBudgetItem(nHash);
        return;
    }
    // Taken before the fee check, which may reset the time field.
    const uint256 hashMessage = HashSerialized(proposal);
    if (setRejectedBudgetItems.Has(hashMessage) || !CheckStructure(proposal))
        return;
    std::string strError;
    int nConf = 0;
    if (!IsBudgetCollateralValid(proposal.nFeeTXHash, nHash, strError, proposal.nTime, nConf, false)) {
        LogIfCategory("mnbudget", "Proposal FeeTX is not valid - %s - %s\n", proposal.nFeeTXHash.ToString(), strError);
        const int64_t nNow = GetTimeOrMock();
        if (nConf >= 1)
            vecImmatureBudgetProposals.Insert(nHash, proposal, nNow);
        else
            setRejectedBudgetItems.Insert(hashMessage, nNow, nNow);
        return;
    }
    mapSeenProposalBroadcasts.emplace(nHash, proposal);
    if (!proposal.IsValid(strError, true)) {
        LogIfCategory("mnbudget", "mprop - invalid budget proposal - %s\n", strError);
        return;
    }
    CBudgetProposal budgetProposal(proposal);
    if (AddProposal(budgetProposal))
        proposal.Relay();
    masternodeSync.AddedBudgetItem(nHash);
    LogIfCategory("mnbudget", "mprop - new budget - %s\n", nHash.ToString());
    CheckOrphanVotes();
}

void CBudgetManager::ProcessFinalizedBudget(CFinalizedBudgetBroadcast& budget)
{
    const uint256 nHash = budget.GetHash();
    if (mapSeenFinalizedBroadcasts.count(nHash)) {
        masternodeSync.AddedBudgetItem(nHash);
        return;
    }
    const uint256 hashMessage = HashSerialized(budget);
    if (setRejectedBudgetItems.Has(hashMessage) || !CheckStructure(budget))
        return;
    std::string strError;
    int nConf = 0;
    if (!IsBudgetCollateralValid(budget.nFeeTXHash, nHash, strError, budget.nTime, nConf, true)) {
        LogIfCategory("mnbudget", "fbs - Finalized Budget FeeTX is not valid - %s - %s\n", budget.nFeeTXHash.ToString(),
                      strError);
        const int64_t nNow = GetTimeOrMock();
        if (nConf >= 1)
            vecImmatureFinalizedBudgets.Insert(nHash, budget, nNow);
        else
            setRejectedBudgetItems.Insert(hashMessage, nNow, nNow);
        return;
    }
    mapSeenFinalizedBroadcasts.emplace(nHash, budget);
    if (!budget.IsValid(strError, true)) {
        LogIfCategory("mnbudget", "fbs - invalid finalized budget - %s\n", strError);
        return;
    }
    LogIfCategory("mnbudget", "fbs - new finalized budget - %s\n", nHash.ToString());
    CFinalizedBudget finalizedBudget(budget);
    if (AddFinalizedBudget(finalizedBudget))
        budget.Relay();
    masternodeSync.AddedBudgetItem(nHash);
    CheckOrphanVotes();
}

int CBudgetManager::ProcessProposalVote(CNode* pfrom, CBudgetVote& vote)
{
    // The input's script and sequence are not signed: any other form is a re-wrapped copy.
    if (!vote.HasCanonicalInput())
        return 0;
    const uint256 nHash = vote.GetHash();
    if (mapSeenProposalVotes.count(nHash)) {
        masternodeSync.AddedBudgetItem(nHash);
        return 0;
    }
    const uint256 hashMessage = HashSerialized(vote);
    if (setRejectedBudgetItems.Has(hashMessage))
        return 0;
    if (!masternodeMan.Find(vote.vin)) {
        LogIfCategory("mnbudget", "mvote - unknown masternode - vin: %s\n", vote.vin.prevout.hash.ToString());
        AskForMN(pfrom, vote.vin);
        return 0;
    }
    if (!vote.SignatureValid(true)) {
        const int64_t nNow = GetTimeOrMock();
        setRejectedBudgetItems.Insert(hashMessage, nNow, nNow);
        AskForMN(pfrom, vote.vin);
        if (!GetMasternodeSyncState().IsSynced())
            return 0;
        LogFormatted("CBudgetManager::ProcessMessage() : mvote - signature invalid\n");
        return MISBEHAVING_SCORE;
    }
    mapSeenProposalVotes.emplace(nHash, vote);
    std::string strError;
    if (UpdateProposal(vote, pfrom, strError)) {
        vote.Relay();
        masternodeSync.AddedBudgetItem(nHash);
    }
    LogIfCategory("mnbudget", "mvote - new budget vote for budget %s - %s\n", vote.nProposalHash.ToString(),
                  nHash.ToString());
    return 0;
}

int CBudgetManager::ProcessFinalizedVote(CNode* pfrom, CFinalizedBudgetVote& vote)
{
    if (!vote.HasCanonicalInput())
        return 0;
    const uint256 nHash = vote.GetHash();
    if (mapSeenFinalizedVotes.count(nHash)) {
        masternodeSync.AddedBudgetItem(nHash);
        return 0;
    }
    const uint256 hashMessage = HashSerialized(vote);
    if (setRejectedBudgetItems.Has(hashMessage))
        return 0;
    const std::optional<CMasternode> mn = masternodeMan.Find(vote.vin);
    if (!mn) {
        LogIfCategory("mnbudget", "fbvote - unknown masternode - vin: %s\n", vote.vin.prevout.hash.ToString());
        AskForMN(pfrom, vote.vin);
        return 0;
    }
    const std::string strKey = BytesToHex(mn->pubKeyMasternode.begin(), mn->pubKeyMasternode.end());
    if (!vote.SignatureValid(true)) {
        const int64_t nNow = GetTimeOrMock();
        setRejectedBudgetItems.Insert(hashMessage, nNow, nNow);
        AskForMN(pfrom, vote.vin);
        if (!GetMasternodeSyncState().IsSynced())
            return 0;
        LogFormatted("CBudgetManager::ProcessMessage() : fbvote - signature from masternode %s invalid\n", strKey);
        return MISBEHAVING_SCORE;
    }
    mapSeenFinalizedVotes.emplace(nHash, vote);
    std::string strError;
    if (UpdateFinalizedBudget(vote, pfrom, strError)) {
        vote.Relay();
        masternodeSync.AddedBudgetItem(nHash);
        LogIfCategory("mnbudget", "fbvote - new finalized budget vote - %s from masternode %s\n", nHash.ToString(),
                      strKey);
    } else {
        LogIfCategory("mnbudget", "fbvote - rejected finalized budget vote - %s from masternode %s - %s\n",
                      nHash.ToString(), strKey, strError);
    }
    return 0;
}

void CBudgetManager::Sync(CNode* pfrom, const uint256& nProp, bool fPartial)
{
    // One object is looked up directly; the maps are walked only for everything.
    const auto Hashes = [&](const auto& mapSeen) {
        std::vector<uint256> vHashes;
        if (nProp != uint256()) {
            if (mapSeen.count(nProp))
                vHashes.push_back(nProp);
        } else {
            for (const auto& entry : mapSeen)
                vHashes.push_back(entry.first);
        }
        return vHashes;
    };
    int nCount = 0;
    for (const uint256& nHash : Hashes(mapSeenProposalBroadcasts)) {
        const CBudgetProposal* pProposal = FindProposal(nHash);
        if (pProposal == nullptr || !pProposal->fValid)
            continue;
        pfrom->PushInventory(CInv(MSG_BUDGET_PROPOSAL, nHash));
        nCount++;
        AddVoteInventory(pfrom, MSG_BUDGET_VOTE, pProposal->mapVotes, fPartial, nCount);
    }
    pfrom->PushMessage("ssc", SYNC_ITEM_PROPOSALS, nCount);
    LogIfCategory("mnbudget", "CBudgetManager::Sync - sent %d items\n", nCount);

    nCount = 0;
    for (const uint256& nHash : Hashes(mapSeenFinalizedBroadcasts)) {
        const CFinalizedBudget* pBudget = FindFinalizedBudget(nHash);
        if (pBudget == nullptr || !pBudget->fValid)
            continue;
        pfrom->PushInventory(CInv(MSG_BUDGET_FINALIZED, nHash));
        nCount++;
        AddVoteInventory(pfrom, MSG_BUDGET_FINALIZED_VOTE, pBudget->mapVotes, fPartial, nCount);
    }
    pfrom->PushMessage("ssc", SYNC_ITEM_FINALIZED, nCount);
    LogIfCategory("mnbudget", "CBudgetManager::Sync - sent %d items\n", nCount);
}

namespace
{
// The upkeep skips a block while another thread holds the budgets; cs_main comes first.
void NewBlockTried(CBudgetManager& manager, void (CBudgetManager::*fn)()) NO_THREAD_SAFETY_ANALYSIS
{
    LOCK(cs_main);
    TRY_LOCK(manager.csBudgets, lockBudgets);
    if (lockBudgets)
        (manager.*fn)();
}
} // namespace

void CBudgetManager::NewBlock()
{
    // The upkeep runs only past the synchronisation's budget stage.
    if (masternodeSync.GetAsset() <= MASTERNODE_SYNC_BUDGET)
        return;
    if (budgetVoteMode == "suggest")
        SubmitFinalBudget();
    NewBlockTried(*this, &CBudgetManager::NewBlockLocked);
}

void CBudgetManager::NewBlockLocked()
{
    if (chainActive.Tip() == nullptr)
        return;
    const int nHeight = chainActive.Height();
    if (nHeight % 14 != 0)
        return;
    LogIfCategory("mnbudget", "CBudgetManager::NewBlock - incremental sync started\n");
    if (nHeight % 1440 == RandUniformInt(1440)) {
        mapSeenProposalBroadcasts.clear();
        mapSeenProposalVotes.clear();
        mapSeenFinalizedBroadcasts.clear();
        mapSeenFinalizedVotes.clear();
        ResetSync();
    }
    {
        LOCK(cs_vNodes);
        for (CNode* pnode : vNodes)
            if (pnode->nVersion >= ActiveProtocol())
                Sync(pnode, uint256(), true);
    }
    MarkSynced();

    CheckAndRemove();

    const int64_t nNow = GetTimeOrMock();
    LogIfCategory("mnbudget", "CBudgetManager::NewBlock - askedForSourceProposalOrBudget cleanup - size: %d\n",
                  askedForSourceProposalOrBudget.size());
    const auto ignore = [](const uint256&, const auto&) {};
    askedForSourceProposalOrBudget.EraseReceivedBefore(nNow - ORPHAN_EXPIRY_SECONDS + 1, ignore);
    mapOrphanProposalVotes.EraseReceivedBefore(nNow - ORPHAN_EXPIRY_SECONDS + 1, ignore);
    mapOrphanFinalizedVotes.EraseReceivedBefore(nNow - ORPHAN_EXPIRY_SECONDS + 1, ignore);
    setRejectedBudgetItems.EraseReceivedBefore(nNow - REJECTED_EXPIRY_SECONDS, ignore);

    LogIfCategory("mnbudget", "CBudgetManager::NewBlock - mapProposals cleanup - size: %d\n", mapProposals.size());
    LogIfCategory("mnbudget", "CBudgetManager::NewBlock - mapFinalizedBudgets cleanup - size: %d\n",
                  mapFinalizedBudgets.size());
    RecheckAllVotes();

    RetryImmature();
    LogIfCategory("mnbudget", "CBudgetManager::NewBlock - PASSED\n");
}

namespace
{
template <typename T>
std::vector<std::pair<uint256, T>> Items(const CSeenMap<T>& map)
{
    std::vector<std::pair<uint256, T>> vItems;
    map.ForEach([&](const uint256& nHash, const T& value) { vItems.emplace_back(nHash, value); });
    return vItems;
}
} // namespace

void CBudgetManager::RetryImmature()
{
    LogIfCategory("mnbudget", "CBudgetManager::NewBlock - vecImmatureBudgetProposals cleanup - size: %d\n",
                  vecImmatureBudgetProposals.size());
    for (auto& item : Items(vecImmatureBudgetProposals)) {
        CBudgetProposalBroadcast& proposal = item.second;
        std::string strError;
        int nConf = 0;
        if (!IsBudgetCollateralValid(proposal.nFeeTXHash, item.first, strError, proposal.nTime, nConf, false))
            continue;
        vecImmatureBudgetProposals.Erase(item.first);
        if (!proposal.IsValid(strError, true)) {
            LogIfCategory("mnbudget", "mprop (immature) - invalid budget proposal - %s\n", strError);
            continue;
        }
        CBudgetProposal budgetProposal(proposal);
        if (AddProposal(budgetProposal))
            proposal.Relay();
        LogIfCategory("mnbudget", "mprop (immature) - new budget - %s\n", item.first.ToString());
    }

    LogIfCategory("mnbudget", "CBudgetManager::NewBlock - vecImmatureFinalizedBudgets cleanup - size: %d\n",
                  vecImmatureFinalizedBudgets.size());
    for (auto& item : Items(vecImmatureFinalizedBudgets)) {
        CFinalizedBudgetBroadcast& budget = item.second;
        std::string strError;
        int nConf = 0;
        if (!IsBudgetCollateralValid(budget.nFeeTXHash, item.first, strError, budget.nTime, nConf, true))
            continue;
        vecImmatureFinalizedBudgets.Erase(item.first);
        if (!budget.IsValid(strError, true)) {
            LogIfCategory("mnbudget", "fbs (immature) - invalid finalized budget - %s\n", strError);
            continue;
        }
        LogIfCategory("mnbudget", "fbs (immature) - new finalized budget - %s\n", item.first.ToString());
        CFinalizedBudget finalizedBudget(budget);
        if (AddFinalizedBudget(finalizedBudget))
            budget.Relay();
    }
}

void CBudgetHandoff::ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv)
{
    budgetManager.ProcessMessage(pfrom, strCommand, vRecv);
}

bool CBudgetHandoff::AlreadyHave(const CInv& inv)
{
    LOCK(budgetManager.csBudgets);
    switch (inv.type) {
    case MSG_BUDGET_VOTE:
        return budgetManager.mapSeenProposalVotes.count(inv.hash) != 0;
    case MSG_BUDGET_PROPOSAL:
        return budgetManager.mapSeenProposalBroadcasts.count(inv.hash) != 0;
    case MSG_BUDGET_FINALIZED:
        return budgetManager.mapSeenFinalizedBroadcasts.count(inv.hash) != 0;
    default:
        return budgetManager.mapSeenFinalizedVotes.count(inv.hash) != 0;
    }
}

bool CBudgetHandoff::ProcessGetData(CNode* pfrom, const CInv& inv)
{
    LOCK(budgetManager.csBudgets);
    const auto serve = [&](const auto& map, const char* pszCommand) {
        const auto it = map.find(inv.hash);
        if (it == map.end())
            return false;
        pfrom->PushMessage(pszCommand, it->second);
        return true;
    };
    switch (inv.type) {
    case MSG_BUDGET_VOTE:
        return serve(budgetManager.mapSeenProposalVotes, "mvote");
    case MSG_BUDGET_PROPOSAL:
        return serve(budgetManager.mapSeenProposalBroadcasts, "mprop");
    case MSG_BUDGET_FINALIZED:
        return serve(budgetManager.mapSeenFinalizedBroadcasts, "fbs");
    default:
        return serve(budgetManager.mapSeenFinalizedVotes, "fbvote");
    }
}
