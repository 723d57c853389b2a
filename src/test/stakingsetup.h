/*
 * Starts each staking test on the unit-test network with an empty block index, then resets the
 * process-wide state.
 */
#ifndef ZELQUENT_TEST_STAKINGSETUP_H
#define ZELQUENT_TEST_STAKINGSETUP_H

#include "test/util/eccenvironment.h"
#include "test/stakingtestchain.h"
#include "chainlocks.h"

#include <gtest/gtest.h>

/** A StakingTestChain on the unit-test network for each test, torn down afterwards. */
class StakingChainSetup : public ::testing::Test, public StakingTestChain
{
protected:
    void SetUp() override { UseNetwork(CBaseChainParams::UNITTEST); }

    void TearDown() override
    {
        UnloadBlockIndex();
        {
            LOCK(cs_main);
            mapKernelSearchTimes.clear();
        }
        // The installed storage is a member of this fixture, so the global pointer must be cleared
        // before the fixture is destroyed.
        SetStakeStorage(nullptr);
        SetZerocoinChainSource(nullptr);
        SetMockedTime(0);
    }
};

#endif // ZELQUENT_TEST_STAKINGSETUP_H
