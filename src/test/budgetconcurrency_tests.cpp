/*
 * Runs peer messages, block upkeep and readers against the one global budgetManager from three
 * threads. The proposals, fees and signed votes are built before the threads start, so the threads
 * only read those vectors. The message thread ends the run by setting fStop, and the vote counts
 * are checked once the threads have been joined.
 */
#include "budgettestutil.h"
#include "masternode/budgetmessages.h"
#include "masternode/rpcbudget.h"
#include "net.h"
#include "p2ppeertestutil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{

class BudgetConcurrencyTest : public BudgetTest
{
};

// Peer votes and proposals on the message thread, the per-block upkeep on the block
// thread and RPC readers and the superblock check on workers, all at once.
TEST_F(BudgetConcurrencyTest, MessagesUpkeepAndCommandsShareTheManager)
{
    ExtendTo(112); // a multiple of 14: the upkeep runs in full
    AddMasternodes(20);
    std::vector<CBudgetProposalBroadcast> vProposals;
    for (int i = 0; i < 5; i++) {
        CBudgetProposalBroadcast p("p" + std::to_string(i), "u", 2, PayeeScript(0x42), 10 * COIN, Cycle(), uint256());
        p.nFeeTXHash = AddFee(p.GetHash(), PROPOSAL_FEE_TX, Params().BudgetFeeConfirmations());
        vProposals.push_back(p);
    }
    // Five proposals and 20 masternodes give 100 signed votes.
    std::vector<CBudgetVote> vVotes;
    for (const auto& p : vProposals)
        for (const auto& mn : vMasternodes) {
            CBudgetVote vote(mn.first, p.GetHash(), CBudgetVote::VOTE_YES);
            ASSERT_TRUE(vote.Sign(mn.second, mn.second.GetPubKey()));
            vVotes.push_back(vote);
        }
    std::unique_ptr<CNode> peer = std::make_unique<CNode>(
        INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3.4"), 37020), NODE_NETWORK), "", true);

    std::atomic<bool> fStop{false};
    std::thread messages([&] {
        const auto send = [&](const char* pszCommand, const auto& obj) {
            CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
            ss << obj;
            budgetHandoff.ProcessMessage(peer.get(), pszCommand, ss);
        };
        // Proposals go first, so that the votes find the object they are for and do not have to
        // wait as orphans.
        for (const auto& p : vProposals)
            send("mprop", p);
        for (const auto& vote : vVotes)
            send("mvote", vote);
        // The other two loops run until this is set, so it has to come after the last message.
        fStop = true;
    });
    std::thread blocks([&] {
        while (!fStop) {
            budgetManager.NewBlock();
            // Held for CheckAndRemove only and released at the end of each turn, which lets the
            // other threads in between two rounds.
            LOCK(cs_main);
            budgetManager.CheckAndRemove();
        }
    });
    std::thread readers([&] {
        UniValue none(UniValue::VARR);
        CMutableTransaction mtx;
        mtx.vout.resize(2);
        while (!fStop) {
            getbudgetinfo(none, false);
            getbudgetprojection(none, false);
            budgetManager.IsTransactionValid(CTransaction(mtx), Cycle());
            budgetManager.FillBlockPayee(mtx, 0, true);
            // FillBlockPayee may change the number of outputs, so each turn starts again from two.
            mtx.vout.resize(2);
        }
    });
    messages.join();
    blocks.join();
    readers.join();
    TakeSentMessages(*peer);

    LOCK(budgetManager.csBudgets);
    ASSERT_EQ(vProposals.size(), budgetManager.mapProposals.size());
    // Each proposal must hold 20 yes votes: none was lost to the upkeep or counted twice.
    for (const auto& p : vProposals)
        EXPECT_EQ(static_cast<int>(vMasternodes.size()), budgetManager.FindProposal(p.GetHash())->GetYeas());
}

} // namespace
