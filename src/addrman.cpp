#include "addrman.h"

#include "hashwriter.h"
#include "networkclock.h"
#include "random.h"

#include <algorithm>
#include <cmath>

namespace {

// The first 8 bytes of the double SHA-256, little endian.
uint64_t CheapHash(CHashWriter& ss)
{
    const uint256 hash = ss.GetHash();
    const unsigned char* p = hash.begin();
    uint64_t n = 0;
    for (int i = 7; i >= 0; i--)
        n = (n << 8) | p[i];
    return n;
}

// Slots probed at random before Select looks through the table in order: a sparse table
// is still served, and counts that disagree with the slots cannot make it spin.
const int MAX_SELECT_PROBES = 4096;

} // namespace

int CAddrInfo::GetTriedBucket(const uint256& nKey) const
{
    CHashWriter ss1(SER_TYPE_HASH, 0);
    ss1 << nKey << GetKey();
    const uint64_t hash1 = CheapHash(ss1);
    CHashWriter ss2(SER_TYPE_HASH, 0);
    ss2 << nKey << GetGroup() << uint64_t(hash1 % ADDRMAN_TRIED_BUCKETS_PER_GROUP);
    return static_cast<int>(CheapHash(ss2) % ADDRMAN_TRIED_BUCKET_COUNT);
}

int CAddrInfo::GetNewBucket(const uint256& nKey, const CNetAddr& src) const
{
    const std::vector<unsigned char> vchSourceGroup = src.GetGroup();
    CHashWriter ss1(SER_TYPE_HASH, 0);
    ss1 << nKey << GetGroup() << vchSourceGroup;
    const uint64_t hash1 = CheapHash(ss1);
    CHashWriter ss2(SER_TYPE_HASH, 0);
    ss2 << nKey << vchSourceGroup << uint64_t(hash1 % ADDRMAN_NEW_BUCKETS_PER_SOURCE_GROUP);
    return static_cast<int>(CheapHash(ss2) % ADDRMAN_NEW_BUCKET_COUNT);
}

int CAddrInfo::GetBucketPosition(const uint256& nKey, bool fNew, int nBucket) const
{
    CHashWriter ss(SER_TYPE_HASH, 0);
    ss << nKey << (fNew ? 'N' : 'K') << int32_t(nBucket) << GetKey();
    return static_cast<int>(CheapHash(ss) % ADDRMAN_BUCKET_SIZE);
}

bool CAddrInfo::IsTerrible(int64_t nNow) const
{
    if (nLastTry != 0 && nLastTry >= nNow - 60)
        return false; // tried in the last minute: never dropped
    const int64_t nSeen = nTime;
    if (nSeen > nNow + 10 * 60)
        return true; // came in a flying DeLorean
    if (nSeen == 0 || nNow - nSeen > ADDRMAN_HORIZON)
        return true; // not seen in recent history
    if (nLastSuccess == 0 && nAttempts >= ADDRMAN_RETRIES)
        return true; // tried several times and never a success
    if (nNow - nLastSuccess > ADDRMAN_MIN_FAIL && nAttempts >= ADDRMAN_MAX_FAILURES)
        return true; // many failures in the last week
    return false;
}

double CAddrInfo::GetChance(int64_t nNow) const
{
    double fChance = 1.0;
    const int64_t nSinceLastTry = std::max<int64_t>(nNow - nLastTry, 0);
    if (nSinceLastTry < 60 * 10)
        fChance *= 0.01; // tried in the last 10 minutes: deprioritise
    fChance *= std::pow(0.66, std::min(nAttempts, 8));
    return fChance;
}

CAddrMan::CAddrMan()
{
    LOCK(cs);
    Clear_();
}

CAddrMan::~CAddrMan()
{
    LOCK(cs);
    nKey = uint256();
    std::fill(pRandomPool, pRandomPool + RANDOM_POOL_WORDS, 0);
}

int CAddrMan::RandomInt(int nMax)
{
    if (nMax <= 0)
        return 0;
    // Words at or above the largest multiple of nMax would bias the result.
    const uint64_t nRange = (UINT64_MAX / static_cast<uint64_t>(nMax)) * static_cast<uint64_t>(nMax);
    uint64_t nRand;
    do {
        if (nRandomPoolUsed == RANDOM_POOL_WORDS) {
            GetRandBytes(reinterpret_cast<unsigned char*>(pRandomPool), sizeof(pRandomPool));
            nRandomPoolUsed = 0;
        }
        nRand = pRandomPool[nRandomPoolUsed];
        pRandomPool[nRandomPoolUsed++] = 0; // a used word is not kept
    } while (nRand >= nRange);
    return static_cast<int>(nRand % static_cast<uint64_t>(nMax));
}

void CAddrMan::Clear()
{
    LOCK(cs);
    Clear_();
}

void CAddrMan::Clear_()
{
    nKey = GetRandUint256();
    nIdCount = 0;
    nTried = 0;
    nNew = 0;
    mapInfo.clear();
    mapAddr.clear();
    vRandom.clear();
    std::fill(&vvNew[0][0], &vvNew[0][0] + ADDRMAN_NEW_BUCKET_COUNT * ADDRMAN_BUCKET_SIZE, -1);
    std::fill(&vvTried[0][0], &vvTried[0][0] + ADDRMAN_TRIED_BUCKET_COUNT * ADDRMAN_BUCKET_SIZE, -1);
}

int CAddrMan::size() const
{
    LOCK(cs);
    return static_cast<int>(vRandom.size());
}

CAddrInfo* CAddrMan::Find(const CNetAddr& addr, int* pnId)
{
    const auto it = mapAddr.find(addr);
    if (it == mapAddr.end())
        return nullptr;
    if (pnId != nullptr)
        *pnId = it->second;
    const auto it2 = mapInfo.find(it->second);
    return it2 != mapInfo.end() ? &it2->second : nullptr;
}

CAddrInfo* CAddrMan::Create(const CAddress& addr, const CNetAddr& source, int* pnId)
{
    const int nId = nIdCount++;
    CAddrInfo& info = mapInfo[nId] = CAddrInfo(addr, source);
    mapAddr[addr] = nId;
    info.nRandomPos = static_cast<int>(vRandom.size());
    vRandom.push_back(nId);
    if (pnId != nullptr)
        *pnId = nId;
    return &info;
}

void CAddrMan::SwapRandom(unsigned int nRndPos1, unsigned int nRndPos2)
{
    if (nRndPos1 == nRndPos2)
        return;
    assert(nRndPos1 < vRandom.size() && nRndPos2 < vRandom.size());
    const int nId1 = vRandom[nRndPos1];
    const int nId2 = vRandom[nRndPos2];
    assert(mapInfo.count(nId1) == 1);
    assert(mapInfo.count(nId2) == 1);
    mapInfo[nId1].nRandomPos = static_cast<int>(nRndPos2);
    mapInfo[nId2].nRandomPos = static_cast<int>(nRndPos1);
    vRandom[nRndPos1] = nId2;
    vRandom[nRndPos2] = nId1;
}

void CAddrMan::Delete(int nId)
{
    assert(mapInfo.count(nId) != 0);
    CAddrInfo& info = mapInfo[nId];
    assert(!info.fInTried);
    assert(info.nRefCount == 0);
    SwapRandom(static_cast<unsigned int>(info.nRandomPos), static_cast<unsigned int>(vRandom.size() - 1));
    vRandom.pop_back();
    mapAddr.erase(info);
    mapInfo.erase(nId);
    nNew--;
}

void CAddrMan::ClearNew(int nUBucket, int nUBucketPos)
{
    const int nId = vvNew[nUBucket][nUBucketPos];
    if (nId == -1)
        return;
    assert(mapInfo.count(nId) == 1);
    CAddrInfo& infoDelete = mapInfo[nId];
    assert(infoDelete.nRefCount > 0);
    infoDelete.nRefCount--;
    vvNew[nUBucket][nUBucketPos] = -1;
    if (infoDelete.nRefCount == 0)
        Delete(nId);
}

void CAddrMan::MakeTried(CAddrInfo& info, int nId, const int* pnNewPositions)
{
    // Out of every new slot it holds; pnNewPositions[b] is its slot in new bucket b.
    for (int bucket = 0; bucket < ADDRMAN_NEW_BUCKET_COUNT; bucket++) {
        const int pos = pnNewPositions[bucket];
        if (vvNew[bucket][pos] == nId) {
            vvNew[bucket][pos] = -1;
            info.nRefCount--;
        }
    }
    nNew--;
    assert(info.nRefCount == 0);

    const int nKBucket = info.GetTriedBucket(nKey);
    const int nKBucketPos = info.GetBucketPosition(nKey, false, nKBucket);
    if (vvTried[nKBucket][nKBucketPos] != -1) {
        // The occupant goes back to the new table, into its own source's slot.
        const int nIdEvict = vvTried[nKBucket][nKBucketPos];
        assert(mapInfo.count(nIdEvict) == 1);
        CAddrInfo& infoOld = mapInfo[nIdEvict];
        infoOld.fInTried = false;
        vvTried[nKBucket][nKBucketPos] = -1;
        nTried--;
        const int nUBucket = infoOld.GetNewBucket(nKey);
        const int nUBucketPos = infoOld.GetBucketPosition(nKey, true, nUBucket);
        ClearNew(nUBucket, nUBucketPos);
        assert(vvNew[nUBucket][nUBucketPos] == -1);
        infoOld.nRefCount = 1;
        vvNew[nUBucket][nUBucketPos] = nIdEvict;
        nNew++;
    }
    assert(vvTried[nKBucket][nKBucketPos] == -1);
    vvTried[nKBucket][nKBucketPos] = nId;
    nTried++;
    info.fInTried = true;
}

bool CAddrMan::Add_(const CAddress& addr, const CNetAddr& source, int64_t nTimePenalty)
{
    if (!addr.IsRoutable())
        return false;

    bool fNew = false;
    int nId = -1;
    CAddrInfo* pinfo = Find(addr, &nId);
    const int64_t nAddrTime = addr.nTime;
    if (pinfo != nullptr) {
        const bool fCurrentlyOnline = GetAdjustedTime() - nAddrTime < 24 * 60 * 60;
        const int64_t nUpdateInterval = fCurrentlyOnline ? 60 * 60 : 24 * 60 * 60;
        const int64_t nInfoTime = pinfo->nTime;
        if (nAddrTime != 0 && (nInfoTime == 0 || nInfoTime < nAddrTime - nUpdateInterval - nTimePenalty))
            pinfo->nTime = static_cast<uint32_t>(std::max<int64_t>(0, nAddrTime - nTimePenalty));
        pinfo->nServices |= addr.nServices;

        if (nAddrTime == 0 || (pinfo->nTime != 0 && nAddrTime <= int64_t(pinfo->nTime)))
            return false; // nothing new
        if (pinfo->fInTried)
            return false;
        if (pinfo->nRefCount >= ADDRMAN_NEW_BUCKETS_PER_ADDRESS)
            return false;
        // Each further new-table reference is twice as hard to get.
        if (pinfo->nRefCount > 0 && RandomInt(1 << pinfo->nRefCount) != 0)
            return false;
    } else {
        pinfo = Create(addr, source, &nId);
        pinfo->nTime = static_cast<uint32_t>(std::max<int64_t>(0, int64_t(pinfo->nTime) - nTimePenalty));
        nNew++;
        fNew = true;
    }

    const int nUBucket = pinfo->GetNewBucket(nKey, source);
    const int nUBucketPos = pinfo->GetBucketPosition(nKey, true, nUBucket);
    if (vvNew[nUBucket][nUBucketPos] != nId) {
        bool fInsert = vvNew[nUBucket][nUBucketPos] == -1;
        if (!fInsert) {
            const CAddrInfo& infoExisting = mapInfo[vvNew[nUBucket][nUBucketPos]];
            // A terrible occupant, or one held elsewhere too, gives way to a first reference.
            if (infoExisting.IsTerrible(GetAdjustedTime()) || (infoExisting.nRefCount > 1 && pinfo->nRefCount == 0))
                fInsert = true;
        }
        if (fInsert) {
            ClearNew(nUBucket, nUBucketPos);
            pinfo->nRefCount++;
            vvNew[nUBucket][nUBucketPos] = nId;
        } else if (pinfo->nRefCount == 0) {
            Delete(nId);
        }
    }
    return fNew;
}

bool CAddrMan::Add(const CAddress& addr, const CNetAddr& source, int64_t nTimePenalty)
{
    bool fRet;
    int nTriedNow;
    int nNewNow;
    {
        LOCK(cs);
        fRet = Add_(addr, source, nTimePenalty);
        nTriedNow = nTried;
        nNewNow = nNew;
    }
    if (fRet)
        LogIfCategory("addrman", "Added %s from %s: %i tried, %i new\n", addr.ToStringIPPort(), source.ToString(),
                      nTriedNow, nNewNow);
    return fRet;
}

bool CAddrMan::Add(const std::vector<CAddress>& vAddr, const CNetAddr& source, int64_t nTimePenalty)
{
    int nAdd = 0;
    int nTriedNow;
    int nNewNow;
    {
        LOCK(cs);
        for (const CAddress& addr : vAddr) {
            if (Add_(addr, source, nTimePenalty))
                nAdd++;
        }
        nTriedNow = nTried;
        nNewNow = nNew;
    }
    if (nAdd > 0)
        LogIfCategory("addrman", "Added %i addresses from %s: %i tried, %i new\n", nAdd, source.ToString(), nTriedNow,
                      nNewNow);
    return nAdd > 0;
}

void CAddrMan::Good_(const CService& addr, int64_t nTime)
{
    int nId = -1;
    CAddrInfo* pinfo = Find(addr, &nId);
    if (pinfo == nullptr || static_cast<const CService&>(*pinfo) != addr)
        return;

    pinfo->nLastSuccess = nTime;
    pinfo->nLastTry = nTime;
    pinfo->nAttempts = 0;
    if (pinfo->fInTried)
        return;

    // Its slot in every new bucket, hashed once for the search and for MakeTried.
    int pnPositions[ADDRMAN_NEW_BUCKET_COUNT];
    for (int bucket = 0; bucket < ADDRMAN_NEW_BUCKET_COUNT; bucket++)
        pnPositions[bucket] = pinfo->GetBucketPosition(nKey, true, bucket);
    const int nRnd = RandomInt(ADDRMAN_NEW_BUCKET_COUNT);
    bool fFound = false;
    for (int n = 0; n < ADDRMAN_NEW_BUCKET_COUNT && !fFound; n++) {
        const int nB = (n + nRnd) % ADDRMAN_NEW_BUCKET_COUNT;
        fFound = vvNew[nB][pnPositions[nB]] == nId;
    }
    if (!fFound)
        return;

    LogIfCategory("addrman", "Moving %s to tried\n", addr.ToString());
    MakeTried(*pinfo, nId, pnPositions);
}

void CAddrMan::Good(const CService& addr, int64_t nTime)
{
    LOCK(cs);
    Good_(addr, nTime);
}

void CAddrMan::Attempt(const CService& addr, int64_t nTime)
{
    LOCK(cs);
    CAddrInfo* pinfo = Find(addr);
    if (pinfo == nullptr || static_cast<const CService&>(*pinfo) != addr)
        return;
    pinfo->nLastTry = nTime;
    pinfo->nAttempts++;
}

void CAddrMan::Connected(const CService& addr, int64_t nTime)
{
    LOCK(cs);
    CAddrInfo* pinfo = Find(addr);
    if (pinfo == nullptr || static_cast<const CService&>(*pinfo) != addr)
        return;
    if (nTime - int64_t(pinfo->nTime) > 20 * 60)
        pinfo->nTime = static_cast<uint32_t>(nTime);
}

const CAddrInfo* CAddrMan::PickFromTable(bool fTried)
{
    const int nBuckets = fTried ? ADDRMAN_TRIED_BUCKET_COUNT : ADDRMAN_NEW_BUCKET_COUNT;
    auto slot = [&](int b, int p) -> int { return fTried ? vvTried[b][p] : vvNew[b][p]; };
    unsigned int nBucket = static_cast<unsigned int>(RandomInt(nBuckets));
    unsigned int nPos = static_cast<unsigned int>(RandomInt(ADDRMAN_BUCKET_SIZE));
    int nProbes = 0;
    while (slot(nBucket, nPos) == -1) {
        if (++nProbes > MAX_SELECT_PROBES) {
            // Sparse (or inconsistent): the first occupied slot from here on, in order.
            for (int n = 0; n < nBuckets * ADDRMAN_BUCKET_SIZE; n++) {
                const int nSlot = (static_cast<int>(nBucket) * ADDRMAN_BUCKET_SIZE + static_cast<int>(nPos) + n) %
                                  (nBuckets * ADDRMAN_BUCKET_SIZE);
                const int nId = slot(nSlot / ADDRMAN_BUCKET_SIZE, nSlot % ADDRMAN_BUCKET_SIZE);
                if (nId != -1) {
                    const auto it = mapInfo.find(nId);
                    return it != mapInfo.end() ? &it->second : nullptr;
                }
            }
            return nullptr;
        }
        nBucket = (nBucket + FastRandom32()) % nBuckets;
        nPos = (nPos + FastRandom32()) % ADDRMAN_BUCKET_SIZE;
    }
    const auto it = mapInfo.find(slot(nBucket, nPos));
    return it != mapInfo.end() ? &it->second : nullptr;
}

CAddrInfo CAddrMan::Select_(bool fNewOnly)
{
    if (vRandom.empty())
        return CAddrInfo();
    if (fNewOnly && nNew == 0)
        return CAddrInfo();

    const bool fTried = !fNewOnly && nTried > 0 && (nNew == 0 || RandomInt(2) == 0);
    const int64_t nNow = GetAdjustedTime();
    double fChanceFactor = 1.0;
    while (true) {
        const CAddrInfo* pinfo = PickFromTable(fTried);
        if (pinfo == nullptr)
            return CAddrInfo();
        // The factor grows by 1.2 each round, so even the least likely entry is taken soon.
        if (RandomInt(1 << 30) < fChanceFactor * pinfo->GetChance(nNow) * (1 << 30))
            return *pinfo;
        fChanceFactor *= 1.2;
    }
}

CAddrInfo CAddrMan::Select(bool fNewOnly)
{
    LOCK(cs);
    return Select_(fNewOnly);
}

std::vector<CAddress> CAddrMan::GetAddr()
{
    LOCK(cs);
    std::vector<CAddress> vAddr;
    size_t nNodes = ADDRMAN_GETADDR_MAX_PCT * vRandom.size() / 100;
    if (nNodes > ADDRMAN_GETADDR_MAX)
        nNodes = ADDRMAN_GETADDR_MAX;
    const int64_t nNow = GetAdjustedTime();
    for (size_t n = 0; n < vRandom.size() && vAddr.size() < nNodes; n++) {
        const size_t nRndPos = static_cast<size_t>(RandomInt(static_cast<int>(vRandom.size() - n))) + n;
        SwapRandom(static_cast<unsigned int>(n), static_cast<unsigned int>(nRndPos));
        assert(mapInfo.count(vRandom[n]) == 1);
        const CAddrInfo& ai = mapInfo[vRandom[n]];
        if (!ai.IsTerrible(nNow))
            vAddr.push_back(ai);
    }
    return vAddr;
}

int CAddrMan::CheckInvariants() const
{
    LOCK(cs);
    if (vRandom.size() != mapInfo.size() || mapAddr.size() != mapInfo.size())
        return 1;
    std::map<int, int> mapNewRefs;
    for (int b = 0; b < ADDRMAN_NEW_BUCKET_COUNT; b++) {
        for (int p = 0; p < ADDRMAN_BUCKET_SIZE; p++) {
            const int nId = vvNew[b][p];
            if (nId == -1)
                continue;
            const auto it = mapInfo.find(nId);
            if (it == mapInfo.end() || it->second.fInTried)
                return 2;
            if (it->second.GetBucketPosition(nKey, true, b) != p)
                return 3;
            mapNewRefs[nId]++;
        }
    }
    int nTriedSeen = 0;
    for (int b = 0; b < ADDRMAN_TRIED_BUCKET_COUNT; b++) {
        for (int p = 0; p < ADDRMAN_BUCKET_SIZE; p++) {
            const int nId = vvTried[b][p];
            if (nId == -1)
                continue;
            const auto it = mapInfo.find(nId);
            if (it == mapInfo.end() || !it->second.fInTried)
                return 4;
            if (it->second.GetTriedBucket(nKey) != b || it->second.GetBucketPosition(nKey, false, b) != p)
                return 5;
            nTriedSeen++;
        }
    }
    int nNewSeen = 0;
    int nTriedFlags = 0;
    for (const auto& entry : mapInfo) {
        const CAddrInfo& info = entry.second;
        if (info.nRandomPos < 0 || static_cast<size_t>(info.nRandomPos) >= vRandom.size() ||
            vRandom[info.nRandomPos] != entry.first)
            return 6;
        const auto itAddr = mapAddr.find(info);
        if (itAddr == mapAddr.end() || itAddr->second != entry.first)
            return 7;
        const auto itRefs = mapNewRefs.find(entry.first);
        const int nRefs = itRefs == mapNewRefs.end() ? 0 : itRefs->second;
        if (nRefs != info.nRefCount || nRefs > ADDRMAN_NEW_BUCKETS_PER_ADDRESS)
            return 8;
        if (info.fInTried == (nRefs > 0))
            return 9; // in both tables, or in neither
        if (info.fInTried)
            nTriedFlags++;
        else
            nNewSeen++;
    }
    if (nTriedSeen != nTriedFlags || nTriedFlags != nTried || nNewSeen != nNew)
        return 10;
    return 0;
}

CAddrMan& GetAddrMan()
{
    static CAddrMan addrman;
    return addrman;
}

void AddressCurrentlyConnected(const CService& addr) { GetAddrMan().Connected(addr, GetAdjustedTime()); }
