/*
 * Feeds OpenSSL's random pool, draws secure numbers from it, and runs a separate fast generator
 * whose output is not secret. Secure draws go through GetRandBytes, which ends the process on
 * failure, so the helpers built on it have no error to report. Bulk seeding keeps its last read
 * time and warning flag in two atomics. The fast generator draws on the pool only when seeded;
 * after that, two words stepped under csFastRandom decide its output.
 */
#include "random.h"

#include "sync.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <vector>

#include <openssl/err.h>
#include <openssl/rand.h>

#include "allocators.h"
#include "logging.h"
#include "processcryptoinit.h"
#include "utiltime.h"

CFastRandomWords FastRandomState{{11}, {11}};

namespace {
// Serialises the steps of the fast generator: a leaf lock, held for one step
// (doc/lockorder.md).
CMutex csFastRandom;
} // namespace

namespace {

std::atomic<int64_t> nLastPerfmonTime{0};
std::atomic<bool> fPerfmonWarned{false};

const size_t PERFMON_INITIAL_BUFFER = 250000;
const size_t PERFMON_MAX_BUFFER = 10000000;
const char* const SYSTEM_STATISTICS_PATH = "/proc/stat";

// Takes the earliest error off OpenSSL's queue for the log. The abort keeps callers from going on
// with a buffer that was never filled.
[[noreturn]] void RandFailure()
{
    char buf[256];
    ERR_error_string_n(ERR_get_error(), buf, sizeof(buf));
    LogFormatted("%s: OpenSSL RAND_bytes() failed with error: %s\n", "GetRandBytes", buf);
    std::abort();
}

uint64_t RandUint64()
{
    unsigned char buf[8];
    GetRandBytes(buf, sizeof(buf));
    uint64_t r = 0;
    // buf[0] ends up as the lowest byte on hosts of either byte order: 01 followed by seven zero
    // bytes yields 1.
    for (int i = 7; i >= 0; --i)
        r = (r << 8) | buf[i];
    return r;
}

uint32_t RandUint32()
{
    unsigned char buf[4];
    GetRandBytes(buf, sizeof(buf));
    return uint32_t(buf[0]) | uint32_t(buf[1]) << 8 | uint32_t(buf[2]) << 16 | uint32_t(buf[3]) << 24;
}

// Reads the system statistics into vData (grown up to the limit when needed).
// Returns 0 and the size read on success, else an error code.
int ReadSystemStatistics(std::vector<unsigned char>& vData, size_t& nSize)
{
    while (true) {
        FILE* file = std::fopen(SYSTEM_STATISTICS_PATH, "rb");
        if (!file)
            return errno ? errno : EIO;
        nSize = std::fread(vData.data(), 1, vData.size(), file);
        const bool fError = std::ferror(file) != 0;
        // A full buffer alone does not prove there is more; reading one further byte tells a file
        // of exactly that size from a longer one.
        const bool fMore = !fError && nSize == vData.size() && std::fgetc(file) != EOF;
        std::fclose(file);
        if (fError)
            return EIO;
        if (!fMore)
            return 0;
        if (vData.size() >= PERFMON_MAX_BUFFER)
            return EFBIG;
        vData.resize(std::max(vData.size() * 3 / 2, PERFMON_MAX_BUFFER), 0);
    }
}

} // namespace

void SeedRandFromPerfCounter()
{
    EnsureOpenSSLSetUp();
    int64_t nCounter = std::chrono::steady_clock::now().time_since_epoch().count();
    RAND_add(&nCounter, sizeof(nCounter), 1.5);
    WipeMemory(&nCounter, sizeof(nCounter));
}

void RandAddSeedPerfmon()
{
    SeedRandFromPerfCounter();

    const int64_t nNow = GetTimeOrMock();
    if (nNow < nLastPerfmonTime.load() + 600)
        return;
    // Stored before the read, so a failed read also waits 600 s before the next try.
    nLastPerfmonTime.store(nNow);

    std::vector<unsigned char> vData(PERFMON_INITIAL_BUFFER, 0);
    size_t nSize = 0;
    const int nErr = ReadSystemStatistics(vData, nSize);
    if (nErr == 0) {
        // Credits one byte of entropy per 100 read: 5000 bytes count as 50. nSize stays within
        // PERFMON_MAX_BUFFER, so it fits an int.
        RAND_add(vData.data(), static_cast<int>(nSize), nSize / 100.0);
        WipeMemory(vData.data(), nSize);
        LogIfCategory("rand", "%s: %lu bytes\n", "RandAddSeedPerfmon", static_cast<unsigned long>(nSize));
    } else if (!fPerfmonWarned.exchange(true)) {
        LogFormatted("%s: Warning: reading %s failed with code %i\n", "RandAddSeedPerfmon",
                     SYSTEM_STATISTICS_PATH, nErr);
    }
}

void ResetPerfmonSeeding()
{
    nLastPerfmonTime.store(0);
    fPerfmonWarned.store(false);
}

void GetRandBytes(unsigned char* buf, int num)
{
    EnsureOpenSSLSetUp();
    if (RAND_bytes(buf, num) != 1)
        RandFailure();
}

uint64_t RandUniform(uint64_t nMax)
{
    // The largest multiple of nMax that fits: draws at or above it would bias the result.
    const uint64_t nRange = (UINT64_MAX / nMax) * nMax;
    // For nMax = 10, nRange is 18446744073709551610: the six highest draws are thrown away and
    // each remainder is equally likely. At most half of the draws are rejected, whatever the
    // bound, so the loop ends quickly.
    uint64_t nRand;
    do {
        nRand = RandUint64();
    } while (nRand >= nRange);
    return nRand % nMax;
}

uint64_t RandUniformUint64(uint64_t nMax)
{
    if (nMax == 0)
        return 0;
    return RandUniform(nMax);
}

int RandUniformInt(int nMax)
{
    // A negative bound has no value below it; answer 0 as for an empty range.
    if (nMax <= 0)
        return 0;
    return static_cast<int>(RandUniform(static_cast<uint64_t>(nMax)));
}

uint256 GetRandUint256()
{
    uint256 hash;
    GetRandBytes(hash.begin(), 32);
    return hash;
}

uint32_t FastRandom32()
{
    LOCK(csFastRandom);
    uint32_t z = FastRandomState.z.load(std::memory_order_relaxed);
    uint32_t w = FastRandomState.w.load(std::memory_order_relaxed);
    // The low 16 bits of each word are multiplied and the high 16 are the carry added back. From z
    // = w = 11 this step gives z = 406659 and w = 198000, and returns 91632771.
    z = 36969 * (z & 65535) + (z >> 16);
    w = 18000 * (w & 65535) + (w >> 16);
    FastRandomState.z.store(z, std::memory_order_relaxed);
    FastRandomState.w.store(w, std::memory_order_relaxed);
    return (w << 16) + z;
}

void SeedFastRandom(bool fDeterministic)
{
    uint32_t z = 11;
    uint32_t w = 11;
    if (!fDeterministic) {
        // 0 and these values are fixed points of the recurrences.
        do {
            z = RandUint32();
        } while (z == 0 || z == 0x9068ffffU);
        do {
            w = RandUint32();
        } while (w == 0 || w == 0x464fffffU);
    }
    // Taken after the draws, so OpenSSL is not called under this leaf lock. Without it, a step
    // already under way could store words computed from the old state over the new seed.
    LOCK(csFastRandom);
    FastRandomState.z.store(z);
    FastRandomState.w.store(w);
}
