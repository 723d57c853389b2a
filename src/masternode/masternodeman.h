#ifndef ZELQUENT_MASTERNODE_MASTERNODEMAN_H
#define ZELQUENT_MASTERNODE_MASTERNODEMAN_H

// The masternode list: one entry per collateral outpoint, in order of addition, with the
// broadcasts and pings seen, and the ranks and counts the rest of the masternode network
// asks for.
//
// Lookups answer copies; a change to a listed entry runs under the list's lock
// (Modify). The entry checks' collateral test waits for mempool.cs, so it runs before the
// lock is taken (order cs_main, mempool.cs, then cs): the public operations that check
// entries must not be called while cs is held, which only the list itself can do.

#include "chainlocks.h"
#include "masternode/masternode.h"
#include "masternode/masternodebroadcast.h"
#include "masternode/masternodeping.h"
#include "masternode/seenmap.h"
#include "netbase.h"
#include "payeerefusals.h"
#include "primitives/transaction.h"
#include "pubkey.h"
#include "script/script.h"
#include "serialize.h"
#include "sync.h"
#include "uint256.h"
#include "utiltime.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CMasternodeMan
{
public:
    /** Seen broadcasts and pings are dropped this long after we received them. */
    static constexpr int64_t SEEN_EXPIRY_SECONDS = 15600;
    /** Caps of the seen records: several times what 5,000 masternodes send in the expiry
     *  time (one broadcast each, a ping per 10 minutes). */
    static constexpr size_t MAX_SEEN_BROADCASTS = 20000;
    static constexpr size_t MAX_SEEN_PINGS = 200000;
    static constexpr size_t MAX_REJECTED = 50000;
    /** Outpoints whose entries we asked for and do not ask again for yet. */
    static constexpr size_t MAX_ASKED_FOR_ENTRIES = 20000;

    CMasternodeMan();

    std::optional<CMasternode> Find(const CTxIn& vin) const LOCKS_EXCLUDED(cs);
    std::optional<CMasternode> Find(const CPubKey& pubKeyMasternode) const LOCKS_EXCLUDED(cs);
    std::optional<CMasternode> Find(const CScript& payee) const LOCKS_EXCLUDED(cs);
    bool Has(const CTxIn& vin) const LOCKS_EXCLUDED(cs);
    /** Runs fn(entry) under cs on the entry of vin's outpoint; false when none is listed.
     *  fn must not check entries nor call back into the list's checking operations. */
    template <typename F>
    bool Modify(const CTxIn& vin, F fn) LOCKS_EXCLUDED(cs)
    {
        LOCK(cs);
        CMasternode* pmn = FindLocked(vin.prevout);
        if (pmn == nullptr)
            return false;
        const COutPoint outpointBefore = pmn->vin.prevout;
        const RankedFields before = RankedFieldsOf(*pmn);
        fn(*pmn);
        // A ping alone leaves the ranks as they are; only what they read drops them.
        if (pmn->vin.prevout != outpointBefore)
            ListChanged();
        else if (!(RankedFieldsOf(*pmn) == before))
            RanksChanged();
        return true;
    }

    /** Appends a copy of an ENABLED entry whose outpoint is not listed; else false. */
    bool Add(const CMasternode& mn) LOCKS_EXCLUDED(cs);
    /** Removes the entry whose input matches in outpoint, script and sequence. */
    void Remove(const CTxIn& vin) LOCKS_EXCLUDED(cs);
    /** The state check of every entry, the collateral tests run outside cs. */
    void Check(bool fForce = false) LOCKS_EXCLUDED(cs);
    /** The state check of the entry of vin's outpoint only. */
    void CheckEntry(const CTxIn& vin, bool fForce = false) LOCKS_EXCLUDED(cs);
    /** The listed entry takes a broadcast newer than its own (false when none is listed or
     *  the broadcast is not newer), then the broadcast's ping when it passes the ping check
     *  against the entry as updated; that ping joins the seen pings. */
    bool ApplyNewerBroadcast(const CMasternodeBroadcast& mnb) LOCKS_EXCLUDED(cs);
    /** Drops entries in REMOVE or VIN_SPENT (EXPIRED when forced) or below the payments'
     *  protocol, their seen broadcasts and asked-for records; expired asked-for records;
     *  seen broadcasts and pings received more than SEEN_EXPIRY_SECONDS ago. */
    void CheckAndRemove(bool fForceExpiredRemoval = false) LOCKS_EXCLUDED(cs);
    void Clear() LOCKS_EXCLUDED(cs);

    /** Takes a broadcast the caller has accepted (a local start or relay): its ping and
     *  itself join the seen records, then the listed entry takes it as newer or a new
     *  entry is added. */
    void UpdateMasternodeList(const CMasternodeBroadcast& mnb) LOCKS_EXCLUDED(cs);

    /** ENABLED entries at or above the protocol (-1: the payments' minimum), checked first. */
    int CountEnabled(int nProtocolVersion = -1) LOCKS_EXCLUDED(cs);
    /** ENABLED entries at or above the active protocol and, while payment enforcement is
     *  on, announced at least 8,000 s ago; checked first. */
    int CountMatureEnabled() LOCKS_EXCLUDED(cs);
    /** Adds every entry, checked, to the counter of its address host's network class;
     *  other classes are not counted. */
    void CountByNetwork(int& nIPv4, int& nIPv6, int& nOnion) LOCKS_EXCLUDED(cs);
    size_t size() const LOCKS_EXCLUDED(cs);
    /** Every entry, checked, as copies. */
    std::vector<CMasternode> GetAllEntries() LOCKS_EXCLUDED(cs);
    /** Every entry as it stands, unchecked, as copies. */
    std::vector<CMasternode> GetEntries() const LOCKS_EXCLUDED(cs);

    // Ranks order entries by their score for the height, largest first; equal scores by
    // the outpoint, smallest first, so every node ranks alike. GetRank and GetByRank keep
    // their rankings for the same height, score block and tip until the list changes.

    /** The ENABLED entry at or above minProtocol with the best non-zero score. */
    std::optional<CMasternode> FindTopScoring(int64_t nBlockHeight, int minProtocol)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main) LOCKS_EXCLUDED(cs);
    /** The 1-based rank of vin's outpoint, -1 when it is not ranked or the height has no
     *  score block. */
    int GetRank(const CTxIn& vin, int64_t nBlockHeight, int minProtocol, bool fOnlyActive = true)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main) LOCKS_EXCLUDED(cs);
    std::optional<CMasternode> GetByRank(int nRank, int64_t nBlockHeight, int minProtocol, bool fOnlyActive)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main) LOCKS_EXCLUDED(cs);
    /** Every entry at or above minProtocol with its rank; entries not ENABLED after the
     *  enabled ones. Empty when the height has no score block. */
    std::vector<std::pair<int, CMasternode>> GetRanks(int64_t nBlockHeight, int minProtocol)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main) LOCKS_EXCLUDED(cs);

    /** The next masternode to be paid at the height: of the ENABLED entries at the
     *  payments' protocol, not scheduled for the next blocks, with a collateral as old as
     *  the enabled count (and, filtering, announced long enough ago; fewer than a third
     *  left drops the filter), the longest unpaid tenth, best scored for the height - 100.
     *  nCount: the candidates. Works on copies: the collateral ages are read with the list
     *  lock released. */
    std::optional<CMasternode> SelectNextPayee(int nBlockHeight, bool fFilterSigTime, int& nCount)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main) LOCKS_EXCLUDED(cs);

    /** A random ENABLED entry (as it stands, unchecked) at or above the protocol (-1: the
     *  payments' minimum) whose outpoint is not excluded; none when the enabled count
     *  does not exceed the exclusions. */
    std::optional<CMasternode> FindRandomNotInVec(const std::vector<CTxIn>& vecToExclude, int nProtocolVersion = -1)
        LOCKS_EXCLUDED(cs);
    /** The same for a given draw from [0, enabled count - exclusions): draws 0 and 1 both
     *  answer the first eligible entry. */
    std::optional<CMasternode> FindNotInVec(const std::vector<CTxIn>& vecToExclude, int nProtocolVersion,
                                            int nDraw) LOCKS_EXCLUDED(cs);

    /** Seen broadcasts and pings, stamped with the local receive time; an existing hash
     *  stays as it was (false). */
    bool AddSeenBroadcast(const CMasternodeBroadcast& mnb) LOCKS_EXCLUDED(cs);
    bool AddSeenPing(const CMasternodePing& mnp) LOCKS_EXCLUDED(cs);
    bool HasSeenBroadcast(const uint256& hash) const LOCKS_EXCLUDED(cs);
    bool HasSeenPing(const uint256& hash) const LOCKS_EXCLUDED(cs);
    std::optional<CMasternodeBroadcast> GetSeenBroadcast(const uint256& hash) const LOCKS_EXCLUDED(cs);
    std::optional<CMasternodePing> GetSeenPing(const uint256& hash) const LOCKS_EXCLUDED(cs);
    void EraseSeenBroadcast(const uint256& hash) LOCKS_EXCLUDED(cs);
    /** Sets the ping of the seen broadcast of that hash, when held. */
    void UpdateSeenBroadcastPing(const uint256& hash, const CMasternodePing& mnp) LOCKS_EXCLUDED(cs);
    /** Refused messages by the digest of their whole wire form (the seen hashes leave the
     *  signatures out, so a forgery must not stand for the genuine message). Capped. */
    void AddRejected(const uint256& hashMessage) LOCKS_EXCLUDED(cs);
    bool IsRejected(const uint256& hashMessage) const LOCKS_EXCLUDED(cs);
    size_t SeenPingCount() const LOCKS_EXCLUDED(cs);

    /** Asked-for records: times until which a peer may not ask us, we do not ask a peer,
     *  and we do not ask for an entry again. */
    void SetAskedUsForList(const CNetAddr& addr, int64_t nUntil) LOCKS_EXCLUDED(cs);
    std::optional<int64_t> AskedUsForListUntil(const CNetAddr& addr) const LOCKS_EXCLUDED(cs);
    void SetWeAskedForList(const CNetAddr& addr, int64_t nUntil) LOCKS_EXCLUDED(cs);
    std::optional<int64_t> WeAskedForListUntil(const CNetAddr& addr) const LOCKS_EXCLUDED(cs);
    /** False, nothing stored, when MAX_ASKED_FOR_ENTRIES outpoints are held and this is
     *  not one of them: peers name the outpoints. */
    bool SetWeAskedForEntry(const COutPoint& outpoint, int64_t nUntil) LOCKS_EXCLUDED(cs);
    std::optional<int64_t> WeAskedForEntryUntil(const COutPoint& outpoint) const LOCKS_EXCLUDED(cs);

    /** The mixing-queue counter (kept, written and reset here). */
    std::atomic<int64_t> nDsqCount{0};

    std::string ToString() const LOCKS_EXCLUDED(cs);

    /** Rankings built since the list was made, for the rank cache's tests and benchmark. */
    uint64_t RankingsBuilt() const LOCKS_EXCLUDED(cs);

    // The stored form (mncache.dat's body): the entries, the three asked-for maps,
    // nDsqCount, then the seen broadcasts and pings, each by its hash. Receive times are
    // not stored: a loaded object counts as received at the load; each is filed under the
    // hash it has, whatever hash the file gives, and the caps hold.
    template <typename Stream>
    void Serialize(Stream& s) const LOCKS_EXCLUDED(cs)
    {
        LOCK(cs);
        s << vEntries << mapAskedUsForList << mapWeAskedForList << mapWeAskedForEntry << nDsqCount.load();
        SerializeSeen(s, mapSeenBroadcast);
        SerializeSeen(s, mapSeenPing);
    }
    template <typename Stream>
    void Unserialize(Stream& s) LOCKS_EXCLUDED(cs)
    {
        std::vector<CMasternode> vEntriesIn;
        std::map<CNetAddr, int64_t> mapAskedUsIn, mapWeAskedIn;
        std::map<COutPoint, int64_t> mapWeAskedEntryIn;
        int64_t nDsqCountIn = 0;
        s >> vEntriesIn >> mapAskedUsIn >> mapWeAskedIn >> mapWeAskedEntryIn >> nDsqCountIn;
        const int64_t nNow = GetTimeOrMock();
        CSeenMap<CMasternodeBroadcast> mapSeenBroadcastIn(MAX_SEEN_BROADCASTS);
        CSeenMap<CMasternodePing> mapSeenPingIn(MAX_SEEN_PINGS);
        UnserializeSeen(s, mapSeenBroadcastIn, nNow);
        UnserializeSeen(s, mapSeenPingIn, nNow);
        LOCK(cs);
        vEntries = std::move(vEntriesIn);
        mapAskedUsForList = std::move(mapAskedUsIn);
        mapWeAskedForList = std::move(mapWeAskedIn);
        mapWeAskedForEntry = std::move(mapWeAskedEntryIn);
        nDsqCount = nDsqCountIn;
        mapSeenBroadcast = std::move(mapSeenBroadcastIn);
        mapSeenPing = std::move(mapSeenPingIn);
        ListChanged();
    }

private:
    /** Guards the entries and the maps; below cs_main and mempool.cs, see doc/lockorder.md. */
    mutable CCriticalSection cs;
    std::vector<CMasternode> vEntries GUARDED_BY(cs);
    std::map<CNetAddr, int64_t> mapAskedUsForList GUARDED_BY(cs);
    std::map<CNetAddr, int64_t> mapWeAskedForList GUARDED_BY(cs);
    std::map<COutPoint, int64_t> mapWeAskedForEntry GUARDED_BY(cs);
    CSeenMap<CMasternodeBroadcast> mapSeenBroadcast GUARDED_BY(cs);
    CSeenMap<CMasternodePing> mapSeenPing GUARDED_BY(cs);
    CSeenMap<bool> setRejected GUARDED_BY(cs);

    CMasternode* FindLocked(const COutPoint& outpoint) EXCLUSIVE_LOCKS_REQUIRED(cs);
    const CMasternode* FindLocked(const COutPoint& outpoint) const EXCLUSIVE_LOCKS_REQUIRED(cs);
    int CountEnabledLocked(int nProtocolVersion) const EXCLUSIVE_LOCKS_REQUIRED(cs);
    /** Every entry's check, or the entry of *pOnly's outpoint only. */
    void CheckEntries(const COutPoint* pOnly, bool fForce) LOCKS_EXCLUDED(cs);

    template <typename Stream, typename T>
    static void SerializeSeen(Stream& s, const CSeenMap<T>& map)
    {
        WriteCompactSize(s, map.size());
        map.ForEach([&s](const uint256& hash, const T& value) { s << hash << value; });
    }
    template <typename Stream, typename T>
    static void UnserializeSeen(Stream& s, CSeenMap<T>& map, int64_t nReceived)
    {
        const uint64_t nCount = ReadCompactSize(s);
        for (uint64_t i = 0; i < nCount; i++) {
            uint256 hash;
            T value;
            s >> hash >> value;
            map.Insert(value.GetHash(), value, nReceived);
        }
    }

    /** The fields of an entry the rankings read (besides the outpoint). */
    struct RankedFields {
        int32_t nState;
        int64_t sigTime;
        int32_t nProtocolVersion;
        bool operator==(const RankedFields& other) const
        {
            return nState == other.nState && sigTime == other.sigTime && nProtocolVersion == other.nProtocolVersion;
        }
    };
    static RankedFields RankedFieldsOf(const CMasternode& mn) { return {mn.nState, mn.sigTime, mn.nProtocolVersion}; }

    /** Every change of a ranked field drops the cached rankings. */
    void RanksChanged() EXCLUSIVE_LOCKS_REQUIRED(cs) { rankCache.clear(); }
    /** A change of the entries, their order or an outpoint also drops the outpoint index
     *  (rebuilt on the next lookup), and changes the payee view: the budget thresholds
     *  count the enabled entries. */
    void ListChanged() EXCLUSIVE_LOCKS_REQUIRED(cs)
    {
        RanksChanged();
        fIndexBuilt = false;
        NotePayeeViewChange();
    }

    /** A digest of each outpoint with its vEntries' position, sorted, for FindLocked. */
    mutable std::vector<std::pair<uint64_t, size_t>> vIndex GUARDED_BY(cs);
    mutable bool fIndexBuilt GUARDED_BY(cs) = false;

    struct ScoredEntry {
        uint256 score;
        uint32_t nKey; // compact form of score, or a fixed key
        const CMasternode* pmn;
    };

    /** What a ranking depends on besides the list itself. */
    struct RankingKey {
        int64_t nBlockHeight;
        int minProtocol;
        bool fOnlyActive;
        bool fAgeFilter;
        uint256 hashScoreBlock;
        uint256 hashTip;
        bool operator<(const RankingKey& other) const;
    };
    /** A ranking keeps the order of its best RANKS_KEPT entries only (votes come from the
     *  best ten, twenty with drift between nodes), so that the rankings of a whole vote
     *  window fit; a rank below them is counted when asked for. */
    struct Ranking {
        /** vEntries' positions of the best ranked, best first. */
        std::vector<uint32_t> vHead;
        /** By vEntries' position: whether the entry is ranked at all. */
        std::vector<bool> vRanked;
        size_t nRanked = 0;
        /** Valid while the adjusted time is in [nBuiltTime, nValidUntil): at nValidUntil
         *  an entry left out for its age becomes old enough. */
        int64_t nBuiltTime = 0;
        int64_t nValidUntil = 0;
    };
    static constexpr size_t RANKS_KEPT = 32;
    /** Rankings of one tip (a new tip drops the others): a whole vote window, 1.25 times
     *  the entries plus 20 heights, for lists of up to 16,000 entries. */
    static constexpr size_t MAX_CACHED_RANKINGS = 20000;
    /** The ranking for the key, built when the cache has none valid at nNow. */
    const Ranking& GetRanking(const RankingKey& key, int64_t nNow) EXCLUSIVE_LOCKS_REQUIRED(cs, cs_main);
    /** The ranked entries of the key, scored, unsorted; lowers nValidUntil to the time the
     *  first entry left out for its age comes of age. */
    std::vector<ScoredEntry> ScoreEntries(const RankingKey& key, int64_t nNow, int64_t& nValidUntil) const
        EXCLUSIVE_LOCKS_REQUIRED(cs, cs_main);
    /** The key of the height's ranking; false when the height has no score block and
     *  fNeedScoreBlock is set. */
    static bool MakeRankingKey(RankingKey& key, int64_t nBlockHeight, int minProtocol, bool fOnlyActive,
                               bool fAgeFilter, bool fNeedScoreBlock) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    std::map<RankingKey, Ranking> rankCache GUARDED_BY(cs);
    uint256 hashRankCacheTip GUARDED_BY(cs);
    uint64_t nRankingsBuilt GUARDED_BY(cs) = 0;

    /** Largest key first, then largest score, then the smallest outpoint. */
    static bool ScoresBefore(const ScoredEntry& a, const ScoredEntry& b);
    static void SortByScore(std::vector<ScoredEntry>& vScored);
};

/**
 * The masternode list. Guard: its own cs. Owner: the masternode messages and the
 * maintenance thread change it; payments, sync and RPC read it; the tests between cases
 * clear it.
 */
extern CMasternodeMan masternodeMan;

#endif // ZELQUENT_MASTERNODE_MASTERNODEMAN_H
