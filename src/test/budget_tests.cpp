/*
 * Checks budget proposals, finalized budgets and their votes: their exact serialized bytes and
 * hashes, vote signing and timing, fee collateral, and the validity rules. The golden objects are
 * built from fixed fields and compared with fixed hex, so a change of field order or width shows
 * up at once. The rule tests start from a valid object, change one thing and compare the error
 * text. A fee commits to the object's hash, so objects are edited first and given their fee
 * afterwards. The rules are written once as templates over the fixture and run on cycles of 900
 * and 144 blocks.
 */
#include "budgettestutil.h"
#include "masternode/budgetpayments.h"
#include "masternode/budgetproposal.h"
#include "masternode/budgetvote.h"
#include "masternode/finalizedbudget.h"
#include "test/util/hex.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

// The fields of the golden forms; budget_golden.py recomputes every byte and hash.
const uint256 TXID("a10000000000000000000000000000000000000000000000000000000000000b");
// The text of a hash is in reverse of its serialized byte order. The leading c0ffee here therefore
// comes last, as eeffc0, in the hex forms below.
const uint256 PROPOSAL("c0ffee000000000000000000000000000000000000000000000000000000000d");
const uint256 FEE("fee01111111111111111111111111111111111111111111111111111111111ff");
const CScript PAYEE = ScriptFromHex("76a914424242424242424242424242424242424242424288ac");

// The signature is three filler bytes: this vote serves for bytes and hashes and would not pass a
// signature check.
CBudgetVote GoldenVote()
{
    CBudgetVote vote;
    vote.vin = CTxIn(COutPoint(TXID, 1));
    vote.nProposalHash = PROPOSAL;
    vote.nVote = CBudgetVote::VOTE_YES;
    vote.nTime = 1700000000;
    vote.vchSig = {1, 2, 3};
    return vote;
}

// The fields are set one by one instead of through the constructor, which would compute the end
// block from the cycle of the selected network.
CBudgetProposalBroadcast GoldenProposal()
{
    CBudgetProposalBroadcast proposal;
    proposal.strProposalName = "dev-fund";
    proposal.strURL = "https://example.org/p";
    proposal.nTime = 1700000100;
    proposal.nBlockStart = 1800;
    proposal.nBlockEnd = 3602;
    proposal.nAmount = 100 * COIN;
    proposal.payee = PAYEE;
    proposal.nFeeTXHash = FEE;
    return proposal;
}

CFinalizedBudgetBroadcast GoldenBudget()
{
    return CFinalizedBudgetBroadcast("main", 1800, {CBudgetPayment(PROPOSAL, PAYEE, 100 * COIN)}, FEE);
}

const char* const VOTE_HEX = "0b000000000000000000000000000000000000000000000000000000000000a10100000000ffffffff0d0000"
                             "0000000000000000000000000000000000000000000000000000eeffc00100000000f15365000000000301"
                             "0203";
const char* const PROPOSAL_BROADCAST_HEX =
    "086465762d66756e641568747470733a2f2f6578616d706c652e6f72672f7064f153650000000008070000120e000000e40b54020000"
    "001976a914424242424242424242424242424242424242424288acff1111111111111111111111111111111111111111111111111111"
    "111111e0fe";
const char* const PROPOSAL_RECORD_HEX =
    "086465762d66756e641568747470733a2f2f6578616d706c652e6f72672f7064f153650000000008070000120e000000e40b54020000"
    "001976a914424242424242424242424242424242424242424288ac64f1536500000000ff111111111111111111111111111111111111"
    "1111111111111111111111e0fe01f3283ada5634873c15a4735d93f3104dc59040988d8294c81e6c6300116423ac0b00000000000000"
    "0000000000000000000000000000000000000000000000a10100000000ffffffff0d0000000000000000000000000000000000000000"
    "0000000000000000eeffc00100000000f153650000000003010203";
const char* const PAYMENT_HEX = "1976a914424242424242424242424242424242424242424288ac00e40b54020000000d0000000000000000"
                                "0000000000000000000000000000000000000000eeffc0";
const char* const BUDGET_BROADCAST_HEX =
    "046d61696e08070000011976a914424242424242424242424242424242424242424288ac00e40b54020000000d000000000000000000"
    "00000000000000000000000000000000000000eeffc0ff1111111111111111111111111111111111111111111111111111111111e0fe";
const char* const BUDGET_HASH = "f53d89bc214c1e01627da951e362c2b2c5871d2ace444c7e23c44980d3ec7599";
const char* const BUDGET_VOTE_HEX =
    "0b000000000000000000000000000000000000000000000000000000000000a10100000000ffffffff9975ecd38049c4237e4c44ce2a1d"
    "87c5b2c262e351a97d62011e4c21bc893df500f153650000000003010203";
const char* const BUDGET_RECORD_HEX =
    "046d61696eff1111111111111111111111111111111111111111111111111111111111e0fe64f153650000000008070000011976a914"
    "424242424242424242424242424242424242424288ac00e40b54020000000d0000000000000000000000000000000000000000000000"
    "0000000000eeffc00001f3283ada5634873c15a4735d93f3104dc59040988d8294c81e6c6300116423ac0b0000000000000000000000"
    "00000000000000000000000000000000000000a10100000000ffffffff9975ecd38049c4237e4c44ce2a1d87c5b2c262e351a97d6201"
    "1e4c21bc893df500f153650000000003010203";

class BudgetFormsTest : public BasicTestingSetup
{
};

TEST_F(BudgetFormsTest, GoldenBytesHashesAndSignedTexts)
{
    const CBudgetVote vote = GoldenVote();
    EXPECT_EQ(VOTE_HEX, SerializedHex(vote));
    EXPECT_EQ("a6f0803ff6d777adbf88bb06e6cc46b1d728fcdf69616893e6ca08987975700f", vote.GetHash().ToString());
    // The signed text is the outpoint's hash and index, the proposal hash, the vote and the time
    // with nothing between the last three. The final literal is therefore vote 1 followed by
    // 1700000000.
    EXPECT_EQ("a10000000000000000000000000000000000000000000000000000000000000b-1"
              "c0ffee000000000000000000000000000000000000000000000000000000000d11700000000",
              vote.GetSignedText());

    CBudgetProposalBroadcast proposal = GoldenProposal();
    EXPECT_EQ(PROPOSAL_BROADCAST_HEX, SerializedHex(proposal));
    EXPECT_EQ("6108f6cf40b56334c79ae0d4db6745397aeaf93cf6c611af8989cc08c3c9f052", proposal.GetHash().ToString());
    // The script is OP_RETURN (6a), a push of 32 bytes (20), then the hash in serialized order, so
    // it ends in the bytes 08 and 61 with which the printed hash begins, reversed.
    EXPECT_EQ("6a2052f0c9c308cc8989af11c6f63cf9ea7a394567dbd4e09ac73463b540cff60861",
              BytesToHex(BudgetCommitmentScript(proposal.GetHash())));
    CBudgetProposal record(proposal);
    // Votes are keyed by the hash of the voter's outpoint, which is what leaves one entry for each
    // masternode.
    record.mapVotes[vote.vin.prevout.GetHash()] = vote;
    EXPECT_EQ(PROPOSAL_RECORD_HEX, SerializedHex(record));
    EXPECT_EQ(proposal.GetHash(), record.GetHash()) << "neither votes nor fee enter the hash";

    EXPECT_EQ(PAYMENT_HEX, SerializedHex(CBudgetPayment(PROPOSAL, PAYEE, 100 * COIN)));
    const CFinalizedBudgetBroadcast budget = GoldenBudget();
    EXPECT_EQ(BUDGET_BROADCAST_HEX, SerializedHex(budget));
    EXPECT_EQ(BUDGET_HASH, budget.GetHash().ToString());

    CFinalizedBudgetVote budgetVote;
    budgetVote.vin = vote.vin;
    budgetVote.nBudgetHash = budget.GetHash();
    budgetVote.nTime = 1700000000;
    budgetVote.vchSig = {1, 2, 3};
    EXPECT_EQ(BUDGET_VOTE_HEX, SerializedHex(budgetVote));
    EXPECT_EQ("d8522cacb9897ea081be280c1bc4b42cef1caeea487736a0588c393f67cbeb4a", budgetVote.GetHash().ToString());
    // Unlike a proposal vote, this text has no direction between the hash and the time: a vote for
    // a finalized budget can only support it.
    EXPECT_EQ(std::string("a10000000000000000000000000000000000000000000000000000000000000b-1") + BUDGET_HASH +
                  "1700000000",
              budgetVote.GetSignedText());
    CFinalizedBudget budgetRecord(budget);
    // The constructor takes no time for a finalized budget, so a fixed one is set here to keep the
    // record's bytes constant.
    budgetRecord.nTime = 1700000100;
    budgetRecord.mapVotes[vote.vin.prevout.GetHash()] = budgetVote;
    EXPECT_EQ(BUDGET_RECORD_HEX, SerializedHex(budgetRecord));
}

TEST_F(BudgetFormsTest, ReadingKeepsTheLimitsAndTheSecondTime)
{
    CBudgetProposal record;
    StreamFromHex(PROPOSAL_RECORD_HEX) >> record;
    EXPECT_EQ(GoldenProposal().GetHash(), record.GetHash());
    ASSERT_EQ(1u, record.mapVotes.size());
    EXPECT_EQ(GoldenVote().GetHash(), record.mapVotes.begin()->second.GetHash());

    // The record's two times differ: the second is kept.
    std::string strHex = PROPOSAL_RECORD_HEX;
    const std::string strSecond = "64f1536500000000";
    // 1700000100 is 0x6553f164, or 64f15365 with the low byte first. rfind picks the second of the
    // record's two times, and raising its lowest byte by one gives 1700000101. The length stays
    // the same, so the fields after it do not move.
    strHex.replace(strHex.rfind(strSecond), strSecond.size(), "65f1536500000000");
    StreamFromHex(strHex) >> record;
    EXPECT_EQ(1700000101, record.nTime);

    CFinalizedBudget budgetRecord;
    StreamFromHex(BUDGET_RECORD_HEX) >> budgetRecord;
    EXPECT_EQ(BUDGET_HASH, budgetRecord.GetHash().ToString());
    EXPECT_EQ(1700000100, budgetRecord.nTime);

    // Names of 21 bytes and URLs of 65 are refused; 20 and 64 are read.
    struct Case {
        size_t nName, nURL;
        bool fOk;
    };
    // The accepted case sits on both limits at once. Each refused case passes just one of them by
    // a byte, so the exception can be put down to that field.
    for (const Case& c : {Case{20, 64, true}, Case{21, 64, false}, Case{20, 65, false}}) {
        CBudgetProposalBroadcast proposal = GoldenProposal();
        proposal.strProposalName.assign(c.nName, 'n');
        proposal.strURL.assign(c.nURL, 'u');
        // Writing does not enforce the limits: an overlong name is serialized without complaint,
        // and only the reading side throws.
        CDataStream ss = StreamFromHex(SerializedHex(proposal));
        CBudgetProposalBroadcast read;
        if (c.fOk) {
            ss >> read;
            EXPECT_EQ(proposal.GetHash(), read.GetHash());
        } else {
            EXPECT_THROW(ss >> read, std::ios_base::failure) << c.nName << " " << c.nURL;
        }
    }
    CFinalizedBudgetBroadcast longName = GoldenBudget();
    // The name of a finalized budget has the same limit of 20 bytes.
    longName.strBudgetName.assign(21, 'n');
    CFinalizedBudgetBroadcast read;
    CDataStream ss = StreamFromHex(SerializedHex(longName));
    EXPECT_THROW(ss >> read, std::ios_base::failure);
}

TEST_F(BudgetFormsTest, CopiesStartValidWithTheirOwnState)
{
    // Only the fields that make up the proposal are carried over. Validity and the allotted amount
    // are working state and start afresh in a copy, so a copy of an object marked invalid counts
    // as valid until it is checked again.
    CBudgetProposal proposal = GoldenProposal();
    proposal.fValid = false;
    proposal.nAlloted = 5;
    const CBudgetProposal copy(proposal);
    EXPECT_TRUE(copy.fValid);
    EXPECT_EQ(0, copy.nAlloted);
    EXPECT_EQ(proposal.nTime, copy.nTime);

    CFinalizedBudget budget = GoldenBudget();
    budget.fValid = false;
    budget.fAutoChecked = true;
    CFinalizedBudget assigned;
    // The object is declared first and assigned afterwards, so that this line runs the assignment
    // operator and not the copy constructor.
    assigned = budget;
    EXPECT_TRUE(assigned.fValid);
    EXPECT_FALSE(assigned.fAutoChecked);
    EXPECT_EQ(budget.GetHash(), assigned.GetHash());

    // Two payments from 14,400 on a 14,400 cycle end at 849,602 on the main network; here
    // the same arithmetic on this network's cycle.
    const CBudgetProposalBroadcast made("p", "u", 2, PAYEE, 10 * COIN, 1, uint256());
    // The start, block 1, is rounded down to its cycle's first block, 0, and each payment adds a
    // cycle plus one block. With a cycle of 900 that is 0 + 2 * 901 = 1802.
    EXPECT_EQ(2 * (Params().BudgetCycleBlocks() + 1), made.nBlockEnd);
}

class BudgetVoteTest : public BudgetTest
{
};

TEST_F(BudgetVoteTest, SignedByTheListedMasternodeKey)
{
    AddMasternodes(1);
    CBudgetVote vote(vMasternodes[0].first, PROPOSAL, CBudgetVote::VOTE_NO);
    EXPECT_EQ(GetAdjustedTime(), vote.nTime);
    // With false the call only looks the masternode up in the list, so a vote that was not signed
    // yet passes.
    EXPECT_TRUE(vote.SignatureValid(false)) << "known masternode, signature not checked";
    EXPECT_FALSE(vote.SignatureValid(true));
    ASSERT_TRUE(vote.Sign(vMasternodes[0].second, vMasternodes[0].second.GetPubKey()));
    EXPECT_TRUE(vote.SignatureValid(true));
    const uint256 nHash = vote.GetHash();
    vote.vchSig[5] ^= 1;
    // The hash names the vote and not its signature, so an altered signature cannot be told from
    // the hash and has to be checked by itself. The direction, by contrast, changes the hash.
    EXPECT_EQ(nHash, vote.GetHash()) << "the signature stays out of the hash";
    EXPECT_FALSE(vote.SignatureValid(true));
    vote.nVote = CBudgetVote::VOTE_YES;
    EXPECT_NE(nHash, vote.GetHash());

    CKey keyOther;
    keyOther.MakeNewKey(true);
    // Sign verifies its own result against the public key it is given. A private key that does not
    // belong to it is therefore noticed when signing and not only by the receiver.
    EXPECT_FALSE(vote.Sign(keyOther, vMasternodes[0].second.GetPubKey())) << "the check after signing fails";

    CFinalizedBudgetVote budgetVote(vMasternodes[0].first, PROPOSAL);
    ASSERT_TRUE(budgetVote.Sign(vMasternodes[0].second, vMasternodes[0].second.GetPubKey()));
    EXPECT_TRUE(budgetVote.SignatureValid(true));
    CFinalizedBudgetVote unlisted = budgetVote;
    // The copy keeps a good signature but names an outpoint outside the list. The lookup comes
    // before any signature question, so even false does not help.
    unlisted.vin = CTxIn(COutPoint(TXID, 7));
    EXPECT_FALSE(unlisted.SignatureValid(false)) << "unknown masternode, whatever the flag";

    // Only the canonical input is the one a masternode signed.
    CBudgetVote rewrapped = vote;
    EXPECT_TRUE(rewrapped.HasCanonicalInput());
    // The script and the sequence number can change while the outpoint, and with it the voter and
    // the map key, stays the same. The check asks for an empty script and the final sequence
    // number.
    rewrapped.vin.scriptSig = CScript() << OP_TRUE;
    EXPECT_FALSE(rewrapped.HasCanonicalInput());
    // Starts again from the plain vote, so that the sequence number is the only difference left.
    rewrapped = vote;
    rewrapped.vin.nSequence = 0xfffffffe;
    EXPECT_FALSE(rewrapped.HasCanonicalInput());
}

TEST_F(BudgetVoteTest, OneVotePerMasternodeAndAnHourBetween)
{
    const int64_t nNow = GetTimeOrMock();
    const CTxIn vin(COutPoint(TXID, 1));
    // Voter and proposal stay fixed, so the votes of this test share one map key and differ only
    // in time.
    const auto Vote = [&](int64_t nTime) {
        CBudgetVote vote(vin, PROPOSAL, CBudgetVote::VOTE_YES);
        vote.nTime = nTime;
        return vote;
    };
    struct Case {
        const char* pszWhat;
        int64_t nStored; // 0: none stored
        int64_t nTime;
        bool fOk;
        const char* pszError;
    };
    const int64_t nOld = nNow - 10000;
    // The two limits are both an hour and inclusive: 3,600 seconds ahead of the clock or after the
    // stored vote is accepted. An older vote is told apart from one that is merely too soon. In
    // the last case the plain difference would overflow a signed 64-bit number; held at its
    // maximum it still counts as more than an hour.
    const Case cases[] = {
        {"first vote, an hour ahead", 0, nNow + 3600, true, ""},
        {"first vote, a second more", 0, nNow + 3601, false, "new vote is too far ahead of current time"},
        {"equal times", nOld, nOld, false, "time between votes is too soon - "},
        {"3,599 s newer", nOld, nOld + 3599, false, "sec < 3600 sec"},
        {"3,600 s newer", nOld, nOld + 3600, true, ""},
        {"older, by more than an hour", nOld, nOld - 7200, false, "new vote older than existing vote"},
        {"the difference saturates", std::numeric_limits<int64_t>::min(), nNow, true, ""},
    };
    for (const Case& c : cases) {
        CBudgetProposal proposal = GoldenProposal();
        if (c.nStored != 0)
            proposal.mapVotes[vin.prevout.GetHash()] = Vote(c.nStored);
        std::string strError;
        EXPECT_EQ(c.fOk, proposal.AddOrUpdateVote(Vote(c.nTime), strError)) << c.pszWhat;
        // An empty pszError is found at position 0, so for accepted votes this line says nothing
        // about the text.
        EXPECT_NE(std::string::npos, strError.find(c.pszError)) << c.pszWhat << ": " << strError;
        // A refused first vote leaves the map empty, and the added 1 makes up for that. In the
        // other cases there must be one entry: an accepted newer vote replaces the stored one
        // instead of joining it.
        ASSERT_EQ(1u, proposal.mapVotes.size() + (c.nStored == 0 && !c.fOk ? 1 : 0)) << c.pszWhat;
        if (!proposal.mapVotes.empty()) {
            // A refused vote must leave the stored one untouched, so the time found is the new one
            // only on success.
            EXPECT_EQ(c.fOk ? c.nTime : c.nStored, proposal.mapVotes.begin()->second.nTime) << c.pszWhat;
        }
    }
    CBudgetProposal proposal = GoldenProposal();
    proposal.mapVotes[vin.prevout.GetHash()] = Vote(nOld);
    std::string strError;
    EXPECT_FALSE(proposal.AddOrUpdateVote(Vote(nOld), strError));
    EXPECT_EQ(FormatToString("time between votes is too soon - %s - 0 sec < 3600 sec\n", Vote(nOld).GetHash().ToString()),
              strError);

    // The finalized budget keeps the same rule.
    CFinalizedBudget budget = GoldenBudget();
    CFinalizedBudgetVote budgetVote(vin, budget.GetHash());
    EXPECT_TRUE(budget.AddOrUpdateVote(budgetVote, strError));
    EXPECT_FALSE(budget.AddOrUpdateVote(budgetVote, strError));
    // The time moves by exactly the minimum distance and lands no more than an hour ahead of the
    // clock, so both rules still hold.
    budgetVote.nTime += 3600;
    EXPECT_TRUE(budget.AddOrUpdateVote(budgetVote, strError));
    // Two votes were accepted, but from one masternode, so the second took the place of the first.
    EXPECT_EQ(1, budget.GetVoteCount());
}

TEST_F(BudgetVoteTest, TalliesCountValidVotesAndTheRatioAll)
{
    CBudgetProposal proposal = GoldenProposal();
    // Without votes the ratio is 0 and not the result of dividing zero by zero.
    EXPECT_EQ(0.0, proposal.GetRatio());
    // 1 is yes, 2 is no and 0 is abstain. The first vote is made invalid below, which leaves two
    // valid yes votes, one no and one abstention.
    const int directions[] = {1, 1, 2, 0, 1};
    for (int i = 0; i < 5; i++) {
        // Each vote gets its own outpoint, since votes sharing one would overwrite each other in
        // the map.
        CBudgetVote vote(CTxIn(COutPoint(ArithHash(i), 0)), proposal.GetHash(), directions[i]);
        vote.fValid = i != 0;
        proposal.mapVotes[vote.vin.prevout.GetHash()] = vote;
    }
    EXPECT_EQ(2, proposal.GetYeas());
    EXPECT_EQ(1, proposal.GetNays());
    EXPECT_EQ(1, proposal.GetAbstains());
    // Three yes votes, the invalid one included, against one no give 3 / 4. The abstention does
    // not enter the division.
    EXPECT_DOUBLE_EQ(0.75, proposal.GetRatio()) << "the invalid yes counts in the ratio";
    // The voters are unknown to the masternode list, so the recheck marks their votes invalid even
    // without looking at signatures. The entries count for nothing afterwards.
    proposal.RecheckVotes(false);
    EXPECT_EQ(0, proposal.GetYeas()) << "none of the voters is listed";
}

// The collateral table of this network (6 fee confirmations).
TEST_F(BudgetVoteTest, CollateralTable)
{
    const uint256 nHash = GoldenProposal().GetHash();
    const CTxOut p2sh(COIN, scriptP2SHTrue);
    const CTxOut empty(COIN, CScript());
    const CTxOut p2pkh(COIN, scriptKey);
    struct Case {
        const char* pszWhat;
        uint256 txid;
        bool fBudget;
        bool fOk;
        const char* pszError;
        int nConf;
    };
    // The arguments of AddFee are the committed hash, the amount, the confirmations, further
    // outputs and the lock time. An amount that is too small gives the same error as a missing
    // commitment, and the amount needed depends on fBudget: 5 coins are enough for a finalized
    // budget but not for a proposal.
    const Case cases[] = {
        {"50 ZELQ, 6 confirmations", AddFee(nHash, 50 * COIN, 6, {p2pkh}), false, true, "", 6},
        {"one unit less", AddFee(nHash, 50 * COIN - 1, 6), false, false, "Couldn't find opReturn", 0},
        {"5 ZELQ for a finalized budget", AddFee(nHash, 5 * COIN, 6), true, true, "", 6},
        {"5 ZELQ for a proposal", AddFee(nHash, 5 * COIN, 6), false, false, "Couldn't find opReturn", 0},
        {"a pay-to-script-hash output", AddFee(nHash, 50 * COIN, 6, {p2sh}), false, false, "Invalid Script", 0},
        {"an empty output script", AddFee(nHash, 50 * COIN, 6, {empty}), false, false, "Invalid Script", 0},
        {"5 confirmations", AddFee(nHash, 50 * COIN, 5), false, false,
         "Collateral requires at least 6 confirmations - 5 confirmations", 5},
        {"lock time 1", AddFee(nHash, 50 * COIN, 6, {}, 1), false, false, "unchanged", 0},
        {"unknown", ArithHash(99), false, false, "Can't find collateral tx CTransaction(", 0},
    };
    for (const Case& c : cases) {
        // The text is set beforehand because a transaction with a lock time is refused without any
        // message. The table then expects to find this word still in place.
        std::string strError = "unchanged";
        int64_t nTime = 0;
        int nConf = 0;
        LOCK(cs_main);
        EXPECT_EQ(c.fOk, IsBudgetCollateralValid(c.txid, nHash, strError, nTime, nConf, c.fBudget)) << c.pszWhat;
        if (!c.fOk) {
            // Only the beginning is compared, since some messages go on with the printed
            // transaction.
            EXPECT_EQ(0u, strError.find(c.pszError)) << c.pszWhat << ": " << strError;
        }
        EXPECT_EQ(c.nConf, nConf) << c.pszWhat;
        if (c.nConf > 0) {
            // A block with n confirmations is at height tip + 1 - n: with the tip at 100, six
            // confirmations mean block 95. The time reported is that block's, also when the fee is
            // still too young.
            EXPECT_EQ(chainActive[chainActive.Height() + 1 - c.nConf]->GetBlockTime(), nTime) << c.pszWhat;
        }
    }
    // In the pool only, the instant-lock depth counts alone.
    const uint256 txidPool = AddFee(nHash, 50 * COIN, 0);
    source.nLockDepth = 6;
    std::string strError;
    int64_t nTime = 0;
    int nConf = 0;
    LOCK(cs_main);
    // The fee has no confirmations of its own, so the lock depth of 6 has to meet the requirement.
    // No block holds the transaction, so the time stays 0.
    EXPECT_TRUE(IsBudgetCollateralValid(txidPool, nHash, strError, nTime, nConf, false));
    EXPECT_EQ(0, nTime);
}

TEST_F(BudgetVoteTest, TotalBudgetByHeightBand)
{
    struct Case {
        int nHeight;
        CAmount nTotal;
    };
    // The heights stand on both sides of each change: nothing below 0, a single large amount at 0,
    // one rate from 1 to 10,000 and half of it from 10,001.
    for (const Case& c : {Case{-1, 0}, Case{0, 1440000000 * COIN}, Case{1, 144000 * COIN},
                          Case{10000, 144000 * COIN}, Case{10001, 72000 * COIN}})
        EXPECT_EQ(c.nTotal, GetTotalBudget(c.nHeight)) << c.nHeight;
    LOCK(cs_main);
    // Height 1000 lies in a paying band, so the zero below comes from the missing tip alone. This
    // is done last because the chain is unusable for other checks afterwards.
    chainActive.SetTip(nullptr);
    EXPECT_EQ(0, GetTotalBudget(1000));
}

// The proposal rules on a network's cycle C: a proposal of one payment from 2C.
template <typename Base>
class ProposalRulesTest : public Base
{
protected:
    void CheckRules()
    {
        // Inherited names are reached through this->, as the base depends on the template
        // parameter and plain names would not be looked up in it.
        const int C = this->Cycle();
        const CAmount nMax = GetTotalBudget(2 * C);
        const auto Make = [&](const std::function<void(CBudgetProposalBroadcast&)>& edit, bool fFee = true) {
            CBudgetProposalBroadcast p("dev-fund", "https://example.org/p", 1, BudgetTest::PayeeScript(0x42),
                                       10 * COIN, 2 * C, uint256());
            // The edit must come before the fee. The fee commits to the proposal's hash, and a
            // later change of a hashed field would leave it committing to something else. Storing
            // the fee's id afterwards is harmless because it is not hashed.
            edit(p);
            if (fFee)
                p.nFeeTXHash = this->AddFee(p.GetHash(), PROPOSAL_FEE_TX, Params().BudgetFeeConfirmations());
            return p;
        };
        // One no vote without any yes is enough for removal while there are fewer than ten
        // masternodes. The vote is put into the map directly, so neither its signature nor its
        // time is checked on the way in.
        const auto NoVote = [](CBudgetProposalBroadcast& p) {
            CBudgetVote vote(CTxIn(COutPoint(ArithHash(1), 0)), p.GetHash(), CBudgetVote::VOTE_NO);
            p.mapVotes[vote.vin.prevout.GetHash()] = vote;
        };
        const auto Keep = [](CBudgetProposalBroadcast&) {};
        struct Case {
            const char* pszWhat;
            CBudgetProposalBroadcast proposal;
            const char* pszError; // empty: valid
        };
        // Each refused case breaks one rule, so its text shows which check answered. The amount
        // has a bound on both sides: 10 coins and the whole budget are accepted, and one unit
        // beyond either is not.
        const Case cases[] = {
            {"10 ZELQ", Make(Keep), ""},
            {"one unit less", Make([](CBudgetProposalBroadcast& p) { p.nAmount = 10 * COIN - 1; }),
             "Proposal dev-fund: Invalid nAmount"},
            {"beyond the money range",
             Make([](CBudgetProposalBroadcast& p) { p.nAmount = std::numeric_limits<CAmount>::max(); }),
             "Proposal dev-fund: Invalid nAmount"},
            {"a no vote with fewer than ten masternodes", Make(NoVote), "Proposal dev-fund: Active removal"},
            {"start -1", Make([](CBudgetProposalBroadcast& p) { p.nBlockStart = -1; }), "Invalid Proposal"},
            {"end before start", Make([](CBudgetProposalBroadcast& p) { p.nBlockEnd = p.nBlockStart - 1; }),
             "Proposal dev-fund: Invalid nBlockEnd (end before start)"},
            {"no payee", Make([](CBudgetProposalBroadcast& p) { p.payee = CScript(); }),
             "Proposal dev-fund: Invalid Payment Address"},
            {"no fee", Make(Keep, false), "Proposal dev-fund: Invalid collateral"},
            {"pay to script hash",
             Make([](CBudgetProposalBroadcast& p) {
                 p.payee = GetScriptForDestination(CScriptID(CScript() << OP_TRUE));
             }),
             "Proposal dev-fund: Multisig is not currently supported."},
            {"more than the total", Make([&](CBudgetProposalBroadcast& p) { p.nAmount = nMax + 1; }),
             "Proposal dev-fund: Payment more than max"},
            {"the whole total", Make([&](CBudgetProposalBroadcast& p) { p.nAmount = nMax; }), ""},
        };
        for (const Case& c : cases) {
            // IsValid is called on a copy because it changes the object: it takes over the time of
            // the fee's block, as checked after the loop.
            CBudgetProposal proposal = c.proposal;
            std::string strError;
            LOCK(cs_main);
            EXPECT_EQ(*c.pszError == 0, proposal.IsValid(strError, true)) << c.pszWhat;
            EXPECT_EQ(c.pszError, strError) << c.pszWhat;
        }
        // This copy is used to the end of the test. The time is compared before the chain is
        // extended, because the expected block is counted back from the tip.
        CBudgetProposal proposal = cases[0].proposal;
        {
            std::string strError;
            LOCK(cs_main);
            ASSERT_TRUE(proposal.IsValid(strError, true));
            EXPECT_EQ(chainActive[chainActive.Height() + 1 - Params().BudgetFeeConfirmations()]->GetBlockTime(),
                      proposal.nTime)
                << "the fee block's time";
        }

        // One payment from 2C ends at 3C + 1; past 3C the proposal has ended.
        EXPECT_EQ(3 * C + 1, proposal.nBlockEnd);
        EXPECT_EQ(1, proposal.GetTotalPaymentCount());
        // Halfway through the proposal's only cycle: at 900 blocks the height is 2250 and the
        // current cycle began at 1800. The single payment was due at that start, so none remains.
        this->ExtendTo(2 * C + C / 2);
        EXPECT_EQ(2 * C, proposal.GetBlockCurrentCycle());
        EXPECT_EQ(0, proposal.GetRemainingPaymentCount());
        this->ExtendTo(3 * C + 1);
        // With the proposal over there is no current cycle, and -1 says so.
        EXPECT_EQ(-1, proposal.GetBlockCurrentCycle());
        std::string strError;
        LOCK(cs_main);
        EXPECT_FALSE(proposal.IsValid(strError, false));
        // The message gives 3C as the end, although nBlockEnd is 3C + 1. On a cycle of 900 it
        // reads 2700 < 2701.
        EXPECT_EQ(FormatToString("Proposal dev-fund: Invalid nBlockEnd (%d) < current height (%d)", 3 * C, 3 * C + 1),
                  strError);
    }
};

using MainCycleProposalTest = ProposalRulesTest<BudgetTest>;
using RegtestCycleProposalTest = ProposalRulesTest<RegtestBudgetTest>;

TEST_F(MainCycleProposalTest, RulesOnACycleOf900)
{
    // The heights in CheckRules are derived from the cycle, so a different value would still run
    // but would no longer test what the name says.
    ASSERT_EQ(900, Cycle());
    CheckRules();
}

TEST_F(RegtestCycleProposalTest, RulesOnACycleOf144)
{
    ASSERT_EQ(144, Cycle());
    CheckRules();
}

// The finalized-budget rules on a network's cycle C: budgets from 2C.
template <typename Base>
class FinalizedRulesTest : public Base
{
protected:
    void CheckRules()
    {
        const int C = this->Cycle();
        const auto Payments = [](int n, CAmount nAmount) {
            std::vector<CBudgetPayment> v;
            // Each payment belongs to another proposal but goes to the same payee, so only count,
            // amount and order can matter.
            for (int i = 0; i < n; i++)
                v.emplace_back(ArithHash(i), BudgetTest::PayeeScript(0x42), nAmount);
            return v;
        };
        const auto Make = [&](const std::string& strName, int nStart, std::vector<CBudgetPayment> vPayments,
                              bool fFee = true) {
            CFinalizedBudgetBroadcast b(strName, nStart, vPayments, uint256());
            // The hash is taken while the fee id is still zero. The fee stays valid after the id
            // is set because the id does not enter the hash.
            b.nFeeTXHash = fFee ? this->AddFee(b.GetHash(), BUDGET_FEE_TX, Params().BudgetFeeConfirmations())
                                : uint256();
            return b;
        };
        // 100 payments whose sum wraps the 64-bit range to 96 ZELQ.
        std::vector<CBudgetPayment> vWrapping = Payments(100, COIN);
        // Four amounts of 2^62 add up to 2^64, which is 0 in 64 bits, so only the other 96
        // payments of one coin would remain in a plain sum.
        for (int i = 0; i < 4; i++)
            vWrapping[i].nAmount = CAmount(1) << 62;
        // Two halves of the ceiling meet it exactly, and the one unit added below goes past it.
        std::vector<CBudgetPayment> vOverCeiling = Payments(2, GetTotalBudget(2 * C) / 2);
        vOverCeiling[1].nAmount += 1;
        // The messages name a budget by the proposals it pays, in brackets after its name. Nearly
        // every budget here starts with the payment for this hash.
        const std::string P1 = ArithHash(0).ToString();
        struct Case {
            const char* pszWhat;
            CFinalizedBudgetBroadcast budget;
            std::string strError; // empty: valid
        };
        // The order of the checks shows in the texts. A budget ends at start + count - 1, so 101
        // payments span 100 blocks, pass the end check and fail on the count, while 102 already
        // fail on the end. A bad start is reported before a missing name, and start 0, being a
        // multiple of the cycle, gets a message of its own.
        const Case cases[] = {
            {"100 payments", Make("main", 2 * C, Payments(100, COIN)), ""},
            {"no payments", Make("main", 2 * C, {}), ""},
            {"101 payments", Make("main", 2 * C, Payments(101, COIN)), "Invalid budget payments count (too many)"},
            {"102 payments", Make("main", 2 * C, Payments(102, COIN)), "Invalid BlockEnd"},
            {"no name, start off the cycle", Make("", 2 * C + 1, Payments(1, COIN)), "Invalid BlockStart"},
            {"no name", Make("", 2 * C, Payments(1, COIN)), "Invalid Budget Name"},
            {"start 0", Make("main", 0, Payments(1, COIN)), "Budget main (" + P1 + ") Invalid BlockStart == 0"},
            {"no fee", Make("main", 2 * C, Payments(1, COIN), false), "Budget main (" + P1 + ") Invalid FeeTx == 0"},
            {"sum over the ceiling", Make("main", 2 * C, vOverCeiling),
             "Budget main (" + P1 + "," + ArithHash(1).ToString() + ") Invalid Payout (more than max)"},
        };
        for (const Case& c : cases) {
            CFinalizedBudget budget = c.budget;
            std::string strError;
            LOCK(cs_main);
            EXPECT_EQ(c.strError.empty(), budget.IsValid(strError, true)) << c.pszWhat;
            EXPECT_EQ(c.strError, strError) << c.pszWhat;
        }
        {
            CFinalizedBudget wrapping = Make("main", 2 * C, vWrapping);
            std::string strError;
            LOCK(cs_main);
            // A wrapped sum of 96 coins would lie under the ceiling, so a refusal here shows that
            // the total is not taken from an overflowed addition.
            EXPECT_FALSE(wrapping.IsValid(strError, true)) << "100 maximal amounts";
            // The message lists the proposals of all 100 payments, so only its end is looked for.
            EXPECT_NE(std::string::npos, strError.find(") Invalid Payout (more than max)"));
        }
        {
            CFinalizedBudgetBroadcast young("main", 2 * C, Payments(1, COIN), uint256());
            // One confirmation short of the requirement. The text of the collateral check is
            // passed on behind the budget's own prefix, which the comparison below covers in full.
            young.nFeeTXHash = this->AddFee(young.GetHash(), BUDGET_FEE_TX, Params().BudgetFeeConfirmations() - 1);
            std::string strError;
            LOCK(cs_main);
            EXPECT_FALSE(young.IsValid(strError, true));
            EXPECT_EQ(FormatToString("Budget main (%s) Invalid Collateral : Collateral requires at least %d "
                                     "confirmations - %d confirmations",
                                     P1, Params().BudgetFeeConfirmations(), Params().BudgetFeeConfirmations() - 1),
                      strError);
        }

        // Obsolete once its last payment lies before the cycle preceding the current one; a
        // "%" in the name stays as it is.
        CFinalizedBudget old = Make("100%s%d", C, Payments(1, COIN));
        // The budget's one payment is at block C. At 3C - 1 the current cycle began at 2C and the
        // one before it at C, so the payment is not yet before it. With a cycle of 900 this is
        // height 2699.
        this->ExtendTo(3 * C - 1);
        std::string strError;
        LOCK(cs_main);
        EXPECT_TRUE(old.IsValid(strError, false)) << strError;
        // One more block opens the cycle at 3C. The preceding one now begins at 2C, later than the
        // payment at C, and the budget is obsolete.
        this->ExtendChain(1);
        EXPECT_FALSE(old.IsValid(strError, false));
        // Each %% prints as a single percent sign, so the expected text holds the name 100%s%d
        // unchanged. It would differ if the name itself were used as a format.
        EXPECT_EQ(FormatToString("Budget 100%%s%%d (%s) (ends at block %d) too old and obsolete", P1, C), strError);
    }
};

using MainCycleFinalizedTest = FinalizedRulesTest<BudgetTest>;
using RegtestCycleFinalizedTest = FinalizedRulesTest<RegtestBudgetTest>;

TEST_F(MainCycleFinalizedTest, RulesOnACycleOf900)
{
    CheckRules();
}

TEST_F(RegtestCycleFinalizedTest, RulesOnACycleOf144)
{
    CheckRules();
}

} // namespace
