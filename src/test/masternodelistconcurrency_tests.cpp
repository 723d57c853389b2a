#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "masternode/masternodeman.h"
#include "masternode/scoreblockhashes.h"
#include "networkclock.h"
#include "test/util/chainsetup.h"
#include "test/util/masternodesetup.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

class MasternodeListConcurrencyTest : public BlockTreeTest
{
protected:
    MasternodeListConcurrencyTest() { AddProcessStateReset(&ResetMasternodeState); }
};

CMasternode Entry(int n)
{
    return EnabledTestEntry(COutPoint(uint256(n + 1), 0), CPubKey());
}

// The message thread adds, refreshes and removes entries and records seen objects, the
// maintenance thread cleans the list up, and RPC workers rank and count it, together.
TEST_F(MasternodeListConcurrencyTest, MessagesMaintenanceAndReadersShareTheList)
{
    SetMockedTime(1700000000);
    {
        LOCK(cs_main);
        CBlockIndex* pindex = nullptr;
        for (int i = 0; i < 30; i++)
            pindex = AddHeader(pindex);
        chainActive.SetTip(pindex);
    }
    for (int i = 0; i < 50; i++)
        ASSERT_TRUE(masternodeMan.Add(Entry(i)));

    std::atomic<bool> fStop{false};
    std::thread messages([&] {
        for (int i = 0; i < 2000; i++) {
            const CMasternode mn = Entry(50 + i % 100);
            masternodeMan.Add(mn);
            masternodeMan.Modify(mn.vin, [](CMasternode& entry) { entry.lastPing.sigTime = GetAdjustedTime(); });
            CMasternodePing ping = mn.lastPing;
            ping.sigTime += i;
            masternodeMan.AddSeenPing(ping);
            if (i % 3 == 0)
                masternodeMan.Remove(mn.vin);
        }
        fStop = true;
    });
    std::thread maintenance([&] {
        while (!fStop) {
            masternodeMan.CheckAndRemove();
            masternodeMan.Check(true);
        }
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; r++) {
        readers.emplace_back([&] {
            while (!fStop) {
                LOCK(cs_main);
                const auto vRanks = masternodeMan.GetRanks(20, 0);
                for (size_t i = 0; i < vRanks.size(); i++)
                    EXPECT_EQ(static_cast<int>(i + 1), vRanks[i].first);
                if (!vRanks.empty())
                    masternodeMan.GetRank(vRanks.front().second.vin, 20, 0);
                EXPECT_GE(masternodeMan.CountEnabled(), 50) << "the first 50 are never removed";
                EXPECT_TRUE(masternodeMan.Find(Entry(3).vin));
            }
        });
    }
    messages.join();
    maintenance.join();
    for (std::thread& t : readers)
        t.join();
    EXPECT_GE(masternodeMan.size(), 50u);
    EXPECT_LE(masternodeMan.size(), 150u);
}

} // namespace
