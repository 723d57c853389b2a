/*
 * Checks which block values and payees are accepted, how a new block's reward transaction is given
 * its masternode or budget payment, and when the local masternode votes. The fixture swaps sync
 * state, sporks and budgets for fakes whose answers are plain fields, so a test sets a situation
 * and asks the rules directly. Votes go into the real payment store, where both filling and
 * checking look up the payee. Filling works from the current tip, while checking takes the height
 * of the block itself.
 */
#include "base58.h"
#include "blockreward.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "key.h"
#include "masternode/activemasternode.h"
#include "masternode/blockpayeerules.h"
#include "masternode/budgetpayments.h"
#include "masternode/masternodeblockhooks.h"
#include "masternode/masternodekey.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodepaymentstore.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesyncstate.h"
#include "masternode/spork.h"
#include "primitives/block.h"
#include "script/standard.h"
#include "test/util/masternodesetup.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"
#include "test/util/validationsetup.h"
#include "utiltime.h"

#include <gtest/gtest.h>

namespace
{

const CAmount COLLATERAL = 5000 * COIN;
const int64_t SPORK_ON = 1;
const int64_t SPORK_OFF = 4070908800;

class FakeSyncState : public CMasternodeSyncState
{
public:
    bool fSynced = true;
    bool IsSynced() const override { return fSynced; }
};

// The answers ignore height and transaction, so a test alone decides what a budget block is.
// FillBlockPayee() just counts its calls and leaves the transaction as it was, which is how a test
// tells a budget fill from a masternode payment.
class FakeBudgets : public CBudgetPayments
{
public:
    bool fBudgetBlock = false;
    BudgetPaymentStatus status = BudgetPaymentStatus::VoteThreshold;
    CAmount nLargestDue = 0;
    int nFilled = 0;
    bool IsBudgetPaymentBlock(int) override { return fBudgetBlock; }
    void FillBlockPayee(CMutableTransaction&, CAmount, bool) override { nFilled++; }
    BudgetPaymentStatus IsTransactionValid(const CTransaction&, int) override { return status; }
    std::string GetRequiredPaymentsString(int) override { return "budget-payees"; }
    CAmount GetLargestDuePayment(int) override { return nLargestDue; }
};

/** A regression-test chain of 301 entries (tip 300, past the last proof-of-work height
 *  250) with coins the test makes, the sync state, sporks and budgets faked. */
class BlockPayeeRulesTest : public ValidationFixture
{
protected:
    FakeSyncState sync;
    FakeBudgets budgets;
    FakeSporkSource sporks;
    // Members are destroyed in reverse order, so the seams must be declared after the fakes: they
    // go first and never refer to a dead object.
    ScopedSeam<CMasternodeSyncState> installSync{SetMasternodeSyncState, sync};
    ScopedSeam<CBudgetPayments> installBudgets{SetBudgetPayments, budgets};
    ScopedSeam<CSporkSource> installSporks{SetSporkSource, sporks};

    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }

    void SetUp() override
    {
        ValidationFixture::SetUp();
        AddProcessStateReset(&ResetMasternodeState);
        LOCK(cs_main);
        ExtendChain(200);
        // With the tip at 300 the clock stands at 60 * 310 = 18,600 s after the genesis time.
        SetMockedTime(GENESIS_TIME + 60 * (TipHeight() + 10));
    }

    void Spork(int nId, bool fOn) { sporks.mapValues[nId] = fOn ? SPORK_ON : SPORK_OFF; }

    // A pay-to-pubkey-hash script whose 20 hash bytes all equal n, so different numbers give
    // different payees.
    static CScript Payee(unsigned char n) { return GetScriptForDestination(CKeyID(uint160(std::vector<unsigned char>(20, n)))); }

    /** nVotes stored votes for the payee at the height (their checks are the store's tests'). */
    static void Vote(int nHeight, const CScript& payee, int nVotes)
    {
        for (int i = 0; i < nVotes; i++) {
            // Each vote needs its own voter. Byte 3 of the script is the first byte of the key
            // hash, after two opcodes and the push length, so Payee(1) gets the output indexes
            // 1000, 1001 and so on, and Payee(2) starts at 2000. The ranges stay apart up to 1000
            // votes per payee.
            CMasternodePaymentWinner winner{CTxIn(COutPoint(uint256(nHeight), static_cast<uint32_t>(i) + 1000 * payee[3]))};
            winner.nBlockHeight = nHeight;
            winner.payee = payee;
            LOCK(cs_main);
            ASSERT_TRUE(masternodePayments.AddWinningMasternode(winner));
        }
    }

    /** A block on top of the chain entry at nHeight - 1, its reward transaction paying the
     *  outputs (a coin-stake after an empty coinbase above the last proof-of-work height). */
    static CBlock BlockAt(int nHeight, const std::vector<CTxOut>& vout)
    {
        CBlock block;
        {
            LOCK(cs_main);
            // The value rule is given no height, so the previous hash is what places the block.
            // The entry must exist, which limits nHeight to 1 up to the tip's height plus one.
            block.hashPrevBlock = chainActive[nHeight - 1]->GetBlockHash();
        }
        CMutableTransaction reward;
        reward.vout = vout;
        if (nHeight > Params().LastProofOfWorkHeight()) {
            CMutableTransaction coinbase;
            coinbase.vout.emplace_back(0, CScript());
            block.vtx.emplace_back(coinbase);
        }
        block.vtx.emplace_back(reward);
        return block;
    }

    /** A listed ENABLED entry with a 30-confirmation collateral and its own key. */
    CMasternode List(CKey& keyRet)
    {
        keyRet.MakeNewKey(true);
        // Counting the tip's own block, a coin at height 300 - 29 = 271 has 30 confirmations at
        // tip 300.
        const CTransaction tx = FundKey(COLLATERAL, TipHeight() - 29);
        const CMasternode mn = EnabledTestEntry(COutPoint(tx.GetHash(), 0), keyRet.GetPubKey());
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(masternodeMan.Add(mn));
        return mn;
    }
};

TEST_F(BlockPayeeRulesTest, ValueRuleBySyncSuperblocksAndBudgetBlocks)
{
    // Regression test: a 144-block budget cycle, 1,000 ZELQ per block up to height 250.
    const CAmount nValue = 1000 * COIN;
    const CAmount nBudget = 144000 * COIN;
    budgets.nLargestDue = 300 * COIN;
    struct Case {
        bool fSynced, fSuperblocks, fBudgetBlock;
        int nHeight;
        CAmount nExcess;
        bool fValid;
    };
    // nExcess is what the block mints above its expected value. Before sync, height 99 may exceed
    // it by a whole cycle's 144,000 ZELQ and height 100 by nothing. Once synced, an excess needs
    // superblocks on and a budget payment block together, and is then capped by the largest due
    // payment: 300 ZELQ passes, one unit more fails.
    const std::vector<Case> cases = {
        {false, false, false, 99, nBudget, true},
        {false, false, false, 99, nBudget + 1, false},
        {false, true, true, 100, 1, false},
        {false, false, false, 100, 0, true},
        {true, false, true, 99, 1, false},
        {true, true, false, 99, 1, false},
        {true, true, true, 100, 300 * COIN, true},
        {true, true, true, 100, 300 * COIN + 1, false},
        {true, false, false, 100, 0, true},
    };
    for (const Case& c : cases) {
        sync.fSynced = c.fSynced;
        Spork(SPORK_13_ENABLE_SUPERBLOCKS, c.fSuperblocks);
        budgets.fBudgetBlock = c.fBudgetBlock;
        const CBlock block = BlockAt(c.nHeight, {});
        EXPECT_EQ(c.fValid, masternodeBlockPayeeRules.IsBlockValueValid(block, nValue, nValue + c.nExcess))
            << c.fSynced << c.fSuperblocks << c.fBudgetBlock << " " << c.nHeight << " " << c.nExcess;
    }
}

TEST_F(BlockPayeeRulesTest, PayeeRuleBySyncSporksAndBudgetStatus)
{
    const int nHeight = 150;
    const CAmount nShare = GetMasternodeShare(nHeight, GetBlockValue(nHeight));
    // Six votes are enough for the payee to be demanded: with spork 8 on, the third case fails for
    // leaving Payee(1) out.
    Vote(nHeight, Payee(1), 6);
    // Both blocks pay out 1,000 ZELQ in total, so the payee is what tells them apart.
    const CBlock paysMasternode = BlockAt(nHeight, {CTxOut(1000 * COIN - nShare, Payee(9)), CTxOut(nShare, Payee(1))});
    const CBlock paysOther = BlockAt(nHeight, {CTxOut(1000 * COIN, Payee(9))});
    using S = BudgetPaymentStatus;
    struct Case {
        bool fSynced, fSpork8, fSpork9, fSpork13, fBudgetBlock;
        S status;
        bool fPaysMasternode, fValid;
    };
    // An unsynced node accepts any payee. Otherwise the budget is asked first, if superblocks are
    // on and it is a budget block: Valid accepts at once, Invalid refuses if spork 9 is on. Other
    // answers, and Invalid with spork 9 off, fall through to the masternode check, which refuses a
    // missing payee if spork 8 is on.
    const std::vector<Case> cases = {
        {false, true, true, true, false, S::VoteThreshold, false, true},
        {true, false, false, false, false, S::VoteThreshold, false, true},
        {true, true, false, false, false, S::VoteThreshold, false, false},
        {true, true, false, false, false, S::VoteThreshold, true, true},
        {true, true, true, true, true, S::Valid, false, true},
        {true, true, true, true, true, S::Invalid, true, false},
        {true, true, false, true, true, S::Invalid, true, true},
        {true, true, false, true, true, S::Invalid, false, false},
        {true, true, true, true, true, S::VoteThreshold, false, false},
        {true, true, true, true, true, S::DoublePayment, true, true},
        {true, true, true, false, true, S::Invalid, true, true}, // superblocks off: no budget check
    };
    for (const Case& c : cases) {
        // Every switch is set again for each case, so no case depends on the one before it.
        sync.fSynced = c.fSynced;
        Spork(SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT, c.fSpork8);
        Spork(SPORK_9_MASTERNODE_BUDGET_ENFORCEMENT, c.fSpork9);
        Spork(SPORK_13_ENABLE_SUPERBLOCKS, c.fSpork13);
        budgets.fBudgetBlock = c.fBudgetBlock;
        budgets.status = c.status;
        EXPECT_EQ(c.fValid, masternodeBlockPayeeRules.IsBlockPayeeValid(c.fPaysMasternode ? paysMasternode : paysOther, nHeight))
            << c.fSynced << c.fSpork8 << c.fSpork9 << c.fSpork13 << c.fBudgetBlock << " " << static_cast<int>(c.status)
            << c.fPaysMasternode;
    }

    // Above the last proof-of-work height a block of one transaction has no coin-stake.
    CBlock lone = BlockAt(260, {});
    // Keeps the coinbase and drops the coin-stake.
    lone.vtx.resize(1);
    EXPECT_FALSE(masternodeBlockPayeeRules.IsBlockPayeeValid(lone, 260));
    // The counterpart with both transactions passes although spork 8 is still on from the last
    // case: the votes stored above are for height 150, so no payee is demanded at 260.
    EXPECT_TRUE(masternodeBlockPayeeRules.IsBlockPayeeValid(BlockAt(260, {CTxOut()}), 260));
}

TEST_F(BlockPayeeRulesTest, FillingProofOfWorkAndStake)
{
    const int nTip = TipHeight(); // 300: a stake block comes next
    // The share is taken from the tip at 300, while the payee is looked up for the block being
    // made, 301; hence nTip here and nTip + 1 in the vote below.
    const CAmount nPayment = GetMasternodeShare(nTip, GetBlockValue(nTip));
    const CScript stakeScript = Payee(7);
    CMutableTransaction untouched;
    untouched.vout = {CTxOut(0, CScript()), CTxOut(1000 * COIN, stakeScript)};
    CMutableTransaction tx = untouched;
    masternodeBlockPayeeRules.FillBlockPayee(tx, 0, true);
    EXPECT_EQ(tx.vout, untouched.vout) << "no payee known";

    // One vote is enough to choose a payee when filling.
    Vote(nTip + 1, Payee(1), 1);
    masternodeBlockPayeeRules.FillBlockPayee(tx, 0, true);
    ASSERT_EQ(3u, tx.vout.size());
    // The payment is taken out of the staker's output and appended as a new one, so the total
    // stays at 1,000 ZELQ.
    EXPECT_EQ(1000 * COIN - nPayment, tx.vout[1].nValue);
    EXPECT_EQ(CTxOut(nPayment, Payee(1)), tx.vout[2]);

    // A zerocoin stake keeps its mints whole; the payment comes on top.
    CMutableTransaction zerocoin;
    const CScript mint = CScript() << OP_ZEROCOINMINT << std::vector<unsigned char>(32, 1);
    zerocoin.vout = {CTxOut(0, CScript()), CTxOut(10 * COIN, mint), CTxOut(10 * COIN, mint)};
    masternodeBlockPayeeRules.FillBlockPayee(zerocoin, 0, true);
    ASSERT_EQ(4u, zerocoin.vout.size());
    EXPECT_EQ(10 * COIN, zerocoin.vout[2].nValue);
    EXPECT_EQ(CTxOut(nPayment, Payee(1)), zerocoin.vout[3]);

    // A stake output smaller than the payment is never driven below zero.
    CMutableTransaction small;
    // One unit short of the payment. The transaction must come back wholly unchanged, with no
    // payment appended either.
    small.vout = {CTxOut(0, CScript()), CTxOut(nPayment - 1, stakeScript)};
    const std::vector<CTxOut> vSmall = small.vout;
    masternodeBlockPayeeRules.FillBlockPayee(small, 0, true);
    EXPECT_EQ(vSmall, small.vout);

    // Proof of work: exactly two outputs, whatever there were.
    for (size_t nOutputs : {size_t(1), size_t(3)}) {
        CMutableTransaction coinbase;
        coinbase.vout.assign(nOutputs, CTxOut(1 * COIN, stakeScript));
        // The staker's amount is the block value less the payment; the 5 coins passed here do not
        // appear in either output.
        masternodeBlockPayeeRules.FillBlockPayee(coinbase, 5 * COIN, false);
        ASSERT_EQ(2u, coinbase.vout.size());
        EXPECT_EQ(GetBlockValue(nTip) - nPayment, coinbase.vout[0].nValue);
        EXPECT_EQ(CTxOut(nPayment, Payee(1)), coinbase.vout[1]);
    }

    // Superblocks on at a budget payment block: the budget fills.
    Spork(SPORK_13_ENABLE_SUPERBLOCKS, true);
    budgets.fBudgetBlock = true;
    CMutableTransaction budgetTx = untouched;
    masternodeBlockPayeeRules.FillBlockPayee(budgetTx, 0, true);
    // Exactly one: the calls further up, made with superblocks off, did not reach the budget.
    EXPECT_EQ(1, budgets.nFilled);
    EXPECT_EQ(budgetTx.vout, untouched.vout);
    EXPECT_EQ("budget-payees", GetRequiredPaymentsString(nTip + 1));
}

TEST_F(BlockPayeeRulesTest, TheFirstStakeBlockIsFilledWithTheLastWorkBlocksShare)
{
    {
        LOCK(cs_main);
        // Winds the active chain back from 300 to 250, so that the next block is the first stake
        // block, 251.
        chainActive.SetTip(chainActive[Params().LastProofOfWorkHeight()]);
    }
    const int nFirstStake = Params().LastProofOfWorkHeight() + 1;
    CKey key;
    // Called after the rewind, because List() places the collateral relative to the tip: now at
    // 250 - 29 = 221.
    const CMasternode mn = List(key); // no votes: the top-scoring entry is paid
    const CScript payee = GetScriptForDestination(mn.pubKeyCollateralAddress.GetID());
    CMutableTransaction coinstake;
    coinstake.vout = {CTxOut(0, CScript()), CTxOut(1000 * COIN, Payee(7))};
    masternodeBlockPayeeRules.FillBlockPayee(coinstake, 0, true);
    ASSERT_EQ(3u, coinstake.vout.size());
    EXPECT_EQ(CTxOut(600 * COIN, payee), coinstake.vout[2]) << "60 % of the tip's 1,000 ZELQ";

    // Its check asks 60 % of its own 500 ZELQ: the filled block passes, 299 ZELQ would not.
    sync.fSynced = true;
    Spork(SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT, true);
    // Without votes the check would have no payee to demand, and the 299 ZELQ block below could
    // not fail.
    Vote(nFirstStake, payee, 6);
    EXPECT_TRUE(masternodeBlockPayeeRules.IsBlockPayeeValid(BlockAt(nFirstStake, coinstake.vout), nFirstStake));
    // Payee, votes and height stay the same, so the amount alone decides: the minimum is 60 % of
    // 500 = 300 ZELQ, which 600 exceeds and 299 misses.
    coinstake.vout[2].nValue = 299 * COIN;
    EXPECT_FALSE(masternodeBlockPayeeRules.IsBlockPayeeValid(BlockAt(nFirstStake, coinstake.vout), nFirstStake));
}

TEST_F(BlockPayeeRulesTest, TheLocalMasternodeVotesOncePerHeightAcrossRestarts)
{
    CKey keyLocal, keyOther;
    const CMasternode local = List(keyLocal);
    const CMasternode other = List(keyOther);
    const int nHeight = TipHeight() + 10;
    EXPECT_FALSE(ProcessBlockVote(nHeight, local.vin, keyLocal, keyLocal.GetPubKey())) << "not a masternode";
    fMasterNode = true;
    ASSERT_TRUE(ProcessBlockVote(nHeight, local.vin, keyLocal, keyLocal.GetPubKey()));
    EXPECT_EQ(nHeight, masternodePayments.nLastVotedHeight);
    const std::optional<CMasternodeBlockPayees> tally = masternodePayments.GetTally(nHeight);
    ASSERT_TRUE(tally);
    ASSERT_EQ(1u, tally->vecPayees.size());
    EXPECT_FALSE(ProcessBlockVote(nHeight, local.vin, keyLocal, keyLocal.GetPubKey())) << "the same height again";

    // A restart forgets the last voted height; the stored vote still stands for it.
    masternodePayments.nLastVotedHeight = 0;
    EXPECT_FALSE(ProcessBlockVote(nHeight, local.vin, keyLocal, keyLocal.GetPubKey()));
    EXPECT_EQ(1u, masternodePayments.VoteCount());

    // A budget payment block gets no (empty) vote.
    budgets.fBudgetBlock = true;
    EXPECT_FALSE(ProcessBlockVote(nHeight + 1, local.vin, keyLocal, keyLocal.GetPubKey()));
    // Height 0 is where a vote left without a height would be filed, so it must stay empty as
    // well.
    EXPECT_FALSE(masternodePayments.GetTally(0));
    EXPECT_FALSE(masternodePayments.GetTally(nHeight + 1));
    budgets.fBudgetBlock = false;
    // The same height succeeds once it is no budget block, so the refused attempt did not mark it
    // as voted.
    EXPECT_TRUE(ProcessBlockVote(nHeight + 1, local.vin, keyLocal, keyLocal.GetPubKey()));
}

TEST_F(BlockPayeeRulesTest, TheBlockHookVotesWithTheLocalMasternodesKey)
{
    CKey keyLocal;
    const CMasternode local = List(keyLocal);
    const int nHeight = TipHeight() + 10;
    fMasterNode = true;
    CBase58Secret secret;
    // SetMasternodeKey() takes the key as text, so it goes through its Base58 form.
    secret.SetKey(keyLocal);
    std::string strError;
    ASSERT_TRUE(SetMasternodeKey(secret.ToString().c_str(), strError)) << strError;
    ASSERT_TRUE(activeMasternode.EnableHotColdMasterNode(local.vin, local.addr));

    // The hook gets nothing but the height. Collateral and key must come from the state set up
    // above, so both calls have to precede it.
    MasternodeLayerBlockHooks().PaymentsProcessBlock(nHeight);
    EXPECT_EQ(nHeight, masternodePayments.nLastVotedHeight);
    // Votes are looked up by the collateral's outpoint, which shows that the vote was cast in this
    // masternode's name.
    EXPECT_EQ(nHeight, masternodePayments.HighestVoteOf(local.vin.prevout));
}

} // namespace
