#ifndef ZELQUENT_MASTERNODE_MASTERNODEPAYMENTSTORE_H
#define ZELQUENT_MASTERNODE_MASTERNODEPAYMENTSTORE_H

// The payment-vote store: every accepted vote by its hash, one tally per height that has
// votes, and the (collateral, height) pairs that have voted. A vote enters only after its
// checks (the messages and the local vote check it first), is counted once in the tally
// of its height, and leaves with that whole tally when it is pruned. Both maps are capped;
// at the cap the lowest height goes first.
//
// Cache form (mnpayments.dat): the votes (compact size count, per vote its hash and the
// vote), then the tallies (compact size count, per tally its height and the tally).
//
// Locks, in this order: cs_mapPaymentVotes, cs_mapBlockPayees, cs_vecPayees, all below
// cs_main, mempool.cs and the list's cs. Under them the store neither waits for cs_main
// nor takes the list lock: tip heights and list counts are read before they are taken.

#include "chainlocks.h"
#include "masternode/blockpayees.h"
#include "masternode/paymentvotes.h"
#include "masternode/paymentwinner.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "sync.h"
#include "uint256.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CMasternodePayments : public CPaymentVotes
{
public:
    /** Several times what the "mnw" window holds at 10,000 masternodes (1.25 n + 21
     *  heights of at most 10 votes). */
    static constexpr size_t MAX_PAYMENT_VOTES = 300000;
    static constexpr size_t MAX_BLOCK_PAYEES = 30000;
    /** A payee with this many votes must be paid. */
    static constexpr int MNPAYMENTS_SIGNATURES_REQUIRED = 6;

    /** The highest height the local masternode voted for in this run. */
    std::atomic<int> nLastVotedHeight{0};

    /** Stores and counts a checked vote; false when its height - 100 has no score block,
     *  its hash is stored already, or the caps leave no room for its height. */
    bool AddWinningMasternode(const CMasternodePaymentWinner& winner) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
        LOCKS_EXCLUDED(cs_mapPaymentVotes, cs_mapBlockPayees, cs_vecPayees);
    /** Records that the collateral votes for the height; false when it already did. Every
     *  (collateral, height) is remembered until its height is pruned. */
    bool CanVote(const COutPoint& outpoint, int nBlockHeight) LOCKS_EXCLUDED(cs_mapPaymentVotes);
    /** The leading payee of the height's tally. */
    bool GetBlockPayee(int nBlockHeight, CScript& payee) const LOCKS_EXCLUDED(cs_mapBlockPayees, cs_vecPayees);
    std::optional<CMasternodeBlockPayees> GetTally(int nBlockHeight) const
        LOCKS_EXCLUDED(cs_mapBlockPayees, cs_vecPayees);
    /** Drops the votes and tallies more than max(1000, 1.25 x list size) blocks below the
     *  tip; nothing when cs_main is busy or there is no tip. */
    void CleanPaymentList() LOCKS_EXCLUDED(cs_main, cs_mapPaymentVotes, cs_mapBlockPayees);
    /** The same below a given tip height and limit. */
    void CleanPaymentList(int nTipHeight, int nLimit) LOCKS_EXCLUDED(cs_mapPaymentVotes, cs_mapBlockPayees);
    /** Empties the votes, the tallies and the voted pairs. */
    void Clear() LOCKS_EXCLUDED(cs_mapPaymentVotes, cs_mapBlockPayees);

    bool HasVote(const uint256& hash) const LOCKS_EXCLUDED(cs_mapPaymentVotes);
    std::optional<CMasternodePaymentWinner> GetVote(const uint256& hash) const LOCKS_EXCLUDED(cs_mapPaymentVotes);
    /** The hashes of the votes for heights nFrom to nTo. */
    std::vector<uint256> VotesBetween(int nFrom, int nTo) const LOCKS_EXCLUDED(cs_mapPaymentVotes);
    /** The highest height a stored vote of that collateral is for, 0 when none. */
    int HighestVoteOf(const COutPoint& outpoint) const LOCKS_EXCLUDED(cs_mapPaymentVotes);

    /** Whether the transaction pays a payee with at least 6 votes for the height its
     *  masternode share; true when no payee has 6 votes. */
    bool IsTransactionValid(const CTransaction& txNew, int nBlockHeight) const
        LOCKS_EXCLUDED(cs_mapBlockPayees, cs_vecPayees);
    /** "address:votes" of each payee of the height, ", "-separated; "Unknown" without. */
    std::string GetRequiredPaymentsString(int nBlockHeight) const override
        LOCKS_EXCLUDED(cs_mapBlockPayees, cs_vecPayees);

    // What the masternode list asks.
    std::vector<CScript> PayeesWithVotes(int nHeight, int nMinVotes) const override
        LOCKS_EXCLUDED(cs_mapBlockPayees, cs_vecPayees);
    bool IsScheduled(const CScript& payee, int nNotBlockHeight) const override
        LOCKS_EXCLUDED(cs_mapBlockPayees, cs_vecPayees);

    /** The lowest and highest tallied heights (2147483647 and 0 without tallies). */
    int GetOldestBlock() const LOCKS_EXCLUDED(cs_mapBlockPayees);
    int GetNewestBlock() const LOCKS_EXCLUDED(cs_mapBlockPayees);
    size_t VoteCount() const LOCKS_EXCLUDED(cs_mapPaymentVotes);
    size_t BlockCount() const LOCKS_EXCLUDED(cs_mapBlockPayees);
    /** "Votes: n, Blocks: m". */
    std::string ToString() const LOCKS_EXCLUDED(cs_mapPaymentVotes, cs_mapBlockPayees);

    /** The cache form, written under the store's locks. */
    template <typename Stream>
    void Serialize(Stream& s) const LOCKS_EXCLUDED(cs_mapPaymentVotes, cs_mapBlockPayees, cs_vecPayees)
    {
        LOCK2(cs_mapPaymentVotes, cs_mapBlockPayees);
        LOCK(cs_vecPayees);
        s << mapPaymentVotes << mapBlockPayees;
    }
    /** Replaces the maps with the cache form's once all of it has been read (a read
     *  error leaves them as they were); the voted pairs become those of the votes. */
    template <typename Stream>
    void Unserialize(Stream& s) LOCKS_EXCLUDED(cs_mapPaymentVotes, cs_mapBlockPayees, cs_vecPayees)
    {
        std::map<uint256, CMasternodePaymentWinner> mapVotes;
        std::map<int, CMasternodeBlockPayees> mapPayees;
        s >> mapVotes >> mapPayees;
        Replace(std::move(mapVotes), std::move(mapPayees));
    }

private:
    mutable CCriticalSection cs_mapPaymentVotes;
    mutable CCriticalSection cs_mapBlockPayees ACQUIRED_AFTER(cs_mapPaymentVotes);
    mutable CCriticalSection cs_vecPayees ACQUIRED_AFTER(cs_mapBlockPayees);
    std::map<uint256, CMasternodePaymentWinner> mapPaymentVotes GUARDED_BY(cs_mapPaymentVotes);
    std::set<std::pair<COutPoint, int>> setVoted GUARDED_BY(cs_mapPaymentVotes);
    std::map<int, CMasternodeBlockPayees> mapBlockPayees GUARDED_BY(cs_mapBlockPayees);

    void Replace(std::map<uint256, CMasternodePaymentWinner>&& mapVotes, std::map<int, CMasternodeBlockPayees>&& mapPayees)
        LOCKS_EXCLUDED(cs_mapPaymentVotes, cs_mapBlockPayees);
    /** Drops every vote, voted pair and the tally of the height. */
    void EraseHeightLocked(int nHeight) EXCLUSIVE_LOCKS_REQUIRED(cs_mapPaymentVotes, cs_mapBlockPayees);
};

/** The address text of a payee script (empty text when it has no address). */
std::string PayeeAddressText(const CScript& script);

/**
 * The payment-vote store. Guard: its own locks. Owner: the payment messages and the local
 * vote add to it, the maintenance thread prunes it, start-up loads it and shutdown writes
 * it (mnpayments.dat); start-up installs it behind the payment-votes seam; the tests
 * between cases clear it.
 */
extern CMasternodePayments masternodePayments;

#endif // ZELQUENT_MASTERNODE_MASTERNODEPAYMENTSTORE_H
