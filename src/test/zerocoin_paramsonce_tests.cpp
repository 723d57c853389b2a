#include "chainparams.h"
#include "zerocoin/params.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// The first calls race from several threads: every one waits for the single build and
// sees the same finished sets, derived once. Nothing derives them before the first call.
// The sets live as long as the process, so a repeated run finds them built and derives
// nothing more.
TEST(ZerocoinParamsOnce, ConcurrentFirstCallsSeeOneBuild)
{
    static bool fRunBefore = false;
    EXPECT_EQ(ZerocoinParamSetDerivations(), fRunBefore ? 1 : 0);
    fRunBefore = true;
    const CChainParams& main = Params(CBaseChainParams::MAIN);
    const CChainParams& regtest = Params(CBaseChainParams::REGTEST);
    const int nThreads = 4;
    std::vector<const zerocoin::ZerocoinParams*> v1(nThreads), v2(nThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < nThreads; ++i) {
        threads.emplace_back([&, i] {
            const CChainParams& p = i % 2 ? main : regtest;
            v1[i] = p.GetZerocoinParams(true);
            v2[i] = p.GetZerocoinParams(false);
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < nThreads; ++i) {
        EXPECT_EQ(v1[i], v1[0]);
        EXPECT_EQ(v2[i], v2[0]);
        EXPECT_TRUE(v1[i]->initialized && v2[i]->initialized);
    }
    EXPECT_EQ(ZerocoinParamSetDerivations(), 1);
    EXPECT_NE(v1[0], v2[0]);
    EXPECT_NE(v1[0]->accumulatorParams.accumulatorModulus, v2[0]->accumulatorParams.accumulatorModulus);
}
