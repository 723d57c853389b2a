/*
 * Pins down what CheckTransaction answers for well-formed and malformed transactions, and how lock
 * times and signature operations are judged. Small builders make a plain, coinbase or zerocoin
 * transaction, a test changes one aspect of it, and the verdict is read back from a
 * CValidationState as reason, code, score and log text. Zerocoin verdicts come from a fake that
 * must be installed before the check runs; one test leaves it out to see the answer given without
 * it. The finality and signature tests instead read the fixture's chain and coins, so they hold
 * cs_main while doing so.
 */
#include "txchecks.h"

#include "chainparams.h"
#include "chainstate.h"
#include "coins.h"
#include "script/standard.h"
#include "test/txsize.h"
#include "test/util/seamfakes.h"
#include "test/util/validationsetup.h"
#include "validationstate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The score comes back through IsInvalid's out-parameter, and its return value is ignored here.
// Starting from 0 lets a valid state compare equal to the 0 that the passing rows expect.
int Score(const CValidationState& state)
{
    int n = 0;
    state.IsInvalid(n);
    return n;
}

// The non-public form carries the null outpoint, a zero hash with index 0xFFFFFFFF, so any two of
// them look alike by outpoint. The public form names an ordinary outpoint. The eight bytes after
// the opcode are filler, so a verdict on the spend itself has to come from the installed fake.
CTxIn ZerocoinSpendIn(bool fPublic = false)
{
    CTxIn in;
    in.prevout = fPublic ? COutPoint(ArithHash(77), 0) : COutPoint(uint256(), 0xFFFFFFFF);
    in.scriptSig = CScript() << (fPublic ? OP_ZEROCOINPUBLICSPEND : OP_ZEROCOINSPEND) << std::vector<unsigned char>(8, 1);
    return in;
}

// The eight bytes are filler and no real mint, so whether it is accepted depends on the fake's
// fAcceptMints.
CTxOut ZerocoinMintOut() { return CTxOut(COIN, CScript() << OP_ZEROCOINMINT << std::vector<unsigned char>(8, 2)); }

// One input spending a plain outpoint, one output paying a key hash.
CMutableTransaction PlainTx()
{
    CMutableTransaction mtx;
    // CheckTransaction is given no coins view, so this outpoint need not exist on any chain.
    mtx.vin.emplace_back(COutPoint(ArithHash(5), 0));
    mtx.vout.emplace_back(COIN, GetScriptForDestination(CKeyID(uint160())));
    return mtx;
}

// A single input with the default, null outpoint is what makes this a coinbase. nScriptSize sets
// the length of its script, which the table probes on both sides of the accepted range: 1 fails, 2
// and 150 pass, 151 fails.
CMutableTransaction CoinbaseTx(size_t nScriptSize)
{
    CMutableTransaction mtx;
    mtx.vin.emplace_back(COutPoint(), NopScript(nScriptSize));
    mtx.vout.emplace_back(COIN, GetScriptForDestination(CKeyID(uint160())));
    return mtx;
}

// One case of the table. make is a function and not a finished transaction, so that it runs inside
// the loop, where a failed expectation in a builder such as PadToSize is reported with the row's
// name.
struct CheckRow {
    const char* name;
    std::function<CMutableTransaction()> make;
    bool fZerocoinActive;
    bool fAcceptZerocoin; // what the installed zerocoin checks answer
    bool fValid;
    // Stays empty both for valid rows and for refusals that give the sender no reason; in the
    // latter case logReason holds the text to expect.
    std::string reason;
    unsigned char code;
    // The total held by the state. Scores add up, so a refusal by the zerocoin checks expects 200:
    // 100 from those checks and 100 from CheckTransaction.
    int score;
    std::string logReason = ""; // where the sender is told no reason
};

// Adds nothing to ValidationFixture; it only gives these tests a suite name of their own.
class CheckTransactionTest : public ValidationFixture
{
};

// Runs each row against a fresh fake and a fresh state. Most rows change a single thing in a valid
// transaction, so that the expected reason can come from that change alone, and limits are tried
// at the last accepted and first refused value where the row names say so.
TEST_F(CheckTransactionTest, Table)
{
    const CAmount nMaxMoney = Params().MaxMoneyOut();
    // The values after the builder are, in order: zerocoin rules active, fake accepts, expected
    // validity, reason, code, score and, if needed, the log text. For example "true, false, false,
    // "", 0, 200" means rules on, fake refuses, transaction invalid with no reason or code for the
    // sender and a score of 200.
    const std::vector<CheckRow> rows = {
        {"valid", PlainTx, true, true, true, "", 0, 0},
        {"no inputs and no outputs", [] { return CMutableTransaction(); }, true, true, false, "bad-txns-vin-empty",
         REJECT_INVALID, 10},
        {"no outputs",
         [] {
             CMutableTransaction mtx = PlainTx();
             // The input stays, so the missing outputs are what is found. The row before lacks
             // both and expects the input error, which fixes the order of the two checks.
             mtx.vout.clear();
             return mtx;
         },
         true, true, false, "bad-txns-vout-empty", REJECT_INVALID, 10},
        {"150,000 bytes",
         [] {
             CMutableTransaction mtx = PlainTx();
             // Pads the output script until the whole transaction has the wanted size. The limit
             // is inclusive: 150,000 bytes pass and the next row's 150,001 do not.
             EXPECT_TRUE(PadToSize(mtx, mtx.vout[0].scriptPubKey, 150000, NopScript));
             return mtx;
         },
         true, true, true, "", 0, 0},
        {"150,001 bytes",
         [] {
             CMutableTransaction mtx = PlainTx();
             EXPECT_TRUE(PadToSize(mtx, mtx.vout[0].scriptPubKey, 150001, NopScript));
             return mtx;
         },
         true, true, false, "bad-txns-oversize", REJECT_INVALID, 100},
        {"empty output of a user transaction",
         [] {
             CMutableTransaction mtx = PlainTx();
             mtx.vout[0].SetEmpty();
             return mtx;
         },
         true, true, false, "", 0, 100, "txout empty for user transaction"},
        {"empty output of a coinbase",
         [] {
             CMutableTransaction mtx = CoinbaseTx(2);
             // The same empty output that is refused in the row above passes here, because the
             // null input makes the transaction a coinbase.
             mtx.vout[0].SetEmpty();
             return mtx;
         },
         true, true, true, "", 0, 0},
        {"empty first output of a coinstake",
         [] {
             CMutableTransaction mtx = PlainTx();
             // Inserted in front, so the paying output becomes the second one. An empty first
             // output followed by another output, with a real outpoint as input, is the shape of a
             // coinstake.
             mtx.vout.insert(mtx.vout.begin(), CTxOut(0, CScript()));
             return mtx;
         },
         true, true, true, "", 0, 0},
        {"negative output",
         [] {
             CMutableTransaction mtx = PlainTx();
             mtx.vout[0].nValue = -1;
             return mtx;
         },
         true, true, false, "bad-txns-vout-negative", REJECT_INVALID, 100},
        {"output above the maximum money",
         [nMaxMoney] {
             CMutableTransaction mtx = PlainTx();
             // One unit over the limit. That the limit itself is allowed for a single output shows
             // in the next row, which gets past this check with exactly nMaxMoney.
             mtx.vout[0].nValue = nMaxMoney + 1;
             return mtx;
         },
         true, true, false, "bad-txns-vout-toolarge", REJECT_INVALID, 100},
        {"output total above the maximum money",
         [nMaxMoney] {
             CMutableTransaction mtx = PlainTx();
             mtx.vout[0].nValue = nMaxMoney;
             // Each output is acceptable alone; only the sum, twice nMaxMoney, is too large.
             mtx.vout.push_back(mtx.vout[0]);
             return mtx;
         },
         true, true, false, "bad-txns-txouttotal-toolarge", REJECT_INVALID, 100},
        {"refused zerocoin mint (the check's 100 plus the row's)",
         [] {
             CMutableTransaction mtx = PlainTx();
             mtx.vout.push_back(ZerocoinMintOut());
             return mtx;
         },
         true, false, false, "", 0, 200, "invalid zerocoin mint: the fake refuses the mint"},
        {"zerocoin mint without the zerocoin rules",
         [] {
             CMutableTransaction mtx = PlainTx();
             // The fake would refuse this mint as in the row above. The transaction passes because
             // the refusal has no effect while the zerocoin rules are off.
             mtx.vout.push_back(ZerocoinMintOut());
             return mtx;
         },
         false, false, true, "", 0, 0},
        {"duplicate inputs",
         [] {
             CMutableTransaction mtx = PlainTx();
             mtx.vin.push_back(mtx.vin[0]);
             return mtx;
         },
         true, true, false, "bad-txns-inputs-duplicate", REJECT_INVALID, 100},
        {"two zerocoin spends with null outpoints are no duplicates",
         [] {
             CMutableTransaction mtx = PlainTx();
             // Both inputs hold the same null outpoint, yet the duplicate check lets them pass,
             // since zerocoin spends are not compared with each other.
             mtx.vin = {ZerocoinSpendIn(), ZerocoinSpendIn()};
             return mtx;
         },
         false, true, true, "", 0, 0},
        {"zerocoin spend naming the outpoint of an earlier plain input",
         [] {
             CMutableTransaction mtx = PlainTx();
             // The plain input comes first and records the null outpoint, which the spend then
             // repeats. The rules are off because a null outpoint in a plain input is no error in
             // that case, as the last row shows, so the duplicate is what remains to be found.
             mtx.vin = {CTxIn(ZerocoinSpendIn().prevout), ZerocoinSpendIn()};
             return mtx;
         },
         false, true, false, "bad-txns-inputs-duplicate", REJECT_INVALID, 100},
        {"more zerocoin spends than allowed",
         [] {
             CMutableTransaction mtx = PlainTx();
             // One more than the chain parameters allow. The copies are identical, but as zerocoin
             // spends they do not count as duplicates, so the number is what fails.
             mtx.vin.assign(Params().ZerocoinMaxSpendsPerTransaction() + 1, ZerocoinSpendIn());
             return mtx;
         },
         true, true, false, "", 0, 100, "more zerocoin spends than are allowed in one transaction"},
        {"zerocoin spend beside a plain input",
         [] {
             CMutableTransaction mtx = PlainTx();
             // The plain input is kept and has a different outpoint from the spend, so the mixture
             // is refused and not a duplicate.
             mtx.vin.push_back(ZerocoinSpendIn());
             return mtx;
         },
         true, true, false, "", 0, 100, "zerocoinspend contains inputs that are not zerocoins"},
        {"refused zerocoin spend",
         [] {
             CMutableTransaction mtx = PlainTx();
             mtx.vin = {ZerocoinSpendIn()};
             return mtx;
         },
         true, false, false, "", 0, 200, "invalid zerocoin spend: the fake refuses the spend"},
        {"accepted zerocoin spend",
         [] {
             CMutableTransaction mtx = PlainTx();
             // A non-public and a public spend may stand together: neither counts as an input that
             // is not a zerocoin.
             mtx.vin = {ZerocoinSpendIn(), ZerocoinSpendIn(true)};
             return mtx;
         },
         true, true, true, "", 0, 0},
        {"more public spend inputs than allowed",
         [] {
             CMutableTransaction mtx = PlainTx();
             // These copies all name the same outpoint that is not null, and still the expected
             // reason is the spend count and not duplicate inputs.
             mtx.vin.assign(Params().ZerocoinMaxPublicSpendsPerTransaction() + 1, ZerocoinSpendIn(true));
             return mtx;
         },
         true, true, false, "bad-zerocoinspend", REJECT_INVALID, 10},
        {"coinbase script of 1 byte", [] { return CoinbaseTx(1); }, true, true, false, "bad-cb-length",
         REJECT_INVALID, 100},
        {"coinbase script of 2 bytes", [] { return CoinbaseTx(2); }, true, true, true, "", 0, 0},
        {"coinbase script of 150 bytes", [] { return CoinbaseTx(150); }, true, true, true, "", 0, 0},
        {"coinbase script of 151 bytes", [] { return CoinbaseTx(151); }, true, true, false, "bad-cb-length",
         REJECT_INVALID, 100},
        {"null outpoint in a plain transaction",
         [] {
             CMutableTransaction mtx = PlainTx();
             // A coinbase has exactly one input. Adding the null outpoint as a second one keeps
             // this an ordinary transaction, so the null check applies.
             mtx.vin.emplace_back(COutPoint());
             return mtx;
         },
         true, true, false, "bad-txns-prevout-null", REJECT_INVALID, 10},
        {"null outpoint without the zerocoin rules",
         [] {
             CMutableTransaction mtx = PlainTx();
             mtx.vin.emplace_back(COutPoint());
             return mtx;
         },
         false, true, true, "", 0, 0},
    };

    for (const CheckRow& row : rows) {
        SCOPED_TRACE(row.name);
        FakeZerocoinChecks zerocoin;
        // Declared after the fake and therefore destroyed before it, so the guard is gone while
        // the object it refers to still exists.
        ScopedSeam installZerocoin(SetZerocoinChecks, zerocoin);
        // Must be set before CheckTransaction runs, as the fake answers from these flags. One
        // column drives both mints and spends, since no row needs them to differ.
        zerocoin.fAcceptMints = zerocoin.fAcceptSpends = row.fAcceptZerocoin;
        CValidationState state;
        const CTransaction tx(row.make());
        EXPECT_EQ(CheckTransaction(tx, row.fZerocoinActive, state, false, true), row.fValid);
        EXPECT_EQ(state.IsValid(), row.fValid);
        // Compared for refusals without a reason too: there the empty string proves that the
        // sender is told nothing.
        EXPECT_EQ(state.GetRejectReason(), row.reason);
        EXPECT_EQ(state.GetRejectCode(), row.code);
        EXPECT_EQ(Score(state), row.score);
        // A score's log line says why, also where the sender is told nothing.
        if (row.score > 0) {
            EXPECT_EQ(state.GetLogReason(), row.reason.empty() ? row.logReason : row.reason);
        }
    }
}

// No fake is installed here, so the answer is the one given when no zerocoin chain state has been
// built. It must be a refusal with its own log text, not a silent pass.
TEST_F(CheckTransactionTest, UnbuiltZerocoinChainStateRefusesMintsAndSpends)
{
    CMutableTransaction mint = PlainTx();
    mint.vout.push_back(ZerocoinMintOut());
    CValidationState stateMint;
    EXPECT_FALSE(CheckTransaction(CTransaction(mint), true, stateMint, false, true));
    EXPECT_EQ(Score(stateMint), 200);
    EXPECT_EQ(stateMint.GetLogReason(), "invalid zerocoin mint: zerocoin chain state is not available");

    CMutableTransaction spend = PlainTx();
    spend.vin = {ZerocoinSpendIn()};
    // A second state is needed because scores add up and the first one is already invalid.
    CValidationState stateSpend;
    EXPECT_FALSE(CheckTransaction(CTransaction(spend), true, stateSpend, false, true));
    EXPECT_FALSE(stateSpend.IsValid());
    EXPECT_EQ(stateSpend.GetLogReason(), "invalid zerocoin spend: zerocoin chain state is not available");
}

// Blocks verify zerocoin spends whatever the tip's age (a catching-up node too); the
// caller's flag and the serial exemption reach the zerocoin check unchanged.
TEST_F(CheckTransactionTest, ZerocoinSpendVerificationDoesNotFollowTheTipAge)
{
    // The fake keeps its initial flags, and the expectations below rely on those accepting the
    // spend. It also records the arguments of the last call, which is what this test reads.
    FakeZerocoinChecks zerocoin;
    ScopedSeam installZerocoin(SetZerocoinChecks, zerocoin);
    CMutableTransaction spend = PlainTx();
    spend.vin = {ZerocoinSpendIn()};
    const CTransaction tx(spend);
    const int64_t nTipTime = TipTime();

    // Tip ages of one second under a day, exactly a day and ten days. Verification is expected in
    // all three, so a rule that skipped it on either side of the one-day mark would fail here.
    struct {
        int64_t nNow;
        bool fExpectVerify;
    } cases[] = {{nTipTime + 86399, true}, {nTipTime + 86400, true}, {nTipTime + 10 * 86400, true}};
    for (const auto& c : cases) {
        SetMockedTime(c.nNow);
        CValidationState state;
        // With true as the fourth argument the fake must see the serial exemption; the second call
        // passes false there and must see none. Both calls can share one state because both
        // succeed.
        EXPECT_TRUE(CheckTransaction(tx, true, state, true));
        EXPECT_EQ(zerocoin.fLastVerifySpends, c.fExpectVerify);
        EXPECT_TRUE(zerocoin.fLastSerialExempt);

        EXPECT_TRUE(CheckTransaction(tx, true, state, false, true));
        EXPECT_TRUE(zerocoin.fLastVerifySpends);
        EXPECT_FALSE(zerocoin.fLastSerialExempt);
    }
}

// A lock time is passed once it is strictly below the height or time it is compared with, and an
// input sequence of 0xFFFFFFFF switches the lock off. Values under 500000000 are heights, values
// from there on are times.
TEST_F(CheckTransactionTest, Finality)
{
    LOCK(cs_main);
    const int nHeight = chainActive.Height();
    const int64_t nNow = GetTimeOrMock();
    auto make = [](uint32_t nLockTime, uint32_t nSequence) {
        CMutableTransaction mtx = PlainTx();
        mtx.nLockTime = nLockTime;
        // There is a single input, so its sequence alone decides whether the lock time counts. The
        // cases use 0 to keep the lock in force.
        mtx.vin[0].nSequence = nSequence;
        return CTransaction(mtx);
    };
    struct {
        uint32_t nLockTime;
        uint32_t nSequence;
        int nBlockHeight;
        int64_t nBlockTime;
        bool fFinal;
    } cases[] = {
        {0, 0, 10, 1, true},
        {9, 0, 10, 1, true},                                  // below the height
        {10, 0, 10, 1, false},                                // equal to the height
        {10, 0xFFFFFFFF, 10, 1, true},                        // ... unless every sequence is final
        {499999999, 0, 500000000, 1, true},                   // a height, whatever the time
        {499999999, 0, 10, 2000000000, false},
        {500000000, 0, 10, 500000001, true},                  // a time, whatever the height
        {500000000, 0, 600000000, 500000000, false},
        {static_cast<uint32_t>(nNow - 1), 0, 0, 0, true},     // 0 stands for the adjusted time
        {static_cast<uint32_t>(nNow), 0, 0, 0, false},
        {static_cast<uint32_t>(nHeight - 1), 0, 0, 1, true},  // 0 stands for the active height
        {static_cast<uint32_t>(nHeight), 0, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nLockTime);
        EXPECT_EQ(IsFinalTx(make(c.nLockTime, c.nSequence), c.nBlockHeight, c.nBlockTime), c.fFinal);
    }

    // The next block's height; with the median-time-past flag the tip's median time past,
    // which lies five blocks back from the tip here.
    EXPECT_TRUE(CheckFinalTx(make(static_cast<uint32_t>(nHeight), 0), 0));
    // The next block has height nHeight + 1. A lock at nHeight is below it and final, while one at
    // nHeight + 1 equals it and is not. The negative flags value must still give this ordinary
    // answer.
    EXPECT_FALSE(CheckFinalTx(make(static_cast<uint32_t>(nHeight + 1), 0), -5));
    const int64_t nMedian = chainActive.Tip()->GetPastMedianTime();
    // The median of the last eleven block times is the sixth newest, five blocks behind the tip.
    // The figure relies on the fixture spacing its blocks 60 seconds apart: 5 * 60 = 300 seconds.
    EXPECT_EQ(nMedian, TipTime() - 5 * 60);
    EXPECT_TRUE(CheckFinalTx(make(static_cast<uint32_t>(nMedian - 1), 0), LOCKTIME_MEDIAN_TIME_PAST));
    EXPECT_FALSE(CheckFinalTx(make(static_cast<uint32_t>(nMedian), 0), LOCKTIME_MEDIAN_TIME_PAST));
    // The lock that failed against the median passes without the flag, because the time used then
    // lies beyond the median.
    EXPECT_TRUE(CheckFinalTx(make(static_cast<uint32_t>(nMedian), 0), 0));
}

// Compares the two counts: the legacy one reads the transaction's own scripts, while the P2SH one
// needs the spent coins to find the redeem script.
TEST_F(CheckTransactionTest, SignatureOperationCounts)
{
    CKey keys[3];
    std::vector<CPubKey> pubkeys;
    for (CKey& k : keys) {
        k.MakeNewKey(true);
        pubkeys.push_back(k.GetPubKey());
    }
    const CScript multisig = GetScriptForMultisig(2, pubkeys);
    const CScript p2sh = GetScriptForDestination(CScriptID(multisig));

    // Inaccurately a bare CHECKMULTISIG counts 20, CHECKSIG 1; pushes count nothing.
    CMutableTransaction mtx = PlainTx();
    mtx.vout.emplace_back(COIN, multisig);
    // A P2SH output only compares a hash and adds 0, so the total is 1 for PlainTx's key-hash
    // output plus 20 for the bare multisig.
    mtx.vout.emplace_back(COIN, p2sh);
    mtx.vin[0].scriptSig = CScript() << OP_0 << std::vector<unsigned char>(multisig.begin(), multisig.end());
    EXPECT_EQ(GetLegacySigOpCount(CTransaction(mtx)), 1u + 20u);

    // Through the redeem script the same multisig counts its 3 keys.
    const CTransaction funding = Fund({CTxOut(COIN, p2sh), CTxOut(COIN, scriptKey)}, 1);
    // The redeem script is the last push of input 0, which is where the count finds it. Input 1
    // spends a plain key output and adds nothing, so the sum stays 3.
    CMutableTransaction spend;
    spend.vin.emplace_back(funding.GetHash(), 0,
                           CScript() << OP_0 << std::vector<unsigned char>(multisig.begin(), multisig.end()));
    spend.vin.emplace_back(funding.GetHash(), 1);
    spend.vout.emplace_back(COIN, scriptKey);
    LOCK(cs_main);
    EXPECT_EQ(GetP2SHSigOpCount(CTransaction(spend), *pcoinsTip), 3u);

    CMutableTransaction zerocoin = spend;
    // The spend's null outpoint has no coin in the view, so the count has to be 0 without
    // depending on one.
    zerocoin.vin = {ZerocoinSpendIn()};
    EXPECT_EQ(GetP2SHSigOpCount(CTransaction(zerocoin), *pcoinsTip), 0u);
}

} // namespace
