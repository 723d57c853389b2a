#include "random.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "logging.h"
#include "utiltime.h"

#include "test/util/outputcapture.h"
#include "test/util/processstate.h"

namespace {

// The first outputs of the two recurrences from z = w = 11.
const uint32_t START_SEQUENCE[] = {91632771U, 1889679809U, 3842137544U, 3256031132U, 1761911779U, 489223532U};

// Each test starts with the generators as the process starts them.
using FastRandom = ProcessStateTest;
using Random = ProcessStateTest;

} // namespace

TEST_F(FastRandom, StartStateAndDeterministicSeedGiveKnownSequence)
{
    for (uint32_t nExpected : START_SEQUENCE)
        EXPECT_EQ(FastRandom32(), nExpected);
    SeedFastRandom(false);
    SeedFastRandom(true);
    for (uint32_t nExpected : START_SEQUENCE)
        EXPECT_EQ(FastRandom32(), nExpected);
}

TEST_F(FastRandom, RandomSeedAvoidsFixedPoints)
{
    // These really are fixed points: a generator seeded with them would stall.
    FastRandomState.z = 0x9068ffffU;
    FastRandomState.w = 0x464fffffU;
    FastRandom32();
    EXPECT_EQ(FastRandomState.z.load(), 0x9068ffffU);
    EXPECT_EQ(FastRandomState.w.load(), 0x464fffffU);

    for (int i = 0; i < 1000; ++i) {
        SeedFastRandom(false);
        const uint32_t z = FastRandomState.z, w = FastRandomState.w;
        ASSERT_TRUE(z != 0 && z != 0x9068ffffU) << z;
        ASSERT_TRUE(w != 0 && w != 0x464fffffU) << w;
    }
    SeedFastRandom(false);
    const uint32_t a = FastRandom32(), b = FastRandom32(), c = FastRandom32();
    EXPECT_FALSE(a == b && b == c);
    SeedFastRandom(true);
}

TEST_F(Random, BoundsOfUniformNumbers)
{
    EXPECT_EQ(RandUniformUint64(0), 0U);
    EXPECT_EQ(RandUniformInt(0), 0);
    EXPECT_EQ(RandUniformInt(-7), 0);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(RandUniformUint64(1), 0U);
        EXPECT_EQ(RandUniformInt(1), 0);
    }
    const uint64_t bounds[] = {2, 3, 1000, (1ULL << 63) + 1, UINT64_MAX};
    for (uint64_t nBound : bounds)
        for (int i = 0; i < 200; ++i)
            ASSERT_LT(RandUniformUint64(nBound), nBound) << nBound;
    // Just above 2^63 about half the draws are rejected; the results still cover
    // both halves of the range.
    bool fLow = false, fHigh = false;
    for (int i = 0; i < 200 && !(fLow && fHigh); ++i) {
        const uint64_t r = RandUniformUint64((1ULL << 63) + 1);
        (r < (1ULL << 62) ? fLow : fHigh) = true;
    }
    EXPECT_TRUE(fLow && fHigh);
}

TEST_F(Random, UniformIntIsRoughlyUniform)
{
    const int nBuckets = 10, nDraws = 100000;
    std::vector<int> vCount(nBuckets, 0);
    for (int i = 0; i < nDraws; ++i) {
        const int r = RandUniformInt(nBuckets);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, nBuckets);
        ++vCount[r];
    }
    // Chi-square with 9 degrees of freedom; 45 is beyond the 1e-6 tail.
    const double fExpected = double(nDraws) / nBuckets;
    double fChi2 = 0;
    for (int n : vCount)
        fChi2 += (n - fExpected) * (n - fExpected) / fExpected;
    EXPECT_LT(fChi2, 45.0);
}

TEST_F(Random, SecureBytesAndHashesDiffer)
{
    unsigned char a[32] = {}, b[32] = {};
    GetRandBytes(a, sizeof(a));
    GetRandBytes(b, sizeof(b));
    EXPECT_NE(std::memcmp(a, b, sizeof(a)), 0);
    const uint256 h1 = GetRandUint256(), h2 = GetRandUint256();
    EXPECT_NE(h1, h2);
    EXPECT_NE(h1, uint256());
}

TEST_F(Random, PerfmonSeedRunsAtMostEvery600Seconds)
{
    SetLogCategories({"rand"});

    // A fresh thread builds its category set from the list handed above.
    std::string strLog;
    std::thread([&] {
        const int64_t T = 2000000000;
        strLog = CaptureLog([&] {
            SetMockedTime(T);
            RandAddSeedPerfmon(); // queries
            SetMockedTime(T + 599);
            RandAddSeedPerfmon(); // too soon
            SetMockedTime(T + 600);
            RandAddSeedPerfmon(); // queries
            SetMockedTime(T + 5000);
            RandAddSeedPerfmon(); // queries
            RandAddSeedPerfmon(); // same mock time: too soon
            RandAddSeedPerfmon();
        });
        SetMockedTime(0);
    }).join();

    SetLogCategories({});

    size_t nLines = 0;
    for (size_t pos = 0; (pos = strLog.find("RandAddSeedPerfmon: ", pos)) != std::string::npos; ++pos) {
        ++nLines;
        const size_t nEnd = strLog.find(" bytes\n", pos);
        ASSERT_NE(nEnd, std::string::npos) << strLog;
        EXPECT_GT(std::stoul(strLog.substr(pos + 20, nEnd - pos - 20)), 0U) << strLog;
    }
    EXPECT_EQ(nLines, 3U) << strLog;
}
