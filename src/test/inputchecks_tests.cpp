/*
 * Puts transactions through the input checks and the coin update that follows them, on a small
 * test chain. The fixture funds three key outputs and signs one spend of them. Tests change that
 * spend, pass it to Check or straight to CheckInputs, then read both the result and the validation
 * state. Script checks run either inline, where a failure is written to the state, or as deferred
 * objects on a queue, where only the queue's result tells of it. Coins come from the shared
 * pcoinsTip, so cs_main is held around each use of it.
 */
#include "inputchecks.h"

#include "chainstate.h"
#include "checkqueue.h"
#include "coins.h"
#include "scriptcheck.h"
#include "test/util/validationsetup.h"
#include "undo.h"
#include "validationstate.h"

#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns the misbehaviour score of a state. Starting n at 0 keeps the result defined even where
// IsInvalid leaves its argument unwritten.
int Score(const CValidationState& state)
{
    int n = 0;
    state.IsInvalid(n);
    return n;
}

// A queue with its own worker threads for the length of a test.
class WorkerQueue
{
public:
    explicit WorkerQueue(int nWorkers) : queue(SCRIPT_CHECK_BATCH_SIZE)
    {
        // With nWorkers at 0 no thread starts, and the checks are run by the thread that calls
        // Wait on the queue's control.
        for (int i = 0; i < nWorkers; i++)
            threads.create_thread([this] { queue.Thread(); });
    }
    ~WorkerQueue()
    {
        // The workers loop until interrupted, so joining first would never return. Both steps
        // finish before the queue the threads use is destroyed.
        threads.interrupt_all();
        threads.join_all();
    }
    CCheckQueue<CScriptCheck> queue;

private:
    boost::thread_group threads;
};

class InputCheckTest : public ValidationFixture
{
protected:
    // Three key outputs funded 50 blocks ago and a transaction spending them, signed.
    CTransaction funding;
    // Kept mutable so that a test can damage it; the tests convert it to a CTransaction only after
    // their edits.
    CMutableTransaction spend;

    void SetUp() override
    {
        ValidationFixture::SetUp();
        funding = Fund({CTxOut(COIN, scriptKey), CTxOut(2 * COIN, scriptKey), CTxOut(3 * COIN, scriptKey)}, 50);
        // The inputs add up to 1 + 2 + 3 = 6 coins, so this leaves a fee of 1000 units.
        spend = Spend(Outputs(funding), {CTxOut(6 * COIN - 1000, scriptKey)});
    }

    // Checks inline, or deferred and then run on a queue with nWorkers workers.
    bool Check(const CTransaction& tx, CValidationState& state, unsigned int flags, int nWorkers = -1)
    {
        LOCK(cs_main);
        // Without a vector CheckInputs verifies the scripts itself and reports a failure in state.
        if (nWorkers < 0)
            return CheckInputs(tx, state, *pcoinsTip, true, flags, false);
        std::vector<CScriptCheck> vChecks;
        if (!CheckInputs(tx, state, *pcoinsTip, true, flags, false, &vChecks))
            return false;
        // One deferred check per input. EXPECT is used because ASSERT returns without a value and
        // cannot stand in a function returning bool.
        EXPECT_EQ(vChecks.size(), tx.vin.size());
        WorkerQueue workers(nWorkers);
        // Declared after workers, so it is destroyed first, while the queue it points to still
        // exists.
        CCheckQueueControl<CScriptCheck> control(&workers.queue);
        control.Add(vChecks);
        return control.Wait();
    }
};

TEST_F(InputCheckTest, SignedSpendPassesInlineAndOnFourWorkers)
{
    const CTransaction tx(spend);
    for (int nWorkers : {-1, 0, 4}) {
        SCOPED_TRACE(nWorkers);
        CValidationState state;
        EXPECT_TRUE(Check(tx, state, STANDARD_SCRIPT_VERIFY_FLAGS, nWorkers));
        EXPECT_TRUE(state.IsValid());
    }
}

TEST_F(InputCheckTest, BrokenSignatureFailsMandatoryInlineAndOnFourWorkers)
{
    // The last byte before the hash type of input 1's signature.
    CScript& scriptSig = spend.vin[1].scriptSig;
    // Byte 0 is the push length L, the signature fills bytes 1 to L and its hash type is byte L,
    // so the index is L - 1. With L = 71 byte 70 is flipped. The lengths inside the signature stay
    // intact, so it still parses and fails in the verification itself.
    scriptSig[1 + scriptSig[0] - 2] ^= 0x01;
    const CTransaction tx(spend);

    CValidationState state;
    EXPECT_FALSE(Check(tx, state, STANDARD_SCRIPT_VERIFY_FLAGS));
    EXPECT_EQ(state.GetRejectCode(), REJECT_INVALID);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The script error in the parentheses is left open.
    EXPECT_EQ(state.GetRejectReason().rfind("mandatory-script-verify-flag-failed (", 0), 0u);
    EXPECT_EQ(Score(state), 100);

    CValidationState stateQueued;
    EXPECT_FALSE(Check(tx, stateQueued, STANDARD_SCRIPT_VERIFY_FLAGS, 4));
    // Deferred checks report through the queue's result, not the state.
    EXPECT_TRUE(stateQueued.IsValid());
}

// A signature whose hash type is undefined fails only the strict encoding rule: a policy
// refusal without score, and valid under the mandatory flags alone.
TEST_F(InputCheckTest, PolicyOnlyFailureIsToldFromAnInvalidScript)
{
    SignInputs(spend, Outputs(funding), 0);
    const CTransaction tx(spend);

    CValidationState state;
    EXPECT_FALSE(Check(tx, state, STANDARD_SCRIPT_VERIFY_FLAGS));
    EXPECT_EQ(state.GetRejectCode(), REJECT_NONSTANDARD);
    EXPECT_EQ(state.GetRejectReason(),
              "non-mandatory-script-verify-flag (Signature hash type missing or not understood)");
    EXPECT_EQ(Score(state), 0);

    // The same signed bytes pass here, which shows that the refusal above came from a flag outside
    // the mandatory set and not from a wrong signature.
    CValidationState stateMandatory;
    EXPECT_TRUE(Check(tx, stateMandatory, MANDATORY_SCRIPT_VERIFY_FLAGS));
    EXPECT_TRUE(stateMandatory.IsValid());
}

TEST_F(InputCheckTest, WithAVectorNoSignatureIsVerified)
{
    // Leaves a single empty element on the stack where a signature and a key are expected. Its
    // hash differs from the one in the output, hence the EQUALVERIFY error below.
    spend.vin[0].scriptSig = CScript() << OP_0; // would fail if run
    const CTransaction tx(spend);
    std::vector<CScriptCheck> vChecks;
    CValidationState state;
    LOCK(cs_main);
    // True although input 0 is broken: with a vector, success means only that the amounts and
    // coins were fine and the checks were collected. The caller must still run them.
    EXPECT_TRUE(CheckInputs(tx, state, *pcoinsTip, true, STANDARD_SCRIPT_VERIFY_FLAGS, false, &vChecks));
    ASSERT_EQ(vChecks.size(), 3u);
    EXPECT_FALSE(vChecks[0]());
    EXPECT_EQ(vChecks[0].GetScriptError(), SCRIPT_ERR_EQUALVERIFY_FAILED);
    // The signature hash blanks the scripts of the other inputs, so damaging input 0 leaves these
    // two signatures good.
    EXPECT_TRUE(vChecks[1]());
    EXPECT_TRUE(vChecks[2]());
    // Without script checks nothing is deferred either.
    std::vector<CScriptCheck> vNone;
    EXPECT_TRUE(CheckInputs(tx, state, *pcoinsTip, false, STANDARD_SCRIPT_VERIFY_FLAGS, false, &vNone));
    EXPECT_TRUE(vNone.empty());
}

TEST_F(InputCheckTest, AmountsAndAvailability)
{
    CValidationState state;
    CMutableTransaction missing = spend;
    // The funding transaction has outputs 0 to 2, so index 7 names a coin that does not exist.
    missing.vin[2].prevout.n = 7;
    EXPECT_FALSE(Check(CTransaction(missing), state, 0));
    EXPECT_EQ(state.GetRejectReason(), "");
    EXPECT_EQ(state.GetRejectCode(), 0);
    EXPECT_EQ(Score(state), 0);
    // A missing coin makes the state invalid but gives no reason, code or score, so callers cannot
    // rely on the reason text to detect this failure.
    EXPECT_TRUE(state.IsInvalid());

    CValidationState stateBelow;
    CMutableTransaction below = spend;
    // One unit more than the 6 coins going in. The inputs are not signed again, yet the reason
    // given is the amount's.
    below.vout[0].nValue = 6 * COIN + 1;
    EXPECT_FALSE(Check(CTransaction(below), stateBelow, 0));
    EXPECT_EQ(stateBelow.GetRejectReason(), "bad-txns-in-belowout");
    EXPECT_EQ(Score(stateBelow), 100);

    // A single input already exceeds the money range, while the output stays small so that the
    // outputs cannot be the cause.
    const CTransaction huge = Fund({CTxOut(Params().MaxMoneyOut() + 1, scriptKey)}, 1);
    CValidationState stateRange;
    EXPECT_FALSE(Check(CTransaction(Spend(Outputs(huge), {CTxOut(COIN, scriptKey)})), stateRange, 0));
    EXPECT_EQ(stateRange.GetRejectReason(), "bad-txns-inputvalues-outofrange");
    EXPECT_EQ(Score(stateRange), 100);

    // A coinbase and a zerocoin spend spend no coins: nothing to look up.
    CMutableTransaction coinbase;
    coinbase.vin.emplace_back(COutPoint(), CScript() << OP_0 << OP_0);
    coinbase.vout.emplace_back(COIN, scriptKey);
    CMutableTransaction zerocoin;
    // This is the same null outpoint as the coinbase's; the script's opcode is what differs.
    zerocoin.vin.emplace_back(COutPoint(uint256(), 0xFFFFFFFF), CScript() << OP_ZEROCOINSPEND);
    zerocoin.vout.emplace_back(COIN, scriptKey);
    CCoinsViewCache viewEmptyCache(&viewEmpty);
    LOCK(cs_main);
    for (const CMutableTransaction& mtx : {coinbase, zerocoin}) {
        CValidationState stateFree;
        EXPECT_TRUE(CheckInputs(CTransaction(mtx), stateFree, viewEmptyCache, true, STANDARD_SCRIPT_VERIFY_FLAGS,
                                false));
    }
}

TEST_F(InputCheckTest, CoinbaseAndCoinstakeMaturity)
{
    // The next block is at height 101; maturity is 20 blocks.
    const int nMaturity = Params().CoinbaseMaturity();
    const int nSpendHeight = TipHeight() + 1;
    for (bool fCoinStake : {false, true}) {
        // A depth of 19 puts the reward at height 82 and is refused, a depth of 20 puts it at 81
        // and is accepted, so the limit itself is enough.
        for (int nDepth : {nMaturity - 1, nMaturity}) {
            SCOPED_TRACE(std::to_string(fCoinStake) + " " + std::to_string(nDepth));
            const CTransaction reward = Fund({CTxOut(COIN, scriptKey)}, nSpendHeight - nDepth, !fCoinStake);
            if (fCoinStake) {
                LOCK(cs_main);
                // The flag is set on the coin record because Fund is only told whether to make a
                // coinbase. The modifier is a temporary that ends with this statement, so the
                // change is in place before Check reads it.
                pcoinsTip->ModifyCoins(reward.GetHash())->fCoinStake = true;
            }
            CValidationState state;
            const bool fOk = Check(CTransaction(Spend(Outputs(reward), {CTxOut(COIN - 1000, scriptKey)})), state,
                                   STANDARD_SCRIPT_VERIFY_FLAGS);
            EXPECT_EQ(fOk, nDepth >= nMaturity);
            if (!fOk) {
                EXPECT_EQ(state.GetRejectReason(), "bad-txns-premature-spend-of-coinbase");
                EXPECT_EQ(state.GetRejectCode(), REJECT_INVALID);
                EXPECT_EQ(Score(state), 0);
            }
        }
    }
}

TEST_F(InputCheckTest, CoinstakeMayPayMoreThanItsInputs)
{
    // The empty first output marks a coinstake. It pays 10 coins from 6, which an ordinary
    // transaction could not do without "bad-txns-in-belowout".
    CMutableTransaction stake = Spend(Outputs(funding), {CTxOut(0, CScript()), CTxOut(10 * COIN, scriptKey)});
    ASSERT_TRUE(CTransaction(stake).IsCoinStake());
    CValidationState state;
    EXPECT_TRUE(Check(CTransaction(stake), state, STANDARD_SCRIPT_VERIFY_FLAGS));
}

TEST_F(InputCheckTest, UpdateCoinsSpendsInputsAndNullsOpReturn)
{
    // The added outputs void the signatures, which does not matter here: UpdateCoins applies a
    // transaction and verifies nothing.
    CMutableTransaction mtx = spend;
    mtx.vout.emplace_back(0, CScript() << OP_RETURN << std::vector<unsigned char>(4, 9));
    mtx.vout.emplace_back(1000, scriptKey);
    const CTransaction tx(mtx);

    LOCK(cs_main);
    // A cache on top of pcoinsTip takes the changes, and as it is never flushed the funding coins
    // stay unspent underneath.
    CCoinsViewCache view(pcoinsTip);
    CTxUndo undo;
    UpdateCoins(tx, view, undo, 101);

    ASSERT_EQ(undo.vprevout.size(), 3u);
    EXPECT_EQ(undo.vprevout[0].txout.nValue, COIN);
    // The last spend empties the funding record, so it keeps the record's height.
    EXPECT_EQ(undo.vprevout[2].nHeight, 50u);
    EXPECT_FALSE(view.HaveCoins(funding.GetHash()));

    const CCoins* coins = view.AccessCoins(tx.GetHash());
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->nHeight, 101);
    ASSERT_EQ(coins->vout.size(), 3u);
    EXPECT_TRUE(coins->IsAvailable(0));
    // The OP_RETURN output is nulled in place, not erased, so the output after it keeps index 2,
    // the number a later spend would name.
    EXPECT_TRUE(coins->vout[1].IsNull());
    EXPECT_TRUE(coins->IsAvailable(2));

    // A coinbase leaves no undo entries.
    CMutableTransaction coinbase;
    coinbase.vin.emplace_back(COutPoint(), CScript() << OP_0 << OP_0);
    coinbase.vout.emplace_back(COIN, scriptKey);
    CTxUndo undoCoinbase;
    UpdateCoins(CTransaction(coinbase), view, undoCoinbase, 101);
    EXPECT_TRUE(undoCoinbase.vprevout.empty());
    EXPECT_TRUE(view.HaveCoins(CTransaction(coinbase).GetHash()));
}

// The daemon's worker body serves the process-wide queue until interrupted.
TEST_F(InputCheckTest, ScriptCheckThreadsServeTheProcessWideQueue)
{
    boost::thread_group threads;
    for (int i = 0; i < 3; i++)
        threads.create_thread(&ThreadScriptCheck);
    {
        const CTransaction tx(spend);
        // The lock and the control end with this block, before the workers are interrupted; until
        // Wait returns the queue may still need them.
        LOCK(cs_main);
        std::vector<CScriptCheck> vChecks;
        CValidationState state;
        ASSERT_TRUE(CheckInputs(tx, state, *pcoinsTip, true, STANDARD_SCRIPT_VERIFY_FLAGS, false, &vChecks));
        CCheckQueueControl<CScriptCheck> control(&scriptcheckqueue);
        control.Add(vChecks);
        EXPECT_TRUE(control.Wait());
    }
    threads.interrupt_all();
    threads.join_all();
    EXPECT_TRUE(scriptcheckqueue.IsIdle());
}

} // namespace
