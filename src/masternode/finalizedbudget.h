#ifndef ZELQUENT_MASTERNODE_FINALIZEDBUDGET_H
#define ZELQUENT_MASTERNODE_FINALIZEDBUDGET_H

// A finalized budget: for one budget cycle, the proposal paid in each block from a cycle
// start, one payment per block, at most 100, backed by a 5-ZELQ fee transaction.
//
// Payment form: payee (script), nAmount (int64), nProposalHash (32 bytes).
// Broadcast form ("fbs", inventory type 11; the seen map of budget.dat): name (at most 20
// bytes), nBlockStart (int32), the payments (compact size, then each), nFeeTXHash.
// Full record (mapFinalizedBudgets in budget.dat): name, nFeeTXHash, nTime (int64),
// nBlockStart, the payments, fAutoChecked (one byte), the votes keyed by masternode
// outpoint hash. Hash: double SHA-256 (hashing type 4, protocol 70916) of name,
// nBlockStart and the payments.
//
// fValid (true after every copy) is never serialized; a copy clears fAutoChecked and gets
// a lock of its own.

#include "amount.h"
#include "chainlocks.h"
#include "masternode/budgetpayments.h"
#include "masternode/budgetvote.h"
#include "masternode/budgetvotemap.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "serialize.h"
#include "sync.h"
#include "uint256.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

/** The most payments one finalized budget may list. */
static constexpr int MAX_FINALIZED_BUDGET_PAYMENTS = 100;

class CBudgetPayment
{
public:
    uint256 nProposalHash;
    CScript payee;
    CAmount nAmount = 0;

    CBudgetPayment() = default;
    CBudgetPayment(const uint256& nProposalHashIn, const CScript& payeeIn, CAmount nAmountIn)
        : nProposalHash(nProposalHashIn), payee(payeeIn), nAmount(nAmountIn)
    {
    }

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(payee, nAmount, nProposalHash);
    }
};

class CFinalizedBudget
{
public:
    mutable CCriticalSection csFinalizedBudget;
    bool fAutoChecked = false;
    bool fValid = true;
    std::string strBudgetName;
    int nBlockStart = 0;
    std::vector<CBudgetPayment> vecBudgetPayments;
    CBudgetVoteMap<CFinalizedBudgetVote> mapVotes;
    uint256 nFeeTXHash;
    int64_t nTime = 0;
    /** Other fees paid for these same payments (the hash leaves the fee out: both sides of a
     *  cut may finalize the budget), each valid when it came; in memory only. */
    std::vector<uint256> vOtherFeeTXHashes;
    static constexpr size_t MAX_OTHER_FEES = 4;

    CFinalizedBudget() = default;
    CFinalizedBudget(const CFinalizedBudget& other);
    /** As the copy, taking the payments and votes over (the prune's rebuild). */
    CFinalizedBudget(CFinalizedBudget&& other) noexcept;
    CFinalizedBudget& operator=(const CFinalizedBudget& other);

    uint256 GetHash() const;
    int GetBlockStart() const { return nBlockStart; }
    int GetBlockEnd() const { return nBlockStart + static_cast<int>(vecBudgetPayments.size()) - 1; }
    int GetVoteCount() const { return static_cast<int>(mapVotes.size()); }
    /** The sum of the payments; false when a payment or the sum leaves the money range. */
    bool GetTotalPayout(CAmount& nTotal) const;
    CAmount GetTotalPayout() const;
    bool GetBudgetPaymentByBlock(int64_t nBlockHeight, CBudgetPayment& payment) const;
    /** The payments' proposal names (hash text for unknown ones), comma-separated. Takes
     *  csBudgets, then the budget's lock. */
    std::string GetProposals() const;
    /** "OK", or the unknown hashes and the mismatching payments. */
    std::string GetStatus() const;
    /** With fCheckCollateral, a fee the active chain no longer confirms gives way to one of
     *  the other fees that it does. */
    bool IsValid(std::string& strError, bool fCheckCollateral = true) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** Its own fee, then the other ones. */
    std::vector<uint256> FeeTXHashes() const;
    /** Whether nFeeTXHash would be a new other fee (neither held nor past the cap). */
    bool TakesOtherFee(const uint256& nFeeTXHashIn) const;
    void AddOtherFee(const uint256& nFeeTXHashIn);
    /** Whether the proposal is in the payment history; records it at nBlockHeight when not.
     *  Under csBudgets. */
    bool IsPaidAlready(const uint256& nProposalHash, int nBlockHeight);
    BudgetPaymentStatus IsTransactionValid(const CTransaction& txNew, int nBlockHeight);
    bool AddOrUpdateVote(const CFinalizedBudgetVote& vote, std::string& strError);
    void RecheckVotes(bool fSignatureCheck);
    /** RecheckVotes(false) against a snapshot of the listed collateral outpoints; only
     *  the votes that came since the last recheck when the snapshot is the same. */
    void RecheckVotes(const ListedOutpoints& pListed);
    /** The local masternode's approval: signed, applied and relayed. */
    void SubmitVote();
    /** On a masternode in "auto" vote mode, about one call in four: votes for this budget
     *  when its payments are exactly the local ranking's. Runs under the prune, which holds
     *  cs_main and csBudgets. */
    void AutoCheck() EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    void Relay() const;

    /** The full record of budget.dat. */
    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(LIMITED_STRING(strBudgetName, 20), nFeeTXHash, nTime, nBlockStart, vecBudgetPayments, fAutoChecked,
                  mapVotes);
    }
};

class CFinalizedBudgetBroadcast : public CFinalizedBudget
{
public:
    CFinalizedBudgetBroadcast() = default;
    CFinalizedBudgetBroadcast(const CFinalizedBudget& other) : CFinalizedBudget(other) {}
    CFinalizedBudgetBroadcast(const std::string& strName, int nBlockStartIn,
                              const std::vector<CBudgetPayment>& vecPayments, const uint256& nFeeTXHashIn);

    /** The "fbs" form. */
    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(LIMITED_STRING(strBudgetName, 20), nBlockStart, vecBudgetPayments, nFeeTXHash);
    }
};

/** Rank order of finalized budgets: more votes first, then the larger fee transaction hash. */
bool FinalizedBudgetRanksBefore(const std::pair<const CFinalizedBudget*, int>& a,
                                const std::pair<const CFinalizedBudget*, int>& b);

#endif // ZELQUENT_MASTERNODE_FINALIZEDBUDGET_H
