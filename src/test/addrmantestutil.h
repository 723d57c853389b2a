#ifndef ZELQUENT_TEST_ADDRMANTESTUTIL_H
#define ZELQUENT_TEST_ADDRMANTESTUTIL_H

// An address manager whose random draws come from a seeded generator and are recorded,
// and the manager's complete saved state read back from its serialized form.

#include "addrman.h"
#include "clientversion.h"
#include "logging.h"
#include "streams.h"

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

/** Enables one debug category while it lives. */
class LogSetCategory
{
public:
    explicit LogSetCategory(const char* pszCategory) { SetLogCategories({pszCategory}); }
    ~LogSetCategory() { SetLogCategories({}); }
    LogSetCategory(const LogSetCategory&) = delete;
    LogSetCategory& operator=(const LogSetCategory&) = delete;
};

class CAddrManTest : public CAddrMan
{
public:
    explicit CAddrManTest(uint32_t nSeed = 1) : rng(nSeed) {}

    /** Every draw made since the last TakeDraws: (bound, result). */
    std::vector<std::pair<int, int>> TakeDraws()
    {
        std::vector<std::pair<int, int>> v;
        v.swap(vDraws);
        return v;
    }
    /** Draws return 0 from now on (every chance taken). */
    void AlwaysZero(bool f) { fAlwaysZero = f; }

protected:
    int RandomInt(int nMax) override
    {
        const int n = (nMax <= 0 || fAlwaysZero) ? 0 : static_cast<int>(rng() % static_cast<uint32_t>(nMax));
        vDraws.emplace_back(nMax, n);
        return n;
    }

private:
    std::mt19937 rng;
    std::vector<std::pair<int, int>> vDraws;
    bool fAlwaysZero = false;
};

/** What a manager saves: its key, the records of both tables and the new buckets' lists. */
struct AddrManDump {
    uint256 nKey;
    std::vector<CAddrInfo> vNew;
    std::vector<CAddrInfo> vTried;
    std::vector<std::vector<int>> vBuckets;
};

inline AddrManDump DumpAddrMan(const CAddrMan& addrman)
{
    CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
    ss << addrman;
    AddrManDump dump;
    unsigned char nVersion;
    unsigned char nKeySize;
    int nNew;
    int nTried;
    int nBuckets;
    ss >> nVersion >> nKeySize >> dump.nKey >> nNew >> nTried >> nBuckets;
    dump.vNew.resize(nNew);
    dump.vTried.resize(nTried);
    for (CAddrInfo& info : dump.vNew)
        ss >> info;
    for (CAddrInfo& info : dump.vTried)
        ss >> info;
    dump.vBuckets.resize(ADDRMAN_NEW_BUCKET_COUNT);
    for (std::vector<int>& vBucket : dump.vBuckets) {
        int nSize;
        ss >> nSize;
        vBucket.resize(nSize);
        for (int& n : vBucket)
            ss >> n;
    }
    return dump;
}

#endif // ZELQUENT_TEST_ADDRMANTESTUTIL_H
