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
#include "masternode/refusedbranches.h"
#include "misbehaviour.h"
#include "net.h"
#include "nodelist.h"
#include "payeerefusals.h"
#include "protocol.h"
#include "random.h"
#include "utilstrencodings.h"
#include "utiltime.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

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

std::string MasternodeKeyText(const CMasternode& mn)
{
    return BytesToHex(mn.pubKeyMasternode.begin(), mn.pubKeyMasternode.end());
}

// Proposals and finalized budgets pass the same steps, as broadcasts and as votes; what
// tells the two kinds apart is gathered here, each choice naming the finalized budget's
// first: their types and maps, the fee rule of their collateral, how an object is stored
// and voted on, their inventory types and their log texts.
template <bool fFinalized>
struct BudgetKind {
    using Broadcast = std::conditional_t<fFinalized, CFinalizedBudgetBroadcast, CBudgetProposalBroadcast>;
    using Object = std::conditional_t<fFinalized, CFinalizedBudget, CBudgetProposal>;
    using Vote = std::conditional_t<fFinalized, CFinalizedBudgetVote, CBudgetVote>;
    // The fee rule of the collateral; and a new proposal is logged once stored, a new
    // finalized budget before.
    static constexpr bool fFinalization = fFinalized;
    static constexpr bool fLogNewFirst = fFinalized;
    static constexpr int nInvType = fFinalized ? MSG_BUDGET_FINALIZED : MSG_BUDGET_PROPOSAL;
    static constexpr int nVoteInvType = fFinalized ? MSG_BUDGET_FINALIZED_VOTE : MSG_BUDGET_VOTE;
    static constexpr int nSyncItem = fFinalized ? SYNC_ITEM_FINALIZED : SYNC_ITEM_PROPOSALS;
    static constexpr const char* pszFeeInvalid =
        fFinalized ? "fbs - Finalized Budget FeeTX is not valid - %s - %s\n" : "Proposal FeeTX is not valid - %s - %s\n";
    static constexpr const char* pszInvalid =
        fFinalized ? "fbs - invalid finalized budget - %s\n" : "mprop - invalid budget proposal - %s\n";
    static constexpr const char* pszNew = fFinalized ? "fbs - new finalized budget - %s\n" : "mprop - new budget - %s\n";
    static constexpr const char* pszImmatureSize =
        fFinalized ? "CBudgetManager::NewBlock - vecImmatureFinalizedBudgets cleanup - size: %d\n"
                   : "CBudgetManager::NewBlock - vecImmatureBudgetProposals cleanup - size: %d\n";
    static constexpr const char* pszImmatureInvalid = fFinalized ? "fbs (immature) - invalid finalized budget - %s\n"
                                                                 : "mprop (immature) - invalid budget proposal - %s\n";
    static constexpr const char* pszImmatureNew =
        fFinalized ? "fbs (immature) - new finalized budget - %s\n" : "mprop (immature) - new budget - %s\n";
    static constexpr const char* pszUnconfirmedSize =
        fFinalized ? "CBudgetManager - finalized budgets waiting for their fee to be found: %d\n"
                   : "CBudgetManager - budget proposals waiting for their fee to be found: %d\n";
    static constexpr const char* pszUnconfirmedInvalid = fFinalized
                                                             ? "fbs (fee found late) - invalid finalized budget - %s\n"
                                                             : "mprop (fee found late) - invalid budget proposal - %s\n";
    static constexpr const char* pszUnconfirmedNew =
        fFinalized ? "fbs (fee found late) - new finalized budget - %s\n" : "mprop (fee found late) - new budget - %s\n";
    static constexpr const char* pszUnknownVoter =
        fFinalized ? "fbvote - unknown masternode - vin: %s\n" : "mvote - unknown masternode - vin: %s\n";

    static std::map<uint256, Broadcast>& SeenBroadcasts(CBudgetManager& manager)
        EXCLUSIVE_LOCKS_REQUIRED(manager.csBudgets)
    {
        if constexpr (fFinalized)
            return manager.mapSeenFinalizedBroadcasts;
        else
            return manager.mapSeenProposalBroadcasts;
    }
    static CSeenMap<Broadcast>& Immature(CBudgetManager& manager) EXCLUSIVE_LOCKS_REQUIRED(manager.csBudgets)
    {
        if constexpr (fFinalized)
            return manager.vecImmatureFinalizedBudgets;
        else
            return manager.vecImmatureBudgetProposals;
    }
    static CSeenMap<Broadcast>& Unconfirmed(CBudgetManager& manager) EXCLUSIVE_LOCKS_REQUIRED(manager.csBudgets)
    {
        if constexpr (fFinalized)
            return manager.mapUnconfirmedFinalizedBudgets;
        else
            return manager.mapUnconfirmedProposals;
    }
    static std::map<uint256, Vote>& SeenVotes(CBudgetManager& manager) EXCLUSIVE_LOCKS_REQUIRED(manager.csBudgets)
    {
        if constexpr (fFinalized)
            return manager.mapSeenFinalizedVotes;
        else
            return manager.mapSeenProposalVotes;
    }
    static const Object* Find(CBudgetManager& manager, const uint256& nHash) EXCLUSIVE_LOCKS_REQUIRED(manager.csBudgets)
    {
        if constexpr (fFinalized)
            return manager.FindFinalizedBudget(nHash);
        else
            return manager.FindProposal(nHash);
    }
    static bool Store(CBudgetManager& manager, Object& object) EXCLUSIVE_LOCKS_REQUIRED(cs_main, manager.csBudgets)
    {
        if constexpr (fFinalized)
            return manager.AddFinalizedBudget(object);
        else
            return manager.AddProposal(object);
    }
    static bool Update(CBudgetManager& manager, const Vote& vote, CNode* pfrom, std::string& strError)
    {
        if constexpr (fFinalized)
            return manager.UpdateFinalizedBudget(vote, pfrom, strError);
        else
            return manager.UpdateProposal(vote, pfrom, strError);
    }
    // The same finalized budget paid for again, with a fee of its own (both sides of a cut may
    // finalize the same payments): the other fee counts for the blocks of its own branch.
    // Proposals have one author and one fee.
    static bool TakesOtherFee(CBudgetManager& manager, const Broadcast& broadcast)
        EXCLUSIVE_LOCKS_REQUIRED(manager.csBudgets)
    {
        if constexpr (fFinalized) {
            const CFinalizedBudget* pBudget = manager.FindFinalizedBudget(broadcast.GetHash());
            if (pBudget == nullptr)
                return manager.mapSeenFinalizedBroadcasts.at(broadcast.GetHash()).nFeeTXHash != broadcast.nFeeTXHash;
            return pBudget->TakesOtherFee(broadcast.nFeeTXHash);
        }
        return false;
    }
    /** A finalized budget seen but dropped since (its fee left the chain), whose copy with
     *  another fee is to be taken in as new: its seen copy goes. */
    static bool Readmits(CBudgetManager& manager, const uint256& nHash) EXCLUSIVE_LOCKS_REQUIRED(manager.csBudgets)
    {
        if (!fFinalized || Find(manager, nHash) != nullptr)
            return false;
        SeenBroadcasts(manager).erase(nHash);
        return true;
    }
    static void AddOtherFee(CBudgetManager& manager, const Broadcast& broadcast)
        EXCLUSIVE_LOCKS_REQUIRED(manager.csBudgets)
    {
        if constexpr (fFinalized) {
            CFinalizedBudget* pBudget = manager.FindFinalizedBudget(broadcast.GetHash());
            if (pBudget == nullptr || !pBudget->TakesOtherFee(broadcast.nFeeTXHash))
                return;
            pBudget->AddOtherFee(broadcast.nFeeTXHash);
            LogIfCategory("mnbudget", "fbs - finalized budget %s paid for again by %s\n", broadcast.GetHash().ToString(),
                          broadcast.nFeeTXHash.ToString());
            NotePayeeViewChange();
        }
    }
    static void LogBadSignature(const CMasternode& mn)
    {
        if constexpr (fFinalized)
            LogFormatted("CBudgetManager::ProcessMessage() : fbvote - signature from masternode %s invalid\n",
                         MasternodeKeyText(mn));
        else
            LogFormatted("CBudgetManager::ProcessMessage() : mvote - signature invalid\n");
    }
    static void LogVote(const Vote& vote, const uint256& nHash, const CMasternode& mn, bool fUpdated,
                        const std::string& strError)
    {
        if constexpr (!fFinalized)
            LogIfCategory("mnbudget", "mvote - new budget vote for budget %s - %s\n", vote.nProposalHash.ToString(),
                          nHash.ToString());
        else if (fUpdated)
            LogIfCategory("mnbudget", "fbvote - new finalized budget vote - %s from masternode %s\n", nHash.ToString(),
                          MasternodeKeyText(mn));
        else
            LogIfCategory("mnbudget", "fbvote - rejected finalized budget vote - %s from masternode %s - %s\n",
                          nHash.ToString(), MasternodeKeyText(mn), strError);
    }
};
using ProposalKind = BudgetKind<false>;
using FinalizedBudgetKind = BudgetKind<true>;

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

/** A broadcast whose fee is confirmed and that is valid: stored, relayed when new. */
template <typename Kind>
void StoreAndRelay(CBudgetManager& manager, typename Kind::Broadcast& broadcast, const uint256& nHash,
                   const char* pszNew) EXCLUSIVE_LOCKS_REQUIRED(cs_main, manager.csBudgets)
{
    if (Kind::fLogNewFirst)
        LogIfCategory("mnbudget", pszNew, nHash.ToString());
    typename Kind::Object object(broadcast);
    if (Kind::Store(manager, object))
        broadcast.Relay();
    if (!Kind::fLogNewFirst)
        LogIfCategory("mnbudget", pszNew, nHash.ToString());
}

/** A broadcast whose fee counts: one more fee of a finalized budget held already, or else
 *  seen from now on, and stored and relayed when valid; true then. */
template <typename Kind>
bool TakeIn(CBudgetManager& manager, typename Kind::Broadcast& broadcast, const uint256& nHash, bool fSeen,
            const char* pszInvalid, const char* pszNew) EXCLUSIVE_LOCKS_REQUIRED(cs_main, manager.csBudgets)
{
    if (fSeen && !Kind::Readmits(manager, nHash)) {
        Kind::AddOtherFee(manager, broadcast);
        return false;
    }
    Kind::SeenBroadcasts(manager).emplace(nHash, broadcast);
    std::string strError;
    if (!broadcast.IsValid(strError, true)) {
        LogIfCategory("mnbudget", pszInvalid, strError);
        return false;
    }
    StoreAndRelay<Kind>(manager, broadcast, nHash, pszNew);
    masternodeSync.AddedBudgetItem(nHash);
    return true;
}

/** "mprop" and "fbs". */
template <typename Kind>
void ProcessBroadcast(CBudgetManager& manager, CDataStream& vRecv) LOCKS_EXCLUDED(cs_main, manager.csBudgets)
{
    typename Kind::Broadcast broadcast;
    vRecv >> broadcast;
    LOCK2(cs_main, manager.csBudgets);
    const uint256 nHash = broadcast.GetHash();
    const bool fSeen = Kind::SeenBroadcasts(manager).count(nHash) != 0;
    if (fSeen) {
        masternodeSync.AddedBudgetItem(nHash);
        if (!Kind::TakesOtherFee(manager, broadcast))
            return;
    }
    // Taken before the fee check, which may reset the time field.
    const uint256 hashMessage = HashSerialized(broadcast);
    if (manager.setRejectedBudgetItems.Has(hashMessage) || Kind::Unconfirmed(manager).Has(hashMessage) ||
        !CheckStructure(broadcast))
        return;
    std::string strError;
    int nConf = 0;
    const BudgetCollateralStatus status =
        CheckBudgetCollateral(broadcast.nFeeTXHash, nHash, strError, broadcast.nTime, nConf, Kind::fFinalization);
    if (status != BudgetCollateralStatus::Valid) {
        LogIfCategory("mnbudget", Kind::pszFeeInvalid, broadcast.nFeeTXHash.ToString(), strError);
        const int64_t nNow = GetTimeOrMock();
        if (nConf >= 1 && !fSeen) {
            Kind::Immature(manager).Insert(nHash, broadcast, nNow);
            return;
        }
        manager.setRejectedBudgetItems.Insert(hashMessage, nNow, nNow);
        // Its fee may be in a block of a side branch not yet judged here: kept for it.
        if (status != BudgetCollateralStatus::Invalid)
            Kind::Unconfirmed(manager).Insert(hashMessage, broadcast, nNow);
        return;
    }
    if (TakeIn<Kind>(manager, broadcast, nHash, fSeen, Kind::pszInvalid, Kind::pszNew))
        manager.CheckOrphanVotes();
}

/** "mvote" and "fbvote": the outcome for the peer's score, MISBEHAVING_SCORE for a bad
 *  signature once synced. */
template <typename Kind>
int ProcessVote(CBudgetManager& manager, CNode* pfrom, CDataStream& vRecv) LOCKS_EXCLUDED(manager.csBudgets)
{
    typename Kind::Vote vote;
    vRecv >> vote;
    vote.fValid = true;
    LOCK(manager.csBudgets);
    // The input's script and sequence are not signed: any other form is a re-wrapped copy.
    if (!vote.HasCanonicalInput())
        return 0;
    const uint256 nHash = vote.GetHash();
    if (Kind::SeenVotes(manager).count(nHash)) {
        masternodeSync.AddedBudgetItem(nHash);
        return 0;
    }
    const uint256 hashMessage = HashSerialized(vote);
    if (manager.setRejectedBudgetItems.Has(hashMessage))
        return 0;
    const std::optional<CMasternode> mn = masternodeMan.Find(vote.vin);
    if (!mn) {
        LogIfCategory("mnbudget", Kind::pszUnknownVoter, vote.vin.prevout.hash.ToString());
        AskForMN(pfrom, vote.vin);
        return 0;
    }
    if (!vote.SignatureValid(true)) {
        const int64_t nNow = GetTimeOrMock();
        manager.setRejectedBudgetItems.Insert(hashMessage, nNow, nNow);
        AskForMN(pfrom, vote.vin);
        if (!GetMasternodeSyncState().IsSynced())
            return 0;
        Kind::LogBadSignature(*mn);
        return MISBEHAVING_SCORE;
    }
    Kind::SeenVotes(manager).emplace(nHash, vote);
    std::string strError;
    const bool fUpdated = Kind::Update(manager, vote, pfrom, strError);
    if (fUpdated) {
        vote.Relay();
        masternodeSync.AddedBudgetItem(nHash);
    }
    Kind::LogVote(vote, nHash, *mn, fUpdated, strError);
    return 0;
}

/** Announces the valid objects of one kind (only nProp when set) with their votes, then
 *  "ssc" with the count. */
template <typename Kind>
void SyncKind(CBudgetManager& manager, CNode* pfrom, const uint256& nProp, bool fPartial)
    EXCLUSIVE_LOCKS_REQUIRED(manager.csBudgets)
{
    // One object is looked up directly; the map is walked only for everything.
    const std::map<uint256, typename Kind::Broadcast>& mapSeen = Kind::SeenBroadcasts(manager);
    std::vector<uint256> vHashes;
    if (nProp != uint256()) {
        if (mapSeen.count(nProp))
            vHashes.push_back(nProp);
    } else {
        for (const auto& entry : mapSeen)
            vHashes.push_back(entry.first);
    }
    int nCount = 0;
    for (const uint256& nHash : vHashes) {
        const typename Kind::Object* pObject = Kind::Find(manager, nHash);
        if (pObject == nullptr || !pObject->fValid)
            continue;
        pfrom->PushInventory(CInv(Kind::nInvType, nHash));
        nCount++;
        AddVoteInventory(pfrom, Kind::nVoteInvType, pObject->mapVotes, fPartial, nCount);
    }
    pfrom->PushMessage("ssc", Kind::nSyncItem, nCount);
    LogIfCategory("mnbudget", "CBudgetManager::Sync - sent %d items\n", nCount);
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
        ProcessBroadcast<ProposalKind>(*this, vRecv);
    } else if (strCommand == "mvote") {
        nDos = ProcessVote<ProposalKind>(*this, pfrom, vRecv);
    } else if (strCommand == "fbs") {
        ProcessBroadcast<FinalizedBudgetKind>(*this, vRecv);
    } else if (strCommand == "fbvote") {
        nDos = ProcessVote<FinalizedBudgetKind>(*this, pfrom, vRecv);
    }
    // Scoring takes cs_main, which lies above csBudgets. Only a bad vote signature scores.
    ScoreMisbehaviourTakingMain(pfrom->GetId(), nDos, "\"" + strCommand + "\" with an invalid signature");
}

void CBudgetManager::Sync(CNode* pfrom, const uint256& nProp, bool fPartial)
{
    SyncKind<ProposalKind>(*this, pfrom, nProp, fPartial);
    SyncKind<FinalizedBudgetKind>(*this, pfrom, nProp, fPartial);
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
    mapUnconfirmedProposals.EraseReceivedBefore(nNow - REJECTED_EXPIRY_SECONDS, ignore);
    mapUnconfirmedFinalizedBudgets.EraseReceivedBefore(nNow - REJECTED_EXPIRY_SECONDS, ignore);
    mapEarlyProposalVotes.EraseReceivedBefore(nNow - ORPHAN_EXPIRY_SECONDS + 1, ignore);
    mapEarlyFinalizedVotes.EraseReceivedBefore(nNow - ORPHAN_EXPIRY_SECONDS + 1, ignore);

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
/** The broadcasts of one kind held for their fee's confirmations: taken in as a broadcast
 *  that arrives with its fee confirmed once the fee is confirmed enough. */
template <typename Kind>
void RetryImmatureKind(CBudgetManager& manager) EXCLUSIVE_LOCKS_REQUIRED(cs_main, manager.csBudgets)
{
    CSeenMap<typename Kind::Broadcast>& immature = Kind::Immature(manager);
    LogIfCategory("mnbudget", Kind::pszImmatureSize, immature.size());
    for (auto& item : Items(immature)) {
        typename Kind::Broadcast& broadcast = item.second;
        std::string strError;
        int nConf = 0;
        if (!IsBudgetCollateralValid(broadcast.nFeeTXHash, item.first, strError, broadcast.nTime, nConf,
                                     Kind::fFinalization))
            continue;
        immature.Erase(item.first);
        // Seen, unlike a bare store: the relay announces it, and peers that ask for it or sync
        // from this node (a cut's other side asking for its copy) must be sent it.
        TakeIn<Kind>(manager, broadcast, item.first, Kind::SeenBroadcasts(manager).count(item.first) != 0,
                     Kind::pszImmatureInvalid, Kind::pszImmatureNew);
    }
}

/** The broadcasts of one kind whose fee the active chain did not hold: as a broadcast that
 *  arrives with its fee confirmed once the fee is found confirmed (on the active chain or on
 *  a refused block's branch), among the immature ones once it has a confirmation there. */
template <typename Kind>
void RetryUnconfirmedKind(CBudgetManager& manager) EXCLUSIVE_LOCKS_REQUIRED(cs_main, manager.csBudgets)
{
    CSeenMap<typename Kind::Broadcast>& unconfirmed = Kind::Unconfirmed(manager);
    LogIfCategory("mnbudget", Kind::pszUnconfirmedSize, unconfirmed.size());
    const int64_t nNow = GetTimeOrMock();
    for (auto& item : Items(unconfirmed)) {
        typename Kind::Broadcast& broadcast = item.second;
        const uint256 nHash = broadcast.GetHash();
        std::string strError;
        int nConf = 0;
        const BudgetCollateralStatus status =
            CheckBudgetCollateral(broadcast.nFeeTXHash, nHash, strError, broadcast.nTime, nConf, Kind::fFinalization);
        if (status == BudgetCollateralStatus::NotFound || (status == BudgetCollateralStatus::Unconfirmed && nConf < 1))
            continue;
        unconfirmed.Erase(item.first);
        if (status == BudgetCollateralStatus::Unconfirmed)
            Kind::Immature(manager).Insert(nHash, broadcast, nNow);
        if (status != BudgetCollateralStatus::Valid)
            continue;
        // Seen as if it came now: peers that follow this node's relay are served it.
        TakeIn<Kind>(manager, broadcast, nHash, Kind::SeenBroadcasts(manager).count(nHash) != 0,
                     Kind::pszUnconfirmedInvalid, Kind::pszUnconfirmedNew);
    }
}
} // namespace

void CBudgetManager::RetryImmature()
{
    RetryImmatureKind<ProposalKind>(*this);
    RetryImmatureKind<FinalizedBudgetKind>(*this);
    RetryUnconfirmedKind<ProposalKind>(*this);
    RetryUnconfirmedKind<FinalizedBudgetKind>(*this);
    CheckOrphanVotes();
}

void CBudgetManager::RetryOnRefusedBranches() NO_THREAD_SAFETY_ANALYSIS
{
    if (masternodeSync.GetAsset() <= MASTERNODE_SYNC_BUDGET)
        return;
    // The sync's tick never waits for the chain: a busy one leaves it to the next tick.
    TRY_LOCK(cs_main, lockMain);
    if (!lockMain)
        return;
    TRY_LOCK(csBudgets, lockBudgets);
    if (lockBudgets)
        RetryOnRefusedBranchesLocked();
}

void CBudgetManager::RetryOnRefusedBranchesLocked()
{
    const uint64_t nGeneration = refusedBranches.Generation();
    if (nGeneration == nBranchGenerationTried)
        return;
    nBranchGenerationTried = nGeneration;
    RetryImmature();
    AskForCopiesOnRefusedBranches();
}

void CBudgetManager::AskForCopiesOnRefusedBranches()
{
    // Both sides of a cut may finalize the same payments, each with a fee of its own, and
    // the hash leaves the fee out: a peer's copy is never asked for once one is held. A
    // finalized budget for a refused block's height whose fees are not on that block's
    // branch is asked of peers again, by its hash: their copy may carry the branch's fee.
    std::set<uint256> setAsk;
    for (const CBlockIndex* pindexPrev : refusedBranches.Parents()) {
        CBranchCollateral fees(pindexPrev);
        const int nHeight = pindexPrev->nHeight + 1;
        for (const auto& entry : mapSeenFinalizedBroadcasts) {
            const CFinalizedBudgetBroadcast& broadcast = entry.second;
            if (nHeight < broadcast.GetBlockStart() || nHeight > broadcast.GetBlockEnd())
                continue;
            const CFinalizedBudget* pBudget = FindFinalizedBudget(entry.first);
            const std::vector<uint256> vFees = pBudget != nullptr ? pBudget->FeeTXHashes()
                                                                  : std::vector<uint256>{broadcast.nFeeTXHash};
            if (std::none_of(vFees.begin(), vFees.end(),
                             [&](const uint256& h) EXCLUSIVE_LOCKS_REQUIRED(cs_main) { return fees.Counts(h); }))
                setAsk.insert(entry.first);
        }
    }
    if (setAsk.empty())
        return;
    std::vector<CInv> vAsk;
    for (const uint256& nHash : setAsk)
        vAsk.emplace_back(MSG_BUDGET_FINALIZED, nHash);
    LOCK(cs_vNodes);
    size_t nAsked = 0;
    for (CNode* pnode : vNodes) {
        if (!pnode->fSuccessfullyConnected || pnode->fDisconnect || pnode->nVersion < ActiveProtocol())
            continue;
        LogIfCategory("mnbudget", "CBudgetManager - asking peer=%d for its copies of %u finalized budgets\n",
                      pnode->GetId(), vAsk.size());
        pnode->PushMessage("getdata", vAsk);
        if (++nAsked == MAX_PEERS_ASKED_FOR_COPIES)
            break;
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

namespace
{
/** After the seen copy of a finalized budget, a copy with each other fee held for it: one
 *  copy only would leave a peer beyond this node on the other side of a healed cut without
 *  the fee its branch confirms (asking, it already holds the budget). */
void ServeOtherFees(CNode* pfrom, const uint256& nHash) EXCLUSIVE_LOCKS_REQUIRED(budgetManager.csBudgets)
{
    const CFinalizedBudget* pBudget = budgetManager.FindFinalizedBudget(nHash);
    if (pBudget == nullptr)
        return;
    CFinalizedBudgetBroadcast copy = budgetManager.mapSeenFinalizedBroadcasts.at(nHash);
    const uint256 nSeenFee = copy.nFeeTXHash;
    for (const uint256& nFee : pBudget->FeeTXHashes()) {
        if (nFee == nSeenFee)
            continue;
        copy.nFeeTXHash = nFee;
        pfrom->PushMessage("fbs", copy);
    }
}
} // namespace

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
        if (!serve(budgetManager.mapSeenFinalizedBroadcasts, "fbs"))
            return false;
        ServeOtherFees(pfrom, inv.hash);
        return true;
    default:
        return serve(budgetManager.mapSeenFinalizedVotes, "fbvote");
    }
}
