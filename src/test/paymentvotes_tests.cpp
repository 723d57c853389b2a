/*
 * Drives the store of masternode payment votes and the peer messages that feed it, on a
 * header-only chain with a mocked clock. Votes enter by two routes: Store puts them straight into
 * masternodePayments to test tallies, while Vote signs them and Send passes them through the "mnw"
 * handler with its checks. Results are read back through Votes, the log, the peer's outgoing
 * messages and its misbehaviour score. The vote store, the masternode list and the active chain
 * are process-wide, so the fixture registers a reset and installs the payments handoff before a
 * test body runs. A masternode has to go through List before Vote can sign for it.
 */
#include "base58.h"
#include "blockreward.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "key.h"
#include "logging.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodepaymentstore.h"
#include "masternode/paymentmessages.h"
#include "masternode/paymentwinner.h"
#include "networkclock.h"
#include "p2pmessagetestutil.h"
#include "script/standard.h"
#include "test/util/masternodesetup.h"
#include "test/util/outputcapture.h"
#include "utilmoneystr.h"
#include "utiltime.h"
#include "version.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

const int64_t NOW = 1700000000;

/** A regression-test node with an active chain of 201 headers (tip height 200), the
 *  payments slot installed and a list of signing masternodes. */
class PaymentVotesTest : public MessageHandlingTest
{
protected:
    static constexpr int TIP = 200;
    // Private keys by collateral outpoint. List fills it and Vote reads it with at(), so signing
    // for an outpoint that was never listed throws instead of producing an unsigned vote.
    std::map<COutPoint, CKey> mapKeys;

    PaymentVotesTest()
    {
        // The masternode list and the vote store outlive a single test; without a reset, votes
        // left by one test would be counted by the next.
        AddProcessStateReset(&ResetMasternodeState);
        SetMockedTime(NOW);
    }

    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }

    void SetUp() override
    {
        MessageHandlingTest::SetUp();
        SetMessageHandoff(HandoffSlot::Payments, &paymentVoteHandoff);
        SetPaymentVotes(&masternodePayments);
        LOCK(cs_main);
        // Heights start at 0, so TIP + 1 = 201 headers are needed for a tip at height 200.
        chainActive.SetTip(AddHeaders(nullptr, TIP + 1));
    }

    /** Lists an ENABLED masternode of that outpoint, its masternode key kept for signing. */
    CMasternode List(const COutPoint& outpoint)
    {
        CKey key;
        key.MakeNewKey(true);
        const CMasternode mn = EnabledTestEntry(outpoint, key.GetPubKey());
        mapKeys[outpoint] = key;
        EXPECT_TRUE(masternodeMan.Add(mn));
        return mn;
    }

    // Height and payee are set before Sign, so the signature is made over the finished vote. A
    // test that changes the payee afterwards has to sign again or expect a refusal.
    CMasternodePaymentWinner Vote(const COutPoint& outpoint, int nHeight, const CScript& payee)
    {
        CMasternodePaymentWinner winner{CTxIn(outpoint)};
        winner.nBlockHeight = nHeight;
        winner.payee = payee;
        const CKey& key = mapKeys.at(outpoint);
        EXPECT_TRUE(winner.Sign(key, key.GetPubKey()));
        return winner;
    }

    // Builds a key hash of 20 equal bytes, the width of a uint160, so different n give different
    // scripts and a test can name a payee by a small number.
    static CScript Payee(unsigned char n) { return GetScriptForDestination(CKeyID(uint160(std::vector<unsigned char>(20, n)))); }

    /** Stores a vote without its checks (the tally tests). */
    static void Store(const COutPoint& outpoint, int nHeight, const CScript& payee)
    {
        // The outpoint need not be listed and the vote carries no signature. The ASSERT below
        // leaves just this helper when it fails; the calling test carries on.
        CMasternodePaymentWinner winner{CTxIn(outpoint)};
        winner.nBlockHeight = nHeight;
        winner.payee = payee;
        LOCK(cs_main);
        ASSERT_TRUE(masternodePayments.AddWinningMasternode(winner));
    }

    // Zero stands for two cases: no tally at that height, and a tally in which the payee does not
    // appear.
    static int Votes(int nHeight, const CScript& payee)
    {
        const std::optional<CMasternodeBlockPayees> tally = masternodePayments.GetTally(nHeight);
        if (!tally)
            return 0;
        for (const CMasternodePayee& p : tally->vecPayees)
            if (p.scriptPubKey == payee)
                return p.nVotes;
        return 0;
    }
};

/** A coinbase-like transaction with one output per (script, value). */
CTransaction Paying(const std::vector<std::pair<CScript, CAmount>>& vOutputs)
{
    CMutableTransaction tx;
    // The pairs are (script, value) but an output is built from (value, script), hence the swapped
    // order. An empty list gives a transaction without outputs.
    for (const auto& out : vOutputs)
        tx.vout.emplace_back(out.second, out.first);
    return CTransaction(tx);
}

TEST_F(PaymentVotesTest, TheTallyRequiresAPayeeOfSixVotesPaidItsShare)
{
    const int nHeight = 150;
    // The expected share is computed from the same height as the votes, so the checks below can
    // sit exactly on the limit: nRequired passes and nRequired - 1 does not.
    const CAmount nRequired = GetMasternodeShare(nHeight, GetBlockValue(nHeight));
    const CScript a = Payee(1), b = Payee(2);
    for (uint32_t i = 0; i < 5; i++)
        Store(COutPoint(uint256(1), i), nHeight, a);
    EXPECT_TRUE(masternodePayments.IsTransactionValid(Paying({}), nHeight)) << "five votes require nothing";

    // Index 5 is a sixth distinct collateral, which takes the payee from 5 votes to 6 and makes
    // the payment compulsory.
    Store(COutPoint(uint256(1), 5), nHeight, a);
    EXPECT_TRUE(masternodePayments.IsTransactionValid(Paying({{a, nRequired}}), nHeight));
    EXPECT_FALSE(masternodePayments.IsTransactionValid(Paying({{a, nRequired - 1}}), nHeight));
    EXPECT_TRUE(masternodePayments.IsTransactionValid(Paying({{b, 1}}), nHeight + 1)) << "no tally";

    // b reaches 7: either payee satisfies the check, the failure names both in order.
    for (uint32_t i = 0; i < 7; i++)
        Store(COutPoint(uint256(2), i), nHeight, b);
    EXPECT_TRUE(masternodePayments.IsTransactionValid(Paying({{a, nRequired}}), nHeight));
    EXPECT_TRUE(masternodePayments.IsTransactionValid(Paying({{b, nRequired}}), nHeight));
    SetLogCategories({"masternode"});
    // The addresses are rebuilt from the same key hashes as Payee(1) and Payee(2), because the log
    // names payees by address and not by script.
    const std::string strAddrA = CBase58Address(CKeyID(uint160(std::vector<unsigned char>(20, 1)))).ToString();
    const std::string strAddrB = CBase58Address(CKeyID(uint160(std::vector<unsigned char>(20, 2)))).ToString();
    const std::string strLog =
        CaptureLog([&] { EXPECT_FALSE(masternodePayments.IsTransactionValid(Paying({{Payee(3), nRequired}}), nHeight)); });
    EXPECT_NE(strLog.find("CMasternodePayments::IsTransactionValid - Missing required payment of " +
                          FormatAmount(nRequired) + " to " + strAddrA + "," + strAddrB + "\n"),
              std::string::npos)
        << strLog;
    // This string joins with a comma and a space and adds the vote counts, unlike the log line
    // above, which joins with a bare comma.
    EXPECT_EQ(masternodePayments.GetRequiredPaymentsString(nHeight), strAddrA + ":6, " + strAddrB + ":7");
    EXPECT_EQ(masternodePayments.GetRequiredPaymentsString(nHeight + 1), "Unknown");

    // b leads; on a tie the earlier payee leads.
    CScript leader;
    ASSERT_TRUE(masternodePayments.GetBlockPayee(nHeight, leader));
    EXPECT_EQ(leader, b);
    // A tally made by hand, apart from the store, so that two payees can be given exactly equal
    // votes: a first with 2, then b with 2.
    CMasternodeBlockPayees tie(7);
    tie.AddPayee(a, 2);
    tie.AddPayee(b, 2);
    ASSERT_TRUE(tie.GetPayee(leader));
    EXPECT_EQ(leader, a);
    EXPECT_TRUE(tie.HasPayeeWithVotes(b, 2));
    EXPECT_FALSE(tie.HasPayeeWithVotes(b, 3));
}

TEST_F(PaymentVotesTest, AVoteIsCountedOnceAfterItsChecks)
{
    const CMasternode mn = List(COutPoint(uint256(1), 0));
    std::unique_ptr<CNode> node = HandshakenPeer();
    const CMasternodePaymentWinner vote = Vote(mn.vin.prevout, TIP + 1, Payee(1));
    ASSERT_TRUE(Send(*node, "mnw", vote));
    EXPECT_EQ(1, Votes(TIP + 1, Payee(1)));
    {
        LOCK(cs_main);
        EXPECT_TRUE(paymentVoteHandoff.AlreadyHave(CInv(MSG_MASTERNODE_WINNER, vote.GetHash())));
        EXPECT_FALSE(paymentVoteHandoff.AlreadyHave(CInv(MSG_MASTERNODE_WINNER, uint256(5))));
        EXPECT_TRUE(paymentVoteHandoff.ProcessGetData(node.get(), CInv(MSG_MASTERNODE_WINNER, vote.GetHash())));
        EXPECT_FALSE(paymentVoteHandoff.ProcessGetData(node.get(), CInv(MSG_MASTERNODE_WINNER, uint256(5))));
    }
    std::vector<SentMessage> vSent = TakeSent(*node);
    // One message for two requests: the known hash was served and the unknown one sent nothing.
    ASSERT_EQ(1u, vSent.size());
    EXPECT_EQ("mnw", vSent[0].strCommand);
    CMasternodePaymentWinner served;
    vSent[0].payload >> served;
    EXPECT_EQ(served.GetHash(), vote.GetHash());
    // The signature is compared separately, since equal hashes say nothing about it: the vote hash
    // does not cover vchSig.
    EXPECT_EQ(served.vchSig, vote.vchSig);

    // The same vote with another signature has the same hash: already seen.
    CMasternodePaymentWinner resigned = vote;
    resigned.vchSig.back() ^= 1;
    ASSERT_TRUE(Send(*node, "mnw", resigned));
    EXPECT_EQ(1, Votes(TIP + 1, Payee(1)));
    // A repeated hash is dropped without penalty, even though its altered signature would not
    // match.
    EXPECT_EQ(0, Score(*node));
}

TEST_F(PaymentVotesTest, HeightsOutsideTheWindowAreDropped)
{
    // One enabled masternode: the window reaches 1 block below the tip and 20 above.
    const CMasternode mn = List(COutPoint(uint256(1), 0));
    std::unique_ptr<CNode> node = HandshakenPeer();
    struct Case {
        int nHeight;
        bool fCounted;
    };
    // With the tip at 200, heights 199 and 220 count while 198 and 221 do not. Every case uses its
    // own height, so the rule of one vote per collateral and height cannot be what drops a vote.
    for (const Case& c : std::vector<Case>{{TIP - 2, false}, {TIP - 1, true}, {TIP + 20, true}, {TIP + 21, false}}) {
        ASSERT_TRUE(Send(*node, "mnw", Vote(mn.vin.prevout, c.nHeight, Payee(1))));
        EXPECT_EQ(c.fCounted ? 1 : 0, Votes(c.nHeight, Payee(1))) << c.nHeight;
    }
}

TEST_F(PaymentVotesTest, EachCollateralVotesOncePerHeight)
{
    // Alternating heights do not reopen a height.
    const CMasternode mn = List(COutPoint(uint256(1), 0));
    std::unique_ptr<CNode> node = HandshakenPeer();
    ASSERT_TRUE(Send(*node, "mnw", Vote(mn.vin.prevout, TIP + 1, Payee(1))));
    ASSERT_TRUE(Send(*node, "mnw", Vote(mn.vin.prevout, TIP + 2, Payee(1))));
    // Goes back to the first height after voting at the second. Remembering just the latest height
    // voted for would let this vote through.
    ASSERT_TRUE(Send(*node, "mnw", Vote(mn.vin.prevout, TIP + 1, Payee(2))));
    EXPECT_EQ(1, Votes(TIP + 1, Payee(1)));
    EXPECT_EQ(0, Votes(TIP + 1, Payee(2)));
    EXPECT_EQ(1, Votes(TIP + 2, Payee(1)));
    EXPECT_EQ(2u, masternodePayments.VoteCount());
}

TEST_F(PaymentVotesTest, BadSignaturesLeaveTheHeightOpenForTheGenuineVote)
{
    const CMasternode mn = List(COutPoint(uint256(1), 0));
    List(COutPoint(uint256(2), 0));
    std::unique_ptr<CNode> node = HandshakenPeer();
    const CMasternodePaymentWinner genuine = Vote(mn.vin.prevout, TIP + 1, Payee(1));

    // Signed by another masternode's key: the entry is asked for, nobody is blamed.
    CMasternodePaymentWinner otherKey = genuine;
    // Another payee gives the vote another hash, so the genuine vote sent later is not taken for
    // one already seen.
    otherKey.payee = Payee(2);
    const CKey& keyOther = mapKeys.at(COutPoint(uint256(2), 0));
    ASSERT_TRUE(otherKey.Sign(keyOther, keyOther.GetPubKey()));
    // Empties the peer's outgoing messages first, so that the check below sees just the answer to
    // the wrongly signed vote.
    TakeSent(*node);
    ASSERT_TRUE(Send(*node, "mnw", otherKey));
    EXPECT_EQ(std::vector<std::string>{"mxeg"}, Commands(TakeSent(*node)));
    EXPECT_EQ(0, Score(*node));

    // A signature that recovers no key scores 20.
    CMasternodePaymentWinner garbage = genuine;
    garbage.payee = Payee(3);
    garbage.vchSig.assign(65, 0);
    ASSERT_TRUE(Send(*node, "mnw", garbage));
    EXPECT_EQ(20, Score(*node));

    // Same collateral and height as the two refused votes. If a vote used up its collateral's turn
    // before its signature was checked, this one would be turned away.
    ASSERT_TRUE(Send(*node, "mnw", genuine));
    EXPECT_EQ(1, Votes(TIP + 1, Payee(1)));
    EXPECT_EQ(1u, masternodePayments.VoteCount());
}

TEST_F(PaymentVotesTest, OnlyTheTenBestRankedVote)
{
    // 22 masternodes: the ranks at the vote's height - 100 decide.
    for (uint32_t i = 0; i < 22; i++)
        List(COutPoint(uint256(1), i));
    CMasternode unranked = List(COutPoint(uint256(2), 0));
    // An expired entry stays in the list but gets no usable rank, which is a different refusal
    // from an outpoint that is not listed at all.
    masternodeMan.Modify(unranked.vin, [](CMasternode& mn) { mn.nState = CMasternode::MASTERNODE_EXPIRED; });
    LOCK(cs_main);
    const std::vector<std::pair<int, CMasternode>> vRanks = masternodeMan.GetRanks(TIP + 1 - 100, 0);
    ASSERT_GE(vRanks.size(), 22u);
    SetLogCategories({"masternode"});
    for (const auto& ranked : vRanks) {
        const int nRank = ranked.first;
        if (ranked.second.vin == unranked.vin)
            continue;
        std::string strError;
        const bool fValid = Vote(ranked.second.vin.prevout, TIP + 1, Payee(1)).IsValid(nullptr, strError);
        // Three bands: ranks 1 to 10 are valid, 11 to 20 are refused with no error text, and from
        // 21 on the refusal carries a message. Rank 15, for example, gives false and an empty
        // strError.
        EXPECT_EQ(fValid, nRank <= 10) << nRank;
        EXPECT_EQ(strError.empty(), nRank <= 20) << nRank << strError;
        if (nRank > 20) {
            EXPECT_EQ(strError, "Masternode not in the top 20 (" + std::to_string(nRank) + ")");
        }
    }
    std::string strError;
    EXPECT_FALSE(Vote(unranked.vin.prevout, TIP + 1, Payee(1)).IsValid(nullptr, strError)) << "rank -1 does not count";
    // Built directly because Vote has no key for this outpoint. The unsigned vote still gets the
    // "Unknown Masternode" error, which names the transaction hash without the output index.
    CMasternodePaymentWinner unknown{CTxIn(COutPoint(uint256(9), 0))};
    EXPECT_FALSE(unknown.IsValid(nullptr, strError));
    EXPECT_EQ(strError, "Unknown Masternode " + uint256(9).ToString());
}

TEST_F(PaymentVotesTest, RequestsAreAnsweredWithTheWindowsVotes)
{
    List(COutPoint(uint256(1), 0));
    // Of the heights 198, 199, 200 and 220 the first lies below the window, which leaves the 3
    // votes expected in each round.
    for (int nHeight : {TIP - 2, TIP - 1, TIP, TIP + 20})
        Store(COutPoint(uint256(2), 0), nHeight, Payee(1));
    std::unique_ptr<CNode> node = HandshakenPeer();
    // Twice on the regression-test network, answered both times; one enabled masternode
    // limits a request for 50 blocks to the tip - 1.
    for (int nRound = 0; nRound < 2; nRound++) {
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ss << 50;
        ASSERT_TRUE(ReceiveMessage(*node, "mnget", ss));
        EXPECT_EQ(3u, TakeInventory(*node).size()) << nRound;
        std::vector<SentMessage> vSent = TakeSent(*node);
        ASSERT_EQ(1u, vSent.size());
        EXPECT_EQ("ssc", vSent[0].strCommand);
        int nItem = 0, nCount = 0;
        vSent[0].payload >> nItem >> nCount;
        EXPECT_EQ(3, nItem);
        EXPECT_EQ(3, nCount);
    }
    EXPECT_EQ(0, Score(*node));
}

TEST_F(PaymentVotesTest, PruningDropsOldHeightsWithTheirTallies)
{
    {
        LOCK(cs_main);
        // Adds 4800 headers on top of height 200, so the tip becomes 5000 and a depth of 1000
        // blocks puts the cut at height 4000.
        chainActive.SetTip(AddHeaders(chainActive.Tip(), 5000 - TIP));
    }
    Store(COutPoint(uint256(1), 0), 4000, Payee(1));
    Store(COutPoint(uint256(1), 1), 3999, Payee(1));
    Store(COutPoint(uint256(1), 2), 3999, Payee(2));
    // Storing the vote has already used this collateral's turn at 3999.
    EXPECT_FALSE(masternodePayments.CanVote(COutPoint(uint256(1), 1), 3999));
    masternodePayments.CleanPaymentList(); // 1000 blocks: fewer than 800 listed
    EXPECT_EQ(1u, masternodePayments.VoteCount());
    EXPECT_EQ(1u, masternodePayments.BlockCount());
    EXPECT_EQ(4000, masternodePayments.GetOldestBlock());
    // The tally has to go together with its votes; one left behind would go on requiring payments
    // at a height whose votes are gone.
    EXPECT_FALSE(masternodePayments.GetTally(3999));
    EXPECT_EQ("Votes: 1, Blocks: 1", masternodePayments.ToString());
}

} // namespace
