#include "chainlocks.h"
#include "hash.h"
#include "localaddresses.h"
#include "logging.h"
#include "net.h"
#include "nodesignals.h"
#include "test/p2ppeertestutil.h"
#include "test/util/outputcapture.h"
#include "test/util/setup.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <ios>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class PeerTest : public BasicTestingSetup
{
protected:
    void SetUp() override
    {
        BasicTestingSetup::SetUp();
        SetLogCategories({"net"});
        ResetAskedFor();
    }
    void TearDown() override
    {
        ResetAskedFor();
        SetLogCategories({});
        BasicTestingSetup::TearDown();
    }
    static void ResetAskedFor()
    {
        LOCK(cs_main);
        mapAlreadyAskedFor = limitedmap<CInv, int64_t>(MAX_ALREADY_ASKED_FOR);
    }
    /** A node without a socket: nothing is sent, everything stays queued. */
    static std::unique_ptr<CNode> Unconnected(bool fInbound = true)
    {
        return std::make_unique<CNode>(INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3.4"), 37020), NODE_NETWORK),
                                       "", fInbound);
    }

    const CAddress addrPeer{CService(CNetAddr("1.2.3.4"), 37020), NODE_NETWORK};
};

std::vector<char> Bytes(size_t n, char c = 'x') { return std::vector<char>(n, c); }

// --- framing: receiving -------------------------------------------------------------------

TEST_F(PeerTest, HeaderByteByByteCompletesAtTheLastHeaderByte)
{
    std::unique_ptr<CNode> node = Unconnected();
    const std::vector<char> frame = Frame("verack", {});
    LOCK(node->cs_vRecvMsg);
    for (size_t i = 0; i < frame.size(); i++) {
        ASSERT_TRUE(node->ReceiveMsgBytes(&frame[i], 1));
        ASSERT_EQ(1u, node->vRecvMsg.size());
        const CNetMessage& msg = node->vRecvMsg.front();
        EXPECT_EQ(i + 1 == frame.size(), msg.complete()) << "byte " << i;
        EXPECT_EQ(i + 1 == frame.size(), msg.nTime != 0) << "byte " << i;
    }
    EXPECT_EQ("verack", node->vRecvMsg.front().hdr.GetCommand());
}

TEST_F(PeerTest, TwoMessagesInOneReadAndAThirdContinuedLater)
{
    std::unique_ptr<CNode> node = Unconnected();
    std::vector<char> bytes = Frame("ping", Bytes(8, 'a'));
    const std::vector<char> second = Frame("pong", Bytes(8, 'b'));
    bytes.insert(bytes.end(), second.begin(), second.end());
    const std::vector<char> third = Frame("inv", Bytes(37, 'c'));
    bytes.insert(bytes.end(), third.begin(), third.begin() + 30); // the third stops in its payload

    LOCK(node->cs_vRecvMsg);
    ASSERT_TRUE(node->ReceiveMsgBytes(bytes.data(), bytes.size()));
    ASSERT_EQ(3u, node->vRecvMsg.size());
    EXPECT_TRUE(node->vRecvMsg[0].complete());
    EXPECT_TRUE(node->vRecvMsg[1].complete());
    EXPECT_FALSE(node->vRecvMsg[2].complete());
    EXPECT_EQ(std::string(8, 'b'), node->vRecvMsg[1].vRecv.str());
    EXPECT_EQ(3u * 24 + 8 + 8 + 37, node->GetTotalRecvSize()) << "the partial payload counts at its grown size";

    ASSERT_TRUE(node->ReceiveMsgBytes(third.data() + 30, third.size() - 30));
    ASSERT_EQ(3u, node->vRecvMsg.size());
    EXPECT_TRUE(node->vRecvMsg[2].complete());
    EXPECT_EQ(std::string(37, 'c'), node->vRecvMsg[2].vRecv.str());
}

TEST_F(PeerTest, AnnouncedSizeLimits)
{
    const struct {
        uint32_t nSize;
        bool fAccepted;
        bool fLogged;
    } cases[] = {
        {2097152, true, false},
        {2097153, false, true},
        {33554432, false, true},
        {33554433, false, false},
        {0xFFFFFFFF, false, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CNode> node = Unconnected();
        // A command without a ceiling of its own ("block" stops at the block size limit).
        const std::vector<char> header = HeaderOnly("mnb", c.nSize);
        LogCapture capture;
        bool fResult;
        {
            LOCK(node->cs_vRecvMsg);
            fResult = node->ReceiveMsgBytes(header.data(), header.size());
            if (fResult) {
                EXPECT_EQ(0u, node->vRecvMsg.back().vRecv.size()) << "a header alone allocates nothing";
            }
        }
        const std::string strLog = capture.TakeLog();
        EXPECT_EQ(c.fAccepted, fResult) << c.nSize;
        EXPECT_EQ(c.fLogged, strLog.find("Oversized message from peer=" + std::to_string(node->GetId()) +
                                         ", disconnecting") != std::string::npos)
            << c.nSize << ": " << strLog;
    }
}

TEST_F(PeerTest, PayloadBufferGrowsAtMostAQuarterMebibyteAhead)
{
    std::unique_ptr<CNode> node = Unconnected();
    const uint32_t nPayload = 1000000;
    const std::vector<char> header = HeaderOnly("block", nPayload);
    const std::vector<char> piece = Bytes(65536, 'p');
    LOCK(node->cs_vRecvMsg);
    ASSERT_TRUE(node->ReceiveMsgBytes(header.data(), header.size()));

    size_t nReceived = 0, nExpectedSize = 0;
    int nGrowths = 0;
    while (nReceived < nPayload) {
        const size_t n = std::min<size_t>(piece.size(), nPayload - nReceived);
        ASSERT_TRUE(node->ReceiveMsgBytes(piece.data(), n));
        nReceived += n;
        if (nExpectedSize < nReceived) {
            nExpectedSize = std::min<size_t>(nPayload, nReceived + 262144);
            nGrowths++;
        }
        ASSERT_EQ(nExpectedSize, node->vRecvMsg.back().vRecv.size()) << "after " << nReceived;
    }
    EXPECT_TRUE(node->vRecvMsg.back().complete());
    EXPECT_EQ(nPayload, node->vRecvMsg.back().vRecv.size());
    EXPECT_EQ(4, nGrowths);
}

// --- framing: sending ----------------------------------------------------------------------

TEST_F(PeerTest, EmptyPayloadIsSentAtOnceWithItsChecksum)
{
    SocketPair pair;
    CNode node(pair.near(), addrPeer, "", true);
    node.PushMessage("verack");
    const std::vector<unsigned char> vSent = pair.ReadFar();
    ASSERT_EQ(24u, vSent.size());
    EXPECT_EQ(std::vector<unsigned char>({0x5D, 0xF6, 0xE0, 0xE2}), std::vector<unsigned char>(vSent.begin() + 20, vSent.end()));
    EXPECT_EQ(std::vector<unsigned char>(4, 0), std::vector<unsigned char>(vSent.begin() + 16, vSent.begin() + 20));
    EXPECT_EQ("verack", std::string(reinterpret_cast<const char*>(&vSent[4])));
    LOCK(node.cs_vSend);
    EXPECT_TRUE(node.vSendMsg.empty());
    EXPECT_EQ(24u, node.nSendBytes);
}

TEST_F(PeerTest, PartialSendContinuesAtItsOffset)
{
    SocketPair pair(4096);
    CNode node(pair.near(), addrPeer, "", true);
    const std::vector<char> payload = Bytes(300000, 'q');
    CDataStream ss(SER_TYPE_NETWORK, INIT_PROTO_VERSION);
    ss.write(payload.data(), payload.size());

    node.PushMessage("block", ss);
    size_t nOffsetAfterFirst;
    {
        LOCK(node.cs_vSend);
        ASSERT_EQ(1u, node.vSendMsg.size());
        nOffsetAfterFirst = node.nSendOffset;
        EXPECT_GT(nOffsetAfterFirst, 0u);
        EXPECT_LT(nOffsetAfterFirst, payload.size() + 24);
    }
    node.PushMessage("ping", uint64_t(7)); // a queue that is not empty only appends
    {
        LOCK(node.cs_vSend);
        EXPECT_EQ(2u, node.vSendMsg.size());
        EXPECT_EQ(nOffsetAfterFirst, node.nSendOffset);
    }

    std::vector<unsigned char> vReceived;
    for (int i = 0; i < 10000; i++) {
        const std::vector<unsigned char> v = pair.ReadFar(1);
        vReceived.insert(vReceived.end(), v.begin(), v.end());
        LOCK(node.cs_vSend);
        if (node.vSendMsg.empty()) break;
        SocketSendData(&node);
    }
    const std::vector<unsigned char> vRest = pair.ReadFar();
    vReceived.insert(vReceived.end(), vRest.begin(), vRest.end());

    std::vector<char> expected = Frame("block", payload);
    const std::vector<char> ping = Frame("ping", {7, 0, 0, 0, 0, 0, 0, 0});
    expected.insert(expected.end(), ping.begin(), ping.end());
    EXPECT_EQ(std::vector<unsigned char>(expected.begin(), expected.end()), vReceived);
    LOCK(node.cs_vSend);
    EXPECT_EQ(0u, node.nSendSize);
    EXPECT_EQ(expected.size(), node.nSendBytes);
    EXPECT_FALSE(node.fDisconnect);
}

TEST_F(PeerTest, SendToAClosedPeerLogsAndDisconnectsWithoutASignal)
{
    SocketPair pair;
    CNode node(pair.near(), addrPeer, "", true);
    pair.CloseFar();
    LogCapture capture;
    node.PushMessage("ping", uint64_t(1)); // EPIPE; without MSG_NOSIGNAL SIGPIPE ends the process
    const std::string strLog = capture.TakeLog();
    EXPECT_NE(std::string::npos, strLog.find("socket send error ")) << strLog;
    EXPECT_TRUE(node.fDisconnect);
    EXPECT_FALSE(node.HasSocket());
    LOCK(node.cs_vSend);
    EXPECT_EQ(1u, node.vSendMsg.size()) << "the queue stays until the node goes";
}

TEST_F(PeerTest, SocketThatWouldBlockKeepsTheQueue)
{
    SocketPair pair(4096);
    CNode node(pair.near(), addrPeer, "", true);
    CDataStream ss(SER_TYPE_NETWORK, INIT_PROTO_VERSION);
    const std::vector<char> big = Bytes(200000);
    ss.write(big.data(), big.size());
    node.PushMessage("block", ss); // fills the socket
    LOCK(node.cs_vSend);
    const size_t nOffset = node.nSendOffset;
    SocketSendData(&node); // EAGAIN now
    EXPECT_EQ(nOffset, node.nSendOffset);
    EXPECT_EQ(1u, node.vSendMsg.size());
    EXPECT_FALSE(node.fDisconnect);
}

struct ThrowingPayload {
    template <typename Stream>
    void Serialize(Stream&) const
    {
        throw std::ios_base::failure("no");
    }
};

TEST_F(PeerTest, FailedSerializationAbortsAndFreesTheSendLock)
{
    std::unique_ptr<CNode> node = Unconnected();
    EXPECT_THROW(node->PushMessage("tx", uint32_t(1), ThrowingPayload()), std::ios_base::failure);
    bool fFree = false;
    std::thread([&] {
        TRY_LOCK(node->cs_vSend, lock);
        fFree = lock.OwnsLock();
    }).join();
    EXPECT_TRUE(fFree);
    node->PushMessage("verack");
    LOCK(node->cs_vSend);
    ASSERT_EQ(1u, node->vSendMsg.size()) << "the next message is whole";
    EXPECT_EQ(24u, node->vSendMsg.front().size());
}

TEST_F(PeerTest, DropMessagesTestDropsEveryMessageAtOne)
{
    ParseArgs({"-dropmessagestest=1"});
    std::unique_ptr<CNode> node = Unconnected();
    LogCapture capture;
    node->PushMessage("verack");
    node->PushMessage("ping", uint64_t(3));
    const std::string strLog = capture.TakeLog();
    EXPECT_NE(std::string::npos, strLog.find("dropmessages DROPPING SEND MESSAGE\n(aborted)\n")) << strLog;
    LOCK(node->cs_vSend);
    EXPECT_TRUE(node->vSendMsg.empty());
    EXPECT_TRUE(node->ssSend.empty());
}

TEST_F(PeerTest, FuzzingTouchesNothingBeforeTheHandshakeAndNeverSealsAShortMessage)
{
    ParseArgs({"-fuzzmessagestest=1"});
    std::unique_ptr<CNode> node = Unconnected();
    node->PushMessage("verack");
    {
        LOCK(node->cs_vSend);
        ASSERT_EQ(1u, node->vSendMsg.size());
        const std::vector<char> expected = Frame("verack", {});
        EXPECT_EQ(expected, std::vector<char>(node->vSendMsg.front().begin(), node->vSendMsg.front().end()));
        node->vSendMsg.clear();
        node->nSendSize = 0;
    }
    node->fSuccessfullyConnected = true;
    SetLogCategories({});
    for (int i = 0; i < 3000; i++) {
        node->PushMessage("verack");
        LOCK(node->cs_vSend);
        for (const auto& buf : node->vSendMsg)
            ASSERT_GE(buf.size(), 24u);
        node->vSendMsg.clear();
        node->nSendSize = 0;
    }
}

TEST_F(PeerTest, PeerWhoseQueuePassesFourSendBuffersIsDisconnected)
{
    ParseArgs({"-maxsendbuffer=1"});
    std::unique_ptr<CNode> node = Unconnected();
    CDataStream ss(SER_TYPE_NETWORK, INIT_PROTO_VERSION);
    const std::vector<char> payload = Bytes(976); // 1000 bytes framed
    ss.write(payload.data(), payload.size());
    for (int i = 0; i < 4; i++)
        node->PushMessage("tx", ss);
    EXPECT_FALSE(node->fDisconnect) << "4 x 1000 bytes is the limit itself";
    node->PushMessage("tx", ss);
    EXPECT_TRUE(node->fDisconnect);
}

TEST_F(PeerTest, BufferOptionsAreClampedToFit32Bits)
{
    const struct {
        const char* pszArg;
        unsigned int nReceive;
        unsigned int nSend;
    } cases[] = {
        {nullptr, 5000000, 1000000},
        {"0", 1000, 1000},
        {"-7", 1000, 1000},
        {"4294967", 4294967000u, 4294967000u},
        {"4294968", 4294967000u, 4294967000u},
        {"9223372036854775807", 4294967000u, 4294967000u},
    };
    for (const auto& c : cases) {
        ResetOptions();
        if (c.pszArg)
            ParseArgs({std::string("-maxreceivebuffer=") + c.pszArg, std::string("-maxsendbuffer=") + c.pszArg});
        EXPECT_EQ(c.nReceive, ReceiveFloodSize()) << (c.pszArg ? c.pszArg : "default");
        EXPECT_EQ(c.nSend, SendBufferSize()) << (c.pszArg ? c.pszArg : "default");
        std::unique_ptr<CNode> node = Unconnected();
        LOCK(node->cs_inventory);
        EXPECT_EQ(c.nSend / 1000, node->setInventoryKnown.max_size()) << "never 0: 0 would mean unbounded";
    }
}

// --- construction, version and statistics -------------------------------------------------

TEST_F(PeerTest, NamesAndIdsOfNewNodes)
{
    const NodeId nFirst = CNode::PeekNextNodeId();
    std::unique_ptr<CNode> a = Unconnected();
    CNode b(INVALID_SOCKET, addrPeer, "seed.example:37020", false);
    EXPECT_EQ(nFirst, a->GetId());
    EXPECT_EQ(nFirst + 1, b.GetId());
    EXPECT_EQ("1.2.3.4:37020", a->addrName);
    EXPECT_EQ("seed.example:37020", b.addrName);
    EXPECT_EQ(-1, a->nStartingHeight);
    {
        LOCK(a->cs_filter);
        ASSERT_TRUE(a->pfilter);
        EXPECT_TRUE(a->pfilter->IsFull()) << "the default filter matches everything";
    }
    LOCK(b.cs_vSend);
    EXPECT_TRUE(b.vSendMsg.empty()) << "no socket, no version";
}

TEST_F(PeerTest, OutboundNodeSendsVersionFirst)
{
    // No height handler is connected: the height is 0.
    SetMockedTime(1700000000);
    strSubVersion = "/ZELQuent Core:1.0.0/";
    SocketPair pair;
    CNode node(pair.near(), addrPeer, "", false);
    strSubVersion.clear();
    const std::vector<unsigned char> vSent = pair.ReadFar();
    ASSERT_GE(vSent.size(), 24u);
    EXPECT_EQ("version", std::string(reinterpret_cast<const char*>(&vSent[4])));

    CDataStream ss(std::vector<unsigned char>(vSent.begin() + 24, vSent.end()), SER_TYPE_NETWORK, INIT_PROTO_VERSION);
    int32_t nVersion;
    uint64_t nServices, nNonce;
    int64_t nTime;
    std::vector<char> vAddrYou(26), vAddrMe(26);
    std::string strSub;
    int32_t nHeight;
    bool fRelay;
    ss >> nVersion >> nServices >> nTime;
    ss.read(vAddrYou.data(), 26);
    ss.read(vAddrMe.data(), 26);
    ss >> nNonce >> strSub >> nHeight >> fRelay;
    EXPECT_TRUE(ss.empty());
    EXPECT_EQ(70916, nVersion);
    EXPECT_EQ(nLocalServices.load(), nServices);
    EXPECT_EQ(1700000000, nTime);
    EXPECT_EQ(nLocalHostNonce.load(), nNonce);
    EXPECT_EQ("/ZELQuent Core:1.0.0/", strSub);
    EXPECT_EQ(0, nHeight);
    EXPECT_TRUE(fRelay);
    // The receiver's record: services, the mapped IPv4 address, the port big endian.
    EXPECT_EQ(char(NODE_NETWORK), vAddrYou[0]);
    EXPECT_EQ(std::vector<char>({1, 2, 3, 4}), std::vector<char>(vAddrYou.begin() + 20, vAddrYou.begin() + 24));
    EXPECT_EQ(37020, (uint8_t(vAddrYou[24]) << 8) | uint8_t(vAddrYou[25]));

    // A peer on an address it cannot use is told 0.0.0.0 port 0, services 1.
    SocketPair pairLocal;
    CNode local(pairLocal.near(), CAddress(CService(CNetAddr("127.0.0.1"), 37020), NODE_NETWORK), "", false);
    const std::vector<unsigned char> vLocal = pairLocal.ReadFar();
    ASSERT_GE(vLocal.size(), 24u + 20 + 26);
    std::vector<unsigned char> vExpected(26, 0);
    vExpected[0] = 1;
    vExpected[18] = vExpected[19] = 0xff;
    EXPECT_EQ(vExpected, std::vector<unsigned char>(vLocal.begin() + 44, vLocal.begin() + 70));
}

TEST_F(PeerTest, VersionCarriesTheLastHeightHandlersAnswer)
{
    boost::signals2::scoped_connection first = GetNodeSignals().GetHeight.connect([] { return 5; });
    boost::signals2::scoped_connection second = GetNodeSignals().GetHeight.connect([] { return 77; });
    SocketPair pair;
    CNode node(pair.near(), addrPeer, "", false);
    const std::vector<unsigned char> vSent = pair.ReadFar();
    ASSERT_GE(vSent.size(), 5u);
    // The height is the last 5 bytes but one: 4 bytes, then the relay byte.
    const size_t n = vSent.size();
    EXPECT_EQ(77u, vSent[n - 5] | (vSent[n - 4] << 8) | (vSent[n - 3] << 16) | (uint32_t(vSent[n - 2]) << 24));
}

TEST_F(PeerTest, CopyStatsWithoutPingOrLocalAddress)
{
    SetMockedTime(1700000000);
    std::unique_ptr<CNode> node = Unconnected();
    node->nVersion = 70916;
    node->nStartingHeight = 12;
    node->fWhitelisted = true;
    node->nPingUsecTime = 250000;
    {
        LOCK(node->cs_subVer);
        node->cleanSubVer = "/peer:1/";
    }
    CNodeStats stats;
    node->CopyStats(stats);
    EXPECT_EQ(node->GetId(), stats.nodeid);
    EXPECT_EQ(1700000000, stats.nTimeConnected);
    EXPECT_EQ("1.2.3.4:37020", stats.addrName);
    EXPECT_EQ(70916, stats.nVersion);
    EXPECT_EQ("/peer:1/", stats.cleanSubVer);
    EXPECT_TRUE(stats.fInbound);
    EXPECT_EQ(12, stats.nStartingHeight);
    EXPECT_TRUE(stats.fWhitelisted);
    EXPECT_DOUBLE_EQ(0.25, stats.dPingTime);
    EXPECT_EQ(0.0, stats.dPingWait);
    EXPECT_EQ("", stats.addrLocal);

    node->nPingNonceSent = 9;
    node->nPingUsecStart = GetTimeMicroseconds() - 2000000;
    {
        LOCK(node->cs_subVer);
        node->addrLocal = CService(CNetAddr("5.6.7.8"), 37020);
    }
    node->CopyStats(stats);
    EXPECT_GE(stats.dPingWait, 2.0);
    EXPECT_EQ("5.6.7.8:37020", stats.addrLocal);
}

// --- relay bookkeeping ------------------------------------------------------------------------

TEST_F(PeerTest, PushInventorySkipsWhatThePeerKnows)
{
    std::unique_ptr<CNode> node = Unconnected();
    const CInv known(1, uint256(1)), unknown(1, uint256(2));
    node->AddInventoryKnown(known);
    node->PushInventory(known);
    node->PushInventory(unknown);
    node->PushInventory(unknown);
    LOCK(node->cs_inventory);
    ASSERT_EQ(2u, node->vInventoryToSend.size());
    for (const CInv& inv : node->vInventoryToSend)
        EXPECT_EQ(unknown.hash, inv.hash);
}

TEST_F(PeerTest, PushAddressRules)
{
    std::unique_ptr<CNode> node = Unconnected();
    node->PushAddress(CAddress(CService(), NODE_NETWORK));
    const CAddress known(CService(CNetAddr("9.9.9.9"), 1), NODE_NETWORK);
    node->AddAddressKnown(known);
    node->PushAddress(known);
    EXPECT_TRUE(node->vAddrToSend.empty());

    for (int i = 0; i < 1000; i++)
        node->PushAddress(CAddress(CService(CNetAddr("10.0.0.1"), 1000 + i), NODE_NETWORK));
    ASSERT_EQ(1000u, node->vAddrToSend.size());
    const CAddress fresh(CService(CNetAddr("8.8.8.8"), 53), NODE_NETWORK);
    node->PushAddress(fresh);
    EXPECT_EQ(1000u, node->vAddrToSend.size());
    EXPECT_EQ(1, std::count(node->vAddrToSend.begin(), node->vAddrToSend.end(), fresh));
}

TEST_F(PeerTest, FulfilledRequests)
{
    std::unique_ptr<CNode> node = Unconnected();
    node->FulfilledRequest("mnsync");
    node->FulfilledRequest("mnsync");
    node->FulfilledRequest("mnvs");
    {
        LOCK(node->cs_vFulfilledRequests);
        EXPECT_EQ(2u, node->vFulfilledRequests.size());
    }
    EXPECT_TRUE(node->HasFulfilledRequest("mnvs"));
    node->ClearFulfilledRequest("mnvs");
    EXPECT_FALSE(node->HasFulfilledRequest("mnvs"));
    EXPECT_TRUE(node->HasFulfilledRequest("mnsync"));
}

TEST_F(PeerTest, AskForSpacesRepeatsAndOrdersRequests)
{
    std::unique_ptr<CNode> a = Unconnected(), b = Unconnected();
    const CInv item(1, uint256(0xaa)), other(1, uint256(0xbb));
    LOCK(cs_main);
    a->AskFor(item);
    b->AskFor(item);
    a->AskFor(other);
    ASSERT_EQ(1u, b->mapAskFor.size());
    const int64_t nFirst = a->mapAskFor.begin()->first;
    EXPECT_EQ(nFirst + 120000000, b->mapAskFor.begin()->first);
    ASSERT_EQ(2u, a->mapAskFor.size());
    EXPECT_GT(a->mapAskFor.rbegin()->first, nFirst) << "distinct, increasing times";
    EXPECT_EQ(nFirst + 120000000, mapAlreadyAskedFor.find(item)->second);
}

// Eleven peers announcing the same 5,000 items they never send leave an honest peer's
// requests alone; one peer's own requests stop after 50,001.
TEST_F(PeerTest, AskForIsBoundedPerPeerOnly)
{
    SetLogCategories({});
    LOCK(cs_main);
    std::vector<std::unique_ptr<CNode>> attackers;
    for (int i = 0; i < 11; i++) {
        attackers.push_back(Unconnected());
        for (uint64_t n = 0; n < 5000; n++)
            attackers.back()->AskFor(CInv(MSG_TX, uint256(n + 1)));
        ASSERT_EQ(5000u, attackers.back()->mapAskFor.size()) << "attacker " << i;
    }
    std::unique_ptr<CNode> honest = Unconnected();
    for (uint64_t n = 0; n < 10; n++)
        honest->AskFor(CInv(MSG_TX, uint256(1000000 + n)));
    EXPECT_EQ(10u, honest->mapAskFor.size());

    std::unique_ptr<CNode> greedy = Unconnected();
    for (uint64_t n = 0; n < MAX_ASK_FOR_PER_PEER + 2; n++)
        greedy->AskFor(CInv(MSG_TX, uint256(2000000 + n)));
    EXPECT_EQ(MAX_ASK_FOR_PER_PEER + 1, greedy->mapAskFor.size());
    EXPECT_LT(mapAlreadyAskedFor.size(), MAX_ALREADY_ASKED_FOR);
}

} // namespace
