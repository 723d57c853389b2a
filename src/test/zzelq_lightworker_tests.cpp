// The light worker and the light-client requests on the chain tool's zerocoin chain
// (twelve fixed coins minted at 300 + 3i), answered to socket-less test peers: the reply
// forms, the order, the queue's bounds, the counted peer reference, shutdown, and the
// block coins of getdata items of type 17.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "getdata.h"
#include "lightclientservice.h"
#include "localaddresses.h"
#include "logging.h"
#include "net.h"
#include "nodelist.h"
#include "processmessages.h"
#include "test/p2ppeertestutil.h"
#include "test/util/outputcapture.h"
#include "test/zerocoinchainfixture.h"
#include "zerocoin/accumulator.h"
#include "zzelq/accumulatorcheckpoints.h"
#include "zzelq/lightwitnessrequest.h"
#include "zzelq/lightworker.h"

namespace
{
const zerocoin::ZerocoinParams* ParamsV2()
{
    return Params().GetZerocoinParams(false);
}

const zerocoin::PublicCoin& CoinAt(size_t nCoin)
{
    return ChainCoins()[nCoin].GetPublicCoin();
}

std::unique_ptr<CNode> NewPeer(int nPeer)
{
    const std::string strAddr = "10.0.0." + std::to_string(nPeer);
    auto node = std::make_unique<CNode>(INVALID_SOCKET, CAddress(CService(CNetAddr(strAddr), 37020), NODE_NETWORK),
                                        "", true);
    node->nVersion = NETWORK_PROTOCOL_VERSION;
    return node;
}

int RefCount(CNode& node)
{
    LOCK(cs_vNodes);
    return node.GetRefCount();
}

/** A filter holding the coin's value (none without a coin). */
CBloomFilter FilterOf(const zerocoin::PublicCoin* pcoin)
{
    CBloomFilter filter(10, 0.0001, 7, BLOOM_UPDATE_NONE);
    if (pcoin != nullptr)
        filter.Insert(pcoin->GetValue().GetByteVector());
    return filter;
}

/** A filter whose every bit is set: it matches every coin. */
CBloomFilter FilterOfAll()
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << std::vector<unsigned char>(1, 0xff) << uint32_t(1) << uint32_t(0) << uint8_t(0);
    CBloomFilter filter;
    ss >> filter;
    filter.SetNotFull();
    return filter;
}

/** A request of the coin's denomination from nStartHeight with the accumulator's base as
 *  the witness so far. */
CLightWitnessRequest Request(const CBloomFilter& filter, int nStartHeight, int nRequestNum,
                             ZerocoinDenomination denom = CoinAt(4).GetDenomination())
{
    return CLightWitnessRequest(filter, nStartHeight, denom, nRequestNum,
                                ParamsV2()->accumulatorParams.accumulatorBase);
}

/** Waits (up to a minute) until the condition holds. */
bool WaitFor(const std::function<bool()>& fnDone)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fnDone()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/** The "pubcoins" payloads the peer was sent. */
std::vector<std::vector<unsigned char>> TakePubcoins(CNode& node)
{
    std::vector<std::vector<unsigned char>> vPayloads;
    for (const SentMessage& msg : TakeSentMessages(node)) {
        EXPECT_EQ(msg.strCommand, "pubcoins");
        vPayloads.emplace_back(msg.payload.begin(), msg.payload.end());
    }
    return vPayloads;
}

void StopLightWorker()
{
    lightWitnessWorker.Stop();
}
} // namespace

class LightWorkerTest : public ZerocoinChainFixture
{
protected:
    LightWorkerTest() { AddProcessStateReset(&StopLightWorker); }

    void SetUp() override
    {
        ZerocoinChainFixture::SetUp();
        ASSERT_TRUE(zzelq::AccumulatorCheckpoints::LoadCheckpoints("regtest"));
        nLocalServices = NODE_NETWORK | NODE_BLOOM_LIGHT_ZC;
    }
    void TearDown() override
    {
        lightWitnessWorker.Stop();
        nLocalServices = NODE_NETWORK;
        zzelq::AccumulatorCheckpoints::mapHardCheckpoints.clear();
        ZerocoinChainFixture::TearDown();
    }

    static bool ProcessGenwit(CNode& node, const CDataStream& ssPayload)
    {
        CDataStream vRecv(ssPayload);
        LOCK(node.cs_vRecvMsg);
        return ProcessMessage(&node, "genwit", vRecv, 0);
    }

    static void Queue(CNode& node, CLightWitnessRequest request)
    {
        request.SetPeer(HoldLightPeer(&node));
        EXPECT_TRUE(lightWitnessWorker.AddRequest(request));
    }
};

TEST_F(LightWorkerTest, RepliesOldestFirstInEachForm)
{
    ImportTo(CHAIN_LENGTH);
    const zerocoin::PublicCoin& coin = CoinAt(4); // minted at 312
    std::unique_ptr<CNode> peerAbove = NewPeer(1), peerComputed = NewPeer(2), peerTooFew = NewPeer(3);
    LogCapture log;
    // The pause lets all three be queued before the first is taken.
    lightWitnessWorker.Start(500);
    Queue(*peerAbove, Request(FilterOf(&coin), CHAIN_LENGTH + 5, 1));
    Queue(*peerComputed, Request(FilterOf(&coin), 310, 2));
    // A filter that matches every mint leaves none to accumulate.
    Queue(*peerTooFew, Request(FilterOfAll(), 310, 3));
    ASSERT_TRUE(WaitFor([&] { return RefCount(*peerTooFew) == 0; }));

    // A start above the tip: rejected with code 1, before any computation.
    EXPECT_EQ(TakePubcoins(*peerAbove), (std::vector<std::vector<unsigned char>>{{1, 0, 0, 0, 1, 0, 0, 0}}));
    // Too few mints: code 0.
    EXPECT_EQ(TakePubcoins(*peerTooFew), (std::vector<std::vector<unsigned char>>{{3, 0, 0, 0, 0, 0, 0, 0}}));
    // The computed witness hands back the filtered coin and verifies against the value.
    const std::vector<std::vector<unsigned char>> vComputed = TakePubcoins(*peerComputed);
    ASSERT_EQ(vComputed.size(), 1u);
    CDataStream ss(vComputed[0], SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    int32_t nRequestNum, nHeightStop;
    uint32_t nCoins;
    CBigNum bnAccumulator, bnWitness, bnCoin;
    ss >> nRequestNum >> bnAccumulator >> bnWitness >> nCoins >> bnCoin >> nHeightStop;
    EXPECT_TRUE(ss.empty());
    EXPECT_EQ(nRequestNum, 2);
    EXPECT_EQ(nCoins, 1u);
    EXPECT_EQ(bnCoin, coin.GetValue());
    EXPECT_EQ(nHeightStop, 340);
    const zerocoin::Accumulator accumulator(ParamsV2(), coin.GetDenomination(), bnAccumulator);
    const zerocoin::AccumulatorWitness witness(
        ParamsV2(), zerocoin::Accumulator(ParamsV2(), coin.GetDenomination(), bnWitness), coin);
    EXPECT_TRUE(witness.VerifyWitness(accumulator, coin));

    const std::string strLog = log.TakeLog();
    const size_t nFirst = strLog.find("pop work for From: 10.0.0.1:37020");
    const size_t nSecond = strLog.find("pop work for From: 10.0.0.2:37020");
    const size_t nThird = strLog.find("pop work for From: 10.0.0.3:37020");
    EXPECT_LT(nFirst, nSecond);
    EXPECT_LT(nSecond, nThird);
    EXPECT_EQ(strLog.find("calculating work for From: 10.0.0.1:"), std::string::npos);
    EXPECT_NE(strLog.find("ThreadLightZZELQSimplified: Less than 1 mints added"), std::string::npos);
    EXPECT_NE(strLog.find("rejecting work From: 10.0.0.3:37020,\nHeight: 310,"), std::string::npos);
}

TEST_F(LightWorkerTest, QueueBoundsAndStopFromThePause)
{
    // A pause of a minute: nothing is taken while the test fills the queue.
    lightWitnessWorker.Start(60000);
    std::vector<std::unique_ptr<CNode>> vPeers;
    for (size_t i = 0; i <= CLightWorker::MAX_QUEUED_REQUESTS; ++i)
        vPeers.push_back(NewPeer(i + 1));
    const CBloomFilter filter = FilterOf(nullptr);
    for (size_t i = 0; i < CLightWorker::MAX_QUEUED_REQUESTS; ++i)
        Queue(*vPeers[i], Request(filter, 310, i));
    EXPECT_EQ(RefCount(*vPeers[0]), 1);
    // A second request of a queued peer, and a 33rd one.
    CLightWitnessRequest second = Request(filter, 310, 99);
    second.SetPeer(HoldLightPeer(vPeers[0].get()));
    CLightWitnessRequest last = Request(filter, 310, 100);
    last.SetPeer(HoldLightPeer(vPeers.back().get()));
    {
        LogCapture log;
        EXPECT_FALSE(lightWitnessWorker.AddRequest(second));
        EXPECT_FALSE(lightWitnessWorker.AddRequest(last));
        const std::string strLog = log.TakeLog();
        EXPECT_NE(strLog.find("request of 10.0.0.1:37020 not queued: peer has a request queued"), std::string::npos);
        EXPECT_NE(strLog.find("request of 10.0.0.33:37020 not queued: queue full"), std::string::npos);
    }
    EXPECT_EQ(lightWitnessWorker.QueuedRequests(), CLightWorker::MAX_QUEUED_REQUESTS);

    // Stop ends the pause at once, joins, and drops the queue with its peer references.
    const auto start = std::chrono::steady_clock::now();
    lightWitnessWorker.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_FALSE(lightWitnessWorker.IsRunning());
    EXPECT_EQ(lightWitnessWorker.QueuedRequests(), 0u);
    EXPECT_EQ(RefCount(*vPeers[1]), 0);
    for (const auto& peer : vPeers)
        EXPECT_TRUE(TakeSentMessages(*peer).empty());
    // Afterwards a request is refused.
    LogCapture log;
    EXPECT_FALSE(lightWitnessWorker.AddRequest(second));
    EXPECT_NE(log.TakeLog().find("zelquent-light-thread not running trying to add wit work"), std::string::npos);
}

TEST_F(LightWorkerTest, StopJoinsAWorkerWaitingOnAnEmptyQueue)
{
    lightWitnessWorker.Start(0);
    ASSERT_TRUE(lightWitnessWorker.IsRunning());
    // Let the thread reach the wait for a request.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    LogCapture log;
    lightWitnessWorker.Stop();
    EXPECT_FALSE(lightWitnessWorker.IsRunning());
    EXPECT_NE(log.TakeLog().find("zelquent-light-thread thread interrupted"), std::string::npos);
}

TEST_F(LightWorkerTest, ReplyToAPeerThatIsGoneIsDropped)
{
    ImportTo(CHAIN_LENGTH);
    std::unique_ptr<CNode> peer = NewPeer(1);
    LogCapture log;
    lightWitnessWorker.Start(200);
    Queue(*peer, Request(FilterOf(&CoinAt(4)), 310, 5));
    peer->fDisconnect = true;
    ASSERT_TRUE(WaitFor([&] { return RefCount(*peer) == 0; }));
    EXPECT_TRUE(TakeSentMessages(*peer).empty());
    EXPECT_NE(log.TakeLog().find("zelquent-light-thread NOT pushing message to 10.0.0.1:37020"), std::string::npos);
}

TEST_F(LightWorkerTest, GenwitThroughMessageHandling)
{
    ImportTo(CHAIN_LENGTH);
    SetLogCategories({"zzelq"});
    const zerocoin::PublicCoin& coin = CoinAt(4);
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << Request(FilterOf(&coin), 310, 8);
    std::unique_ptr<CNode> peer = NewPeer(1);
    // The worker is not running: the failure line and the request number alone.
    {
        LogCapture log;
        EXPECT_TRUE(ProcessGenwit(*peer, ss));
        EXPECT_EQ(TakePubcoins(*peer), (std::vector<std::vector<unsigned char>>{{8, 0, 0, 0}}));
        EXPECT_NE(log.TakeLog().find("ProcessMessage : add genwit request failed"), std::string::npos);
    }
    EXPECT_EQ(RefCount(*peer), 0);
    // Running, the request is queued with the peer held, then answered with a witness.
    lightWitnessWorker.Start(0);
    EXPECT_TRUE(ProcessGenwit(*peer, ss));
    ASSERT_TRUE(WaitFor([&] { return RefCount(*peer) == 0; }));
    const std::vector<std::vector<unsigned char>> vReplies = TakePubcoins(*peer);
    ASSERT_EQ(vReplies.size(), 1u);
    EXPECT_GT(vReplies[0].size(), 8u);
}

TEST_F(LightWorkerTest, GetDataType17ListsABlocksMints)
{
    ImportTo(CHAIN_LENGTH);
    uint256 hashMints, hashNone;
    {
        LOCK(cs_main);
        hashMints = chainActive[300]->GetBlockHash(); // coin 0
        hashNone = chainActive[100]->GetBlockHash();
    }
    uint256 hashUnknown;
    hashUnknown.SetHex("0123");
    std::unique_ptr<CNode> peer = NewPeer(1);
    for (const uint256& hash : {hashMints, hashNone, hashUnknown})
        peer->vRecvGetData.push_back(CInv(MSG_PUBCOINS, hash));
    // One block read per pass.
    for (int i = 0; i < 3; ++i)
        ProcessGetData(peer.get());
    EXPECT_TRUE(peer->vRecvGetData.empty());
    const std::vector<SentMessage> vSent = TakeSentMessages(*peer);
    ASSERT_EQ(vSent.size(), 3u);
    EXPECT_EQ(vSent[0].strCommand, "pubcoins");
    CDataStream ssMints = vSent[0].payload;
    uint32_t nHashLow;
    uint64_t nCoins;
    CBigNum bnCoin;
    ssMints >> nHashLow >> nCoins >> bnCoin;
    uint32_t nHashLowExpected;
    std::memcpy(&nHashLowExpected, hashMints.begin(), 4);
    EXPECT_EQ(nHashLow, nHashLowExpected);
    EXPECT_EQ(nCoins, 1u);
    EXPECT_EQ(bnCoin, CoinAt(0).GetValue());
    EXPECT_TRUE(ssMints.empty());
    EXPECT_EQ(vSent[1].strCommand, "pubcoins");
    EXPECT_EQ(vSent[1].payload.size(), 12u);
    EXPECT_EQ(vSent[2].strCommand, "notfound");

    // Without the service bit every item is not found.
    nLocalServices = NODE_NETWORK;
    peer->vRecvGetData.push_back(CInv(MSG_PUBCOINS, hashMints));
    ProcessGetData(peer.get());
    const std::vector<SentMessage> vOff = TakeSentMessages(*peer);
    ASSERT_EQ(vOff.size(), 1u);
    EXPECT_EQ(vOff[0].strCommand, "notfound");
}
