#ifndef ZELQUENT_MASTERNODE_INSTANTLOCKSTORE_H
#define ZELQUENT_MASTERNODE_INSTANTLOCKSTORE_H

// The instant-lock store: lock requests ("lq") the pool took and those it refused, the
// votes ("txlvote") that passed their checks, the locks, the outpoints of complete locks,
// and the spam times of masternodes voting for transactions without a request here.
//
// An outpoint is locked only when a lock completes: six valid votes at the lock height
// for a request this node knows, whether or not its pool took it. A refused request locks
// nothing. Every map is capped, oldest out, and pruned; a request, its lock, its votes and
// its locked outpoints leave together.
//
// One lock, cs, a leaf taken after cs_main: the store never waits for another lock under
// it, and nothing it does (pool acceptance, signals, block reprocessing) runs under it.
// Steps that end in those return what is to be done, and the caller does it afterwards.

#include "chainlocks.h"
#include "masternode/cappedmap.h"
#include "masternode/consensusvote.h"
#include "masternode/instantlocks.h"
#include "masternode/lockrequests.h"
#include "masternode/transactionlock.h"
#include "masternode/transactionlocks.h"
#include "primitives/transaction.h"
#include "sync.h"
#include "uint256.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

/** -enablevexlitx: the wallet reads locks at all. Default true. Guard: atomic. Owner:
 *  start-up sets it; the tests between cases put it back. */
extern std::atomic<bool> fEnableVexliTX;
/** -vexlitxdepth, clamped to 0..60: the confirmations a complete lock adds. Default 5.
 *  Guard: atomic. Owner: as fEnableVexliTX. */
extern std::atomic<int> nVexliTXDepth;

/** What a step's completion leaves the caller to do, with no store lock held. */
struct CLockCompletion {
    /** The lock completed without conflict now: the wallet hears of the transaction. */
    bool fCompleted = false;
    /** A refused request completed after a block was refused for a lock conflict. */
    bool fReprocess = false;
    /** The completed lock's transaction, for the lock notification. */
    std::optional<CTransaction> txLocked;
};

/** The outcome of filing a checked vote. */
struct CVoteFiling {
    /** False when another vote holds its hash already (nothing changed). */
    bool fFiled = false;
    /** Its transaction has a request here (accepted or refused). */
    bool fRequested = false;
    CLockCompletion completion;
};

class CInstantLockStore : public CLockedOutpoints, public CLockRequestService, public CTransactionLockVotes
{
public:
    static constexpr int LOCK_SECONDS = 3600;
    static constexpr int DEADLINE_SECONDS = 300;
    static constexpr int MIN_INPUT_AGE = 5;
    static constexpr int LOCK_HEIGHT_OFFSET = 4;
    static constexpr int SIGNATURES_REQUIRED = 6;
    static constexpr int UNREQUESTED_VOTE_SECONDS = 600;
    /** Blocks refused for a lock conflict within this many seconds may be reprocessed. */
    static constexpr int64_t REPROCESS_WINDOW_SECONDS = 15 * 300;

    // Caps. Requests: the pool's fees price them; refused ones cost the sender nothing,
    // so both are also bounded in bytes. Locks made by votes before their request get a
    // budget of their own, so that they cannot push out the locks of requests.
    static constexpr size_t MAX_LOCK_REQUESTS = 5000;
    static constexpr size_t MAX_REJECTED_REQUESTS = 5000;
    static constexpr size_t MAX_REQUEST_BYTES = 8 * 1000 * 1000;
    static constexpr size_t MAX_TRANSACTION_LOCKS = 12000;
    static constexpr size_t MAX_UNREQUESTED_LOCKS = 1000;
    static constexpr size_t MAX_LOCK_VOTES = 120000;
    static constexpr size_t MAX_UNREQUESTED_VOTE_TIMES = 20000;

    CInstantLockStore();

    // The seams: pool acceptance and block checks, the submit command and the wallet.
    bool FindLockedOutpoint(const COutPoint& outpoint, uint256& txidLocking) const override LOCKS_EXCLUDED(cs);
    void BlockRefusedForLock() override LOCKS_EXCLUDED(cs);
    void AddLockRequest(const CTransaction& tx) override LOCKS_EXCLUDED(cs);
    /** The lock height (tip + 4 - age of the first input), the lock made or its height
     *  set; 0, nothing changed, when an input is younger than 5 blocks. Takes cs_main. */
    int CreateNewLock(const CTransaction& tx) override LOCKS_EXCLUDED(cs);
    /** -1 with -enablevexlitx=0 or without a lock, else the lock's signature count. */
    int CountLockSignatures(const uint256& txid) const override LOCKS_EXCLUDED(cs);
    int GetLockDepth() const override { return nVexliTXDepth; }
    /** -vexlitxdepth for a lock of six or more signatures, else 0. */
    int GetTransactionLockDepth(const uint256& txid) const override LOCKS_EXCLUDED(cs);

    // The message steps.
    /** A request of either kind is here. */
    bool HasRequest(const uint256& txid) const LOCKS_EXCLUDED(cs);
    /** A request the pool took (served to peers; refused ones are not). */
    std::optional<CTransaction> GetRequest(const uint256& txid) const LOCKS_EXCLUDED(cs);
    void AddRejectedRequest(const CTransaction& tx) LOCKS_EXCLUDED(cs);
    bool HasVote(const uint256& hash) const LOCKS_EXCLUDED(cs);
    std::optional<CConsensusVote> GetVote(const uint256& hash) const LOCKS_EXCLUDED(cs);
    std::optional<CTransactionLock> GetLock(const uint256& txid) const LOCKS_EXCLUDED(cs);
    /** The local masternode's vote: kept under its hash (so it is never fetched back)
     *  and served, but not counted in the local lock. */
    void AddOwnVote(const CConsensusVote& vote) LOCKS_EXCLUDED(cs);
    /** Files a vote that passed its checks: stored under its hash, added to its lock (a
     *  lock made for it when its transaction has none, within its budget). */
    CVoteFiling FileVote(const CConsensusVote& vote) LOCKS_EXCLUDED(cs);
    /** Completes the transaction's lock when it has six signatures and its request is
     *  here, once per lock; a conflicting complete lock expires both instead. */
    CLockCompletion CheckCompletion(const uint256& txid) LOCKS_EXCLUDED(cs);
    /** The spam rule for a vote whose transaction has no request here, keyed by the
     *  voter's collateral hash; false when the vote is not to be relayed. */
    bool UnrequestedVoteAllowed(const uint256& hashCollateral) LOCKS_EXCLUDED(cs);

    /** Removes the locks whose expire time has passed, with their requests, votes and
     *  locked outpoints, and prunes what is older than a lock's lifetime. Takes cs_main. */
    void ExpireTransactionLocks() LOCKS_EXCLUDED(cs);

    void Clear() LOCKS_EXCLUDED(cs);

    struct Sizes {
        size_t nRequests, nRejected, nLocks, nVotes, nLockedOutpoints, nVoteTimes;
    };
    Sizes GetSizes() const LOCKS_EXCLUDED(cs);

private:
    struct CStoredTx {
        CTransaction tx;
        int64_t nTime;
        size_t nBytes;
    };
    struct CStoredVote {
        CConsensusVote vote;
        int64_t nTime;
    };

    mutable CMutex cs;
    CCappedMap<uint256, CStoredTx> mapLockRequests GUARDED_BY(cs);
    CCappedMap<uint256, CStoredTx> mapRejectedLockRequests GUARDED_BY(cs);
    size_t nRequestBytes GUARDED_BY(cs) = 0;
    size_t nRejectedBytes GUARDED_BY(cs) = 0;
    CCappedMap<uint256, CStoredVote> mapLockVotes GUARDED_BY(cs);
    CCappedMap<uint256, CTransactionLock> mapTransactionLocks GUARDED_BY(cs);
    /** The locks made by votes whose transaction had no request, oldest first. */
    CCappedMap<uint256, bool> setUnrequestedLocks GUARDED_BY(cs);
    std::map<COutPoint, uint256> mapLockedOutpoints GUARDED_BY(cs);
    CCappedMap<uint256, int64_t> mapUnrequestedVoteTimes GUARDED_BY(cs);
    /** The sum of its values, for their mean without a walk. */
    int64_t nUnrequestedVoteTimeSum GUARDED_BY(cs) = 0;
    int64_t nLastLockRefusal GUARDED_BY(cs) = 0;

    /** The request of either kind, or null. */
    const CTransaction* FindRequestLocked(const uint256& txid) const EXCLUSIVE_LOCKS_REQUIRED(cs);
    void AddRequestLocked(CCappedMap<uint256, CStoredTx>& map, size_t& nBytes, size_t nMaxBytes,
                          const CTransaction& tx, int64_t nNow) EXCLUSIVE_LOCKS_REQUIRED(cs);
    /** Makes room for one more lock: the oldest goes, with all that belongs to it. */
    void MakeRoomForLockLocked() EXCLUSIVE_LOCKS_REQUIRED(cs);
    void AddVoteLocked(const CConsensusVote& vote, int64_t nNow) EXCLUSIVE_LOCKS_REQUIRED(cs);
    /** The lock, its requests, its votes and the outpoints locked to it. */
    void RemoveLockLocked(const uint256& txid) EXCLUSIVE_LOCKS_REQUIRED(cs);
    void EraseRequestLocked(CCappedMap<uint256, CStoredTx>& map, size_t& nBytes, const uint256& txid)
        EXCLUSIVE_LOCKS_REQUIRED(cs);
    /** An input of tx is locked to another transaction: both locks expire now. */
    bool CheckForConflictingLocksLocked(const CTransaction& tx, int64_t nNow) EXCLUSIVE_LOCKS_REQUIRED(cs);
    CLockCompletion CheckCompletionLocked(const uint256& txid, int64_t nNow) EXCLUSIVE_LOCKS_REQUIRED(cs);
    /** The mean of the stored spam times, truncated. */
    int64_t AverageUnrequestedVoteTimeLocked() const EXCLUSIVE_LOCKS_REQUIRED(cs);
    void EraseUnrequestedVoteTimeLocked(const uint256& hashCollateral) EXCLUSIVE_LOCKS_REQUIRED(cs);
};

/**
 * The node's instant locks. Guard: its own cs. Owner: start-up installs it behind the
 * locked-outpoint, lock-request and lock-vote seams and its messages in the instant-lock
 * slot; the maintenance thread expires it; the tests between cases clear it.
 */
extern CInstantLockStore instantLockStore;

#endif // ZELQUENT_MASTERNODE_INSTANTLOCKSTORE_H
