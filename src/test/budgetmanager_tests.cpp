/*
 * Tests the budget manager from stored proposals and votes up to the payments a superblock must
 * make. The fixtures fill the global budgetManager, masternode list and fake fee source, and
 * mocked time and chain height decide what is established, confirmed or due. BudgetManagerTest
 * covers storing, orphan votes, ranking, pruning, submitting and voting. SuperblockTest puts
 * finalized budgets straight into the manager, with the tip one block below the superblock, and
 * checks that filling a block and judging one agree.
 */
#include "blockreward.h"
#include "budgettestutil.h"
#include "test/util/seams.h"
#include "masternode/blockpayeerules.h"
#include "masternode/budgetcollateralwallet.h"
#include "masternode/budgetmanager.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesync.h"
#include "masternode/spork.h"
#include "net.h"
#include "p2ppeertestutil.h"
#include "test/util/outputcapture.h"
#include "test/util/seamfakes.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

class BudgetManagerTest : public BudgetTest
{
protected:
    /** A valid proposal from the next cycle for nPayments cycles, its fee confirmed. */
    CBudgetProposalBroadcast Proposal(const std::string& strName, CAmount nAmount, unsigned char cPayee = 0x42,
                                      int nPayments = 2)
    {
        // The fee must commit to the proposal's hash, so the proposal is hashed before the fee id
        // is set. Two proposals of the same name differ in hash when cPayee differs.
        CBudgetProposalBroadcast p(strName, "https://example.org", nPayments, PayeeScript(cPayee), nAmount, Cycle(),
                                   uint256());
        p.nFeeTXHash = AddFee(p.GetHash(), PROPOSAL_FEE_TX, Params().BudgetFeeConfirmations());
        return p;
    }

    // Takes the proposal by value, so that a broadcast object converts on the call and the
    // caller's object stays unchanged.
    bool Add(CBudgetProposal proposal)
    {
        LOCK(cs_main);
        return budgetManager.AddProposal(proposal);
    }

    /** Votes of the first n masternodes, signed, applied as from no peer. */
    void Vote(const uint256& nProposalHash, int n, int nDirection = CBudgetVote::VOTE_YES)
    {
        // n must not exceed the number of masternodes added so far. A failed ASSERT leaves only
        // this helper, and the calling test goes on.
        for (int i = 0; i < n; i++) {
            CBudgetVote vote(vMasternodes[i].first, nProposalHash, nDirection);
            ASSERT_TRUE(vote.Sign(vMasternodes[i].second, vMasternodes[i].second.GetPubKey()));
            std::string strError;
            ASSERT_TRUE(budgetManager.UpdateProposal(vote, nullptr, strError)) << strError;
        }
    }

    static std::unique_ptr<CNode> Peer()
    {
        return std::make_unique<CNode>(INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3.4"), 37020), NODE_NETWORK),
                                       "", true);
    }

    static int CountSent(CNode& node, const char* pszCommand)
    {
        int n = 0;
        for (const SentMessage& msg : TakeSentMessages(node))
            n += msg.strCommand == pszCommand;
        return n;
    }
};

TEST_F(BudgetManagerTest, StoresEachValidObjectOnce)
{
    EXPECT_EQ("Proposals: 0, Budgets: 0, Seen Budgets: 0, Seen Budget Votes: 0, Seen Final Budgets: 0, Seen Final "
              "Budget Votes: 0",
              budgetManager.ToString());
    const CBudgetProposalBroadcast proposal = Proposal("one", 10 * COIN);
    EXPECT_TRUE(Add(proposal));
    EXPECT_FALSE(Add(proposal)) << "already stored";
    CBudgetProposal noFee = proposal;
    // The copy keeps the old fee id, but the new name gives it a new hash.
    noFee.strProposalName = "two";
    EXPECT_FALSE(Add(noFee)) << "its fee commits to another hash";

    // The proposal starts at one cycle and runs for two payments, so the height of two cycles is
    // its second and last payment.
    CFinalizedBudget budget = CFinalizedBudgetBroadcast("main", 2 * Cycle(), {CBudgetPayment(proposal.GetHash(), proposal.payee, 10 * COIN)},
                            uint256());
    // Copied before budget gets its own fee, so the two differ only in the fee: young has one
    // confirmation too few.
    CFinalizedBudget young = budget;
    young.nFeeTXHash = AddFee(budget.GetHash(), BUDGET_FEE_TX, Params().BudgetFeeConfirmations() - 1);
    budget.nFeeTXHash = AddFee(budget.GetHash(), BUDGET_FEE_TX, Params().BudgetFeeConfirmations());
    LOCK2(cs_main, budgetManager.csBudgets);
    EXPECT_FALSE(budgetManager.AddFinalizedBudget(young));
    EXPECT_TRUE(budgetManager.mapFinalizedBudgets.empty());
    EXPECT_TRUE(budgetManager.AddFinalizedBudget(budget));
    EXPECT_FALSE(budgetManager.AddFinalizedBudget(budget));
    ASSERT_EQ(1u, budgetManager.mapFinalizedBudgets.size());
    // A stored proposal is listed by its name; the next test shows that an unknown one is listed
    // by its hash.
    EXPECT_EQ("one", budgetManager.FindFinalizedBudget(budget.GetHash())->GetProposals());
    EXPECT_EQ("OK", budgetManager.FindFinalizedBudget(budget.GetHash())->GetStatus());
    EXPECT_NE(0, budgetManager.FindProposal(proposal.GetHash())->nTime) << "the fee block's time";
}

TEST_F(BudgetManagerTest, FinalizedBudgetStatusNamesUnknownAndMismatchingPayments)
{
    const CBudgetProposalBroadcast proposal = Proposal("one", 10 * COIN);
    ASSERT_TRUE(Add(proposal));
    const uint256 h1 = ArithHash(1);
    const uint256 h2 = ArithHash(2);
    CFinalizedBudgetBroadcast unknown("main", 2 * Cycle(), {CBudgetPayment(h1, proposal.payee, COIN),
                                                   CBudgetPayment(h2, proposal.payee, COIN)}, uint256());
    // Unknown hashes are collected into one message, separated by commas.
    EXPECT_EQ("Unknown proposal hash! Check this proposal before voting: " + h1.ToString() + "," + h2.ToString(),
              unknown.GetStatus());
    EXPECT_EQ(h1.ToString() + "," + h2.ToString(), unknown.GetProposals());
    // One unknown proposal and one known proposal paid one unit too little, so that both messages
    // appear.
    CFinalizedBudgetBroadcast mismatch("main", 2 * Cycle(),
                              {CBudgetPayment(h1, proposal.payee, COIN),
                               CBudgetPayment(proposal.GetHash(), proposal.payee, 10 * COIN - 1)}, uint256());
    // The two messages follow each other with no separator between them.
    EXPECT_EQ("Unknown proposal hash! Check this proposal before voting: " + h1.ToString() +
                  "Budget payee/nAmount doesn't match our proposal! " + proposal.GetHash().ToString(),
              mismatch.GetStatus());
}

TEST_F(BudgetManagerTest, VotesForUnknownObjectsWaitAndAskOnce)
{
    AddMasternodes(1);
    std::unique_ptr<CNode> peer = Peer();
    const CBudgetProposalBroadcast proposal = Proposal("one", 10 * COIN);
    CBudgetVote vote(vMasternodes[0].first, proposal.GetHash(), CBudgetVote::VOTE_YES);
    ASSERT_TRUE(vote.Sign(vMasternodes[0].second, vMasternodes[0].second.GetPubKey()));

    std::string strError;
    // Without a peer there is nobody to ask for the proposal, so the caller gets an error text.
    EXPECT_FALSE(budgetManager.UpdateProposal(vote, nullptr, strError));
    EXPECT_EQ("Proposal not found!", strError);

    // The real synchronisation, started over: not finished.
    ScopedSeam<CMasternodeSyncState> installSync{SetMasternodeSyncState, masternodeSync};
    masternodeSync.Reset();
    // Cleared so that the next check shows that the call itself sets no error.
    strError.clear();
    EXPECT_FALSE(budgetManager.UpdateProposal(vote, peer.get(), strError));
    EXPECT_EQ("", strError) << "dropped before the sync has finished";
    EXPECT_EQ(0, CountSent(*peer, "mnvs"));
    {
        LOCK(budgetManager.csBudgets);
        EXPECT_EQ(0u, budgetManager.mapOrphanProposalVotes.size());
    }

    FinishSync();
    EXPECT_FALSE(budgetManager.UpdateProposal(vote, peer.get(), strError));
    // A later vote for the same unknown proposal. It replaces the first in the orphan map, and no
    // second request goes out.
    CBudgetVote later = vote;
    later.nTime += 10;
    EXPECT_FALSE(budgetManager.UpdateProposal(later, peer.get(), strError));
    EXPECT_EQ(1, CountSent(*peer, "mnvs")) << "asked once";
    {
        LOCK(budgetManager.csBudgets);
        ASSERT_EQ(1u, budgetManager.mapOrphanProposalVotes.size());
        EXPECT_EQ(later.nTime, budgetManager.mapOrphanProposalVotes.Get(proposal.GetHash())->nTime);
    }

    // The proposal arrives: the waiting vote applies.
    ASSERT_TRUE(Add(proposal));
    budgetManager.CheckOrphanVotes();
    LOCK(budgetManager.csBudgets);
    EXPECT_EQ(0u, budgetManager.mapOrphanProposalVotes.size());
    // One yes, although two votes of the same masternode came in.
    EXPECT_EQ(1, budgetManager.FindProposal(proposal.GetHash())->GetYeas());

    CFinalizedBudgetVote budgetVote(vMasternodes[0].first, ArithHash(3));
    EXPECT_FALSE(budgetManager.UpdateFinalizedBudget(budgetVote, nullptr, strError));
    EXPECT_EQ("Finalized Budget " + ArithHash(3).ToString() + " not found!", strError);
}

TEST_F(BudgetManagerTest, AFloodOfOrphanVotesStaysWithinTheCaps)
{
    std::unique_ptr<CNode> peer = Peer();
    // Fifty more than the cap, so that old entries have to make room for new ones.
    const size_t nFlood = CBudgetManager::MAX_ORPHAN_VOTES + 50;
    for (size_t i = 0; i < nFlood; i++) {
        // Voter, proposal and budget hashes come from separate number ranges, so each turn brings
        // two objects not seen before. The votes are not signed and no such masternode is listed,
        // and yet they wait, as their objects are unknown.
        CBudgetVote vote(CTxIn(COutPoint(ArithHash(i), 0)), ArithHash(1000000 + i), CBudgetVote::VOTE_YES);
        CFinalizedBudgetVote budgetVote(vote.vin, ArithHash(2000000 + i));
        std::string strError;
        budgetManager.UpdateProposal(vote, peer.get(), strError);
        budgetManager.UpdateFinalizedBudget(budgetVote, peer.get(), strError);
        // Takes the queued requests off the peer at turns 0, 1000, 2000 and so on, so that they do
        // not pile up over the whole flood.
        if (i % 1000 == 0)
            TakeSentMessages(*peer);
    }
    LOCK(budgetManager.csBudgets);
    EXPECT_EQ(CBudgetManager::MAX_ORPHAN_VOTES, budgetManager.mapOrphanProposalVotes.size());
    EXPECT_EQ(CBudgetManager::MAX_ORPHAN_VOTES, budgetManager.mapOrphanFinalizedVotes.size());
    // Each turn could add two requests, one for the proposal and one for the budget, so this cap
    // is tested apart from the vote caps.
    EXPECT_EQ(CBudgetManager::MAX_ASKED_FOR, budgetManager.askedForSourceProposalOrBudget.size());
    EXPECT_TRUE(budgetManager.mapOrphanProposalVotes.Has(ArithHash(1000000 + nFlood - 1))) << "the newest stays";
}

// Each vote for an unknown object is kept, not only the last per object: a flood of them
// from one masternode for one object stays within the cap, the newest kept.
TEST_F(BudgetManagerTest, EveryVoteForAnUnknownObjectWaitsWithinTheCap)
{
    std::unique_ptr<CNode> peer = Peer();
    const size_t nFlood = CBudgetManager::MAX_ORPHAN_VOTES + 50;
    CFinalizedBudgetVote vote(CTxIn(COutPoint(ArithHash(1), 0)), ArithHash(2));
    for (size_t i = 0; i < nFlood; i++) {
        // A new time gives the vote a new hash, while the voter and the budget stay the same.
        vote.nTime = 1000 + i;
        std::string strError;
        budgetManager.UpdateFinalizedBudget(vote, peer.get(), strError);
    }
    LOCK(budgetManager.csBudgets);
    // This map has one entry per budget hash, the early map one per vote hash. The same flood
    // therefore leaves one entry here and fills the other to its cap.
    EXPECT_EQ(1u, budgetManager.mapOrphanFinalizedVotes.size());
    EXPECT_EQ(CBudgetManager::MAX_ORPHAN_VOTES, budgetManager.mapEarlyFinalizedVotes.size());
    // After the loop, vote still has the time of the last turn, so its hash is that of the newest
    // vote.
    EXPECT_TRUE(budgetManager.mapEarlyFinalizedVotes.Has(vote.GetHash())) << "the newest stays";
}

TEST_F(BudgetManagerTest, SyncMarksFollowTheVotes)
{
    AddMasternodes(2);
    const CBudgetProposalBroadcast proposal = Proposal("one", 10 * COIN);
    ASSERT_TRUE(Add(proposal));
    Vote(proposal.GetHash(), 2);
    LOCK(budgetManager.csBudgets);
    // Add calls AddProposal directly and not the message handling, so the seen entry is made by
    // hand.
    budgetManager.mapSeenProposalBroadcasts.emplace(proposal.GetHash(), proposal);
    CBudgetProposal& stored = *budgetManager.FindProposal(proposal.GetHash());
    // One of the two votes is made invalid, to show that MarkSynced passes over it and marks the
    // other.
    stored.mapVotes.begin()->second.fValid = false;
    budgetManager.MarkSynced();
    EXPECT_FALSE(stored.mapVotes.begin()->second.fSynced);
    EXPECT_TRUE(std::next(stored.mapVotes.begin())->second.fSynced);
    budgetManager.ResetSync();
    EXPECT_FALSE(std::next(stored.mapVotes.begin())->second.fSynced);
}

TEST_F(BudgetManagerTest, FindProposalByNameTakesTheMostYesVotes)
{
    AddMasternodes(2);
    // Only the payee differs, which is enough to give the two proposals of one name different
    // hashes.
    const CBudgetProposalBroadcast a = Proposal("same", 10 * COIN, 0x01);
    const CBudgetProposalBroadcast b = Proposal("same", 10 * COIN, 0x02);
    ASSERT_TRUE(Add(a));
    ASSERT_TRUE(Add(b));
    const uint256 nLower = std::min(a.GetHash(), b.GetHash());
    const uint256 nHigher = std::max(a.GetHash(), b.GetHash());
    {
        LOCK(budgetManager.csBudgets);
        EXPECT_EQ(nLower, budgetManager.FindProposal("same")->GetHash()) << "a tie: the first in hash order";
        EXPECT_EQ(nullptr, budgetManager.FindProposal("other"));
    }
    // The vote goes to the one that lost the tie, so that the count and not the hash order must
    // decide now.
    Vote(nHigher, 1);
    LOCK(budgetManager.csBudgets);
    EXPECT_EQ(nHigher, budgetManager.FindProposal("same")->GetHash());
}

TEST_F(BudgetManagerTest, RankingAllotsByNetYesCountWithinTheTotal)
{
    // The proposals are sized against this total. big leaves 100 coins, so tooBig with 200 is
    // passed over although it ranks second. small takes 50 and the ties 10 each, which leaves 30.
    // weak would still fit, so only its votes can keep it out.
    const CAmount nTotal = GetTotalBudget(Cycle());
    const CBudgetProposalBroadcast big = Proposal("big", nTotal - 100 * COIN, 0x01);
    const CBudgetProposalBroadcast tooBig = Proposal("toobig", 200 * COIN, 0x02);
    const CBudgetProposalBroadcast small = Proposal("small", 50 * COIN, 0x03);
    const CBudgetProposalBroadcast tieA = Proposal("tiea", 10 * COIN, 0x04);
    const CBudgetProposalBroadcast tieB = Proposal("tieb", 10 * COIN, 0x05);
    const CBudgetProposalBroadcast weak = Proposal("weak", 10 * COIN, 0x06);
    for (const auto* p : {&big, &tooBig, &small, &tieA, &tieB, &weak})
        ASSERT_TRUE(Add(*p));
    // Just before the fee blocks' establishment time; the masternodes ping now.
    {
        LOCK(budgetManager.csBudgets);
        // The fees have equal confirmations, so the time of one proposal serves for all six. At
        // exactly this age a proposal is not yet established; one second more, added below, is
        // enough.
        SetMockedTime(budgetManager.FindProposal(big.GetHash())->nTime + Params().ProposalEstablishmentTime());
    }
    AddMasternodes(12);
    Vote(big.GetHash(), 10);
    Vote(tooBig.GetHash(), 9);
    Vote(small.GetHash(), 8);
    Vote(tieA.GetHash(), 3);
    Vote(tieB.GetHash(), 3);
    Vote(weak.GetHash(), 1); // 12 / 10 = 1: a net count of exactly 1 fails
    {
        LOCK2(cs_main, budgetManager.csBudgets);
        EXPECT_TRUE(budgetManager.GetBudget().empty()) << "not established yet";
    }
    SetMockedTime(GetTimeOrMock() + 1);
    LOCK2(cs_main, budgetManager.csBudgets);
    std::vector<std::string> vNames;
    for (const CBudgetProposal* p : budgetManager.GetBudget())
        vNames.push_back(p->strProposalName + "=" + std::to_string(p->nAlloted / COIN));
    // With equal votes the proposal with the higher fee transaction hash comes first. That hash is
    // not known beforehand, so the test works out the expected order.
    const std::string strFirstTie = tieA.nFeeTXHash > tieB.nFeeTXHash ? "tiea" : "tieb";
    const std::string strSecondTie = strFirstTie == "tiea" ? "tieb" : "tiea";
    const std::vector<std::string> vExpected{"big=" + std::to_string(nTotal / COIN - 100), "small=50",
                                             strFirstTie + "=10", strSecondTie + "=10"};
    EXPECT_EQ(vExpected, vNames);
    // A proposal that did not fit stays stored with nothing allotted, and smaller ones after it
    // are still considered.
    EXPECT_EQ(0, budgetManager.FindProposal(tooBig.GetHash())->nAlloted);
}

TEST_F(BudgetManagerTest, PruneKeepsTheValidUnderTheirHashes)
{
    // Despite its name this is the proposal that gets pruned: its single payment is due at one
    // cycle. Only its seen entry is kept.
    const CBudgetProposalBroadcast keep = Proposal("keep", 10 * COIN, 0x01, 1);
    // Its payments are due at one, two and three cycles, so at the height reached below one is
    // still to come.
    const CBudgetProposalBroadcast later = Proposal("later", 10 * COIN, 0x02, 3);
    ASSERT_TRUE(Add(keep));
    ASSERT_TRUE(Add(later));
    {
        LOCK(budgetManager.csBudgets);
        budgetManager.mapSeenProposalBroadcasts.emplace(keep.GetHash(), keep);
    }
    ExtendTo(2 * Cycle() + 1); // the one-payment proposal has ended
    LOCK(cs_main);
    // Called with cs_main held and before csBudgets is taken, which keeps the lock order.
    budgetManager.CheckAndRemove();
    LOCK(budgetManager.csBudgets);
    EXPECT_EQ(nullptr, budgetManager.FindProposal(keep.GetHash()));
    EXPECT_EQ(1u, budgetManager.mapSeenProposalBroadcasts.count(keep.GetHash())) << "still seen";
    ASSERT_NE(nullptr, budgetManager.FindProposal(later.GetHash()));
}

/** A wallet that "commits" fee transactions into the fake source at the tip. */
class FakeCollateralWallet : public CBudgetCollateralWallet
{
public:
    BudgetManagerTest* pTest = nullptr;
    // Must be set before the wallet is used, as calling an empty std::function throws.
    std::function<uint256(const uint256&)> commit;
    // Lets a test tell a fee that was reused from a second one that was paid for.
    int nCommits = 0;
    bool CommitFinalizationCollateral(const uint256& nBudgetHash, uint256& txidRet, std::string&) override
    {
        nCommits++;
        txidRet = commit(nBudgetHash);
        return true;
    }
};

TEST_F(BudgetManagerTest, SubmitsItsOwnFinalizedBudgetInTheWindow)
{
    budgetVoteMode = "suggest";
    const CBudgetProposalBroadcast proposal = Proposal("one", 10 * COIN);
    ASSERT_TRUE(Add(proposal));
    // Moved past the establishment time before the masternode is added, so that its ping is fresh
    // at the mocked time.
    SetMockedTime(GetTimeOrMock() + Params().ProposalEstablishmentTime() + 1000);
    AddMasternodes(1);
    // With one masternode, a tenth rounds down to 0, so a net count of 1 is above it.
    Vote(proposal.GetHash(), 1);
    // The division comes first and drops its remainder: a cycle of 100 blocks would give 100 / 30
    // = 3 and a window of 6.
    const int W = Cycle() / 30 * 2;

    // One block before the window opens, so the log asks to wait for 1 block.
    ExtendTo(Cycle() - W - 1);
    {
        LogCapture capture;
        budgetManager.SubmitFinalBudget();
        const std::string strLog = capture.TakeLog();
        EXPECT_NE(std::string::npos, strLog.find(FormatToString(
                                         "First possible block for finalization: %d. Last possible block for "
                                         "finalization: %d. You have to wait for 1 block(s)",
                                         Cycle() - W, Cycle())))
            << strLog;
    }
    // The first height of the window. No collateral wallet is installed yet, so the attempt gets
    // as far as the fee and stops there.
    ExtendTo(Cycle() - W);
    {
        LogCapture capture;
        budgetManager.SubmitFinalBudget();
        EXPECT_NE(std::string::npos, capture.TakeLog().find("Can't make collateral transaction"));
    }

    FakeCollateralWallet wallet;
    int nConfirmations = 0;
    // nConfirmations is captured by reference, so the value assigned after this line is the one
    // used when the wallet commits.
    wallet.commit = [&](const uint256& nHash) { return AddFee(nHash, BUDGET_FEE_TX, nConfirmations); };
    SetBudgetCollateralWallet(&wallet);
    nConfirmations = Params().BudgetFeeConfirmations();
    budgetManager.SubmitFinalBudget();
    {
        LOCK(budgetManager.csBudgets);
        EXPECT_TRUE(budgetManager.mapSeenFinalizedBroadcasts.empty()) << "F confirmations are not enough";
    }
    // One more block gives the same fee its missing confirmation.
    ExtendTo(Cycle() - W + 1);
    budgetManager.SubmitFinalBudget();
    EXPECT_EQ(1, wallet.nCommits) << "the same fee waited for";
    LOCK(budgetManager.csBudgets);
    ASSERT_EQ(1u, budgetManager.mapFinalizedBudgets.size());
    const CFinalizedBudget& budget = budgetManager.mapFinalizedBudgets.begin()->second;
    EXPECT_EQ("main", budget.strBudgetName);
    // The budget is for the superblock that ends the window, at the height of one cycle.
    EXPECT_EQ(Cycle(), budget.nBlockStart);
    ASSERT_EQ(1u, budget.vecBudgetPayments.size());
    EXPECT_EQ(proposal.GetHash(), budget.vecBudgetPayments[0].nProposalHash);
    EXPECT_EQ(Cycle() - W + 1, nSubmittedHeight);
}

TEST_F(BudgetManagerTest, TheLocalMasternodeApprovesABudgetWithItsDecodedKey)
{
    const CBudgetProposalBroadcast proposal = Proposal("one", 10 * COIN);
    ASSERT_TRUE(Add(proposal));
    CFinalizedBudget budget = CFinalizedBudgetBroadcast(
        "main", 2 * Cycle(), {CBudgetPayment(proposal.GetHash(), proposal.payee, 10 * COIN)}, uint256());
    budget.nFeeTXHash = AddFee(budget.GetHash(), BUDGET_FEE_TX, Params().BudgetFeeConfirmations());
    {
        LOCK2(cs_main, budgetManager.csBudgets);
        ASSERT_TRUE(budgetManager.AddFinalizedBudget(budget));
    }
    AddMasternodes(2);
    // Reads the budget held by the manager, not the local object that SubmitVote is called on, so
    // a vote counts only once the manager has it.
    const auto HeldVotes = [&] {
        LOCK(budgetManager.csBudgets);
        return budgetManager.FindFinalizedBudget(budget.GetHash())->GetVoteCount();
    };
    {
        LogCapture capture;
        budget.SubmitVote();
        EXPECT_NE(std::string::npos, capture.TakeLog().find("CFinalizedBudget::SubmitVote - Error upon calling SetKey"));
        EXPECT_EQ(0, HeldVotes()) << "no key was kept at start-up";
    }

    // The second of the two masternodes, so that the check of the vote's input below would notice
    // if the first in the list were used.
    BecomeMasternode(1);
    budget.SubmitVote();
    EXPECT_EQ(1, HeldVotes());
    LOCK(budgetManager.csBudgets);
    ASSERT_EQ(1u, budgetManager.mapSeenFinalizedVotes.size());
    const CFinalizedBudgetVote& vote = budgetManager.mapSeenFinalizedVotes.begin()->second;
    EXPECT_EQ(vMasternodes[1].first, vote.vin) << "the local masternode's collateral input";
    EXPECT_EQ(budget.GetHash(), vote.nBudgetHash);
    EXPECT_TRUE(vote.SignatureValid(true));
}

// The superblock answers with n enabled masternodes and finalized budgets held directly.
class SuperblockTest : public BudgetManagerTest
{
protected:
    int nStart = 0;

    void SetUp() override
    {
        BudgetManagerTest::SetUp();
        // With the tip at nStart - 1 the next block is the superblock, which is the one
        // FillBlockPayee pays for.
        nStart = 2 * Cycle();
        ExtendTo(nStart - 1);
    }

    /** A finalized budget from nStart with nVotes votes, paying these. */
    uint256 Hold(const std::string& strName, const std::vector<CBudgetPayment>& vPayments, int nVotes)
    {
        // The budget goes straight into the map without the checks of AddFinalizedBudget. Its fee
        // id is made from the length of the name and found nowhere, and a fee that cannot be found
        // counts as admitted.
        CFinalizedBudget budget(CFinalizedBudgetBroadcast(strName, nStart, vPayments, ArithHash(strName.size())));
        for (int i = 0; i < nVotes; i++) {
            CFinalizedBudgetVote vote(CTxIn(COutPoint(ArithHash(9000 + i), 0)), budget.GetHash());
            // One entry per collateral input, so the inputs must differ for nVotes to be the
            // count. They belong to no listed masternode and the votes are unsigned.
            budget.mapVotes[vote.vin.prevout.GetHash()] = vote;
        }
        LOCK(budgetManager.csBudgets);
        budgetManager.mapFinalizedBudgets.emplace(budget.GetHash(), budget);
        return budget.GetHash();
    }

    static CTransaction Paying(const CScript& payee, CAmount nAmount, int nCopies = 1)
    {
        CMutableTransaction mtx;
        // An output unrelated to the budget comes first, so a check has to look through the
        // outputs and not only at the first. With nCopies 2 the payment appears twice.
        mtx.vout.emplace_back(500 * COIN, PayeeScript(0x99));
        for (int i = 0; i < nCopies; i++)
            mtx.vout.emplace_back(nAmount, payee);
        return CTransaction(mtx);
    }
};

TEST_F(SuperblockTest, EnforcedByVotesAgainstTheEnabledCount)
{
    const CBudgetPayment payment(ArithHash(1), PayeeScript(0x42), 100 * COIN);
    // paying is the answer for the exact payment, notPaying for one that is a unit short.
    struct Case {
        int nEnabled;
        int nVotes;
        bool fPaymentBlock;
        BudgetPaymentStatus paying;
        BudgetPaymentStatus notPaying;
    };
    using S = BudgetPaymentStatus;
    // The rows agree with a twentieth of the enabled count, rounded down. From ten masternodes on,
    // a payment is Valid when the votes reach it, and the height is a payment block when they
    // exceed it. For 40 it is 2: one vote is Invalid, two are Valid without a payment block, three
    // make one. Below ten the answer is VoteThreshold whatever the votes.
    const Case cases[] = {
        {9, 0, false, S::VoteThreshold, S::VoteThreshold},   {9, 9, true, S::VoteThreshold, S::VoteThreshold},
        {10, 0, false, S::Valid, S::Invalid},                {10, 1, true, S::Valid, S::Invalid},
        {19, 1, true, S::Valid, S::Invalid},                 {20, 0, false, S::Invalid, S::Invalid},
        {20, 1, false, S::Valid, S::Invalid},                {20, 2, true, S::Valid, S::Invalid},
        {40, 1, false, S::Invalid, S::Invalid},              {40, 2, false, S::Valid, S::Invalid},
        {40, 3, true, S::Valid, S::Invalid},
    };
    for (const Case& c : cases) {
        // Both managers are global and AddMasternodes adds to what is there, so each case starts
        // from empty lists. vMasternodes has to be cleared along with the masternode list.
        budgetManager.Clear();
        masternodeMan.Clear();
        vMasternodes.clear();
        AddMasternodes(c.nEnabled);
        Hold("main", {payment}, c.nVotes);
        const std::string strCase = std::to_string(c.nEnabled) + " enabled, " + std::to_string(c.nVotes) + " votes";
        EXPECT_EQ(c.fPaymentBlock, budgetManager.IsBudgetPaymentBlock(nStart)) << strCase;
        EXPECT_EQ(c.paying, budgetManager.IsTransactionValid(Paying(payment.payee, payment.nAmount), nStart)) << strCase;
        EXPECT_EQ(c.notPaying, budgetManager.IsTransactionValid(Paying(payment.payee, payment.nAmount - 1), nStart))
            << strCase;
        // The amount is 0 only where paying it would be Invalid. Under VoteThreshold the full
        // amount is still allowed.
        EXPECT_EQ(c.paying == S::Invalid ? 0 : payment.nAmount, budgetManager.GetLargestDuePayment(nStart))
            << strCase;
        // The value check lets in what the filler pays, also below the ten-percent margin.
        if (c.fPaymentBlock) {
            CMutableTransaction work;
            budgetManager.FillBlockPayee(work, 0, false);
            // The transaction started with no outputs, so these are the miner's output and the
            // payment.
            ASSERT_EQ(2u, work.vout.size()) << strCase;
            EXPECT_LE(work.vout[1].nValue, budgetManager.GetLargestDuePayment(nStart)) << strCase;
        }
    }
    budgetManager.Clear();
    // The masternodes of the last case are still enabled, so what follows is about the missing
    // budget and not about too few masternodes.
    EXPECT_FALSE(budgetManager.IsBudgetPaymentBlock(nStart)) << "no budget covers the height";
    EXPECT_EQ(BudgetPaymentStatus::Invalid, budgetManager.IsTransactionValid(Paying(payment.payee, 1), nStart))
        << "40 enabled, nothing covers";
    EXPECT_EQ("unknown-budget", budgetManager.GetRequiredPaymentsString(nStart));
}

// A finalized budget of another cycle with more votes than this height's leader decides
// nothing at this height: below ten masternodes the leader is not enforced, so the block the
// filler makes is not refused (its own template would fail its check at every try).
TEST_F(SuperblockTest, ABudgetOfAnotherCycleDecidesNothingAtThisHeight)
{
    AddMasternodes(9);
    const CBudgetPayment payment(ArithHash(1), PayeeScript(0x42), 100 * COIN);
    Hold("main", {payment}, 8);
    // Built by hand because Hold always starts a budget at nStart. With one payment it covers only
    // the height one cycle earlier.
    CFinalizedBudget previous(CFinalizedBudgetBroadcast("previous", nStart - Cycle(), {payment}, ArithHash(77)));
    // Nine votes against the eight of main, so it would lead if the heights were not looked at.
    for (int i = 0; i < 9; i++) {
        CFinalizedBudgetVote vote(CTxIn(COutPoint(ArithHash(9000 + i), 0)), previous.GetHash());
        previous.mapVotes[vote.vin.prevout.GetHash()] = vote;
    }
    {
        LOCK(budgetManager.csBudgets);
        budgetManager.mapFinalizedBudgets.emplace(previous.GetHash(), previous);
    }
    ASSERT_TRUE(budgetManager.IsBudgetPaymentBlock(nStart));
    CMutableTransaction stake;
    stake.vout.resize(3);
    budgetManager.FillBlockPayee(stake, 0, true);
    // The filler does pay the leader, as the height is a payment block.
    ASSERT_EQ(4u, stake.vout.size());
    using S = BudgetPaymentStatus;
    EXPECT_EQ(S::VoteThreshold, budgetManager.IsTransactionValid(CTransaction(stake), nStart));
    // A payment to someone else gets the same answer, since below ten masternodes nothing is
    // enforced.
    EXPECT_EQ(S::VoteThreshold, budgetManager.IsTransactionValid(Paying(PayeeScript(0x43), COIN), nStart));
}

TEST_F(SuperblockTest, EqualVotesPayTheLowerHashAndAcceptEither)
{
    AddMasternodes(10);
    const CBudgetPayment a(ArithHash(1), PayeeScript(0x01), 100 * COIN);
    const CBudgetPayment b(ArithHash(2), PayeeScript(0x02), 200 * COIN);
    // The names differ in length so that the two budgets get different fee ids.
    const uint256 ha = Hold("a", {a}, 3);
    const uint256 hb = Hold("bb", {b}, 3);
    // Which of the two hashes is lower is not known beforehand, so the expected order is worked
    // out here.
    const CBudgetPayment& lower = ha < hb ? a : b;
    const CBudgetPayment& higher = ha < hb ? b : a;

    CMutableTransaction stake;
    stake.vout.resize(3);
    budgetManager.FillBlockPayee(stake, 0, true);
    ASSERT_EQ(4u, stake.vout.size()) << "proof of stake: the payment is appended";
    EXPECT_EQ(lower.payee, stake.vout[3].scriptPubKey);
    EXPECT_EQ(lower.nAmount, stake.vout[3].nValue);

    CMutableTransaction work;
    work.vout.resize(3);
    // A value the filler has to replace; the check below expects the full block value instead.
    work.vout[0].nValue = 1;
    budgetManager.FillBlockPayee(work, 0, false);
    // The three outputs it started with are cut to one before the payment is added, while proof of
    // stake keeps them and appends.
    ASSERT_EQ(2u, work.vout.size()) << "proof of work: the miner's output and the payment";
    EXPECT_EQ(GetBlockValue(nStart - 1), work.vout[0].nValue);
    EXPECT_EQ(lower.payee, work.vout[1].scriptPubKey);

    // The budget the filler did not choose is accepted too, because it has as many votes. A node
    // that picked the other one still gets its block through.
    EXPECT_EQ(BudgetPaymentStatus::Valid, budgetManager.IsTransactionValid(Paying(higher.payee, higher.nAmount), nStart));
    EXPECT_EQ(BudgetPaymentStatus::Valid, budgetManager.IsTransactionValid(Paying(lower.payee, lower.nAmount), nStart));
    // The limit has to allow the larger of the two, 200 coins, since either budget may be paid.
    EXPECT_EQ(std::max(a.nAmount, b.nAmount), budgetManager.GetLargestDuePayment(nStart));
    EXPECT_EQ((ha < hb ? a : b).nProposalHash.ToString() + "," + (ha < hb ? b : a).nProposalHash.ToString(),
              budgetManager.GetRequiredPaymentsString(nStart));
}

// A finalized budget counts for a block only where the block's branch holds its fee, and
// the fee of the proposal it pays there, confirmed: after a reorganisation took a fee off the
// active chain the budget is required of no block, and a block whose parent lies below the
// fee's block is judged as if the budget were not there.
TEST_F(SuperblockTest, ABudgetCountsOnlyWhereTheBlocksBranchConfirmsItsFees)
{
    AddMasternodes(10);
    const CBudgetProposalBroadcast proposal = Proposal("dev", 100 * COIN);
    const CBudgetPayment payment(proposal.GetHash(), proposal.payee, proposal.nAmount);
    const uint256 hash = Hold("main", {payment}, 5);
    const int nConfirmations = static_cast<int>(Params().BudgetFeeConfirmations());
    // Replaces the made-up fee id from Hold. The fee commits to the budget's hash, which stays the
    // same when the id is set, so the map key still fits.
    const uint256 fee = AddFee(hash, BUDGET_FEE_TX, nConfirmations);
    const CBlockIndex* pindexTip;
    const CBlockIndex* pindexBelowFee;
    {
        LOCK2(cs_main, budgetManager.csBudgets);
        budgetManager.mapFinalizedBudgets.at(hash).nFeeTXHash = fee;
        budgetManager.mapProposals.emplace(proposal.GetHash(), proposal);
        pindexTip = chainActive.Tip();
        // By the usual count a transaction with n confirmations lies at height - n + 1, so this is
        // the block directly below. With the tip at 100 and 6 confirmations the fee would be in
        // block 95 and this would be block 94.
        pindexBelowFee = chainActive[chainActive.Height() - nConfirmations];
    }
    const CTransaction paying = Paying(payment.payee, payment.nAmount);
    const CTransaction notPaying = Paying(payment.payee, payment.nAmount - 1);
    using S = BudgetPaymentStatus;

    // Checks the four answers together, as a filler and a judge that disagreed would make a node
    // refuse its own block. When the budget does not count, a short payment is VoteThreshold and
    // not Invalid, and the filler leaves the single output alone.
    const auto expectCounted = [&](bool fCounted, const std::string& strWhen) {
        EXPECT_EQ(fCounted, budgetManager.IsBudgetPaymentBlock(nStart)) << strWhen;
        EXPECT_EQ(fCounted ? S::Invalid : S::VoteThreshold, budgetManager.IsTransactionValid(notPaying, nStart))
            << strWhen;
        EXPECT_EQ(fCounted ? payment.nAmount : 0, budgetManager.GetLargestDuePayment(nStart)) << strWhen;
        CMutableTransaction work;
        work.vout.resize(1);
        budgetManager.FillBlockPayee(work, 0, false);
        EXPECT_EQ(fCounted ? 2u : 1u, work.vout.size()) << strWhen;
    };
    expectCounted(true, "both fees confirmed on the active chain");
    EXPECT_EQ(S::Valid, budgetManager.IsTransactionValidOnBranch(paying, nStart, pindexTip));
    // The same held budget gives another answer here, because the branch is judged by the block
    // passed in and not by the active tip.
    EXPECT_FALSE(budgetManager.IsBudgetPaymentBlockOnBranch(nStart, pindexBelowFee));
    EXPECT_EQ(S::VoteThreshold, budgetManager.IsTransactionValidOnBranch(notPaying, nStart, pindexBelowFee));
    EXPECT_EQ(0, budgetManager.GetLargestDuePaymentOnBranch(nStart, pindexBelowFee));

    // The second member is the block the transaction is in; a null hash puts it in no block.
    source.mapTxs.at(proposal.nFeeTXHash).second = uint256();
    expectCounted(false, "the proposal's fee back in the pool");
    // Both fees were given the same number of confirmations on the same chain, so the budget's fee
    // still names the block to restore.
    source.mapTxs.at(proposal.nFeeTXHash).second = source.mapTxs.at(fee).second;
    source.mapTxs.at(fee).second = uint256();
    expectCounted(false, "the budget's fee back in the pool");
    // Goes last, since at() throws for an entry that is no longer there.
    source.mapTxs.erase(fee);
    expectCounted(true, "a fee this node cannot find: the budget counts as admitted");
}

// At the tip, once a shallow reorganisation has taken the finalized budget's fee back into
// the pool (before the budget is pruned), the next block is judged as if the budget were not
// there: one paying it creates more than its value and is refused, one paying none is taken.
// By the held budgets alone both answers would be the reverse, and the new branch would be
// held to a budget none of its blocks confirms the fee of; the branch's answer is kept.
TEST_F(SuperblockTest, AfterAReorganisationTookItsFeeTheNextBlockIsJudgedWithoutTheBudget)
{
    // Ten is the smallest number at which a budget is enforced; with nine, paying none would be
    // accepted too.
    AddMasternodes(10);
    FakeSporkSource sporks;
    sporks.mapValues[SPORK_13_ENABLE_SUPERBLOCKS] = 1;
    sporks.mapValues[SPORK_9_MASTERNODE_BUDGET_ENFORCEMENT] = 1;
    ScopedSeam<CSporkSource> installSporks{SetSporkSource, sporks};
    ScopedSeam<CMasternodeSyncState> installSync{SetMasternodeSyncState, masternodeSync};
    // The block rules reach the sporks, the sync state and the budgets through these seams, so
    // here they work on the fakes and on the same budgetManager the test fills.
    ScopedSeam<CBudgetPayments> installBudgets{SetBudgetPayments, budgetManager};
    const CBudgetProposalBroadcast proposal = Proposal("dev", 100 * COIN);
    const CBudgetPayment payment(proposal.GetHash(), proposal.payee, proposal.nAmount);
    const uint256 hash = Hold("main", {payment}, 5);
    const uint256 fee = AddFee(hash, BUDGET_FEE_TX, Params().BudgetFeeConfirmations());
    {
        LOCK2(cs_main, budgetManager.csBudgets);
        budgetManager.mapFinalizedBudgets.at(hash).nFeeTXHash = fee;
        budgetManager.mapProposals.emplace(proposal.GetHash(), proposal);
    }
    const CAmount nValue = GetBlockValue(nStart - 1);
    const auto block = [&](bool fPaying) {
        CBlock b;
        {
            LOCK(cs_main);
            // The parent tells the rules which branch the block is on, and so where to look for
            // the fee.
            b.hashPrevBlock = chainActive.Tip()->GetBlockHash();
        }
        // The reward transaction: the coin-stake after an empty coinbase once proof of work ended.
        if (nStart > Params().LastProofOfWorkHeight()) {
            CMutableTransaction coinbase;
            coinbase.vout.emplace_back(0, CScript());
            b.vtx.emplace_back(coinbase);
        }
        // The block that pays none still has a reward transaction, whose second output is worth 0
        // and goes to an unrelated script.
        b.vtx.push_back(fPaying ? Paying(payment.payee, payment.nAmount) : Paying(PayeeScript(0x77), 0));
        return b;
    };
    const auto verdicts = [&](bool fPaying) {
        const CBlock b = block(fPaying);
        // Paying the budget creates 100 coins on top of the block value. The value rule allows
        // that only while the budget counts.
        const CAmount nMinted = nValue + (fPaying ? payment.nAmount : 0);
        // First whether the payee is accepted, then whether the created value is. A block is taken
        // only when both are true.
        return std::make_pair(masternodeBlockPayeeRules.IsBlockPayeeValid(b, nStart),
                              masternodeBlockPayeeRules.IsBlockValueValid(b, nValue, nMinted));
    };
    using Verdicts = std::pair<bool, bool>;
    // The extra parentheses are needed because the preprocessor would split the macro's arguments
    // at a comma inside braces.
    EXPECT_EQ((Verdicts{true, true}), verdicts(true)) << "the fee confirmed: paying the budget";
    EXPECT_EQ((Verdicts{false, true}), verdicts(false)) << "the fee confirmed: paying none";

    // From here the fee is in no block, while budget, proposal and votes stay as they were.
    source.mapTxs.at(fee).second = uint256();
    EXPECT_EQ((Verdicts{true, false}), verdicts(true)) << "the fee back in the pool: paying the budget";
    EXPECT_EQ((Verdicts{true, true}), verdicts(false)) << "the fee back in the pool: paying none";
    LOCK(budgetManager.csBudgets);
    EXPECT_EQ(1u, budgetManager.mapFinalizedBudgets.count(hash)) << "the budget is still held";
}

TEST_F(SuperblockTest, EachProposalIsPaidOncePerCycle)
{
    AddMasternodes(10);
    const CBudgetPayment payment(ArithHash(1), PayeeScript(0x42), 100 * COIN);
    // The same payment twice makes it due at nStart and again at nStart + 1. Each height is in
    // order by itself, so only the record of what was paid can refuse the second.
    Hold("main", {payment, payment}, 5);
    const CTransaction tx = Paying(payment.payee, payment.nAmount);
    EXPECT_EQ(BudgetPaymentStatus::Valid, budgetManager.IsTransactionValid(tx, nStart));
    // Judging a block again at the same height must not count as a second payment, since a block
    // may be checked more than once.
    EXPECT_EQ(BudgetPaymentStatus::Valid, budgetManager.IsTransactionValid(tx, nStart)) << "the same block again";
    EXPECT_EQ(BudgetPaymentStatus::DoublePayment, budgetManager.IsTransactionValid(tx, nStart + 1))
        << "due again at the next height";
    // Removes the budget with two payments, so that the next answer comes from the two outputs
    // within one transaction.
    budgetManager.Clear();
    Hold("main", {payment}, 5);
    EXPECT_EQ(BudgetPaymentStatus::DoublePayment,
              budgetManager.IsTransactionValid(Paying(payment.payee, payment.nAmount, 2), nStart))
        << "two matching outputs";

    // Outside the budget's heights.
    LOCK(budgetManager.csBudgets);
    // Asked directly, the budget judges by its own heights and payments, without the manager's
    // choice by votes.
    CFinalizedBudget& budget = budgetManager.mapFinalizedBudgets.begin()->second;
    EXPECT_EQ(BudgetPaymentStatus::Invalid, budget.IsTransactionValid(tx, nStart - 1));
    // With one payment the budget covers nStart only, so the height after it is already outside.
    EXPECT_EQ(BudgetPaymentStatus::Invalid, budget.IsTransactionValid(tx, nStart + 1));
    // A transaction without outputs pays nothing, even at the right height.
    EXPECT_EQ(BudgetPaymentStatus::Invalid, budget.IsTransactionValid(CTransaction(), nStart));
}

} // namespace
