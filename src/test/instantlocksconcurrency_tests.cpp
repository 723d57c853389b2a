#include "masternode/instantlockstore.h"
#include "masternode/masternodesync.h"
#include "test/instantlocktestutil.h"
#include "txmempool.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

// The message thread takes lock requests and votes (each request offered to the pool under
// cs_main, each completion notified), a second thread offers other transactions to the
// pool, a third checks blocks that spend locked coins another way, and the maintenance
// thread expires locks as the clock runs past them: the lock-order checker and
// ThreadSanitizer watch the store's one lock under cs_main and beside the pool's.
TEST_F(InstantLockTest, MessagesPoolBlockChecksAndExpiryTogether)
{
    const int nRequests = 12;
    std::vector<CTransaction> vRequests, vConflicts, vOthers;
    for (int i = 0; i < nRequests; i++) {
        vRequests.push_back(Request());
        vConflicts.push_back(DoubleSpend(vRequests.back()));
        vOthers.push_back(Request());
    }
    const std::vector<int> vVoters = Voters(LOCK_HEIGHT);
    std::vector<std::vector<CConsensusVote>> vVotes(nRequests);
    for (int i = 0; i < nRequests; i++)
        for (int v = 0; v < 6; v++)
            vVotes[i].push_back(Vote(vVoters[v], vRequests[i].GetHash(), LOCK_HEIGHT));

    // The sync's chain test only tries cs_main: latched before the threads start.
    ASSERT_TRUE(masternodeSync.IsBlockchainSynced());
    std::atomic<bool> fStop{false};
    std::thread messages([&] {
        for (int i = 0; i < nRequests; i++) {
            Receive("lq", vRequests[i]);
            for (const CConsensusVote& vote : vVotes[i])
                Receive("txlvote", vote);
        }
    });
    std::thread pool([&] {
        for (const CTransaction& tx : vOthers) {
            PoolRefusal(tx);
            std::this_thread::yield();
        }
    });
    std::thread blocks([&] {
        while (!fStop) {
            for (const CTransaction& tx : vConflicts)
                BlockRefusal(tx);
            std::this_thread::yield();
        }
    });
    std::thread expiry([&] {
        while (!fStop) {
            instantLockStore.ExpireTransactionLocks();
            std::this_thread::yield();
        }
    });
    messages.join();
    pool.join();
    fStop = true;
    blocks.join();
    expiry.join();

    // Nothing expired meanwhile: every request is locked and refuses its conflict.
    for (int i = 0; i < nRequests; i++) {
        uint256 txid;
        ASSERT_TRUE(instantLockStore.FindLockedOutpoint(vRequests[i].vin[0].prevout, txid)) << i;
        EXPECT_EQ(txid, vRequests[i].GetHash());
        EXPECT_EQ(BlockRefusal(vConflicts[i]), "conflicting-tx-lq");
    }
    EXPECT_EQ(listener->vLocked.size(), static_cast<size_t>(nRequests));
    SetMockedTime(GetTimeOrMock() + CInstantLockStore::LOCK_SECONDS + 1);
    instantLockStore.ExpireTransactionLocks();
    EXPECT_EQ(instantLockStore.GetSizes().nLockedOutpoints, 0u);
}

} // namespace
