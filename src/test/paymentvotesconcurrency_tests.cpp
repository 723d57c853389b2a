#include "chainlocks.h"
#include "chainstate.h"
#include "clientversion.h"
#include "key.h"
#include "masternode/blockpayeerules.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodepaymentstore.h"
#include "primitives/block.h"
#include "script/standard.h"
#include "streams.h"
#include "test/util/masternodesetup.h"
#include "test/util/validationsetup.h"
#include "txmempool.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

class PaymentVotesConcurrencyTest : public ValidationFixture
{
protected:
    void SetUp() override
    {
        ValidationFixture::SetUp();
        AddProcessStateReset(&ResetMasternodeState);
        SetPaymentVotes(&masternodePayments);
    }

    void List(int n)
    {
        CKey key;
        key.MakeNewKey(true);
        const CTransaction tx = FundKey(5000 * COIN, TipHeight() - 29 - n % 10);
        ASSERT_TRUE(masternodeMan.Add(EnabledTestEntry(COutPoint(tx.GetHash(), 0), key.GetPubKey())));
    }
};

// The message thread stores votes while the maintenance thread prunes them, block checks
// (under cs_main) read the tallies, the assembler fills a block under cs_main and
// mempool.cs, the payee queue and the entries' last-paid times read the votes, and the
// shutdown dump writes the store: the lock-order checker and ThreadSanitizer watch.
TEST_F(PaymentVotesConcurrencyTest, VotesChecksFillingAndTheQueueTogether)
{
    // Every thread but the vote writer pauses between its turns with its locks free, so the
    // writer is not starved under a slow sanitizer (a yield alone left it waiting for
    // minutes on a loaded machine).
    for (int i = 0; i < 20; i++)
        List(i);
    const int nTip = TipHeight();
    std::atomic<bool> fStop{false};
    std::thread messages([&] {
        for (int i = 0; i < 3000; i++) {
            CMasternodePaymentWinner winner{CTxIn(COutPoint(uint256(i / 20 + 1), i % 20))};
            winner.nBlockHeight = nTip + 1 + i % 20;
            winner.payee = GetScriptForDestination(CKeyID(uint160(std::vector<unsigned char>(20, i % 7))));
            LOCK(cs_main);
            if (masternodePayments.CanVote(winner.vin.prevout, winner.nBlockHeight))
                masternodePayments.AddWinningMasternode(winner);
        }
        fStop = true;
    });
    std::thread maintenance([&] {
        while (!fStop) {
            masternodePayments.CleanPaymentList();
            masternodePayments.CleanPaymentList(nTip + 1005, 1000); // heights below nTip + 5 go
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::thread checks([&] {
        CBlock block;
        block.vtx.resize(1);
        while (!fStop) {
            {
                LOCK(cs_main);
                block.hashPrevBlock = chainActive.Tip()->GetBlockHash();
                masternodeBlockPayeeRules.IsBlockPayeeValid(block, nTip + 1);
                masternodeBlockPayeeRules.IsBlockValueValid(block, 10 * COIN, 10 * COIN);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::thread assembler([&] {
        while (!fStop) {
            CMutableTransaction coinbase;
            coinbase.vout.resize(1);
            {
                LOCK2(cs_main, mempool.cs);
                masternodeBlockPayeeRules.FillBlockPayee(coinbase, 0, false);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::thread queue([&] {
        while (!fStop) {
            int nCount = 0;
            {
                LOCK(cs_main);
                masternodeMan.SelectNextPayee(nTip + 1, true, nCount);
                for (const CMasternode& mn : masternodeMan.GetEntries())
                    mn.LastPaidTime(20);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::thread dump([&] {
        while (!fStop) {
            CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
            ss << masternodePayments;
            CMasternodePayments copy;
            ss >> copy;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (std::thread* t : {&messages, &maintenance, &checks, &assembler, &queue, &dump})
        t->join();
    EXPECT_GT(masternodePayments.VoteCount(), 0u);
}

} // namespace
