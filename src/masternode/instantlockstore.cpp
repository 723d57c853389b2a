/*
 * Holds requests, votes and locks in capped maps and turns six signatures plus a known request
 * into locked outpoints. Request and votes may come in either order: FileVote and CheckCompletion
 * both end in CheckCompletionLocked, which does nothing until both halves are here. Adding a
 * request does not complete a lock by itself, so CheckCompletion has to follow it. Locks that are
 * evicted or expire go through RemoveLockLocked, which keeps the maps and byte totals in step.
 * Methods ending in Locked expect cs to be held, and those that need cs_main release it before
 * taking cs.
 */
#include "masternode/instantlockstore.h"

#include "chain.h"
#include "chainstate.h"
#include "logging.h"
#include "mempoolaccept.h"
#include "utiltime.h"
#include "version.h"

#include <vector>

std::atomic<bool> fEnableVexliTX{true};
std::atomic<int> nVexliTXDepth{DEFAULT_INSTANT_LOCK_DEPTH};

CInstantLockStore instantLockStore;

// mapLockedOutpoints is a plain map and gets no cap here: its entries are made by completed locks
// and leave with them.
CInstantLockStore::CInstantLockStore()
    : mapLockRequests(MAX_LOCK_REQUESTS), mapRejectedLockRequests(MAX_REJECTED_REQUESTS), mapLockVotes(MAX_LOCK_VOTES),
      mapTransactionLocks(MAX_TRANSACTION_LOCKS), setUnrequestedLocks(MAX_UNREQUESTED_LOCKS),
      mapUnrequestedVoteTimes(MAX_UNREQUESTED_VOTE_TIMES)
{
}

bool CInstantLockStore::FindLockedOutpoint(const COutPoint& outpoint, uint256& txidLocking) const
{
    LOCK(cs);
    const auto it = mapLockedOutpoints.find(outpoint);
    if (it == mapLockedOutpoints.end())
        return false;
    // Written only on a hit; on a miss the caller's txidLocking keeps its old value.
    txidLocking = it->second;
    return true;
}

void CInstantLockStore::BlockRefusedForLock()
{
    LOCK(cs);
    // CheckCompletionLocked compares this time with the moment a refused request completes; 0
    // means no block has been refused since the last Clear.
    nLastLockRefusal = GetTimeOrMock();
}

// The pointer leads into the map's own entry, so it must not be used once cs is released or the
// entry is erased.
const CTransaction* CInstantLockStore::FindRequestLocked(const uint256& txid) const
{
    if (const CStoredTx* p = mapLockRequests.find(txid))
        return &p->tx;
    if (const CStoredTx* p = mapRejectedLockRequests.find(txid))
        return &p->tx;
    return nullptr;
}

// The nBytes reference must be the running total that belongs to map: RemoveLockLocked lowers that
// same member, and this is how the loop below makes progress. With a limit of 8,000,000, a total
// of 7,999,900 and a new request of 300 bytes, the oldest requests go until the total is at most
// 7,999,700. An empty map ends the loop whatever nSize is.
void CInstantLockStore::AddRequestLocked(CCappedMap<uint256, CStoredTx>& map, size_t& nBytes, size_t nMaxBytes,
                                         const CTransaction& tx, int64_t nNow)
{
    const uint256 txid = tx.GetHash();
    // A repeated request keeps its first time, so sending it again does not put off its pruning.
    if (map.count(txid))
        return;
    const size_t nSize = GetSerializeSize(tx, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    while (map.size() > 0 && (map.full() || nBytes + nSize > nMaxBytes)) {
        // A request leaves with its lock: a lock without its request could never lock
        // or release its outpoints.
        RemoveLockLocked(*map.Oldest());
    }
    map.insert(txid, CStoredTx{tx, nNow, nSize});
    nBytes += nSize;
    // With its request here the lock no longer counts against the budget of unrequested locks;
    // left marked, it could be pushed out by votes for unknown transactions.
    setUnrequestedLocks.erase(txid);
}

void CInstantLockStore::AddLockRequest(const CTransaction& tx)
{
    LOCK(cs);
    AddRequestLocked(mapLockRequests, nRequestBytes, MAX_REQUEST_BYTES, tx, GetTimeOrMock());
}

void CInstantLockStore::AddRejectedRequest(const CTransaction& tx)
{
    LOCK(cs);
    AddRequestLocked(mapRejectedLockRequests, nRejectedBytes, MAX_REQUEST_BYTES, tx, GetTimeOrMock());
}

void CInstantLockStore::MakeRoomForLockLocked()
{
    while (mapTransactionLocks.full())
        RemoveLockLocked(*mapTransactionLocks.Oldest());
}

int CInstantLockStore::CreateNewLock(const CTransaction& tx)
{
    int nLockHeight;
    {
        LOCK(cs_main);
        int nAge = 0;
        // Each input must be old enough, and walking backwards leaves nAge holding the first
        // input's age for the height below. With the tip at 1000 and a first input of age 6, the
        // lock height is 1000 + 4 - 6 = 998.
        for (auto it = tx.vin.rbegin(); it != tx.vin.rend(); ++it) {
            nAge = GetInputAge(*it);
            if (nAge < MIN_INPUT_AGE) {
                LogFormatted("CreateNewLock - Transaction not found / too new: %d / %s\n", nAge,
                             tx.GetHash().ToString());
                return 0;
            }
        }
        nLockHeight = chainActive.Height() + LOCK_HEIGHT_OFFSET - nAge;
    }
    const uint256 txid = tx.GetHash();
    const int64_t nNow = GetTimeOrMock();
    LOCK(cs);
    // Votes may have made this lock before the request came. Only the height is set: the expire
    // time stays, so repeated calls cannot prolong a lock.
    if (CTransactionLock* pLock = mapTransactionLocks.find(txid)) {
        pLock->nBlockHeight = nLockHeight;
        LogIfCategory("roruro", "CreateNewLock - Transaction Lock Exists %s !\n", txid.ToString());
        return nLockHeight;
    }
    LogFormatted("CreateNewLock - New Transaction Lock %s !\n", txid.ToString());
    MakeRoomForLockLocked();
    CTransactionLock lock;
    lock.nBlockHeight = nLockHeight;
    lock.txHash = txid;
    lock.nExpireTime = static_cast<int>(nNow + LOCK_SECONDS);
    lock.nDeadline = static_cast<int>(nNow + DEADLINE_SECONDS);
    mapTransactionLocks.insert(txid, lock);
    return nLockHeight;
}

int CInstantLockStore::CountLockSignatures(const uint256& txid) const
{
    // Since -1 also stands for a missing lock, 0 means that a lock exists but has no counted
    // signature yet.
    if (!fEnableVexliTX)
        return -1;
    LOCK(cs);
    const CTransactionLock* pLock = mapTransactionLocks.find(txid);
    return pLock == nullptr ? -1 : pLock->CountSignatures();
}

int CInstantLockStore::GetTransactionLockDepth(const uint256& txid) const
{
    LOCK(cs);
    const CTransactionLock* pLock = mapTransactionLocks.find(txid);
    // Only the signatures are looked at here, not whether the request has come and the outpoints
    // are locked.
    if (pLock == nullptr || pLock->CountSignatures() < SIGNATURES_REQUIRED)
        return 0;
    return nVexliTXDepth;
}

bool CInstantLockStore::HasRequest(const uint256& txid) const
{
    LOCK(cs);
    return FindRequestLocked(txid) != nullptr;
}

std::optional<CTransaction> CInstantLockStore::GetRequest(const uint256& txid) const
{
    LOCK(cs);
    const CStoredTx* p = mapLockRequests.find(txid);
    if (p == nullptr)
        return std::nullopt;
    // Returned as a copy, which stays valid after cs is released and the stored request is
    // evicted.
    return p->tx;
}

bool CInstantLockStore::HasVote(const uint256& hash) const
{
    LOCK(cs);
    return mapLockVotes.count(hash);
}

std::optional<CConsensusVote> CInstantLockStore::GetVote(const uint256& hash) const
{
    LOCK(cs);
    const CStoredVote* p = mapLockVotes.find(hash);
    if (p == nullptr)
        return std::nullopt;
    return p->vote;
}

std::optional<CTransactionLock> CInstantLockStore::GetLock(const uint256& txid) const
{
    LOCK(cs);
    const CTransactionLock* p = mapTransactionLocks.find(txid);
    if (p == nullptr)
        return std::nullopt;
    return *p;
}

// A vote evicted here is no longer found by its hash, but its lock's own list is not touched, so
// the signature count does not drop.
void CInstantLockStore::AddVoteLocked(const CConsensusVote& vote, int64_t nNow)
{
    if (mapLockVotes.full())
        mapLockVotes.erase(*mapLockVotes.Oldest());
    mapLockVotes.insert(vote.GetHash(), CStoredVote{vote, nNow});
}

void CInstantLockStore::AddOwnVote(const CConsensusVote& vote)
{
    LOCK(cs);
    // Erasing an entry with the same hash first gives the vote a fresh time and frees its place,
    // so a full map need not evict another vote.
    mapLockVotes.erase(vote.GetHash());
    AddVoteLocked(vote, GetTimeOrMock());
}

CVoteFiling CInstantLockStore::FileVote(const CConsensusVote& vote)
{
    CVoteFiling filing;
    const int64_t nNow = GetTimeOrMock();
    LOCK(cs);
    const uint256 hash = vote.GetHash();
    // A duplicate returns the default filing, all false, and neither the lock nor its completion
    // is looked at again.
    if (mapLockVotes.count(hash))
        return filing;
    AddVoteLocked(vote, nNow);
    filing.fFiled = true;
    filing.fRequested = FindRequestLocked(vote.txHash) != nullptr;

    CTransactionLock* pLock = mapTransactionLocks.find(vote.txHash);
    if (pLock == nullptr) {
        LogFormatted("RorurO::ProcessConsensusVote - New Transaction Lock %s !\n", vote.txHash.ToString());
        if (!filing.fRequested) {
            // Votes ahead of their request have a budget of their own.
            if (setUnrequestedLocks.full())
                RemoveLockLocked(*setUnrequestedLocks.Oldest());
            // The mark is dropped when the request arrives or the lock is removed.
            setUnrequestedLocks.insert(vote.txHash, true);
        }
        MakeRoomForLockLocked();
        // The lock height is left at its default here; CreateNewLock sets it when it finds this
        // lock.
        CTransactionLock lock;
        lock.txHash = vote.txHash;
        lock.nExpireTime = static_cast<int>(nNow + LOCK_SECONDS);
        lock.nDeadline = static_cast<int>(nNow + DEADLINE_SECONDS);
        mapTransactionLocks.insert(vote.txHash, lock);
        // The map holds its own copy, so the vote has to be added to that one and not to the local
        // lock.
        pLock = mapTransactionLocks.find(vote.txHash);
    } else {
        LogIfCategory("roruro", "RorurO::ProcessConsensusVote - Transaction Lock Exists %s !\n",
                      vote.txHash.ToString());
    }
    pLock->AddVote(vote);
    LogIfCategory("roruro", "RorurO::ProcessConsensusVote - Transaction Lock Votes %d - %s !\n",
                  pLock->CountSignatures(), hash.ToString());
    filing.completion = CheckCompletionLocked(vote.txHash, nNow);
    return filing;
}

// For the case where the votes came first: called once the request is stored, it completes a lock
// that FileVote had to leave waiting.
CLockCompletion CInstantLockStore::CheckCompletion(const uint256& txid)
{
    LOCK(cs);
    return CheckCompletionLocked(txid, GetTimeOrMock());
}

CLockCompletion CInstantLockStore::CheckCompletionLocked(const uint256& txid, int64_t nNow)
{
    CLockCompletion completion;
    CTransactionLock* pLock = mapTransactionLocks.find(txid);
    if (pLock == nullptr || pLock->fCompletionHandled || pLock->CountSignatures() < SIGNATURES_REQUIRED)
        return completion;
    // Without its request the inputs are unknown: the lock completes when it comes.
    const CTransaction* pTx = FindRequestLocked(txid);
    if (pTx == nullptr)
        return completion;
    LogIfCategory("roruro", "RorurO::ProcessConsensusVote - Transaction Lock Is Complete %s !\n", txid.ToString());
    // Set before the conflict check, so a lock that loses to a conflict is not tried again by
    // later votes either.
    pLock->fCompletionHandled = true;
    const CTransaction tx = *pTx;
    if (CheckForConflictingLocksLocked(tx, nNow))
        return completion;
    for (const CTxIn& txin : tx.vin)
        mapLockedOutpoints.emplace(txin.prevout, txid);
    completion.fCompleted = true;
    // The caller acts after cs is released, when the stored request may be gone, so it gets its
    // own copy.
    completion.txLocked = tx;
    if (mapRejectedLockRequests.count(txid)) {
        // Our pool refused it, perhaps for a block that spent its inputs another way:
        // that block goes again only when one was refused for a lock conflict lately.
        completion.fReprocess = nLastLockRefusal != 0 && nNow - nLastLockRefusal <= REPROCESS_WINDOW_SECONDS;
        // GetRequest reads only the accepted map, so this copy is what lets peers fetch the
        // completed transaction. The refused entry stays as well, and RemoveLockLocked clears
        // both.
        if (!mapLockRequests.count(txid))
            AddRequestLocked(mapLockRequests, nRequestBytes, MAX_REQUEST_BYTES, tx, nNow);
    }
    return completion;
}

// The search stops at the first input held by another transaction. Nothing is erased here: the
// other lock keeps its outpoints until ExpireTransactionLocks runs. That test is strict, so locks
// set to expire at 10,000 survive a pass at 10,000 and go in one at 10,001.
bool CInstantLockStore::CheckForConflictingLocksLocked(const CTransaction& tx, int64_t nNow)
{
    const uint256 txid = tx.GetHash();
    for (const CTxIn& txin : tx.vin) {
        const auto it = mapLockedOutpoints.find(txin.prevout);
        if (it == mapLockedOutpoints.end() || it->second == txid)
            continue;
        LogFormatted("RorurO::CheckForConflictingLocks - found two complete conflicting locks - removing both. %s %s",
                     txid.ToString(), it->second.ToString());
        if (CTransactionLock* pLock = mapTransactionLocks.find(txid))
            pLock->nExpireTime = static_cast<int>(nNow);
        if (CTransactionLock* pOther = mapTransactionLocks.find(it->second))
            pOther->nExpireTime = static_cast<int>(nNow);
        return true;
    }
    return false;
}

int64_t CInstantLockStore::AverageUnrequestedVoteTimeLocked() const
{
    const int64_t nCount = static_cast<int64_t>(mapUnrequestedVoteTimes.size());
    // The empty case is answered apart to avoid dividing by zero.
    return nCount == 0 ? 0 : nUnrequestedVoteTimeSum / nCount;
}

void CInstantLockStore::EraseUnrequestedVoteTimeLocked(const uint256& hashCollateral)
{
    if (const int64_t* pTime = mapUnrequestedVoteTimes.find(hashCollateral)) {
        // The sum is lowered first, because pTime points into the entry about to be erased.
        nUnrequestedVoteTimeSum -= *pTime;
        mapUnrequestedVoteTimes.erase(hashCollateral);
    }
}

// Each voter has a stored time 600 seconds after its last allowed vote, and is refused while that
// time is still ahead and more than 600 above the mean. Say it is 10,000, this voter's time is
// 10,600 and nine others stand at 9,000: the mean is 91,600 / 10 = 9160, and 10,600 - 9160 = 1440,
// so the vote is refused. From 10,600 on it is allowed whatever the mean. A refusal changes no
// time, so further attempts do not lengthen the wait.
bool CInstantLockStore::UnrequestedVoteAllowed(const uint256& hashCollateral)
{
    const int64_t nNow = GetTimeOrMock();
    LOCK(cs);
    if (!mapUnrequestedVoteTimes.count(hashCollateral)) {
        if (mapUnrequestedVoteTimes.full())
            EraseUnrequestedVoteTimeLocked(*mapUnrequestedVoteTimes.Oldest());
        // The entry is made before the test, so a first vote takes part in the mean it is measured
        // against.
        mapUnrequestedVoteTimes.insert(hashCollateral, nNow + UNREQUESTED_VOTE_SECONDS);
        nUnrequestedVoteTimeSum += nNow + UNREQUESTED_VOTE_SECONDS;
    }
    int64_t& nTime = *mapUnrequestedVoteTimes.find(hashCollateral);
    if (nTime > nNow && nTime - AverageUnrequestedVoteTimeLocked() > UNREQUESTED_VOTE_SECONDS)
        return false;
    // The sum takes the difference while nTime still holds the old value: moving 10,600 to 11,300
    // adds 700. Swapping these two lines would add nothing and let the mean drift.
    nUnrequestedVoteTimeSum += nNow + UNREQUESTED_VOTE_SECONDS - nTime;
    nTime = nNow + UNREQUESTED_VOTE_SECONDS;
    return true;
}

void CInstantLockStore::EraseRequestLocked(CCappedMap<uint256, CStoredTx>& map, size_t& nBytes, const uint256& txid)
{
    if (const CStoredTx* p = map.find(txid)) {
        // Takes off the size recorded when the request was added, so additions and removals cancel
        // exactly; an absent request changes nothing.
        nBytes -= p->nBytes;
        map.erase(txid);
    }
}

// The order matters: the inputs are read from the request and the vote hashes from the lock, so
// both must be used before they are erased. Either may be absent; a lock whose request never came
// has locked no outpoints.
void CInstantLockStore::RemoveLockLocked(const uint256& txid)
{
    if (const CTransaction* pTx = FindRequestLocked(txid)) {
        // Only what is locked to this transaction: an input it shares with an earlier
        // complete lock stays locked to that one.
        for (const CTxIn& txin : pTx->vin) {
            const auto it = mapLockedOutpoints.find(txin.prevout);
            if (it != mapLockedOutpoints.end() && it->second == txid)
                mapLockedOutpoints.erase(it);
        }
    }
    if (const CTransactionLock* pLock = mapTransactionLocks.find(txid)) {
        // The local masternode's vote is stored by AddOwnVote without joining this list, so it
        // stays behind until it is pruned by age.
        for (const CConsensusVote& vote : pLock->vecVotes)
            mapLockVotes.erase(vote.GetHash());
    }
    EraseRequestLocked(mapLockRequests, nRequestBytes, txid);
    EraseRequestLocked(mapRejectedLockRequests, nRejectedBytes, txid);
    mapTransactionLocks.erase(txid);
    setUnrequestedLocks.erase(txid);
}

void CInstantLockStore::ExpireTransactionLocks()
{
    {
        // Without a tip nothing expires. The scope ends here so that cs_main is not held during
        // the pruning.
        LOCK(cs_main);
        if (chainActive.Tip() == nullptr)
            return;
    }
    const int64_t nNow = GetTimeOrMock();
    LOCK(cs);
    // Keys are gathered first and removed afterwards, because removal changes the map being
    // walked.
    std::vector<uint256> vExpired;
    mapTransactionLocks.ForEach([&](const uint256& txid, const CTransactionLock& lock) {
        if (lock.nExpireTime < nNow)
            vExpired.push_back(txid);
    });
    for (const uint256& txid : vExpired) {
        LogFormatted("Removing old transaction lock %s\n", txid.ToString());
        RemoveLockLocked(txid);
    }

    // What no lock holds any more goes once it is older than a lock's lifetime.
    const int64_t nOldest = nNow - LOCK_SECONDS;
    std::vector<uint256> vOld;
    auto collectOldRequests = [&](const uint256& txid, const CStoredTx& stored) {
        if (stored.nTime < nOldest && !mapTransactionLocks.count(txid))
            vOld.push_back(txid);
    };
    mapLockRequests.ForEach(collectOldRequests);
    // A completed request may sit in both maps and be listed twice; the second removal then finds
    // nothing left to do.
    mapRejectedLockRequests.ForEach(collectOldRequests);
    for (const uint256& txid : vOld)
        RemoveLockLocked(txid);
    vOld.clear();
    mapLockVotes.ForEach([&](const uint256& hash, const CStoredVote& stored) {
        // A vote whose lock is still here stays, however old, and leaves with that lock.
        if (stored.nTime < nOldest && !mapTransactionLocks.count(stored.vote.txHash))
            vOld.push_back(hash);
    });
    for (const uint256& hash : vOld)
        mapLockVotes.erase(hash);
    vOld.clear();
    mapUnrequestedVoteTimes.ForEach([&](const uint256& hash, int64_t nTime) {
        // These times are stored 600 seconds ahead, so an entry goes once more than 4200 seconds
        // have passed since the voter's last allowed vote.
        if (nTime < nOldest)
            vOld.push_back(hash);
    });
    for (const uint256& hash : vOld)
        EraseUnrequestedVoteTimeLocked(hash);
}

// The byte totals and the time sum must be zeroed together with their maps, or later evictions and
// means would count entries that are gone. The two wallet settings are left as they are.
void CInstantLockStore::Clear()
{
    LOCK(cs);
    mapLockRequests.clear();
    mapRejectedLockRequests.clear();
    nRequestBytes = 0;
    nRejectedBytes = 0;
    mapLockVotes.clear();
    mapTransactionLocks.clear();
    setUnrequestedLocks.clear();
    mapLockedOutpoints.clear();
    mapUnrequestedVoteTimes.clear();
    nUnrequestedVoteTimeSum = 0;
    nLastLockRefusal = 0;
}

CInstantLockStore::Sizes CInstantLockStore::GetSizes() const
{
    LOCK(cs);
    // The values follow the field order of Sizes; all are size_t, so a swapped pair would still
    // compile. One hold of cs makes them a consistent snapshot.
    return Sizes{mapLockRequests.size(), mapRejectedLockRequests.size(), mapTransactionLocks.size(),
                 mapLockVotes.size(), mapLockedOutpoints.size(), mapUnrequestedVoteTimes.size()};
}
