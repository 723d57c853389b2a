// The light worker under peer churn: threads connect test peers, queue their requests,
// read or abandon the replies and delete each peer once nothing holds it, while the worker
// answers (rejections: the chain is empty) and is finally stopped with requests queued.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bloom.h"
#include "lightpeer.h"
#include "net.h"
#include "nodelist.h"
#include "test/p2ppeertestutil.h"
#include "test/zerocoinchainfixture.h"
#include "zzelq/lightwitnessrequest.h"
#include "zzelq/lightworker.h"

namespace
{
void StopLightWorker()
{
    lightWitnessWorker.Stop();
}
} // namespace

class LightWorkerRaceTest : public ZerocoinChainFixture
{
protected:
    LightWorkerRaceTest() { AddProcessStateReset(&StopLightWorker); }
    void TearDown() override
    {
        lightWitnessWorker.Stop();
        ZerocoinChainFixture::TearDown();
    }
};

TEST_F(LightWorkerRaceTest, PeersComeAndGoWhileTheWorkerReplies)
{
    lightWitnessWorker.Start(0);
    const CBloomFilter filter(10, 0.0001, 7, BLOOM_UPDATE_NONE);
    const CBigNum bnBase = Params().GetZerocoinParams(false)->accumulatorParams.accumulatorBase;
    std::atomic<int> nReplies{0};
    std::vector<std::thread> vThreads;
    for (int t = 0; t < 4; ++t) {
        vThreads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                auto node = std::make_unique<CNode>(
                    INVALID_SOCKET, CAddress(CService(CNetAddr("10.1.0." + std::to_string(t + 1)), 1000 + i), 0), "",
                    true);
                {
                    CLightWitnessRequest request(filter, 310, ZQ_ONE, i, bnBase);
                    request.SetPeer(HoldLightPeer(node.get()));
                    lightWitnessWorker.AddRequest(request);
                }
                // Every other peer leaves at once; its reply, if any, is dropped.
                if (i % 2 == 1)
                    node->fDisconnect = true;
                while (true) {
                    nReplies += static_cast<int>(TakeSentMessages(*node).size());
                    LOCK(cs_vNodes);
                    if (node->GetRefCount() == 0)
                        break;
                }
                nReplies += static_cast<int>(TakeSentMessages(*node).size());
            }
        });
    }
    for (std::thread& thread : vThreads)
        thread.join();
    EXPECT_GT(nReplies.load(), 0);

    // Stopped with requests queued: each is dropped and its peer released.
    std::vector<std::unique_ptr<CNode>> vPeers;
    for (int i = 0; i < 8; ++i) {
        vPeers.push_back(std::make_unique<CNode>(
            INVALID_SOCKET, CAddress(CService(CNetAddr("10.2.0.1"), 1000 + i), 0), "", true));
        CLightWitnessRequest request(filter, 310, ZQ_ONE, i, bnBase);
        request.SetPeer(HoldLightPeer(vPeers.back().get()));
        lightWitnessWorker.AddRequest(request);
    }
    std::thread stopper([] { lightWitnessWorker.Stop(); });
    stopper.join();
    LOCK(cs_vNodes);
    for (const auto& peer : vPeers)
        EXPECT_EQ(peer->GetRefCount(), 0);
}
