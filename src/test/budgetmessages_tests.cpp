#include "budgettestutil.h"
#include "hashwriter.h"
#include "masternode/budgetmessages.h"
#include "masternode/refusedbranches.h"
#include "net.h"
#include "p2ppeertestutil.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

// The budget messages through the budgets slot, from an in-process peer.
class BudgetMessagesTest : public BudgetTest
{
protected:
    std::unique_ptr<CNode> peer = std::make_unique<CNode>(
        INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3.4"), 37020), NODE_NETWORK), "", true);

    template <typename T>
    void Send(const char* pszCommand, const T& obj)
    {
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ss << obj;
        budgetHandoff.ProcessMessage(peer.get(), pszCommand, ss);
    }

    std::vector<CInv> TakeInventory()
    {
        LOCK(peer->cs_inventory);
        std::vector<CInv> vInv;
        vInv.swap(peer->vInventoryToSend);
        return vInv;
    }

    /** The "ssc" counts sent since the last call, in order. */
    std::vector<std::pair<int, int>> TakeSyncCounts()
    {
        std::vector<std::pair<int, int>> vCounts;
        for (SentMessage& msg : TakeSentMessages(*peer)) {
            if (msg.strCommand != "ssc")
                continue;
            int nId = 0, nCount = 0;
            msg.payload >> nId >> nCount;
            vCounts.emplace_back(nId, nCount);
        }
        return vCounts;
    }

    CBudgetProposalBroadcast Proposal(const std::string& strName, int nConfirmations)
    {
        CBudgetProposalBroadcast p(strName, "https://example.org", 2, PayeeScript(0x42), 10 * COIN, Cycle(),
                                   uint256());
        p.nFeeTXHash = AddFee(p.GetHash(), PROPOSAL_FEE_TX, nConfirmations);
        return p;
    }

    CBudgetVote SignedVote(const uint256& nProposalHash, int i = 0)
    {
        CBudgetVote vote(vMasternodes[i].first, nProposalHash, CBudgetVote::VOTE_YES);
        EXPECT_TRUE(vote.Sign(vMasternodes[i].second, vMasternodes[i].second.GetPubKey()));
        return vote;
    }
};

TEST_F(BudgetMessagesTest, AProposalAndItsVoteAreStoredServedAndAnnounced)
{
    AddMasternodes(1);
    const CBudgetProposalBroadcast proposal = Proposal("one", Params().BudgetFeeConfirmations());
    Send("mprop", proposal);
    const CBudgetVote vote = SignedVote(proposal.GetHash());
    Send("mvote", vote);
    {
        LOCK(budgetManager.csBudgets);
        ASSERT_NE(nullptr, budgetManager.FindProposal(proposal.GetHash()));
        EXPECT_EQ(1, budgetManager.FindProposal(proposal.GetHash())->GetYeas());
        EXPECT_EQ(1u, budgetManager.mapSeenProposalVotes.size());
    }
    {
        LOCK(cs_main);
        EXPECT_TRUE(budgetHandoff.AlreadyHave(CInv(MSG_BUDGET_PROPOSAL, proposal.GetHash())));
        EXPECT_TRUE(budgetHandoff.AlreadyHave(CInv(MSG_BUDGET_VOTE, vote.GetHash())));
        EXPECT_FALSE(budgetHandoff.AlreadyHave(CInv(MSG_BUDGET_FINALIZED, proposal.GetHash())));
        TakeSentMessages(*peer);
        EXPECT_TRUE(budgetHandoff.ProcessGetData(peer.get(), CInv(MSG_BUDGET_VOTE, vote.GetHash())));
        EXPECT_FALSE(budgetHandoff.ProcessGetData(peer.get(), CInv(MSG_BUDGET_FINALIZED_VOTE, vote.GetHash())));
    }
    std::vector<SentMessage> vSent = TakeSentMessages(*peer);
    ASSERT_EQ(1u, vSent.size());
    EXPECT_EQ("mvote", vSent[0].strCommand);
    CBudgetVote served;
    vSent[0].payload >> served;
    EXPECT_EQ(vote.GetHash(), served.GetHash());

    // The whole list whenever asked off the main network (the regression-test sync asks
    // twice); one object whenever asked.
    TakeInventory();
    Send("mnvs", uint256());
    EXPECT_EQ(2u, TakeInventory().size());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{10, 2}, {11, 0}}), TakeSyncCounts());
    Send("mnvs", uint256());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{10, 2}, {11, 0}}), TakeSyncCounts()) << "asked again";
    Send("mnvs", proposal.GetHash());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{10, 2}, {11, 0}}), TakeSyncCounts());
    Send("mnvs", ArithHash(5));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{10, 0}, {11, 0}}), TakeSyncCounts());

    // The main network answers the whole list once per connection.
    SelectParams(CBaseChainParams::MAIN);
    Send("mnvs", uint256());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{10, 2}, {11, 0}}), TakeSyncCounts());
    Send("mnvs", uint256());
    EXPECT_TRUE(TakeSyncCounts().empty()) << "a second full request is not answered";
    Send("mnvs", proposal.GetHash());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{10, 2}, {11, 0}}), TakeSyncCounts());
    SelectParams(Network());
}

TEST_F(BudgetMessagesTest, VotesAreHeldOnlyOnceTheirSignatureVerifies)
{
    AddMasternodes(2);
    const CBudgetProposalBroadcast proposal = Proposal("one", Params().BudgetFeeConfirmations());
    Send("mprop", proposal);

    const CBudgetVote genuine = SignedVote(proposal.GetHash());
    CBudgetVote rewrapped = genuine;
    rewrapped.vin.scriptSig = CScript() << std::vector<unsigned char>(1000, 0x51);
    Send("mvote", rewrapped);
    // The vote's hash leaves out the signature: a copy signed by another key has it too.
    CBudgetVote forged = genuine;
    ASSERT_TRUE(forged.Sign(vMasternodes[1].second, vMasternodes[1].second.GetPubKey()));
    ASSERT_EQ(genuine.GetHash(), forged.GetHash());
    Send("mvote", forged);
    CBudgetVote unknown = SignedVote(proposal.GetHash());
    unknown.vin = CTxIn(COutPoint(ArithHash(42), 0));
    Send("mvote", unknown);
    {
        LOCK(budgetManager.csBudgets);
        EXPECT_TRUE(budgetManager.mapSeenProposalVotes.empty());
        EXPECT_EQ(0, budgetManager.FindProposal(proposal.GetHash())->GetYeas());
        EXPECT_TRUE(budgetManager.setRejectedBudgetItems.Has(HashSerialized(forged))) << "remembered whole";
        EXPECT_FALSE(budgetManager.setRejectedBudgetItems.Has(HashSerialized(rewrapped))) << "not even hashed into a map";
    }
    {
        LOCK(cs_main);
        EXPECT_FALSE(budgetHandoff.AlreadyHave(CInv(MSG_BUDGET_VOTE, genuine.GetHash()))) << "the genuine vote is asked for";
    }
    Send("mvote", genuine);
    LOCK(budgetManager.csBudgets);
    EXPECT_EQ(1, budgetManager.FindProposal(proposal.GetHash())->GetYeas());
}

// The object hashes leave out the fee transaction: a copy with another fee id, sent first,
// must not keep the genuine proposal or finalized budget away.
TEST_F(BudgetMessagesTest, ACopyWithAnotherFeeHoldsNothingBack)
{
    const CBudgetProposalBroadcast proposal = Proposal("one", Params().BudgetFeeConfirmations());
    CBudgetProposalBroadcast forgedProposal = proposal;
    forgedProposal.nFeeTXHash = ArithHash(77); // no such transaction
    CFinalizedBudgetBroadcast budget("main", 2 * Cycle(), {CBudgetPayment(proposal.GetHash(), PayeeScript(0x42), COIN)},
                                     uint256());
    budget.nFeeTXHash = AddFee(budget.GetHash(), BUDGET_FEE_TX, Params().BudgetFeeConfirmations());
    CFinalizedBudgetBroadcast forgedBudget = budget;
    forgedBudget.nFeeTXHash = ArithHash(78);
    ASSERT_EQ(proposal.GetHash(), forgedProposal.GetHash());
    ASSERT_EQ(budget.GetHash(), forgedBudget.GetHash());

    Send("mprop", forgedProposal);
    Send("fbs", forgedBudget);
    {
        LOCK(cs_main);
        EXPECT_FALSE(budgetHandoff.AlreadyHave(CInv(MSG_BUDGET_PROPOSAL, proposal.GetHash())));
        EXPECT_FALSE(budgetHandoff.AlreadyHave(CInv(MSG_BUDGET_FINALIZED, budget.GetHash())));
    }
    Send("mprop", proposal);
    Send("fbs", budget);
    LOCK(budgetManager.csBudgets);
    EXPECT_NE(nullptr, budgetManager.FindProposal(proposal.GetHash()));
    EXPECT_NE(nullptr, budgetManager.FindFinalizedBudget(budget.GetHash()));
    EXPECT_TRUE(budgetManager.setRejectedBudgetItems.Has(HashSerialized(forgedProposal)));
    EXPECT_TRUE(budgetManager.setRejectedBudgetItems.Has(HashSerialized(forgedBudget)));
}

TEST_F(BudgetMessagesTest, YoungFeesWaitAndUnconfirmedOnesAreDropped)
{
    const CBudgetProposalBroadcast young = Proposal("young", 1);
    const CBudgetProposalBroadcast unconfirmed = Proposal("pool", 0);
    Send("mprop", young);
    Send("mprop", unconfirmed);
    {
        LOCK(budgetManager.csBudgets);
        EXPECT_TRUE(budgetManager.mapSeenProposalBroadcasts.empty());
        EXPECT_EQ(1u, budgetManager.vecImmatureBudgetProposals.size());
        EXPECT_TRUE(budgetManager.vecImmatureBudgetProposals.Has(young.GetHash()));
    }
    // The first upkeep at a multiple of 14 once the fee has its confirmations, and only past
    // the sync's budget stage.
    ExtendTo(111);
    budgetManager.NewBlock();
    {
        LOCK(budgetManager.csBudgets);
        EXPECT_EQ(nullptr, budgetManager.FindProposal(young.GetHash())) << "height 111: no upkeep";
    }
    ExtendTo(112);
    masternodeSync.Reset();
    budgetManager.NewBlock();
    {
        LOCK(budgetManager.csBudgets);
        EXPECT_EQ(nullptr, budgetManager.FindProposal(young.GetHash())) << "not synced";
    }
    FinishSync();
    budgetManager.NewBlock();
    {
        LOCK(budgetManager.csBudgets);
        EXPECT_NE(nullptr, budgetManager.FindProposal(young.GetHash()));
        EXPECT_EQ(0u, budgetManager.vecImmatureBudgetProposals.size());
    }
    // Relayed when taken: the peers that ask for it, or sync from this node, are sent it.
    LOCK(cs_main);
    TakeSentMessages(*peer);
    EXPECT_TRUE(budgetHandoff.AlreadyHave(CInv(MSG_BUDGET_PROPOSAL, young.GetHash())));
    EXPECT_TRUE(budgetHandoff.ProcessGetData(peer.get(), CInv(MSG_BUDGET_PROPOSAL, young.GetHash())));
    const std::vector<SentMessage> vSent = TakeSentMessages(*peer);
    ASSERT_EQ(1u, vSent.size());
    EXPECT_EQ("mprop", vSent[0].strCommand);
}

TEST_F(BudgetMessagesTest, AFloodOfBroadcastsAndVotesStaysWithinTheCaps)
{
    AddMasternodes(1);
    // Broadcasts whose fee is young, each distinct: the waiting list keeps the newest.
    for (size_t i = 0; i < CBudgetManager::MAX_IMMATURE + 10; i++)
        Send("mprop", Proposal("flood" + std::to_string(i), 1));
    // Votes for proposals nobody has, from a listed masternode.
    for (size_t i = 0; i < CBudgetManager::MAX_ORPHAN_VOTES + 10; i++)
        Send("mvote", SignedVote(ArithHash(100000 + i)));
    TakeSentMessages(*peer);
    LOCK(budgetManager.csBudgets);
    EXPECT_EQ(CBudgetManager::MAX_IMMATURE, budgetManager.vecImmatureBudgetProposals.size());
    EXPECT_EQ(CBudgetManager::MAX_ORPHAN_VOTES, budgetManager.mapOrphanProposalVotes.size());
    EXPECT_LE(budgetManager.askedForSourceProposalOrBudget.size(), CBudgetManager::MAX_ASKED_FOR);
}

// A finalized budget whose fee is in no block of this node's chain (after a healed partition
// it may sit on a side branch still to be judged) waits, and so does every vote for it; once
// a refused block's branch is kept and the fee counts, the budget is taken with all of them
// and served to peers.
TEST_F(BudgetMessagesTest, ABudgetWhoseFeeIsMissingWaitsWithItsVotes)
{
    AddMasternodes(3);
    CFinalizedBudgetBroadcast budget("main", 2 * Cycle(), {CBudgetPayment(ArithHash(9), PayeeScript(0x42), COIN)},
                                     uint256());
    const uint256 nHash = budget.GetHash();
    budget.nFeeTXHash = AddFee(nHash, BUDGET_FEE_TX, Params().BudgetFeeConfirmations());
    const auto fee = source.mapTxs.at(budget.nFeeTXHash);
    source.mapTxs.erase(budget.nFeeTXHash);

    Send("fbs", budget);
    for (size_t i = 0; i < vMasternodes.size(); i++) {
        CFinalizedBudgetVote vote(vMasternodes[i].first, nHash);
        ASSERT_TRUE(vote.Sign(vMasternodes[i].second, vMasternodes[i].second.GetPubKey()));
        Send("fbvote", vote);
    }
    Send("fbs", budget);
    {
        LOCK(budgetManager.csBudgets);
        EXPECT_EQ(nullptr, budgetManager.FindFinalizedBudget(nHash));
        EXPECT_TRUE(budgetManager.mapSeenFinalizedBroadcasts.empty());
        EXPECT_EQ(1u, budgetManager.mapUnconfirmedFinalizedBudgets.size());
        EXPECT_TRUE(budgetManager.setRejectedBudgetItems.Has(HashSerialized(budget)));
        EXPECT_EQ(1u, budgetManager.mapOrphanFinalizedVotes.size()) << "one per budget";
        EXPECT_EQ(3u, budgetManager.mapEarlyFinalizedVotes.size()) << "each vote";
    }

    // The fee counts now, but nothing tries the budget again before a new refused branch.
    source.mapTxs[budget.nFeeTXHash] = fee;
    budgetManager.RetryOnRefusedBranches();
    {
        LOCK(budgetManager.csBudgets);
        EXPECT_EQ(nullptr, budgetManager.FindFinalizedBudget(nHash));
    }
    {
        LOCK(cs_main);
        refusedBranches.Note(chainActive.Tip());
    }
    budgetManager.RetryOnRefusedBranches();
    {
        LOCK(budgetManager.csBudgets);
        const CFinalizedBudget* pBudget = budgetManager.FindFinalizedBudget(nHash);
        ASSERT_NE(nullptr, pBudget);
        EXPECT_EQ(3, pBudget->GetVoteCount());
        EXPECT_EQ(1u, budgetManager.mapSeenFinalizedBroadcasts.count(nHash));
        EXPECT_EQ(0u, budgetManager.mapUnconfirmedFinalizedBudgets.size());
        EXPECT_EQ(0u, budgetManager.mapEarlyFinalizedVotes.size());
        EXPECT_EQ(0u, budgetManager.mapOrphanFinalizedVotes.size());
    }
    LOCK(cs_main);
    TakeSentMessages(*peer);
    EXPECT_TRUE(budgetHandoff.ProcessGetData(peer.get(), CInv(MSG_BUDGET_FINALIZED, nHash)));
    const std::vector<SentMessage> vSent = TakeSentMessages(*peer);
    ASSERT_EQ(1u, vSent.size());
    EXPECT_EQ("fbs", vSent[0].strCommand);
}

// Broadcasts whose fee is found nowhere cost a peer nothing to make: the record that keeps
// them for a side branch keeps the newest up to its cap, and a copy is examined once.
TEST_F(BudgetMessagesTest, AFloodOfBroadcastsWithoutFeesStaysWithinTheCap)
{
    const size_t nFlood = CBudgetManager::MAX_UNCONFIRMED + 10;
    for (size_t i = 0; i < nFlood; i++) {
        CFinalizedBudgetBroadcast budget("flood", 2 * Cycle(), {CBudgetPayment(ArithHash(i), PayeeScript(0x42), COIN)},
                                         ArithHash(900000 + i));
        Send("fbs", budget);
    }
    CFinalizedBudgetBroadcast last("flood", 2 * Cycle(),
                                   {CBudgetPayment(ArithHash(nFlood - 1), PayeeScript(0x42), COIN)},
                                   ArithHash(900000 + nFlood - 1));
    LOCK(budgetManager.csBudgets);
    EXPECT_EQ(CBudgetManager::MAX_UNCONFIRMED, budgetManager.mapUnconfirmedFinalizedBudgets.size());
    EXPECT_TRUE(budgetManager.mapUnconfirmedFinalizedBudgets.Has(HashSerialized(last))) << "the newest stays";
    EXPECT_TRUE(budgetManager.mapFinalizedBudgets.empty());
}

// Both sides of a cut may finalize the same payments, each with a fee of its own: a copy of a
// held finalized budget with another valid fee is kept as one more fee (up to a cap), and
// once the held fee leaves the chain the budget goes on by the other.
TEST_F(BudgetMessagesTest, ACopyPaidForWithAnotherFeeAddsThatFee)
{
    CFinalizedBudgetBroadcast budget("main", 2 * Cycle(), {CBudgetPayment(ArithHash(9), PayeeScript(0x42), COIN)},
                                     uint256());
    const uint256 nHash = budget.GetHash();
    const int nConfirmations = Params().BudgetFeeConfirmations();
    budget.nFeeTXHash = AddFee(nHash, BUDGET_FEE_TX, nConfirmations);
    Send("fbs", budget);
    std::vector<uint256> vFees{budget.nFeeTXHash};
    for (size_t i = 0; i < CFinalizedBudget::MAX_OTHER_FEES + 1; i++) {
        CFinalizedBudgetBroadcast copy = budget;
        copy.nFeeTXHash = AddFee(nHash, BUDGET_FEE_TX, nConfirmations);
        Send("fbs", copy);
        if (i < CFinalizedBudget::MAX_OTHER_FEES)
            vFees.push_back(copy.nFeeTXHash);
    }
    CFinalizedBudgetBroadcast unpaid = budget;
    unpaid.nFeeTXHash = AddFee(ArithHash(10), BUDGET_FEE_TX, nConfirmations);
    Send("fbs", unpaid);
    {
        LOCK(budgetManager.csBudgets);
        const CFinalizedBudget* pBudget = budgetManager.FindFinalizedBudget(nHash);
        ASSERT_NE(nullptr, pBudget);
        EXPECT_EQ(vFees, pBudget->FeeTXHashes()) << "the held fee first, then the others up to the cap";
    }

    // The held fee leaves the chain: the budget stays valid by the next fee.
    source.mapTxs.erase(vFees[0]);
    LOCK2(cs_main, budgetManager.csBudgets);
    budgetManager.CheckAndRemove();
    const CFinalizedBudget* pBudget = budgetManager.FindFinalizedBudget(nHash);
    ASSERT_NE(nullptr, pBudget);
    EXPECT_EQ(vFees[1], pBudget->nFeeTXHash);
    EXPECT_EQ(vFees[1], budgetManager.mapSeenFinalizedBroadcasts.at(nHash).nFeeTXHash) << "what peers are sent";

    // A peer asking for the budget is sent a copy with each fee, the one that counts here
    // first: a peer whose refused branch confirms none of its fees asks for the copies.
    TakeSentMessages(*peer);
    EXPECT_TRUE(budgetHandoff.ProcessGetData(peer.get(), CInv(MSG_BUDGET_FINALIZED, nHash)));
    std::vector<uint256> vServed;
    for (SentMessage& msg : TakeSentMessages(*peer)) {
        EXPECT_EQ("fbs", msg.strCommand);
        CFinalizedBudgetBroadcast served;
        msg.payload >> served;
        EXPECT_EQ(nHash, served.GetHash());
        vServed.push_back(served.nFeeTXHash);
    }
    ASSERT_EQ(vFees.size(), vServed.size());
    EXPECT_EQ(vFees[1], vServed[0]);
    std::sort(vServed.begin(), vServed.end());
    std::sort(vFees.begin(), vFees.end());
    EXPECT_EQ(vFees, vServed);
}

// A refused block's branch that holds none of a finalized budget's fees has peers asked for
// their copies, which may carry that branch's fee: a few peers, each budget once, and nothing
// again for more refusals on a branch already kept, nor where the branch holds the fee.
TEST_F(BudgetMessagesTest, CopiesAreAskedOfAFewPeersOncePerRefusedBranch)
{
    const int nStart = 2 * Cycle();
    ExtendTo(nStart + Params().BudgetFeeConfirmations());
    CFinalizedBudgetBroadcast budget("main", nStart, {CBudgetPayment(ArithHash(9), PayeeScript(0x42), COIN)},
                                     uint256());
    const uint256 nHash = budget.GetHash();
    // In the block of the budget's own height: a branch of a block at that height lacks it.
    budget.nFeeTXHash = AddFee(nHash, BUDGET_FEE_TX, TipHeight() + 1 - nStart);
    Send("fbs", budget);
    {
        LOCK(budgetManager.csBudgets);
        ASSERT_NE(nullptr, budgetManager.FindFinalizedBudget(nHash));
    }
    std::vector<std::unique_ptr<CNode>> vPeers;
    for (size_t i = 0; i < CBudgetManager::MAX_PEERS_ASKED_FOR_COPIES + 2; i++) {
        vPeers.push_back(std::make_unique<CNode>(
            INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3.5"), 37021 + i), NODE_NETWORK), "", true));
        vPeers.back()->nVersion = NETWORK_PROTOCOL_VERSION;
        vPeers.back()->fSuccessfullyConnected = true;
    }
    {
        LOCK(cs_vNodes);
        for (const auto& pnode : vPeers)
            vNodes.push_back(pnode.get());
    }
    const auto peersAsked = [&]() {
        size_t nAsked = 0;
        for (const auto& pnode : vPeers) {
            for (SentMessage& msg : TakeSentMessages(*pnode)) {
                if (msg.strCommand != "getdata")
                    continue;
                std::vector<CInv> vInv;
                msg.payload >> vInv;
                EXPECT_EQ(1u, vInv.size()) << "each budget once";
                for (const CInv& inv : vInv)
                    EXPECT_TRUE(inv.type == MSG_BUDGET_FINALIZED && inv.hash == nHash) << inv.ToString();
                nAsked++;
            }
        }
        return nAsked;
    };
    const auto refuseOn = [](int nHeightPrev) {
        {
            LOCK(cs_main);
            refusedBranches.Note(chainActive[nHeightPrev]);
        }
        budgetManager.RetryOnRefusedBranches();
    };

    refuseOn(nStart - 1);
    EXPECT_EQ(CBudgetManager::MAX_PEERS_ASKED_FOR_COPIES, peersAsked());
    refuseOn(nStart - 1);
    refuseOn(nStart - 2);
    budgetManager.RetryOnRefusedBranches();
    EXPECT_EQ(0u, peersAsked()) << "a branch kept already";
    refuseOn(TipHeight());
    EXPECT_EQ(0u, peersAsked()) << "the branch holds the fee";

    LOCK(cs_vNodes);
    for (const auto& pnode : vPeers)
        vNodes.erase(std::remove(vNodes.begin(), vNodes.end(), pnode.get()), vNodes.end());
}

} // namespace
