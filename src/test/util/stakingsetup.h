#ifndef ZELQUENT_TEST_UTIL_STAKINGSETUP_H
#define ZELQUENT_TEST_UTIL_STAKINGSETUP_H

// The proof-of-stake member of the chain fixtures (chainsetup.h).

#include "chainlocks.h"
#include "chainstate.h"
#include "kernel.h"
#include "stakestorage.h"
#include "test/stakingtestchain.h"
#include "test/util/chainsetup.h"
#include "test/util/eccenvironment.h"
#include "test/util/seams.h"

#include <gtest/gtest.h>

/** The stake layer's process-wide state as at start: no kernel search times, the stake
 *  storage seam back to block storage. */
inline void ResetStakeState()
{
    {
        LOCK(cs_main);
        mapKernelSearchTimes.clear();
    }
    SetStakeStorage(nullptr);
}

/** A StakingTestChain on the unit-test network (UseNetwork picks another) for each test. */
class StakingChainSetup : public ChainTestingSetup, public StakingTestChain
{
protected:
    StakingChainSetup()
    {
        AddProcessStateReset(&ResetSeams);
        AddProcessStateReset(&ResetStakeState);
    }

    void SetUp() override
    {
        ChainTestingSetup::SetUp();
        UseNetwork(CBaseChainParams::UNITTEST);
    }
};

#endif // ZELQUENT_TEST_UTIL_STAKINGSETUP_H
