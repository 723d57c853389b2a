#ifndef ZELQUENT_ADDRMAN_H
#define ZELQUENT_ADDRMAN_H

#include "logging.h"
#include "netbase.h"
#include "protocol.h"
#include "serialize.h"
#include "sync.h"
#include "uint256.h"

#include <cassert>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

/**
 * The address book of the peer network: every address heard of, in a "new" table
 * (never connected to successfully) and a "tried" table (at least one success). Both are
 * fixed arrays of buckets of 64 slots holding entry ids (-1 empty). Which bucket and slot
 * an address may take is fixed by keyed hashes over the address, its group and the group
 * of its source, under a secret 256-bit key: one source group reaches only 64 of the 1024
 * new buckets and one address group only 8 of the 256 tried buckets, and nobody who lacks
 * the key can aim at a slot.
 *
 * Invariants: every id in a slot is in mapInfo; an entry is either in the tried table
 * (fInTried, exactly one tried slot, nRefCount 0) or referenced by 1 to 8 new slots
 * (nRefCount that many), and one that is neither is deleted at once; nNew and nTried
 * count the two kinds; mapAddr maps each entry's address (without port) to its id, so an
 * address is known under one port only; vRandom holds each id once, at the entry's
 * nRandomPos.
 *
 * Saved form (peers.dat's payload, integers little endian):
 *   uint8 format version (1), uint8 key size (32), the 32-byte key, int32 nNew,
 *   int32 nTried, int32 new-bucket count XOR 2^30 (0x40000400), nNew entry records of
 *   the new table, nTried records of the tried table, then for each of the 1024 new
 *   buckets an int32 count and that many int32 indexes into the new records.
 *   Entry record (62 bytes): int32 stream version, uint32 nTime, uint64 nServices, 16
 *   address bytes, uint16 port big endian, 16 bytes of source, int64 nLastSuccess,
 *   int32 nAttempts.
 * A read accepts at most 65,536 new and 16,384 tried records and no address twice; any
 * failure leaves the manager empty with a fresh key.
 */

static const int ADDRMAN_TRIED_BUCKET_COUNT = 256;
static const int ADDRMAN_NEW_BUCKET_COUNT = 1024;
static const int ADDRMAN_BUCKET_SIZE = 64;
static const int ADDRMAN_TRIED_BUCKETS_PER_GROUP = 8;
static const int ADDRMAN_NEW_BUCKETS_PER_SOURCE_GROUP = 64;
static const int ADDRMAN_NEW_BUCKETS_PER_ADDRESS = 8;
static const int64_t ADDRMAN_HORIZON = 30 * 24 * 60 * 60;
static const int ADDRMAN_RETRIES = 3;
static const int ADDRMAN_MAX_FAILURES = 10;
static const int64_t ADDRMAN_MIN_FAIL = 7 * 24 * 60 * 60;
static const int ADDRMAN_GETADDR_MAX_PCT = 23;
static const int ADDRMAN_GETADDR_MAX = 2500;

/** One known address with what the manager keeps about it. */
class CAddrInfo : public CAddress
{
public:
    /** Our last connection attempt (seconds); 0 = never. Not saved. */
    int64_t nLastTry = 0;
    /** Whoever first told us of this address. */
    CNetAddr source;
    /** Our last successful connection (seconds); 0 = never. */
    int64_t nLastSuccess = 0;
    /** Attempts since the last success. */
    int32_t nAttempts = 0;
    /** New-table slots holding this entry. Not saved. */
    int32_t nRefCount = 0;
    /** In the tried table. Not saved. */
    bool fInTried = false;
    /** Index in vRandom; -1 until placed. Not saved. */
    int32_t nRandomPos = -1;

    CAddrInfo() = default;
    CAddrInfo(const CAddress& addrIn, const CNetAddr& sourceIn) : CAddress(addrIn), source(sourceIn) {}

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(*static_cast<CAddress*>(this), source, nLastSuccess, nAttempts);
    }

    /** The tried bucket: one of 8 that the address's group may use. */
    int GetTriedBucket(const uint256& nKey) const;
    /** The new bucket for a record from src: one of 64 that src's group may use. */
    int GetNewBucket(const uint256& nKey, const CNetAddr& src) const;
    int GetNewBucket(const uint256& nKey) const { return GetNewBucket(nKey, source); }
    /** The slot within a bucket of the new (fNew) or tried table. */
    int GetBucketPosition(const uint256& nKey, bool fNew, int nBucket) const;

    /** Not worth keeping or handing out at time nNow (nothing tried in the last minute is). */
    bool IsTerrible(int64_t nNow) const;
    /** Relative chance of being chosen: 0.66 per failed attempt (at most 8), 1% within 10 minutes of a try. */
    double GetChance(int64_t nNow) const;
};

class CAddrMan
{
public:
    CAddrMan();
    virtual ~CAddrMan();
    CAddrMan(const CAddrMan&) = delete;
    CAddrMan& operator=(const CAddrMan&) = delete;

    /** Number of entries. */
    int size() const;

    /** Adds or refreshes one record heard of from source; true when it is a new entry. */
    bool Add(const CAddress& addr, const CNetAddr& source, int64_t nTimePenalty = 0);
    /** Adds the records in order; true when any was new. */
    bool Add(const std::vector<CAddress>& vAddr, const CNetAddr& source, int64_t nTimePenalty = 0);
    /** A connection to addr (address and port) completed its handshake at nTime. */
    void Good(const CService& addr, int64_t nTime);
    /** We are trying to connect to addr at nTime. */
    void Attempt(const CService& addr, int64_t nTime);
    /** We are connected to addr: refreshes its last-seen time when older than 20 minutes. */
    void Connected(const CService& addr, int64_t nTime);
    /** A candidate to connect to (a default record when the table asked for is empty). */
    CAddrInfo Select(bool fNewOnly = false);
    /** At most 23% of the entries, at most 2500, in random order, none terrible. */
    std::vector<CAddress> GetAddr();

    /** Back to empty, with a fresh key. */
    void Clear();

    /** 0 when every invariant holds, else the number of the first one broken (tests, fuzzing). */
    int CheckInvariants() const;

    template <typename Stream>
    void Serialize(Stream& s) const;
    /** Replaces the content by the saved form; on any failure the manager is left empty
     *  with a fresh key and the failure is raised again. */
    template <typename Stream>
    void Unserialize(Stream& s);

protected:
    /** Uniform in [0, nMax) (0 when nMax <= 0): every bounded random draw of the manager
     *  (tests fix it). */
    virtual int RandomInt(int nMax) EXCLUSIVE_LOCKS_REQUIRED(cs);

private:
    // Taken under peers.dat's writer lock; the adjusted time's lock and the fast
    // generator's are taken under it (doc/lockorder.md).
    mutable CCriticalSection cs;

    int nIdCount GUARDED_BY(cs);
    std::map<int, CAddrInfo> mapInfo GUARDED_BY(cs);
    std::map<CNetAddr, int> mapAddr GUARDED_BY(cs);
    std::vector<int> vRandom GUARDED_BY(cs);
    int nTried GUARDED_BY(cs);
    int vvTried[ADDRMAN_TRIED_BUCKET_COUNT][ADDRMAN_BUCKET_SIZE] GUARDED_BY(cs);
    int nNew GUARDED_BY(cs);
    int vvNew[ADDRMAN_NEW_BUCKET_COUNT][ADDRMAN_BUCKET_SIZE] GUARDED_BY(cs);
    uint256 nKey GUARDED_BY(cs);
    /** Secure random words for RandomInt, drawn a block at a time: one generator call
     *  per block instead of one per draw, which dominated Select and GetAddr. */
    static const int RANDOM_POOL_WORDS = 64;
    uint64_t pRandomPool[RANDOM_POOL_WORDS] GUARDED_BY(cs);
    int nRandomPoolUsed GUARDED_BY(cs) = RANDOM_POOL_WORDS;

    void Clear_() EXCLUSIVE_LOCKS_REQUIRED(cs);
    CAddrInfo* Find(const CNetAddr& addr, int* pnId = nullptr) EXCLUSIVE_LOCKS_REQUIRED(cs);
    CAddrInfo* Create(const CAddress& addr, const CNetAddr& source, int* pnId) EXCLUSIVE_LOCKS_REQUIRED(cs);
    void SwapRandom(unsigned int nRndPos1, unsigned int nRndPos2) EXCLUSIVE_LOCKS_REQUIRED(cs);
    void Delete(int nId) EXCLUSIVE_LOCKS_REQUIRED(cs);
    void ClearNew(int nUBucket, int nUBucketPos) EXCLUSIVE_LOCKS_REQUIRED(cs);
    void MakeTried(CAddrInfo& info, int nId, const int* pnNewPositions) EXCLUSIVE_LOCKS_REQUIRED(cs);
    bool Add_(const CAddress& addr, const CNetAddr& source, int64_t nTimePenalty) EXCLUSIVE_LOCKS_REQUIRED(cs);
    void Good_(const CService& addr, int64_t nTime) EXCLUSIVE_LOCKS_REQUIRED(cs);
    CAddrInfo Select_(bool fNewOnly) EXCLUSIVE_LOCKS_REQUIRED(cs);
    /** A random occupied slot's entry of one table, or null when the table holds none. */
    const CAddrInfo* PickFromTable(bool fTried) EXCLUSIVE_LOCKS_REQUIRED(cs);
    template <typename Stream>
    void Unserialize_(Stream& s) EXCLUSIVE_LOCKS_REQUIRED(cs);
};

/**
 * The process-wide address manager, built on first use (it draws its key then) and
 * guarded by its own lock. Owner: start-up reads peers.dat into it, the network threads
 * feed and use it, DumpAddresses saves it; it lives until the process ends.
 */
CAddrMan& GetAddrMan();

/** Refreshes the last-seen time of a peer we are connected to, at the adjusted time. */
void AddressCurrentlyConnected(const CService& addr);

// --- the saved form ----------------------------------------------------------------

template <typename Stream>
void CAddrMan::Serialize(Stream& s) const
{
    LOCK(cs);
    const unsigned char nVersion = 1;
    const unsigned char nKeySize = 32;
    s << nVersion << nKeySize << nKey << nNew << nTried;
    const int nUBuckets = ADDRMAN_NEW_BUCKET_COUNT ^ (1 << 30);
    s << nUBuckets;

    // Entry id -> its index among the new records, for the bucket lists (hashed: a full
    // table looks up 65,536 slots).
    std::unordered_map<int, int> mapUnkIds;
    mapUnkIds.reserve(mapInfo.size());
    int nIds = 0;
    for (const auto& entry : mapInfo) {
        mapUnkIds[entry.first] = nIds;
        if (entry.second.nRefCount > 0) {
            assert(nIds != nNew); // "nIds != nNew": the counts agree with the records
            s << entry.second;
            nIds++;
        }
    }
    nIds = 0;
    for (const auto& entry : mapInfo) {
        if (entry.second.fInTried) {
            assert(nIds != nTried); // "nIds != nTried"
            s << entry.second;
            nIds++;
        }
    }
    for (int bucket = 0; bucket < ADDRMAN_NEW_BUCKET_COUNT; bucket++) {
        int nSize = 0;
        for (int i = 0; i < ADDRMAN_BUCKET_SIZE; i++) {
            if (vvNew[bucket][i] != -1)
                nSize++;
        }
        s << nSize;
        for (int i = 0; i < ADDRMAN_BUCKET_SIZE; i++) {
            if (vvNew[bucket][i] != -1)
                s << mapUnkIds[vvNew[bucket][i]];
        }
    }
}

template <typename Stream>
void CAddrMan::Unserialize(Stream& s)
{
    LOCK(cs);
    try {
        Unserialize_(s);
    } catch (...) {
        Clear_();
        throw;
    }
}

template <typename Stream>
void CAddrMan::Unserialize_(Stream& s)
{
    Clear_();

    unsigned char nVersion = 0;
    unsigned char nKeySize = 0;
    s >> nVersion >> nKeySize;
    if (nKeySize != 32)
        ThrowStreamFailure("Incorrect keysize in addrman deserialization");
    int nFileNew = 0;
    int nFileTried = 0;
    int nUBuckets = 0;
    s >> nKey >> nFileNew >> nFileTried >> nUBuckets;
    if (nVersion != 0)
        nUBuckets ^= (1 << 30);
    // Counts beyond what the tables can hold come from no manager; refusing them keeps
    // every later loop bounded by what was checked.
    if (nFileNew < 0 || nFileNew > ADDRMAN_NEW_BUCKET_COUNT * ADDRMAN_BUCKET_SIZE)
        ThrowStreamFailure("Corrupt addrman deserialization: new count out of range");
    if (nFileTried < 0 || nFileTried > ADDRMAN_TRIED_BUCKET_COUNT * ADDRMAN_BUCKET_SIZE)
        ThrowStreamFailure("Corrupt addrman deserialization: tried count out of range");
    const bool fBucketsKept = nVersion == 1 && nUBuckets == ADDRMAN_NEW_BUCKET_COUNT;

    nNew = nFileNew;
    for (int n = 0; n < nFileNew; n++) {
        CAddrInfo& info = mapInfo[n];
        s >> info;
        if (!mapAddr.emplace(info, n).second)
            ThrowStreamFailure("Corrupt addrman deserialization: address listed twice");
        info.nRandomPos = static_cast<int>(vRandom.size());
        vRandom.push_back(n);
        if (!fBucketsKept) {
            const int nUBucket = info.GetNewBucket(nKey);
            const int nUBucketPos = info.GetBucketPosition(nKey, true, nUBucket);
            if (vvNew[nUBucket][nUBucketPos] == -1) {
                vvNew[nUBucket][nUBucketPos] = n;
                info.nRefCount++;
            }
        }
    }
    nIdCount = nFileNew;

    int nLostTried = 0;
    for (int n = 0; n < nFileTried; n++) {
        CAddrInfo info;
        s >> info;
        const int nKBucket = info.GetTriedBucket(nKey);
        const int nKBucketPos = info.GetBucketPosition(nKey, false, nKBucket);
        if (vvTried[nKBucket][nKBucketPos] == -1) {
            if (mapAddr.count(info) != 0)
                ThrowStreamFailure("Corrupt addrman deserialization: address listed twice");
            info.nRandomPos = static_cast<int>(vRandom.size());
            info.fInTried = true;
            vRandom.push_back(nIdCount);
            mapInfo[nIdCount] = info;
            mapAddr[info] = nIdCount;
            vvTried[nKBucket][nKBucketPos] = nIdCount;
            nIdCount++;
            nTried++;
        } else {
            nLostTried++;
        }
    }

    for (int bucket = 0; bucket < nUBuckets; bucket++) {
        int nSize = 0;
        s >> nSize;
        for (int n = 0; n < nSize; n++) {
            int nIndex = 0;
            s >> nIndex;
            if (nIndex < 0 || nIndex >= nFileNew)
                continue;
            if (!fBucketsKept)
                continue; // another layout: the entries were placed by their source above
            CAddrInfo& info = mapInfo[nIndex];
            const int nUBucketPos = info.GetBucketPosition(nKey, true, bucket);
            if (vvNew[bucket][nUBucketPos] == -1 && info.nRefCount < ADDRMAN_NEW_BUCKETS_PER_ADDRESS) {
                info.nRefCount++;
                vvNew[bucket][nUBucketPos] = nIndex;
            }
        }
    }

    int nLostNew = 0;
    for (auto it = mapInfo.begin(); it != mapInfo.end();) {
        const int nId = it->first;
        const bool fUnplaced = !it->second.fInTried && it->second.nRefCount == 0;
        ++it;
        if (fUnplaced) {
            Delete(nId);
            nLostNew++;
        }
    }
    if (nLostNew + nLostTried > 0)
        LogIfCategory("addrman", "addrman lost %i new and %i tried addresses due to collisions\n", nLostNew, nLostTried);
}

#endif // ZELQUENT_ADDRMAN_H
