#include "chainlocks.h"
#include "chainstate.h"
#include "masternode/blockhooks.h"
#include "masternode/masternodeblockhooks.h"
#include "masternode/masternodebroadcast.h"
#include "masternode/masternodemaintenance.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodemessages.h"
#include "masternode/masternodesync.h"
#include "masternode/masternodesyncstate.h"
#include "masternode/rpcmnsync.h"
#include "nodelist.h"
#include "p2pmessagetestutil.h"
#include "rpccalls.h"
#include "test/util/masternodesetup.h"
#include "utiltime.h"
#include "version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

class MasternodeSyncConcurrencyTest : public MessageHandlingTest
{
protected:
    MasternodeSyncConcurrencyTest() { AddProcessStateReset(&ResetMasternodeState); }
};

template <typename T>
CDataStream Payload(const T& obj)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << obj;
    return ss;
}

// The message thread hands list messages and "ssc" to their slots and counts seen
// broadcasts, the maintenance thread ticks the sync (which asks the listed peers) and
// cleans the list up, RPC workers read and reset the sync, and block processing asks the
// block hooks, together.
TEST_F(MasternodeSyncConcurrencyTest, MessagesTicksMaintenanceAndReadersShareTheSync)
{
    SetMockedTime(1600001000);
    {
        LOCK(cs_main);
        chainActive.SetTip(AddHeader(nullptr));
    }
    SetMessageHandoff(HandoffSlot::MasternodeList, &masternodeListHandoff);
    SetMessageHandoff(HandoffSlot::Sync, &masternodeSyncHandoff);
    SetMasternodeSyncState(&masternodeSync);
    SetMasternodeBlockHooks(&MasternodeLayerBlockHooks());

    std::vector<std::unique_ptr<CNode>> vPeers;
    for (int i = 0; i < 4; i++) {
        vPeers.push_back(NewPeer());
        vPeers.back()->nVersion = NETWORK_PROTOCOL_VERSION;
        vPeers.back()->fSuccessfullyConnected = true;
    }
    {
        LOCK(cs_vNodes);
        for (const auto& node : vPeers)
            vNodes.push_back(node.get());
    }
    std::unique_ptr<CNode> sender = HandshakenPeer();

    std::atomic<bool> fStop{false};
    std::atomic<size_t> nRequests{0};
    std::thread messages([&] {
        // Past its 1500 messages it goes on until a tick has asked the peers, for a minute
        // at most: a loaded machine may give the maintenance thread few turns meanwhile, and
        // its tries of the node list may each meet another thread.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (int i = 0; i < 1500 || (nRequests == 0 && std::chrono::steady_clock::now() < deadline); i++) {
            CMasternode mn;
            mn.vin = CTxIn(COutPoint(uint256(i % 200 + 1), 0));
            mn.sigTime = i;
            const CMasternodeBroadcast mnb(mn);
            masternodeMan.AddSeenBroadcast(mnb);
            masternodeSync.AddedMasternodeList(mnb.GetHash());
            GetMessageHandoff(HandoffSlot::MasternodeList).AlreadyHave(CInv(MSG_MASTERNODE_ANNOUNCE, mnb.GetHash()));
            masternodeSync.AddedMasternodeWinner(uint256(i + 1));
            ReceiveMessage(*sender, "ssc", Payload(std::make_pair(int32_t(2 + i % 2), int32_t(i))));
            ReceiveMessage(*sender, "mnp", Payload(mnb.lastPing));
            if (i % 50 == 0)
                masternodeSync.EraseSeenListItem(mnb.GetHash());
        }
        fStop = true;
    });
    std::thread maintenance([&] {
        const CMasternodeMaintenanceSteps steps = NodeMaintenanceSteps();
        CMasternodeMaintenanceState state;
        int64_t nNow = 1600001000;
        while (!fStop) {
            MasternodeMaintenanceTick(state, steps);
            nNow += 3;
            SetMockedTime(nNow);
            for (const auto& node : vPeers)
                nRequests += TakeSent(*node).size();
        }
    });
    std::thread rpc([&] {
        for (int i = 0; !fStop; i++) {
            const UniValue status = mnsync(Params("[\"status\"]"), false);
            EXPECT_TRUE(status["RequestedMasternodeAssets"].get_int() >= 0);
            if (i % 100 == 99)
                mnsync(Params("[\"reset\"]"), false);
        }
    });
    std::thread blocks([&] {
        while (!fStop) {
            GetMasternodeBlockHooks().ShouldRunBlockHooks();
            GetMasternodeSyncState().IsSynced();
            masternodeSync.GetSyncStatus();
        }
    });
    messages.join();
    maintenance.join();
    rpc.join();
    blocks.join();

    {
        LOCK(cs_vNodes);
        for (const auto& node : vPeers)
            vNodes.erase(std::remove(vNodes.begin(), vNodes.end(), node.get()), vNodes.end());
    }
    EXPECT_GT(nRequests.load(), 0u) << "the ticks asked the peers";
}

} // namespace
