#include "base58.h"
#include "logging.h"
#include "masternode/masternodeblockhooks.h"
#include "masternode/masternodekey.h"
#include "masternode/masternodemaintenance.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesync.h"
#include "test/util/masternodesetup.h"
#include "test/util/outputcapture.h"
#include "test/util/setup.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{

class MasternodeMaintenanceTest : public BasicTestingSetup
{
protected:
    MasternodeMaintenanceTest() { AddProcessStateReset(&ResetMasternodeState); }

    /** Steps that record their names; the chain counts as synced while fSynced is set. */
    CMasternodeMaintenanceSteps RecordingSteps()
    {
        CMasternodeMaintenanceSteps steps;
        auto record = [this](const char* pszName) { return [this, pszName] { vCalls.push_back(pszName); }; };
        steps.syncTick = record("sync");
        steps.isBlockchainSynced = [this] { return fSynced; };
        steps.manageStatus = record("manage");
        steps.checkAndRemove = record("checkAndRemove");
        steps.releaseMasternodeConnections = record("release");
        steps.cleanPaymentList = record("cleanPayments");
        steps.expireTransactionLocks = record("expireLocks");
        steps.poolCheckTimeout = record("poolTimeout");
        return steps;
    }

    bool fSynced = true;
    std::vector<std::string> vCalls;
};

TEST_F(MasternodeMaintenanceTest, SyncedTicksRunTheirStepsOnTheirCounts)
{
    const CMasternodeMaintenanceSteps steps = RecordingSteps();
    const std::vector<std::string> vCleanUps = {"checkAndRemove", "release", "cleanPayments", "expireLocks"};
    struct Case {
        int nTick;
        std::vector<std::string> vExpected;
    };
    std::vector<std::string> vSixty = {"sync"};
    vSixty.insert(vSixty.end(), vCleanUps.begin(), vCleanUps.end());
    vSixty.push_back("poolTimeout");
    const std::vector<Case> vCases = {
        {1, {"sync", "manage", "poolTimeout"}},
        {2, {"sync", "poolTimeout"}},
        {60, vSixty},
        {300, vSixty},
        {301, {"sync", "manage", "poolTimeout"}},
    };
    // One second of the clock per tick, as on a running node.
    CMasternodeMaintenanceState state;
    int64_t nNow = 1600000000;
    const auto tick = [&] {
        SetMockedTime(++nNow);
        MasternodeMaintenanceTick(state, steps);
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.nTick);
        while (state.nSyncedTicks < c.nTick - 1)
            tick();
        vCalls.clear();
        tick();
        EXPECT_EQ(c.vExpected, vCalls);
        EXPECT_EQ(c.nTick, state.nSyncedTicks);
    }
}

// Under a test's mocked clock the local masternode's tick follows the clock, not the count.
TEST_F(MasternodeMaintenanceTest, TheLocalMasternodesTickFollowsTheClock)
{
    const CMasternodeMaintenanceSteps steps = RecordingSteps();
    CMasternodeMaintenanceState state;
    const auto manages = [&](int64_t nTime) {
        SetMockedTime(nTime);
        vCalls.clear();
        MasternodeMaintenanceTick(state, steps);
        return std::count(vCalls.begin(), vCalls.end(), "manage");
    };
    EXPECT_EQ(1, manages(1600000000)) << "the first synced tick";
    EXPECT_EQ(0, manages(1600000299));
    EXPECT_EQ(1, manages(1600000300)) << "300 s of the clock, whatever the count";
    EXPECT_EQ(0, manages(1600000300)) << "a clock that stands still";
    EXPECT_EQ(1, manages(1600000100)) << "a clock set back";
    EXPECT_EQ(0, manages(1600000101));
    fSynced = false;
    EXPECT_EQ(0, manages(1600001000)) << "not while unsynced";
    fSynced = true;
    EXPECT_EQ(1, manages(1600001001));
}

TEST_F(MasternodeMaintenanceTest, UnsyncedTicksOnlyRunTheSyncAndKeepTheCount)
{
    const CMasternodeMaintenanceSteps steps = RecordingSteps();
    CMasternodeMaintenanceState state;
    for (int i = 0; i < 59; i++)
        MasternodeMaintenanceTick(state, steps);
    fSynced = false;
    vCalls.clear();
    for (int i = 0; i < 10; i++)
        MasternodeMaintenanceTick(state, steps);
    EXPECT_EQ(std::vector<std::string>(10, "sync"), vCalls);
    EXPECT_EQ(59, state.nSyncedTicks);
    fSynced = true;
    vCalls.clear();
    MasternodeMaintenanceTick(state, steps);
    EXPECT_EQ(6u, vCalls.size()) << "the 60th synced tick cleans up";
}

TEST_F(MasternodeMaintenanceTest, TheThreadEndsAtOnceInLiteMode)
{
    fLiteMode = true;
    ThreadMasternodeMaintenance();
    EXPECT_EQ(MASTERNODE_SYNC_INITIAL, masternodeSync.GetAsset()) << "no sync tick ran";
}

TEST_F(MasternodeMaintenanceTest, TheThreadTicksUntilStopped)
{
    StartMasternodeMaintenance();
    // The first tick comes after a second's sleep and moves the sync to its sporks.
    for (int i = 0; i < 1000 && masternodeSync.GetAsset() == MASTERNODE_SYNC_INITIAL; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    StopMasternodeMaintenance();
    EXPECT_EQ(MASTERNODE_SYNC_SPORKS, masternodeSync.GetAsset());
    StopMasternodeMaintenance(); // a second stop does nothing
}

TEST_F(MasternodeMaintenanceTest, BlockHooksRunOutsideLiteModePastTheList)
{
    CMasternodeLayerBlockHooks& hooks = MasternodeLayerBlockHooks();
    struct Case {
        bool fLite;
        int nAsset;
        bool fRun;
    };
    for (const Case& c : {Case{false, MASTERNODE_SYNC_LIST, false}, Case{false, MASTERNODE_SYNC_MNW, true},
                          Case{true, MASTERNODE_SYNC_MNW, false}, Case{false, MASTERNODE_SYNC_FINISHED, true}}) {
        SCOPED_TRACE(c.nAsset);
        fLiteMode = c.fLite;
        masternodeSync.Clear();
        while (masternodeSync.GetAsset() != c.nAsset)
            masternodeSync.GetNextAsset();
        EXPECT_EQ(c.fRun, hooks.ShouldRunBlockHooks());
    }
}

TEST_F(MasternodeMaintenanceTest, ThePaymentHookHandsTheBlockToThePayeeRules)
{
    // A masternode with its key but no list entry: the payee rules look for its rank and
    // give up (the hook once called itself instead, without end).
    fMasterNode = true;
    CKey key;
    key.MakeNewKey(true);
    CBase58Secret secret;
    secret.SetKey(key);
    std::string strError;
    ASSERT_TRUE(SetMasternodeKey(secret.ToString().c_str(), strError)) << strError;
    SetLogCategories({"mnpayments"});
    LogCapture capture;
    MasternodeLayerBlockHooks().PaymentsProcessBlock(100);
    EXPECT_NE(std::string::npos, capture.TakeLog().find("CMasternodePayments::ProcessBlock - Unknown Masternode"));
    SetLogCategories({});
}

} // namespace
