/*
 * Calls the budget RPC handlers as plain functions on an in-memory chain and checks their results
 * and error texts. Parameters go in as JSON arrays, and a thrown error is turned into a string so
 * that it can be compared like a return value. The tests share the global budget and masternode
 * managers, which the handlers read and change. Fee transactions must therefore be planted before
 * a proposal is submitted, and masternodes registered before their votes are sent.
 */
#include "base58.h"
#include "budgettestutil.h"
#include "masternode/rpcbudget.h"
#include "masternode/rpcbudgetvote.h"
#include "rpc/protocol.h"
#include "utilstrencodings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

class BudgetCommandsTest : public BudgetTest
{
protected:
    // Taking a vector of UniValue lets a braced list mix strings and integers, each converted
    // implicitly to its JSON type.
    static UniValue Args(const std::vector<UniValue>& v)
    {
        UniValue params(UniValue::VARR);
        for (const UniValue& value : v)
            params.push_back(value);
        return params;
    }

    /** The message of the runtime error or JSON-RPC error the call throws. */
    template <typename F>
    static std::string ErrorOf(F call)
    {
        // Handlers fail in two ways: a runtime_error yields its bare text, while a JSON-RPC error
        // object yields its code, a space and its message, as in "-5 Malformed base64 encoding".
        try {
            call();
        } catch (const std::runtime_error& e) {
            return e.what();
        } catch (const UniValue& e) {
            return std::to_string(e["code"].get_int()) + " " + e["message"].get_str();
        }
        // Nothing was thrown. Searching this empty result for a non-empty text gives npos, so the
        // checks that expect position 0 fail as they should.
        return "";
    }

    std::string Address() const { return CBase58Address(CDestination(key.GetPubKey().GetID())).ToString(); }

    /** submitbudget's parameters for a proposal from start with count payments. */
    UniValue Proposal(const std::string& strName, int nCount, int nStart, const std::string& strFee = std::string(64, '0'))
    {
        // The order is positional: name, URL, payment count, start block, payee address, amount,
        // fee hash. SubmitQueryAndVote relies on the fee hash being the seventh and last.
        return Args({strName, "https://example.org", nCount, nStart, Address(), 10, strFee});
    }
};

TEST_F(BudgetCommandsTest, NextSuperblockAndHelp)
{
    // The next superblock lies strictly after the tip: with a cycle of 900, tip 899 gives 900, but
    // tip 900 already gives 1800.
    ExtendTo(Cycle() - 1);
    EXPECT_EQ(Cycle(), getnextsuperblock(Args({}), false).get_int());
    ExtendTo(Cycle());
    EXPECT_EQ(2 * Cycle(), getnextsuperblock(Args({}), false).get_int());
    // Position 0 means that the message begins with the usage line; the rest of the help text is
    // left unchecked.
    EXPECT_EQ(0u, ErrorOf([] { getnextsuperblock(Args({1}), false); }).find("getnextsuperblock\n"));
    EXPECT_EQ(0u, ErrorOf([] { checkbudgets(Args({1}), false); }).find("checkbudgets\n"));
    EXPECT_EQ(0u, ErrorOf([] { getbudgetinfo(Args({"a", "b"}), false); }).find("getbudgetinfo ( \"proposal\" )\n"));
    EXPECT_EQ(0u, ErrorOf([] { getbudgetvotes(Args({}), false); }).find("getbudgetvotes \"proposal-name\"\n"));
    EXPECT_EQ("Unknown proposal name", ErrorOf([] { getbudgetvotes(Args({"none"}), false); }));
    EXPECT_TRUE(getbudgetprojection(Args({}), false).empty());
    EXPECT_TRUE(checkbudgets(Args({}), false).isNull());
}

TEST_F(BudgetCommandsTest, ProposalParametersInTheirOrder)
{
    // With a cycle of 900 the tip is 1810, so 1800 is a cycle block already passed, 2700 is the
    // next one and 2701 is off the cycle.
    ExtendTo(2 * Cycle() + 10); // the next superblock is 3C
    const int C = Cycle();
    struct Case {
        const char* pszWhat;
        UniValue params;
        std::string strError;
    };
    // Some rows are wrong in two ways to pin which check comes first. Count 0 with start 2701 must
    // report the count, not the start.
    const Case cases[] = {
        {"a 21-byte name", Proposal(std::string(21, 'n'), 1, 3 * C), "Invalid proposal name, limit of 20 characters."},
        {"count 0 before the start", Proposal("p", 0, 3 * C + 1), "Invalid payment count, must be more than zero."},
        {"start off the cycle", Proposal("p", 1, 3 * C + 1),
         FormatToString("Invalid block start - must be a budget cycle block. Next valid block: %d", 3 * C)},
        {"start in the past", Proposal("p", 1, 2 * C), "Invalid block start, must be more than current height."},
        {"a count that would wrap", Proposal("p", 0x7fffffff, 3 * C), "Invalid payment count, too many payments."},
        {"a bad address", Args({"p", "u", 1, 3 * C, "nonsense", 10, std::string(64, '0')}),
         "-5 Invalid ZELQuent address"},
        {"an unknown fee", Proposal("p", 1, 3 * C, std::string(63, '0') + "1"),
         "Proposal FeeTX is not valid - 0000000000000000000000000000000000000000000000000000000000000001 - Can't "
         "find collateral tx "},
    };
    for (const Case& c : cases) {
        const std::string strError = ErrorOf([&] { submitbudget(c.params, false); });
        EXPECT_EQ(0u, strError.find(c.strError)) << c.pszWhat << ": " << strError;
    }
    // 25 characters, 5 of them outside the safe set: 20 remain, and that is the name.
    const CBudgetProposalBroadcast filtered =
        ProposalFromParams(Proposal("abcde<>{}|fghijklmnopqrst", 1, 3 * C), TipHeight());
    EXPECT_EQ("abcdefghijklmnopqrst", filtered.strProposalName);
}

TEST_F(BudgetCommandsTest, SubmitQueryAndVote)
{
    const UniValue params = Proposal("dev-fund", 2, Cycle());
    // The fee transaction commits to the proposal's hash, so the proposal is built first with a
    // placeholder fee. This works only if the hash leaves the fee hash out, which the comparison
    // with submitbudget's result confirms.
    CBudgetProposalBroadcast proposal = ProposalFromParams(params, TipHeight());
    const uint256 nFee = AddFee(proposal.GetHash(), PROPOSAL_FEE_TX, Params().BudgetFeeConfirmations());
    UniValue submit = params;
    // Empties the copied array so that the first six parameters can be put back and the real fee
    // hash appended in place of the placeholder.
    submit.setArray();
    for (size_t i = 0; i < 6; i++)
        submit.push_back(params[i]);
    submit.push_back(nFee.ToString());
    EXPECT_EQ(proposal.GetHash().ToString(), submitbudget(submit, false).get_str());
    EXPECT_EQ("Invalid proposal, see debug.log for details.", ErrorOf([&] { submitbudget(submit, false); }))
        << "already held";

    const UniValue info = getbudgetinfo(Args({}), false);
    ASSERT_EQ(1u, info.size());
    EXPECT_EQ("dev-fund", info[0]["Name"].get_str());
    EXPECT_EQ(Address(), info[0]["PaymentAddress"].get_str());
    EXPECT_EQ(2, info[0]["TotalPaymentCount"].get_int());
    EXPECT_TRUE(info[0]["IsValid"].get_bool());
    EXPECT_EQ("", info[0]["IsValidReason"].get_str());
    EXPECT_EQ(info[0].write(), getbudgetinfo(Args({"dev-fund"}), false)[0].write());

    // Votes: the local masternode has no key here, masternode.conf no entries.
    const UniValue local = mnbudgetvote(Args({"vote", proposal.GetHash().ToString(), "yes"}), false);
    EXPECT_EQ("Voted successfully 0 time(s) and failed 1 time(s).", local["overall"].get_str());
    EXPECT_EQ("Masternode signing error, could not set key correctly: Invalid private key.",
              local["detail"][0]["error"].get_str());
    // No configured entry matches, so nothing is even tried and both counters stay 0, unlike the
    // local vote above, which counts one failure.
    EXPECT_EQ("Voted successfully 0 time(s) and failed 0 time(s).",
              mnbudgetvote(Args({"alias", proposal.GetHash().ToString(), "yes", "mn1"}), false)["overall"].get_str());
    // The choice is case-sensitive, and this error is returned as a string rather than thrown.
    EXPECT_EQ("You can only vote 'yes' or 'no'",
              mnbudgetvote(Args({"many", proposal.GetHash().ToString(), "YES"}), false).get_str());
    EXPECT_EQ(0u, ErrorOf([&] { mnbudgetvote(Args({"alias", proposal.GetHash().ToString(), "yes"}), false); })
                      .find("mnbudgetvote \"local|many|alias\""));

    // A raw vote signed elsewhere.
    AddMasternodes(1);
    CBudgetVote vote(vMasternodes[0].first, proposal.GetHash(), CBudgetVote::VOTE_NO);
    ASSERT_TRUE(vote.Sign(vMasternodes[0].second, vMasternodes[0].second.GetPubKey()));
    // Sends the signed vote's own nTime and outpoint, so the handler rebuilds the same vote; only
    // the signature varies between calls.
    const auto Raw = [&](const std::string& strSig) {
        return mnbudgetrawvote(Args({vote.vin.prevout.hash.ToString(), static_cast<int>(vote.vin.prevout.n),
                                       proposal.GetHash().ToString(), "no", vote.nTime, strSig}),
                               false);
    };
    EXPECT_EQ("-5 Malformed base64 encoding", ErrorOf([&] { Raw("abcde"); }));
    std::vector<unsigned char> vchBad = vote.vchSig;
    // One flipped bit keeps the base64 well formed, so the failure comes from signature
    // verification and not from decoding.
    vchBad[10] ^= 1;
    EXPECT_EQ("Failure to verify signature.", Raw(BytesToBase64(vchBad.data(), vchBad.size())).get_str());
    EXPECT_EQ("Voted successfully", Raw(BytesToBase64(vote.vchSig.data(), vote.vchSig.size())).get_str());
    const UniValue votes = getbudgetvotes(Args({"dev-fund"}), false);
    ASSERT_EQ(1u, votes.size());
    EXPECT_EQ("NO", votes[0]["Vote"].get_str());
    // nHash identifies the voter by the hash of its collateral outpoint; it is not the hash of the
    // vote.
    EXPECT_EQ(vote.vin.prevout.GetHash().ToString(), votes[0]["nHash"].get_str());
    {
        LOCK(budgetManager.csBudgets);
        EXPECT_EQ(1u, budgetManager.mapSeenProposalVotes.count(vote.GetHash()));
    }

    EXPECT_TRUE(mnfinalbudget(Args({"suggest"}), false).isNull());
    EXPECT_EQ("Correct usage is 'mnfinalbudget vote BUDGET_HASH'",
              ErrorOf([] { mnfinalbudget(Args({"vote", "00", "x"}), false); }));
    // No masternode key is set here, and the key error is reported before the hash "00" is looked
    // up.
    EXPECT_EQ("Error upon calling SetKey", mnfinalbudget(Args({"vote", "00"}), false).get_str());
    EXPECT_EQ("Unknown budget hash", mnfinalbudget(Args({"getvotes", "12zz"}), false).get_str());
    EXPECT_EQ(0u, ErrorOf([] { mnfinalbudget(Args({}), false); }).find("mnfinalbudget \"command\"..."));
    EXPECT_TRUE(mnfinalbudget(Args({"show"}), false).empty());
}

TEST_F(BudgetCommandsTest, LocalVotesSignWithTheKeyDecodedAtStartUp)
{
    CBudgetProposalBroadcast proposal = ProposalFromParams(Proposal("dev-fund", 2, Cycle()), TipHeight());
    proposal.nFeeTXHash = AddFee(proposal.GetHash(), PROPOSAL_FEE_TX, Params().BudgetFeeConfirmations());
    // The budget pays the proposal's own payee the same 10 coins at the same start block.
    CFinalizedBudget budget = CFinalizedBudgetBroadcast(
        "main", Cycle(), {CBudgetPayment(proposal.GetHash(), proposal.payee, 10 * COIN)}, uint256());
    budget.nFeeTXHash = AddFee(budget.GetHash(), BUDGET_FEE_TX, Params().BudgetFeeConfirmations());
    {
        LOCK(cs_main);
        ASSERT_TRUE(budgetManager.AddProposal(proposal));
    }
    {
        // Adding a finalized budget is done under both locks, cs_main first; the proposal above is
        // added under cs_main alone.
        LOCK2(cs_main, budgetManager.csBudgets);
        ASSERT_TRUE(budgetManager.AddFinalizedBudget(budget));
    }
    AddMasternodes(2);
    // Choosing the second of two masternodes lets the checks below notice a vote cast for the
    // wrong one. It must already be in vMasternodes, which is indexed here.
    BecomeMasternode(1);

    const UniValue local = mnbudgetvote(Args({"local", proposal.GetHash().ToString(), "yes"}), false);
    EXPECT_EQ("Voted successfully 1 time(s) and failed 0 time(s).", local["overall"].get_str()) << local.write();
    EXPECT_EQ("success", mnfinalbudget(Args({"vote", budget.GetHash().ToString()}), false).get_str());

    const UniValue votes = getbudgetvotes(Args({"dev-fund"}), false);
    ASSERT_EQ(1u, votes.size());
    EXPECT_EQ("YES", votes[0]["Vote"].get_str());
    EXPECT_EQ(vMasternodes[1].first.prevout.GetHash().ToString(), votes[0]["nHash"].get_str())
        << "the local masternode's collateral input";
    EXPECT_EQ(std::vector<std::string>{vMasternodes[1].first.prevout.ToStringShort()},
              mnfinalbudget(Args({"getvotes", budget.GetHash().ToString()}), false).getKeys());
    LOCK(budgetManager.csBudgets);
    // Stops the test if the map is empty, since dereferencing begin() would then be undefined.
    ASSERT_EQ(1u, budgetManager.mapSeenProposalVotes.size());
    EXPECT_TRUE(budgetManager.mapSeenProposalVotes.begin()->second.SignatureValid(true));
    ASSERT_EQ(1u, budgetManager.mapSeenFinalizedVotes.size());
    EXPECT_TRUE(budgetManager.mapSeenFinalizedVotes.begin()->second.SignatureValid(true));
}

} // namespace
