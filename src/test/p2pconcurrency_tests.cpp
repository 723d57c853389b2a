// Threads together on the node list (the ThreadSanitizer pass runs this): the socket and
// message passes, relays and pushes from other threads, statistics, and peers that come
// and go.
#include "listensockets.h"
#include "logging.h"
#include "messagedispatch.h"
#include "net.h"
#include "netsocketthread.h"
#include "netstart.h"
#include "nodelist.h"
#include "nodesignals.h"
#include "relay.h"
#include "test/p2ppeertestutil.h"
#include "test/util/setup.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class P2PConcurrencyTest : public BasicTestingSetup
{
protected:
    void TearDown() override
    {
        NetCleanup();
        BasicTestingSetup::TearDown();
    }
};

TEST_F(P2PConcurrencyTest, RelaysPushesStatsAndChurnTogether)
{
    // Disconnects the handler when the test ends, so no later test inherits it.
    boost::signals2::scoped_connection handler =
        GetNodeSignals().ProcessMessages.connect([](CNode* pnode) NO_THREAD_SAFETY_ANALYSIS {
            // Stops at the first incomplete message, which the socket pass is still filling, and
            // drops the finished ones unread.
            while (!pnode->vRecvMsg.empty() && pnode->vRecvMsg.front().complete())
                pnode->vRecvMsg.pop_front();
            return true;
        });
    const unsigned short nPort = BindLoopback();

    std::atomic<bool> fStop{false};
    // One thread alternates the two passes, so receiving and dispatching run against the other
    // threads but not against each other.
    std::thread net([&] {
        unsigned int nCount = 0;
        while (!fStop) {
            NetSocketsPass(nCount);
            MessageDispatchPass();
        }
    });
    std::thread relays([&] {
        CMutableTransaction mtx;
        mtx.vout.resize(1);
        for (uint64_t i = 0; !fStop; i++) {
            RelayInv(CInv(MSG_TX, uint256(i)));
            // A new lock time gives each transaction a different hash, so it is not taken for one
            // already relayed.
            mtx.nLockTime = i;
            RelayTransactionToPeers(CTransaction(mtx));
            // Taken only after both relay calls and held to the end of the round, which keeps the
            // nodes in the list while they are used.
            LOCK(cs_vNodes);
            for (CNode* pnode : vNodes) {
                pnode->PushMessage("ping", i);
                pnode->fRelayTxes = true;
            }
        }
    });
    std::thread stats([&] {
        while (!fStop) {
            LOCK(cs_vNodes);
            for (CNode* pnode : vNodes) {
                CNodeStats s;
                pnode->CopyStats(s);
                pnode->fPingQueued = true;
            }
        }
    });

    // Peers that connect, send a frame and go, some resetting the connection.
    for (int i = 0; i < 40; i++) {
        const int h = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(nPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(0, connect(h, reinterpret_cast<struct sockaddr*>(&to), sizeof(to)));
        const std::vector<char> frame = Frame("ping", std::vector<char>(8, char(i)));
        send(h, frame.data(), frame.size(), MSG_NOSIGNAL);
        // Gives the socket thread time to accept the peer and read its frame before it goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (i % 3 == 0) {
            // Lingering with a time of zero makes close send a reset instead of an orderly end.
            // This hits i = 0, 3, ... 39, which is 14 of the 40 peers.
            struct linger lin {1, 0};
            setsockopt(h, SOL_SOCKET, SO_LINGER, &lin, sizeof(lin));
        }
        close(h);
    }
    // Lets the last disconnects be handled while the other threads still run.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    fStop = true;
    net.join();
    relays.join();
    stats.join();
    // Only shows that traffic arrived; the real result is that the threads finish without a crash
    // or a reported race.
    EXPECT_GT(CNode::GetTotalBytesRecv(), 0u);
}

} // namespace
