#ifndef ZELQUENT_MASTERNODE_BUDGETMANAGER_H
#define ZELQUENT_MASTERNODE_BUDGETMANAGER_H

// The node's one store of budget proposals, finalized budgets and their votes: the
// accepted objects, every broadcast and vote already processed (so each is handled once
// and can be offered to peers), votes that came before their object, and the fee
// transactions this node made for its own finalized budgets.
//
// Lock order: cs_main before csBudgets, csBudgets before an object's own lock, and that
// before the masternode list's. csBudgets is recursive: the operations without a lock
// annotation take it themselves and may be called with it held. Every operation that reads the chain while it holds
// csBudgets (the collateral checks, the ranking's tip) requires cs_main held first.
// Pointers into mapProposals and mapFinalizedBudgets die at the next CheckAndRemove:
// callers hold csBudgets for as long as they use one.

#include "chainlocks.h"
#include "masternode/budgetpayments.h"
#include "masternode/budgetproposal.h"
#include "masternode/budgetvote.h"
#include "masternode/finalizedbudget.h"
#include "masternode/seenmap.h"
#include "streams.h"
#include "sync.h"
#include "uint256.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CNode;

class CBudgetManager : public CBudgetPayments
{
public:
    /** Caps of the peer-fed waiting records; entries older than a day go too. */
    static constexpr size_t MAX_ORPHAN_VOTES = 10000;
    static constexpr size_t MAX_ASKED_FOR = 10000;
    static constexpr int64_t ORPHAN_EXPIRY_SECONDS = 86400;
    static constexpr size_t MAX_IMMATURE = 1000;
    static constexpr size_t MAX_UNCONFIRMED = 1000;
    /** Peers asked at once for their copies of one refused branch's finalized budgets. */
    static constexpr size_t MAX_PEERS_ASKED_FOR_COPIES = 8;
    static constexpr size_t MAX_REJECTED = 50000;
    /** A missing fee transaction is looked up again after this long. */
    static constexpr int64_t REJECTED_EXPIRY_SECONDS = 3600;

    std::map<uint256, uint256> mapFinalizationCollateral GUARDED_BY(csBudgets);
    mutable CCriticalSection csBudgets;
    std::map<uint256, CBudgetProposal> mapProposals GUARDED_BY(csBudgets);
    std::map<uint256, CFinalizedBudget> mapFinalizedBudgets GUARDED_BY(csBudgets);
    std::map<uint256, CBudgetProposalBroadcast> mapSeenProposalBroadcasts GUARDED_BY(csBudgets);
    std::map<uint256, CBudgetVote> mapSeenProposalVotes GUARDED_BY(csBudgets);
    CSeenMap<CBudgetVote> mapOrphanProposalVotes GUARDED_BY(csBudgets){MAX_ORPHAN_VOTES};
    std::map<uint256, CFinalizedBudgetBroadcast> mapSeenFinalizedBroadcasts GUARDED_BY(csBudgets);
    std::map<uint256, CFinalizedBudgetVote> mapSeenFinalizedVotes GUARDED_BY(csBudgets);
    CSeenMap<CFinalizedBudgetVote> mapOrphanFinalizedVotes GUARDED_BY(csBudgets){MAX_ORPHAN_VOTES};
    /** Every vote whose object is unknown, by the vote's hash: the orphan maps keep one vote
     *  per object, and the others, marked seen, would never come again. Applied and relayed
     *  with the orphans; not saved. */
    CSeenMap<CBudgetVote> mapEarlyProposalVotes GUARDED_BY(csBudgets){MAX_ORPHAN_VOTES};
    CSeenMap<CFinalizedBudgetVote> mapEarlyFinalizedVotes GUARDED_BY(csBudgets){MAX_ORPHAN_VOTES};

    /** Objects asked of a peer with "mnvs", by hash, with the time asked. */
    CSeenMap<int64_t> askedForSourceProposalOrBudget GUARDED_BY(csBudgets){MAX_ASKED_FOR};
    /** Broadcasts whose fee has a confirmation but not yet enough, by hash; retried by
     *  NewBlock. */
    CSeenMap<CBudgetProposalBroadcast> vecImmatureBudgetProposals GUARDED_BY(csBudgets){MAX_IMMATURE};
    CSeenMap<CFinalizedBudgetBroadcast> vecImmatureFinalizedBudgets GUARDED_BY(csBudgets){MAX_IMMATURE};
    /** Broadcasts whose fee the active chain holds in none of its blocks (not found, or only
     *  in the pool), by the hash of the whole message like setRejectedBudgetItems: after a
     *  healed partition the fee may sit on a stored side branch this node has yet to refuse a
     *  block of (refusedbranches.h). Tried again with the immature ones and whenever such a
     *  branch is kept; an hour at most. */
    CSeenMap<CBudgetProposalBroadcast> mapUnconfirmedProposals GUARDED_BY(csBudgets){MAX_UNCONFIRMED};
    CSeenMap<CFinalizedBudgetBroadcast> mapUnconfirmedFinalizedBudgets GUARDED_BY(csBudgets){MAX_UNCONFIRMED};
    /** Broadcasts whose fee transaction was not found, and votes refused, by the hash of
     *  the whole message: not examined again while held. The objects' own hashes leave
     *  out the fee id and the signature, so a copy that fails would keep the genuine one
     *  away. */
    CSeenMap<int64_t> setRejectedBudgetItems GUARDED_BY(csBudgets){MAX_REJECTED};

    /** Proposal hash -> the height at which a payment of it was accepted; shared by every
     *  finalized budget, not saved, purged by IsPaidAlready. */
    std::map<uint256, int> mapBudgetPaymentHeights GUARDED_BY(csBudgets);

    /** The last snapshot of the listed outpoints handed out. */
    ListedOutpoints pListedLast GUARDED_BY(csBudgets);

    CBudgetManager() = default;
    CBudgetManager(const CBudgetManager&) = delete;
    CBudgetManager& operator=(const CBudgetManager&) = delete;

    /** The collateral outpoints of the listed masternodes, taken once: a vote's check
     *  without signature is only this membership, and the list's own look-up is linear.
     *  The previous snapshot again while the outpoints are the same. */
    ListedOutpoints ListedMasternodes() EXCLUSIVE_LOCKS_REQUIRED(csBudgets);

    /** The votes of every stored proposal and finalized budget checked against the listed
     *  masternodes (only what changed since their last check). */
    void RecheckAllVotes() EXCLUSIVE_LOCKS_REQUIRED(csBudgets);

    /** Empties every map (start-up state). */
    void Clear();

    CBudgetProposal* FindProposal(const uint256& nHash) EXCLUSIVE_LOCKS_REQUIRED(csBudgets);
    CBudgetProposal* FindProposal(const std::string& strName) EXCLUSIVE_LOCKS_REQUIRED(csBudgets);
    CFinalizedBudget* FindFinalizedBudget(const uint256& nHash) EXCLUSIVE_LOCKS_REQUIRED(csBudgets);
    std::vector<CBudgetProposal*> GetAllProposals() EXCLUSIVE_LOCKS_REQUIRED(csBudgets);
    std::vector<CFinalizedBudget*> ListFinalizedBudgets() EXCLUSIVE_LOCKS_REQUIRED(csBudgets);

    bool AddProposal(CBudgetProposal& budgetProposal) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    bool AddFinalizedBudget(CFinalizedBudget& finalizedBudget) EXCLUSIVE_LOCKS_REQUIRED(cs_main, csBudgets);
    bool UpdateProposal(const CBudgetVote& vote, CNode* pfrom, std::string& strError);
    bool UpdateFinalizedBudget(const CFinalizedBudgetVote& vote, CNode* pfrom, std::string& strError);
    void CheckOrphanVotes();
    void ResetSync();
    void MarkSynced();
    std::string ToString() const;

    /** The proposals the next cycle pays, in rank order, each with its allotted amount. */
    std::vector<CBudgetProposal*> GetBudget() EXCLUSIVE_LOCKS_REQUIRED(cs_main, csBudgets);
    /** Re-validates every stored object and keeps the valid ones (AutoCheck on each valid
     *  finalized budget). */
    void CheckAndRemove() EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** On a "suggest" node inside the finalization window: pays the fee of, then submits,
     *  the finalized budget of its own ranking. Tries cs_main; the wallet's part runs with
     *  csBudgets released. */
    void SubmitFinalBudget() LOCKS_EXCLUDED(cs_main, csBudgets);

    // Peer messages and the per-block upkeep.
    void ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv) LOCKS_EXCLUDED(csBudgets);
    /** Announces the valid objects (one when nProp is set) and their votes (only those not
     *  yet synced when fPartial), then "ssc" with the counts. */
    void Sync(CNode* pfrom, const uint256& nProp, bool fPartial) EXCLUSIVE_LOCKS_REQUIRED(csBudgets);
    void NewBlock() LOCKS_EXCLUDED(cs_main, csBudgets);
    /** Once a new branch of a block refused for its payee is kept, past the sync's budget
     *  stage: the broadcasts waiting for their fee are tried again, and peers are asked for
     *  their copies of the finalized budgets that branch holds no fee of (on the next call
     *  when the chain or the budgets are busy: both are only tried). */
    void RetryOnRefusedBranches() LOCKS_EXCLUDED(cs_main, csBudgets);

    // The superblock answers of the payment rules, each for a block on a branch (the forms
    // without one: on the active tip). A finalized budget counts for a block only when its
    // fee, and the fee of the proposal it pays at the block's height (when held here), are
    // confirmed on the block's own branch (CBranchCollateral). They take cs_main before
    // csBudgets; the block checks hold cs_main already.
    bool IsBudgetPaymentBlock(int nBlockHeight) override LOCKS_EXCLUDED(csBudgets);
    void FillBlockPayee(CMutableTransaction& txNew, CAmount nFees, bool fProofOfStake) override
        LOCKS_EXCLUDED(csBudgets);
    BudgetPaymentStatus IsTransactionValid(const CTransaction& txNew, int nBlockHeight) override
        LOCKS_EXCLUDED(csBudgets);
    std::string GetRequiredPaymentsString(int nBlockHeight) override LOCKS_EXCLUDED(csBudgets);
    CAmount GetLargestDuePayment(int nBlockHeight) override LOCKS_EXCLUDED(csBudgets);
    bool IsBudgetPaymentBlockOnBranch(int nBlockHeight, const CBlockIndex* pindexPrev) override
        LOCKS_EXCLUDED(csBudgets);
    BudgetPaymentStatus IsTransactionValidOnBranch(const CTransaction& txNew, int nBlockHeight,
                                                   const CBlockIndex* pindexPrev) override LOCKS_EXCLUDED(csBudgets);
    CAmount GetLargestDuePaymentOnBranch(int nBlockHeight, const CBlockIndex* pindexPrev) override
        LOCKS_EXCLUDED(csBudgets);

private:
    /** The refused branches' generation the waiting broadcasts were last tried under. */
    uint64_t nBranchGenerationTried GUARDED_BY(csBudgets) = 0;

    /** The immature and the unconfirmed broadcasts tried again, then the orphan votes. */
    void RetryImmature() EXCLUSIVE_LOCKS_REQUIRED(cs_main, csBudgets);
    void RetryOnRefusedBranchesLocked() EXCLUSIVE_LOCKS_REQUIRED(cs_main, csBudgets);
    void AskForCopiesOnRefusedBranches() EXCLUSIVE_LOCKS_REQUIRED(cs_main, csBudgets);
    void NewBlockLocked() EXCLUSIVE_LOCKS_REQUIRED(cs_main, csBudgets);
    void AskForSource(CNode* pfrom, const uint256& nHash) EXCLUSIVE_LOCKS_REQUIRED(csBudgets);
    /** The finalized budgets that count for a block of nBlockHeight whose parent is
     *  pindexPrev, in key order; with fCoveringOnly only those covering the height. */
    std::vector<CFinalizedBudget*> BudgetsOnBranch(int nBlockHeight, const CBlockIndex* pindexPrev, bool fCoveringOnly)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main, csBudgets);
    /** fn on the vote map of every seen, valid object. */
    template <typename Fn>
    void ForEachSeenVoteMap(Fn fn) EXCLUSIVE_LOCKS_REQUIRED(csBudgets);
};

/** The process-wide manager. Owner: this layer; start-up installs it as the budgets'
 *  superblock answers, the tests' reset clears it. Guard: csBudgets. */
extern CBudgetManager budgetManager;

/** -budgetvotemode: "auto" (the default) lets AutoCheck vote, "suggest" lets
 *  SubmitFinalBudget submit, anything else disables both. Constant after start-up: start-up
 *  sets it, the tests' reset puts "auto" back. */
extern std::string budgetVoteMode;

/** Last height at which this node submitted a finalized budget or found its own known.
 *  Guard: budgetManager.csBudgets. */
extern int nSubmittedHeight;

#endif // ZELQUENT_MASTERNODE_BUDGETMANAGER_H
