#ifndef ZELQUENT_MASTERNODE_BUDGETPROPOSAL_H
#define ZELQUENT_MASTERNODE_BUDGETPROPOSAL_H

// A budget proposal: a fixed amount paid to one script once per budget cycle (C blocks,
// BudgetCycleBlocks) for a number of cycles, backed by a 50-ZELQ fee transaction.
//
// Broadcast form ("mprop", inventory type 10; the seen map of budget.dat): name (at most
// 20 bytes), URL (at most 64), nTime (int64), nBlockStart, nBlockEnd (int32), nAmount
// (int64), payee (script), nFeeTXHash (32 bytes).
// Full record (mapProposals in budget.dat): the first seven of those, nTime again (the
// second wins on reading), nFeeTXHash, then the votes keyed by masternode outpoint hash.
// Hash: double SHA-256 (hashing type 4, protocol 70916) of name, URL, nBlockStart,
// nBlockEnd, nAmount and payee; neither the fee, the time nor the votes enter it.
// nBlockEnd = cycle start of nBlockStart + payments x (C + 1).
//
// fValid (true after every copy) and nAlloted (not copied) are never serialized. A copy
// gets a lock of its own.

#include "amount.h"
#include "chainlocks.h"
#include "masternode/budgetvote.h"
#include "masternode/budgetvotemap.h"
#include "script/script.h"
#include "serialize.h"
#include "sync.h"
#include "uint256.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

class CBlockIndex;

/** The least amount a proposal may ask for per payment. */
static constexpr CAmount BUDGET_PROPOSAL_MIN_AMOUNT = 10 * COIN;

class CBudgetProposal
{
public:
    mutable CCriticalSection csProposal;
    CAmount nAlloted = 0;
    bool fValid = true;
    std::string strProposalName = "unknown";
    std::string strURL;
    int nBlockStart = 0;
    int nBlockEnd = 0;
    CAmount nAmount = 0;
    CScript payee;
    int64_t nTime = 0;
    uint256 nFeeTXHash;
    CBudgetVoteMap<CBudgetVote> mapVotes;

    CBudgetProposal() = default;
    CBudgetProposal(const CBudgetProposal& other);
    /** As the copy, taking the votes over (the prune's rebuild). */
    CBudgetProposal(CBudgetProposal&& other) noexcept;
    CBudgetProposal& operator=(const CBudgetProposal& other);

    uint256 GetHash() const;
    int GetBlockStartCycle() const;
    /** The tip's cycle start; -1 without a tip or once the tip reaches nBlockEnd. */
    int GetBlockCurrentCycle() const;
    int GetTotalPaymentCount() const;
    int GetRemainingPaymentCount() const;
    int GetYeas() const;
    int GetNays() const;
    int GetAbstains() const;
    /** Yes / (yes + no) over every stored vote, valid or not; 0 without any. */
    double GetRatio() const;
    bool IsEstablished() const;
    bool IsPassing(const CBlockIndex* pindexPrev, int nBlockStartBudget, int nBlockEndBudget, int mnCount) const;
    /** The validity rules in order; the first failure's text in strError. Reads the tip (and,
     *  with fCheckCollateral, the fee transaction's block), so the caller holds cs_main. */
    bool IsValid(std::string& strError, bool fCheckCollateral = true) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    bool AddOrUpdateVote(const CBudgetVote& vote, std::string& strError);
    void RecheckVotes(bool fSignatureCheck);
    /** RecheckVotes(false) against a snapshot of the listed collateral outpoints; only
     *  the votes that came since the last recheck when the snapshot is the same. */
    void RecheckVotes(const ListedOutpoints& pListed);
    void Relay() const;

    /** The full record of budget.dat. */
    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(LIMITED_STRING(strProposalName, 20), LIMITED_STRING(strURL, 64), nTime, nBlockStart, nBlockEnd,
                  nAmount, payee, nTime, nFeeTXHash, mapVotes);
    }

private:
    int CountVotes(int nDirection) const;
};

class CBudgetProposalBroadcast : public CBudgetProposal
{
public:
    CBudgetProposalBroadcast() = default;
    CBudgetProposalBroadcast(const CBudgetProposal& other) : CBudgetProposal(other) {}
    /** For paymentCount payments from the cycle of blockStart. */
    CBudgetProposalBroadcast(const std::string& strName, const std::string& strURLIn, int paymentCount,
                             const CScript& payeeIn, CAmount amount, int blockStart, const uint256& feeTxHash);

    static bool IsBudgetCollateralValid(const uint256& nTxCollateralHash, const uint256& nExpectedHash,
                                        std::string& strError, int64_t& nTime, int& nConf, bool fBudgetFinalization)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main);

    /** The "mprop" form. */
    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(LIMITED_STRING(strProposalName, 20), LIMITED_STRING(strURL, 64), nTime, nBlockStart, nBlockEnd,
                  nAmount, payee, nFeeTXHash);
    }
};

/** Rank order of the budget selection: more net yes votes first, then the larger fee
 *  transaction hash. */
bool ProposalRanksBefore(const std::pair<const CBudgetProposal*, int>& a,
                         const std::pair<const CBudgetProposal*, int>& b);

#endif // ZELQUENT_MASTERNODE_BUDGETPROPOSAL_H
