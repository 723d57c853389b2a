#ifndef ZELQUENT_TEST_ZEROCOINCHAINFIXTURE_H
#define ZELQUENT_TEST_ZEROCOINCHAINFIXTURE_H

// A regression-test node with the zerocoin chain state installed, and the chain tool's
// zerocoin chain (fixed coins minted at 300 + 3i for i < 12, private spends at 320-349,
// public spends from 350) to import into it.

#include <vector>

#include "sync.h"
#include "test/stakingtestchain.h"
#include "test/util/regtestchainsetup.h"
#include "test/zerocoinchaincoins.h"
#include "zzelq/accumulatorvalues.h"
#include "zzelq/zerocoinchainstate.h"

class ZerocoinChainFixture : public ActivationTest
{
protected:
    static constexpr int CHAIN_LENGTH = 360;

    StakingTestChain staker;

    /** The chain tool's zerocoin chain, built once per program (before any index). */
    static const std::vector<CBlock>& Chain()
    {
        static const std::vector<CBlock> vBlocks = BuildRegtestChain(CHAIN_LENGTH, 0, 0, true);
        return vBlocks;
    }

    void SetUp() override
    {
        SelectParams(CBaseChainParams::REGTEST);
        Chain();
        zzelq::InstallZerocoinChainState();
        ActivationTest::SetUp();
        AddRegtestCoinKeys(staker.keystore);
    }

    void TearDown() override
    {
        ActivationTest::TearDown();
        zzelq::RemoveZerocoinChainState();
        {
            LOCK(cs_main);
            zzelq::listMissingCheckpoints.clear();
        }
        LOCK(zzelq::csAccValueCache);
        zzelq::mapAccValueCache.clear();
    }

    void ImportTo(int nHeight)
    {
        for (int h = Height() + 1; h <= nHeight; ++h)
            ASSERT_TRUE(Process(Chain()[h - 1])) << h << " " << stateLast.GetRejectReason();
        ASSERT_EQ(Height(), nHeight);
    }
};

#endif // ZELQUENT_TEST_ZEROCOINCHAINFIXTURE_H
