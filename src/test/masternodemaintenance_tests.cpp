#include "masternode/masternodeblockhooks.h"
#include "masternode/masternodemaintenance.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesync.h"
#include "test/util/masternodesetup.h"
#include "test/util/setup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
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
    int nSyncedTicks = 0;
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.nTick);
        while (nSyncedTicks < c.nTick - 1)
            MasternodeMaintenanceTick(nSyncedTicks, steps);
        vCalls.clear();
        MasternodeMaintenanceTick(nSyncedTicks, steps);
        EXPECT_EQ(c.vExpected, vCalls);
        EXPECT_EQ(c.nTick, nSyncedTicks);
    }
}

TEST_F(MasternodeMaintenanceTest, UnsyncedTicksOnlyRunTheSyncAndKeepTheCount)
{
    const CMasternodeMaintenanceSteps steps = RecordingSteps();
    int nSyncedTicks = 0;
    for (int i = 0; i < 59; i++)
        MasternodeMaintenanceTick(nSyncedTicks, steps);
    fSynced = false;
    vCalls.clear();
    for (int i = 0; i < 10; i++)
        MasternodeMaintenanceTick(nSyncedTicks, steps);
    EXPECT_EQ(std::vector<std::string>(10, "sync"), vCalls);
    EXPECT_EQ(59, nSyncedTicks);
    fSynced = true;
    vCalls.clear();
    MasternodeMaintenanceTick(nSyncedTicks, steps);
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

TEST_F(MasternodeMaintenanceTest, ThePaymentsHookReturnsOnANodeThatIsNoMasternode)
{
    // It once called itself instead of the payment rules' vote, for ever, which stopped
    // block acceptance on every node past the list stage of its sync.
    fMasterNode = false;
    const auto fReturned = std::make_shared<std::atomic<bool>>(false);
    std::thread caller([fReturned] {
        MasternodeLayerBlockHooks().PaymentsProcessBlock(100);
        *fReturned = true;
    });
    for (int i = 0; i < 2000 && !*fReturned; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!*fReturned) {
        caller.detach();
        FAIL() << "the hook did not return within 20 s";
    }
    caller.join();
}

} // namespace
