/*
 * Drives the node's socket pass and message dispatch pass by direct calls, with real TCP clients
 * on the loopback address, and checks the node list, the log and the bytes that come back. The
 * usual path is: bind a port, connect blocking clients, then repeat passes until a condition
 * holds. Nodes, bans, whitelisted ranges and the connection limit are process-wide, so the fixture
 * resets them around a test. A message handler has to be connected before peers are served,
 * because without one they are disconnected.
 */
#include "listensockets.h"
#include "logging.h"
#include "messagedispatch.h"
#include "net.h"
#include "netsocketthread.h"
#include "netstart.h"
#include "nodelist.h"
#include "nodesignals.h"
#include "sync.h"
#include "test/p2ppeertestutil.h"
#include "test/util/lockheldelsewhere.h"
#include "test/util/outputcapture.h"
#include "test/util/setup.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

class NetThreadTest : public BasicTestingSetup
{
protected:
    void SetUp() override
    {
        BasicTestingSetup::SetUp();
        SetLogCategories({"net"});
        nMaxPeerConnections = DEFAULT_MAX_PEER_CONNECTIONS;
        CNode::SetBanned(banmap_t());
        CNode::ClearWhitelistedRanges();
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it is disconnected before anything it uses goes
        // away. The nodes are dropped next, and the client ends are closed last.
        handler.disconnect();
        NetCleanup();
        for (int h : vClients)
            close(h);
        nMaxPeerConnections = DEFAULT_MAX_PEER_CONNECTIONS;
        CNode::SetBanned(banmap_t());
        // Follows SetBanned so that the flag ends up false whatever replacing the ban map did to
        // it.
        CNode::SetBannedSetDirty(false);
        CNode::ClearWhitelistedRanges();
        SetLogCategories({});
        BasicTestingSetup::TearDown();
    }

    static unsigned short Listen(bool fWhitelisted = false) { return BindLoopback(fWhitelisted); }

    /** A blocking client connected to the port (reads time out after 5 s). */
    int Connect(unsigned short nPort)
    {
        const int h = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in sin {};
        sin.sin_family = AF_INET;
        sin.sin_port = htons(nPort);
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The kernel completes the connection into the listen backlog, so this returns before any
        // pass has accepted it. That is what lets one thread play both client and node.
        EXPECT_EQ(0, connect(h, reinterpret_cast<struct sockaddr*>(&sin), sizeof(sin)));
        struct timeval tv {5, 0};
        // A missing reply then makes recv return -1 after 5 s, which ReadExactly reports as false,
        // instead of hanging the run.
        setsockopt(h, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        vClients.push_back(h);
        return h;
    }

    /** Socket and message passes until done() holds or nPasses ran. */
    bool RunPasses(const std::function<bool()>& done, int nPasses = 200)
    {
        // Sockets go first, so bytes read in a pass can be dispatched in that same pass. The
        // condition is tested after both, so at least one pass runs even if it already holds. A
        // done() that just returns false gives exactly nPasses passes, which tests use to let work
        // settle.
        for (int i = 0; i < nPasses; i++) {
            NetSocketsPass(nPrevCount);
            MessageDispatchPass();
            if (done()) return true;
        }
        return false;
    }

    static size_t NodeCount()
    {
        LOCK(cs_vNodes);
        return vNodes.size();
    }

    // The lock covers only the lookup and no reference is added, so the pointer is good only until
    // a later pass removes the node. An empty list gives nullptr.
    static CNode* FirstNode()
    {
        LOCK(cs_vNodes);
        return vNodes.empty() ? nullptr : vNodes.front();
    }

    /** Reads one whole frame from a blocking client; its command and payload. */
    static bool ReadFrame(int h, std::string& strCommand, std::vector<char>& vPayload)
    {
        // The header has a fixed size and carries the payload length, so it must be read whole
        // before the payload buffer can be sized.
        std::vector<char> vHeader(24);
        if (!ReadExactly(h, vHeader.data(), 24)) return false;
        CDataStream ss(vHeader, SER_TYPE_NETWORK, INIT_PROTO_VERSION);
        CMessageHeader hdr;
        ss >> hdr;
        strCommand = hdr.GetCommand();
        vPayload.resize(hdr.nMessageSize);
        return ReadExactly(h, vPayload.data(), vPayload.size());
    }
    static bool ReadExactly(int h, char* p, size_t n)
    {
        // recv may return fewer bytes than asked for. With 24 wanted and 10 received, the next
        // call asks for 14 at p + 10. Both 0 (closed by the other end) and -1 (error or time-out)
        // give false. A request for 0 bytes succeeds without touching the socket, which covers
        // empty payloads.
        while (n > 0) {
            const ssize_t r = recv(h, p, n, 0);
            if (r <= 0) return false;
            p += r;
            n -= r;
        }
        return true;
    }
    static void SendAll(int h, const std::vector<char>& v)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process. A failed assertion leaves this helper only; the calling test
        // goes on.
        ASSERT_EQ(ssize_t(v.size()), send(h, v.data(), v.size(), MSG_NOSIGNAL));
    }

    /** A test handler: records each complete message's command, answers "ping" with "pong". */
    void InstallEchoHandler()
    {
        handler = GetNodeSignals().ProcessMessages.connect([this](CNode* pnode) NO_THREAD_SAFETY_ANALYSIS {
            // Stops at the first incomplete message, which stays at the front until later passes
            // have received the rest of it.
            while (!pnode->vRecvMsg.empty() && pnode->vRecvMsg.front().complete()) {
                CNetMessage& msg = pnode->vRecvMsg.front();
                const std::string strCommand = msg.hdr.GetCommand();
                {
                    LOCK(mutexSeen);
                    vSeen.push_back(strCommand);
                }
                if (strCommand == "ping") {
                    // The nonce is sent back unchanged, so a test can match the reply to its ping.
                    uint64_t nNonce;
                    msg.vRecv >> nNonce;
                    pnode->PushMessage("pong", nNonce);
                }
                // Comes last because msg refers to the front element and is still read above.
                pnode->vRecvMsg.pop_front();
            }
            return true;
        });
    }
    size_t SeenCount(const std::string& strCommand)
    {
        LOCK(mutexSeen);
        return std::count(vSeen.begin(), vSeen.end(), strCommand);
    }

    // Kept in the fixture so that RunPasses and the direct NetSocketsPass calls share one value
    // through a test.
    unsigned int nPrevCount = 0;
    std::vector<int> vClients;
    boost::signals2::scoped_connection handler;
    // Guards vSeen, which the handler appends to and SeenCount reads.
    CMutex mutexSeen;
    std::vector<std::string> vSeen;
};

std::vector<char> PingFrame(uint64_t nNonce)
{
    CDataStream ss(SER_TYPE_NETWORK, INIT_PROTO_VERSION);
    ss << nNonce;
    return Frame("ping", std::vector<char>(ss.begin(), ss.end()));
}

TEST_F(NetThreadTest, AcceptsAndCarriesFramedMessagesBothWays)
{
    InstallEchoHandler();
    const int hClient = Connect(Listen());
    ASSERT_TRUE(RunPasses([] { return NodeCount() == 1; }));
    CNode* pnode = FirstNode();
    EXPECT_TRUE(pnode->fInbound);
    EXPECT_FALSE(pnode->fWhitelisted);

    SendAll(hClient, PingFrame(0x1122334455667788ULL));
    ASSERT_TRUE(RunPasses([this] { return SeenCount("ping") == 1; }));
    // The pong may still be queued on the node's side. These passes let it go out before the
    // client blocks in a read, during which this thread can run no pass.
    RunPasses([] { return false; }, 2);

    std::string strCommand;
    std::vector<char> vPayload;
    ASSERT_TRUE(ReadFrame(hClient, strCommand, vPayload));
    EXPECT_EQ("pong", strCommand);
    CDataStream ss(vPayload, SER_TYPE_NETWORK, INIT_PROTO_VERSION);
    uint64_t nNonce;
    ss >> nNonce;
    EXPECT_EQ(0x1122334455667788ULL, nNonce);
    EXPECT_GT(CNode::GetTotalBytesRecv(), 0u);
}

TEST_F(NetThreadTest, WithoutHandlerTheFirstPassDisconnectsEveryPeer)
{
    Connect(Listen());
    // Either place proves that the peer was accepted: still in vNodes, or already moved to the
    // disconnected list.
    ASSERT_TRUE(RunPasses([] { return NodeCount() == 1; }, 50) || !vDisconnectedNodes.empty());
    // Moving a node out of vNodes and destroying it can take separate passes, so a few more are
    // run before both lists are checked.
    RunPasses([] { return false; }, 3);
    EXPECT_EQ(0u, NodeCount());
    EXPECT_TRUE(vDisconnectedNodes.empty()) << "destroyed once nothing holds it";
}

TEST_F(NetThreadTest, MaxConnectionsTwentyAdmitsFourInbound)
{
    InstallEchoHandler();
    ParseArgs({"-debug=net"});
    nMaxPeerConnections = 20;
    const unsigned short nPort = Listen();
    for (int i = 0; i < 6; i++)
        Connect(nPort);
    // The six connections wait in the backlog until a pass accepts them, so starting the capture
    // here still catches the lines for those dropped. Four admitted and two dropped account for
    // all six.
    LogCapture capture;
    RunPasses([] { return false; }, 20);
    const std::string strLog = capture.TakeLog();
    EXPECT_EQ(4u, NodeCount());
    size_t nDropped = 0;
    // Stepping one character past a match keeps find from returning the same place again.
    for (size_t pos = 0; (pos = strLog.find("dropped (full)\n", pos)) != std::string::npos; pos++)
        nDropped++;
    EXPECT_EQ(2u, nDropped) << strLog;
}

TEST_F(NetThreadTest, BannedPeersAreRefusedUnlessWhitelisted)
{
    InstallEchoHandler();
    const struct {
        const char* pszName;
        bool fWhitebind;
        bool fWhitelistRange;
        bool fAccepted;
    } cases[] = {
        {"banned", false, false, false},
        {"whitelisted range", false, true, true},
        {"whitebind", true, false, true},
    };
    for (const auto& c : cases) {
        // Drops the node accepted in the previous case, so NodeCount speaks of this case's client
        // alone.
        NetCleanup();
        CNode::ClearWhitelistedRanges();
        CNode::Ban(CNetAddr("127.0.0.1"), BanReasonNodeMisbehaving);
        if (c.fWhitelistRange) CNode::AddWhitelistedRange(CSubNet("127.0.0.0/8"));
        Connect(Listen(c.fWhitebind));
        LogCapture capture;
        // An accepted client ends the loop early. A refused one leaves the condition false, so the
        // 20 passes run out and the refusal has time to reach the log.
        RunPasses([] { return NodeCount() > 0; }, 20);
        const std::string strLog = capture.TakeLog();
        EXPECT_EQ(c.fAccepted ? 1u : 0u, NodeCount()) << c.pszName;
        // The client's port is not known here and stands between the two pieces, so they are
        // looked up separately.
        EXPECT_EQ(!c.fAccepted, strLog.find("connection from 127.0.0.1:") != std::string::npos &&
                                    strLog.find(" dropped (banned)\n") != std::string::npos)
            << c.pszName << ": " << strLog;
        if (c.fAccepted) {
            EXPECT_TRUE(FirstNode()->fWhitelisted) << c.pszName;
        }
    }
}

// The send and receive times follow the test clock; a ping is timed on the system clock
// at both ends, so a test clock far ahead drops no peer.
TEST_F(NetThreadTest, InactivityTimeoutsUnderATestClock)
{
    const int64_t T0 = GetTimeOrMock();
    // The rows sit close to the limits. A send at 1 and a clock at 1202 give 1202 - 1 = 1201 s,
    // the figure in the log line. Two rows share a receive gap of 1302 - 1 = 1301 s, but only the
    // peer with version 70916 is dropped; version 60000 is still kept there and goes at 5402 - 1 =
    // 5401 s.
    const struct {
        const char* pszName;
        int64_t nLastRecv; // offsets from T0; -1: never
        int64_t nLastSend;
        int nVersion;
        int64_t nPingAge; // seconds on the system clock; 0: no ping outstanding
        int64_t nNow;
        const char* pszLine; // nullptr: stays
    } cases[] = {
        {"young and silent", -1, -1, 0, 0, 60, nullptr},
        {"silent after 60 s", -1, -1, 0, 0, 61, "socket no message in first 60 seconds, 0 0 from "},
        {"sent only", -1, 1, 0, 0, 61, "socket no message in first 60 seconds, 0 1 from "},
        {"send time-out", 1, 1, 70916, 0, 1202, "socket sending timeout: 1201s\n"},
        {"new peer quiet 21 min", 1, 1300, 70916, 0, 1302, "socket receive timeout: 1301s\n"},
        {"old peer quiet 21 min", 1, 1300, 60000, 0, 1302, nullptr},
        {"old peer quiet 91 min", 5000, 5402, 60000, 0, 5402 + 1, nullptr},
        {"old peer quiet past 90 min", 1, 5000, 60000, 0, 5402, "socket receive timeout: 5401s\n"},
        {"ping unanswered 20 min", 1000, 1000, 70916, 1201, 1100, "ping timeout: 1201"},
        {"ping just in time", 1000, 1000, 70916, 1190, 1100, nullptr},
        {"fresh ping, test clock 2 h ahead", 7100, 7100, 70916, 1, 7200, nullptr},
    };
    for (const auto& c : cases) {
        // The clock returns to T0 before the node is made, so nNow is also the node's age: 60 s is
        // still tolerated, 61 s is not.
        SetMockedTime(T0);
        SocketPair* pair = new SocketPair();
        CNode* pnode = new CNode(pair->near(), CAddress(CService(CNetAddr("1.2.3.4"), 1), NODE_NETWORK), "", true);
        {
            LOCK(pnode->cs_vSend);
            // A table value of -1 becomes 0, the mark for never, and not T0 - 1. The expected text
            // shows this: "0 0" when neither time is set, "0 1" when only the send time is.
            pnode->nLastSend = c.nLastSend < 0 ? 0 : T0 + c.nLastSend;
        }
        pnode->nLastRecv = c.nLastRecv < 0 ? 0 : T0 + c.nLastRecv;
        pnode->nVersion = c.nVersion;
        if (c.nPingAge) {
            pnode->nPingNonceSent = 1;
            // The start is in microseconds, so an age of 1201 s lies 1201000000 before now. It
            // uses the system clock because the mocked one plays no part in ping timing.
            pnode->nPingUsecStart = GetTimeMicroseconds() - c.nPingAge * 1000000;
        }
        {
            LOCK(cs_vNodes);
            // This is the list's own reference, taken under the same lock as the insertion so that
            // the node is never listed without it.
            pnode->AddRef();
            vNodes.push_back(pnode);
        }
        SetMockedTime(T0 + c.nNow);
        LogCapture capture;
        // A single pass is enough to raise fDisconnect. Another one could destroy the node while
        // pnode is still read below.
        NetSocketsPass(nPrevCount);
        const std::string strLog = capture.TakeLog();
        EXPECT_EQ(c.pszLine != nullptr, pnode->fDisconnect.load()) << c.pszName << ": " << strLog;
        if (c.pszLine) {
            EXPECT_NE(std::string::npos, strLog.find(c.pszLine)) << c.pszName << ": " << strLog;
        }
        NetCleanup();
        // The node works on the pair's near end, so the pair goes only after NetCleanup has
        // dropped the node.
        delete pair;
    }
}

TEST_F(NetThreadTest, ReferencedOrLockedNodeWaitsInTheDisconnectedList)
{
    std::vector<NodeId> vFinalized;
    // Declared after vFinalized, so it disconnects before the vector its handler writes to is
    // destroyed.
    boost::signals2::scoped_connection finalize =
        GetNodeSignals().FinalizeNode.connect([&](NodeId id) { vFinalized.push_back(id); });
    CNode* pnode = new CNode(INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3.4"), 1), NODE_NETWORK), "", true);
    {
        LOCK(cs_vNodes);
        pnode->AddRef(); // the list's
        pnode->AddRef(); // another thread's
        vNodes.push_back(pnode);
    }
    pnode->fDisconnect = true;
    // Takes the node out of vNodes and gives up the list's reference. The count falls from 2 to 1,
    // so the node has to wait.
    NetSocketsPass(nPrevCount);
    ASSERT_EQ(1u, vDisconnectedNodes.size());
    EXPECT_EQ(0u, NodeCount());
    NetSocketsPass(nPrevCount);
    EXPECT_EQ(1u, vDisconnectedNodes.size()) << "still referenced";

    // Unreferenced, but another thread holds its inventory lock.
    LockHeldElsewhere<CCriticalSection> held(pnode->cs_inventory, "pnode->cs_inventory");
    {
        LOCK(cs_vNodes);
        // The count goes from 1 to 0, which leaves the held lock as the only obstacle.
        pnode->Release();
    }
    // The pass must try the lock and not wait for it: the holder lets go only at held.Release()
    // further down on this same thread, so waiting would hang here.
    NetSocketsPass(nPrevCount);
    EXPECT_EQ(1u, vDisconnectedNodes.size()) << "a lock is held";
    EXPECT_TRUE(vFinalized.empty());
    held.Release();

    // Read now, because the next pass destroys the node.
    const NodeId id = pnode->GetId();
    NetSocketsPass(nPrevCount);
    EXPECT_TRUE(vDisconnectedNodes.empty());
    EXPECT_EQ(std::vector<NodeId>({id}), vFinalized);
}

TEST_F(NetThreadTest, PeerResetDuringABigSendLeavesTheOthersRunning)
{
    InstallEchoHandler();
    const unsigned short nPort = Listen();
    const int hReset = Connect(nPort);
    // Waiting for the first peer before connecting the second makes vNodes[0] the one to be reset.
    ASSERT_TRUE(RunPasses([] { return NodeCount() == 1; }));
    const int hOther = Connect(nPort);
    ASSERT_TRUE(RunPasses([] { return NodeCount() == 2; }));
    CNode* pnodeReset;
    {
        LOCK(cs_vNodes);
        pnodeReset = vNodes[0];
    }
    CDataStream ss(SER_TYPE_NETWORK, INIT_PROTO_VERSION);
    // The client never reads these 2 MiB, so data is still outstanding when it closes.
    const std::vector<char> block(2 * 1024 * 1024, 'b');
    ss.write(block.data(), block.size());
    pnodeReset->PushMessage("block", ss);
    RunPasses([] { return false; }, 3);
    // Reset: close with unread data and a zero linger sends RST.
    struct linger lin {1, 0};
    setsockopt(hReset, SOL_SOCKET, SO_LINGER, &lin, sizeof(lin));
    close(hReset);
    // The handle is closed already. Left in the list, its number would be closed again in
    // TearDown, perhaps after another descriptor had taken it.
    vClients.erase(std::find(vClients.begin(), vClients.end(), hReset));

    SendAll(hOther, PingFrame(42));
    ASSERT_TRUE(RunPasses([this] { return SeenCount("ping") == 1; }));
    // The other peer's ping may be served before the reset is noticed, so the drop is waited for
    // separately.
    RunPasses([] { return NodeCount() == 1; });
    EXPECT_EQ(1u, NodeCount()) << "the reset peer is gone";
    std::string strCommand;
    std::vector<char> vPayload;
    ASSERT_TRUE(ReadFrame(hOther, strCommand, vPayload));
    EXPECT_EQ("pong", strCommand);
}

TEST_F(NetThreadTest, AcceptsWithMoreThan1024DescriptorsOpen)
{
    InstallEchoHandler();
    struct rlimit limit;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &limit));
    const struct rlimit old = limit;
    if (limit.rlim_cur < 1400) {
        // A process may raise its soft limit up to the hard one without privileges. A hard limit
        // of 1200 yields 1200, which is below 1400 and skips the test.
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1400);
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < 1400) GTEST_SKIP() << "descriptor limit " << limit.rlim_cur;
    std::vector<int> vFiller;
    // The kernel hands out the lowest free number, so 1100 open handles push the accepted socket
    // above 1024, beyond what a standard select() set can hold.
    for (int i = 0; i < 1100; i++)
        vFiller.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));

    const int hClient = Connect(Listen());
    EXPECT_TRUE(RunPasses([] { return NodeCount() == 1; }));
    if (NodeCount() == 1) {
        LOCK(FirstNode()->cs_hSocket);
        EXPECT_GT(FirstNode()->hSocket, 1024);
    }
    SendAll(hClient, PingFrame(7));
    EXPECT_TRUE(RunPasses([this] { return SeenCount("ping") == 1; }));

    for (int h : vFiller)
        close(h);
    NetCleanup();
    setrlimit(RLIMIT_NOFILE, &old);
}

TEST_F(NetThreadTest, BindingAPortInUseFails)
{
    const unsigned short nPort = Listen();
    std::string strError;
    EXPECT_FALSE(BindListenPort(CService(CNetAddr("127.0.0.1"), nPort), strError));
    EXPECT_EQ("Unable to bind to 127.0.0.1:" + std::to_string(nPort) +
                  " on this computer. ZELQuent Core is probably already running.",
              strError);
    // The failed attempt adds nothing; only the socket bound by Listen is there.
    EXPECT_EQ(1u, vListenSockets.size());
    const int nFlags = fcntl(vListenSockets[0].hListenSocket, F_GETFD);
    // With the flag set, a program started by the node does not inherit the port.
    EXPECT_TRUE(nFlags & FD_CLOEXEC);
}

TEST_F(NetThreadTest, StopNodeBeforeStartWritesNothing)
{
    // Stopping without a start still reports success, and it must not create either file from
    // state that was never loaded.
    EXPECT_TRUE(StopNode());
    EXPECT_FALSE(boost::filesystem::exists(GetDataDirectory() / "peers.dat"));
    EXPECT_FALSE(boost::filesystem::exists(GetDataDirectory() / "banlist.dat"));
}

} // namespace
