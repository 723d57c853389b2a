// Peer churn on one thread, the statistics the network commands read on another, and block
// processing's calls into the peer records on a third (run under ThreadSanitizer in CI). The
// two readers pause between their turns with cs_main free, so the churn is not starved
// under a slow sanitizer.

#include "peerstate.h"
#include "test/p2pmessagetestutil.h"
#include "test/util/seams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using PeerRecordConcurrencyTest = MessageHandlingTest;

TEST_F(PeerRecordConcurrencyTest, ChurnStatisticsAndBlockProcessingTogether)
{
    ScopedSeam<CPeerStates> installStates{SetPeerStates, MessagePeerStates()};
    const NodeId idFirst = CNode::PeekNextNodeId();
    std::atomic<bool> fDone{false};
    std::atomic<int> nStatsFound{0};

    std::thread churn([&] {
        for (int n = 0; n < 300; n++) {
            std::unique_ptr<CNode> node = NewPeer(true, n % 2 ? "1.2.3.4" : "127.0.0.1");
            CDataStream ping(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
            ping << uint64_t(n);
            ReceiveMessage(*node, "version", VersionPayload());
            ReceiveMessage(*node, "ping", ping);
            SendMessages(node.get(), n % 3 == 0);
        }
        fDone = true;
    });
    std::thread stats([&] {
        while (!fDone) {
            for (NodeId id = idFirst; id < idFirst + 300; id += 7) {
                CNodeStateStats s;
                if (GetNodeStateStats(id, s))
                    nStatsFound++;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::thread blocks([&] {
        uint256 hash;
        while (!fDone) {
            {
                LOCK(cs_main);
                for (NodeId id = idFirst; id < idFirst + 300; id += 5) {
                    GetPeerStates().Misbehaving(id, 1, "test");
                    if (CBlockSpamFilter* pfilter = GetPeerStates().GetBlockSpamFilter(id))
                        pfilter->RecordHeight(1 + id % 20);
                    GetPeerStates().QueueBlockReject(id, BlockRejectNotice{0x10, "bad-blk", hash});
                    GetPeerStates().MarkBlockAsReceived(hash);
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    churn.join();
    stats.join();
    blocks.join();
    LOCK(cs_main);
    EXPECT_TRUE(mapPeerStates.empty()) << "every record goes with its peer";
    EXPECT_TRUE(mapInFlightBlocks.empty());
}

} // namespace
