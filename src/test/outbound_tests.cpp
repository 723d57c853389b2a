/*
 * Opens outbound connections in the ways the node knows, from -connect destinations, one-shots,
 * added nodes and the automatic choice of peers, and checks which nodes result. A test usually
 * opens a loopback listener, hands its address to the function under test and then reads vNodes
 * under its lock for flags, reference counts and the slot a node holds. Slots come from the shared
 * semaphore semOutboundSlots, which the fixture sets up afresh. Failures are provoked with a
 * closed port, and attempts are recognised by their log lines.
 */
#include "addrman.h"
#include "chainparams.h"
#include "listensockets.h"
#include "logging.h"
#include "net.h"
#include "netconnect.h"
#include "netproxy.h"
#include "netstart.h"
#include "nodelist.h"
#include "outboundconnections.h"
#include "semaphore.h"
#include "test/p2ppeertestutil.h"
#include "test/util/outputcapture.h"
#include "test/util/refusedport.h"
#include "test/util/setup.h"
#include "utiltime.h"

#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <string>

namespace {

// Every connection these tests may make goes to loopback: outbound IPv4 runs through a
// "proxy" on a closed loopback port, so a candidate on another address only fails there.
class OutboundTest : public BasicTestingSetup
{
protected:
    void SetUp() override
    {
        BasicTestingSetup::SetUp();
        // Several tests search the log for "trying connection", so the net category has to be on.
        SetLogCategories({"net"});
        GetAddrMan().Clear();
        {
            LOCK(cs_dequeOneShots);
            dequeOneShots.clear();
        }
        // A new semaphore gives the test its full number of slots, whatever an earlier test used
        // up.
        semOutboundSlots = new CSemaphore(MAX_OUTBOUND_SLOTS);
        nClosedPort = refused.Port();
        // A fatal failure in SetUp keeps the test body from running, so no test works with port 0.
        ASSERT_NE(0, nClosedPort);
        nConnectTimeout = 1000;
    }
    void TearDown() override
    {
        // The nodes go first, then the settings and queues they were opened from. Each lock has a
        // block of its own, so no two of these are held together.
        NetCleanup();
        ResetProxySettings();
        GetAddrMan().Clear();
        {
            LOCK(cs_dequeOneShots);
            dequeOneShots.clear();
        }
        nConnectTimeout = DEFAULT_CONNECT_TIMEOUT;
        {
            LOCK(cs_vAddedNodeNames);
            vAddedNodeNames.clear();
        }
        {
            LOCK(cs_setAddedNodeServices);
            setAddedNodeServices.clear();
        }
        SetLogCategories({});
        BasicTestingSetup::TearDown();
    }

    static unsigned short Listen() { return BindLoopback(); }
    void ProxyEverythingToLoopback()
    {
        // A failed assertion leaves only this helper; the calling test is marked as failed but
        // carries on.
        ASSERT_TRUE(SetProxy(NET_IPV4, ProxySetting(CService(CNetAddr("127.0.0.1"), nClosedPort), false)));
    }
    static size_t NodeCount()
    {
        LOCK(cs_vNodes);
        return vNodes.size();
    }
    static std::deque<std::string> OneShots()
    {
        LOCK(cs_dequeOneShots);
        // Returns a copy, made while the lock is still held, so callers can compare it at leisure.
        return dequeOneShots;
    }

    RefusedPort refused;
    unsigned short nClosedPort = 0;
};

TEST_F(OutboundTest, ConnectModeOpensEachDestinationOnce)
{
    const std::string strDest = "127.0.0.1:" + std::to_string(Listen());
    OpenConnectDestinations({strDest}, 0);
    ASSERT_EQ(1u, NodeCount());
    // Used after the lock is released, which works because this test starts no thread that could
    // remove the node.
    CNode* pnode;
    {
        LOCK(cs_vNodes);
        pnode = vNodes[0];
        EXPECT_EQ(1, pnode->GetRefCount()) << "the node list's reference";
    }
    EXPECT_FALSE(pnode->fInbound);
    EXPECT_TRUE(pnode->fNetworkNode);
    EXPECT_FALSE(pnode->grantOutbound) << "-connect destinations hold no slot";
    EXPECT_EQ(strDest, pnode->addrName);
    {
        LOCK(pnode->cs_vSend);
        EXPECT_GT(pnode->nSendBytes, 0u) << "an outbound node sends its version at once";
    }
    OpenConnectDestinations({strDest}, 0);
    EXPECT_EQ(1u, NodeCount()) << "a destination with a node is not opened again";
    EXPECT_EQ(0, GetAddrMan().size()) << "the address manager is not consulted";
}

// -connect=0 (or -noconnect) keeps the node to what it is told: no destination is dialled,
// nothing learnt either, and the one-shots are still opened.
TEST_F(OutboundTest, ConnectZeroDialsNothingButTheOneShots)
{
    ProxyEverythingToLoopback();
    const std::string strOneShot = "127.0.0.1:" + std::to_string(Listen());
    // The one-shot must connect although the IPv4 proxy leads to a closed port, so a loopback
    // destination is reached directly.
    AddOneShot(strOneShot);
    LogCapture capture;
    OpenConnectDestinations({"0"}, 0);
    OpenConnectDestinations({"0"}, 1);
    const std::string strLog = capture.TakeLog();
    EXPECT_EQ(std::string::npos, strLog.find("trying connection 0")) << strLog;
    // Exactly one node after both passes: the queue held a single one-shot, and "0" added nothing.
    ASSERT_EQ(1u, NodeCount());
    {
        LOCK(cs_vNodes);
        EXPECT_EQ(strOneShot, vNodes[0]->addrName);
    }
}

TEST_F(OutboundTest, OneShotsAreRequeuedOnFailureAndDroppedWithoutASlot)
{
    const std::string strOpen = "127.0.0.1:" + std::to_string(Listen());
    const std::string strClosed = "127.0.0.1:" + std::to_string(nClosedPort);
    // The queue starts as closed, open. The first call takes the closed one, fails and puts it at
    // the back; the second opens the other. That leaves the closed one for the third call, which
    // has no slot, so it is taken off and not put back.
    AddOneShot(strClosed);
    AddOneShot(strOpen);
    OpenOneShotConnection();
    EXPECT_EQ(std::deque<std::string>({strOpen, strClosed}), OneShots()) << "the failed one goes to the back";
    OpenOneShotConnection();
    ASSERT_EQ(1u, NodeCount());
    {
        LOCK(cs_vNodes);
        EXPECT_TRUE(vNodes[0]->fOneShot);
        EXPECT_TRUE(vNodes[0]->grantOutbound) << "a one-shot holds a slot";
    }

    // Every slot in use: the destination is lost.
    while (semOutboundSlots->try_wait()) {
    }
    OpenOneShotConnection();
    EXPECT_TRUE(OneShots().empty());
}

TEST_F(OutboundTest, OpenNetworkConnectionRefusals)
{
    const unsigned short nPort = Listen();
    const CAddress addr(CService(CNetAddr("127.0.0.1"), nPort), NODE_NETWORK);
    ASSERT_TRUE(OpenNetworkConnection(addr));
    // Only the address is compared, not the port, so one node per address is the limit here.
    EXPECT_FALSE(OpenNetworkConnection(CAddress(CService(CNetAddr("127.0.0.1"), nPort + 1), NODE_NETWORK)))
        << "a node of the same address on another port";
    EXPECT_EQ(1u, NodeCount());

    CNode* pnode = ConnectNode(addr);
    ASSERT_NE(nullptr, pnode);
    {
        LOCK(cs_vNodes);
        EXPECT_EQ(2, pnode->GetRefCount()) << "ConnectNode hands back the existing node with a reference";
    }
    // As when another thread connected the address first: the node keeps its owner, the
    // extra reference goes back (else the node could never be deleted) and so does the slot.
    CSemaphoreGrant grant(*semOutboundSlots);
    ASSERT_TRUE(grant);
    EXPECT_FALSE(ClaimNetworkNode(pnode, &grant, true));
    EXPECT_TRUE(grant) << "the slot stays with the caller";
    {
        LOCK(cs_vNodes);
        EXPECT_EQ(1, pnode->GetRefCount());
        EXPECT_FALSE(pnode->fOneShot);
    }
    EXPECT_EQ(1u, NodeCount());

    // Uses a different address from the connected node, so that the ban alone explains the
    // refusal.
    CNode::Ban(CNetAddr("127.0.0.2"), BanReasonNodeMisbehaving);
    EXPECT_FALSE(OpenNetworkConnection(CAddress(CService(CNetAddr("127.0.0.2"), nPort), NODE_NETWORK)));
    // The ban list outlives the test and TearDown does not empty it, so it is emptied here.
    CNode::SetBanned(banmap_t());
}

TEST_F(OutboundTest, AddedNodesAreConnectedWithASlot)
{
    const unsigned short nPort = Listen();
    const CService service(CNetAddr("127.0.0.1"), nPort);
    // One added node can be reached and one cannot. The data directory lies under the test's own
    // root, so files go there.
    ParseArgs({"-datadir=" + DataDirRoot().string(), "-addnode=127.0.0.1:" + std::to_string(nPort),
               "-addnode=127.0.0.1:" + std::to_string(nClosedPort)});
    boost::thread thread(&ThreadAddedNodes);
    // Waits at most 200 * 10 ms = 2 s and ends early once the node appears.
    for (int i = 0; i < 200 && NodeCount() == 0; i++)
        SleepMillis(10);
    // The first pass ends in its two-minute wait, where the interruption lands.
    SleepMillis(600);
    thread.interrupt();
    // After the join nobody else changes the node list, so the checks see its final state.
    thread.join();
    ASSERT_EQ(1u, NodeCount());
    {
        LOCK(cs_vNodes);
        EXPECT_EQ(service, static_cast<const CService&>(vNodes[0]->addr));
        EXPECT_TRUE(vNodes[0]->fNetworkNode);
        EXPECT_TRUE(vNodes[0]->grantOutbound) << "an added node holds a slot";
    }
    LOCK(cs_setAddedNodeServices);
    // Both services are recorded, including the one that could not be reached.
    EXPECT_EQ(2u, setAddedNodeServices.size());
    EXPECT_EQ(1u, setAddedNodeServices.count(service));
}

TEST_F(OutboundTest, OnePeerPerGroupAndFixedSeedsOnceAfterAMinute)
{
    // Needed before the fixed seeds are added, since the automatic choice could otherwise dial
    // real addresses.
    ProxyEverythingToLoopback();
    const int64_t T0 = 1700000000;
    SetMockedTime(T0);
    bool fSeedsAdded = false;
    {
        LogCapture capture;
        // The limit is exclusive: at exactly 60 seconds after the start no seeds are added, at 61
        // they are.
        SetMockedTime(T0 + 60);
        OpenAutomaticOutbound(T0, fSeedsAdded);
        EXPECT_EQ(std::string::npos, capture.TakeLog().find("Adding fixed seed nodes"));
    }
    {
        LogCapture capture;
        SetMockedTime(T0 + 61);
        OpenAutomaticOutbound(T0, fSeedsAdded);
        EXPECT_NE(std::string::npos, capture.TakeLog().find("Adding fixed seed nodes as DNS doesn't seem to be available.\n"));
        EXPECT_TRUE(fSeedsAdded);
    }
    // Empties the address manager again, so the only thing that holds the seeds back is
    // fSeedsAdded, which the caller keeps between calls.
    GetAddrMan().Clear();
    {
        LogCapture capture;
        OpenAutomaticOutbound(T0, fSeedsAdded);
        EXPECT_EQ(std::string::npos, capture.TakeLog().find("Adding fixed seed nodes")) << "once per process";
    }

    // A candidate in the group of an outbound peer is not tried.
    const CAddress candidate(CService(CNetAddr("8.8.4.4"), Params().DefaultPort()), NODE_NETWORK);
    ASSERT_TRUE(GetAddrMan().Add(candidate, CNetAddr("1.1.1.1")));
    // Stands in for an outbound peer without a real connection. Both addresses begin with 8.8,
    // which puts them in one group.
    CNode* pnodeSameGroup = new CNode(INVALID_SOCKET, CAddress(CService(CNetAddr("8.8.8.8"), 1), NODE_NETWORK), "", false);
    {
        LOCK(cs_vNodes);
        // The reference that the node list holds on each of its entries.
        pnodeSameGroup->AddRef();
        vNodes.push_back(pnodeSameGroup);
    }
    {
        LogCapture capture;
        OpenAutomaticOutbound(T0, fSeedsAdded);
        EXPECT_EQ(std::string::npos, capture.TakeLog().find("trying connection 8.8.4.4"));
    }
    // Without it, the candidate is tried (and fails at the loopback proxy, recording no attempt).
    NetCleanup();
    // The cleanup took away the nodes along with their slots, so connecting again starts from a
    // new semaphore.
    semOutboundSlots = new CSemaphore(MAX_OUTBOUND_SLOTS);
    {
        LogCapture capture;
        OpenAutomaticOutbound(T0, fSeedsAdded);
        EXPECT_NE(std::string::npos, capture.TakeLog().find("trying connection 8.8.4.4:" + std::to_string(Params().DefaultPort())));
    }
    EXPECT_EQ(0u, NodeCount());
    // The candidate is the only address added since the last clearing, so Select can return
    // nothing else.
    EXPECT_EQ(0, GetAddrMan().Select().nAttempts) << "a proxy failure is no attempt";
}

} // namespace
