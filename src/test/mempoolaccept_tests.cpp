/*
 * Runs transactions through AcceptToMemoryPool and AcceptableInputs and checks what comes back:
 * acceptance, the missing-inputs flag, the reject reason and code, and the misbehaviour score. The
 * fixture builds funded spends of chosen value, fee, coin height, size and signature-operation
 * count, and its Accept and Acceptable helpers wrap the two calls into an Outcome. Two table tests
 * feed rows of transaction makers through a cleared pool, while the other tests cover fee
 * boundaries, the free-relay limiter, prioritisation, locks, mixing broadcasts and zerocoin rules.
 * The pool, the clock, the chain parameters and the installed fakes are shared state, so tests
 * clear the pool or restore values where a later step depends on it.
 */
#include "mempoolaccept.h"

#include "chainrules.h"
#include "chainstate.h"
#include "coinsviewmempool.h"
#include "freerelaylimiter.h"
#include "inputchecks.h"
#include "masternode/instantlocks.h"
#include "masternode/mixingbroadcasts.h"
#include "masternode/spork.h"
#include "test/fake_zerocoinblocks.h"
#include "test/util/outputcapture.h"
#include "test/util/seamfakes.h"
#include "test/util/validationsetup.h"
#include "txmempool.h"
#include "validationinterface.h"
#include "validationstate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> valtype;

// Returns the misbehaviour score held in the state. The local starts at zero, so a state that is
// not invalid reads as score 0.
int Score(const CValidationState& state)
{
    int n = 0;
    state.IsInvalid(n);
    return n;
}

// Counts the transactions announced outside a block: a null block pointer adds one, a call naming
// a block adds nothing. Registration lasts as long as the object, so it must be created before the
// Accept call it is meant to observe.
class CountingListener : public CValidationInterface
{
public:
    int nSynced = 0;
    CountingListener() { RegisterValidationInterface(this); }
    ~CountingListener() override { UnregisterValidationInterface(this); }
    void SyncTransaction(const CTransaction&, const CBlock* pblock) override { nSynced += pblock == nullptr; }
};

/** The unit-test network's public-spend height moved for the holder's lifetime; from that
 *  height on the pool refuses mints before anything else is checked. */
class ScopedPublicSpendHeight
{
public:
    // The old height is read in the initialiser list, before the body overwrites it.
    explicit ScopedPublicSpendHeight(int nHeight) : nHeightWas(Params().ZerocoinPublicSpendHeight())
    {
        ModifiableParams()->SetZerocoinPublicSpendHeight(nHeight);
    }
    // Puts back the height found at construction, whatever was set in between.
    // ZerocoinTransactions relies on this when it moves the height a second time within the
    // holder's lifetime.
    ~ScopedPublicSpendHeight() { ModifiableParams()->SetZerocoinPublicSpendHeight(nHeightWas); }

private:
    const int nHeightWas;
};

// The result of one call. Each call gets a fresh one, so no reason or score carries over from an
// earlier transaction.
struct Outcome {
    bool fAccepted = false;
    bool fMissingInputs = false;
    CValidationState state;
};

// What a refusal or acceptance should look like; an empty reason means a valid state.
struct Expected {
    // The table rows write these five values without inner braces, so they are filled by position.
    // Swapping the two flags, or the code and the score, would still compile and silently change
    // what the rows expect.
    bool fAccepted;
    bool fMissingInputs;
    std::string reason;
    unsigned char code;
    int score;
};

// Ties validity to the reason: an empty reason demands a valid state, any other an invalid one.
// Two kinds of refusal do not fit and are checked by hand in their tests: the absurd fee, valid
// but with a reason, and the mint rules' refusal, invalid without one.
void ExpectOutcome(const Outcome& outcome, const Expected& expected)
{
    EXPECT_EQ(outcome.fAccepted, expected.fAccepted);
    EXPECT_EQ(outcome.fMissingInputs, expected.fMissingInputs);
    EXPECT_EQ(outcome.state.IsValid(), expected.reason.empty());
    EXPECT_EQ(outcome.state.GetRejectReason(), expected.reason);
    EXPECT_EQ(outcome.state.GetRejectCode(), expected.code);
    EXPECT_EQ(Score(outcome.state), expected.score);
}

// Filled by position in the tests: {true, false, false} turns on only the free-relay limit,
// {false, true, false} only the absurd-fee refusal, and {false, false, true} only switches the fee
// rules off.
struct AcceptOptions {
    bool fLimitFree = false;
    bool fRejectInsaneFee = false;
    bool ignoreFees = false;
};

// Adds to the validation fixture the scripts and makers for transactions whose size, fee, priority
// or signature-operation count decides the outcome. Makers that need a parent or a rival in the
// pool put it there themselves, so they must run after the pool is cleared.
class MemPoolAcceptTest : public ValidationFixture
{
protected:
    // A redeem script needing no signature whose spends are large: 500 pushed bytes.
    CScript redeemBig;
    CScript scriptP2SHBig;
    std::vector<CPubKey> pubkeys;

    void SetUp() override
    {
        ValidationFixture::SetUp();
        // The 500-byte push takes 3 bytes of prefix, so with OP_DROP and OP_TRUE the script is 505
        // bytes. That stays under the 520-byte limit on a pushed element, which a redeem script
        // must respect to be spendable.
        redeemBig = CScript() << valtype(500, 7) << OP_DROP << OP_TRUE;
        scriptP2SHBig = GetScriptForDestination(CScriptID(redeemBig));
        CKey k;
        k.MakeNewKey(true);
        pubkeys.push_back(k.GetPubKey());
    }

    // Takes cs_main itself. The lock is recursive, so tests that already hold it may call this
    // too.
    Outcome Accept(const CTransaction& tx, AcceptOptions opts = AcceptOptions())
    {
        Outcome outcome;
        LOCK(cs_main);
        outcome.fAccepted = AcceptToMemoryPool(mempool, outcome.state, tx, opts.fLimitFree, &outcome.fMissingInputs,
                                               opts.fRejectInsaneFee, opts.ignoreFees);
        return outcome;
    }

    // The counterpart of Accept for the check that stores nothing. The mixing flag is passed in by
    // the caller here, whereas Accept has no such argument and learns of mixing broadcasts from
    // the installed source.
    Outcome Acceptable(const CTransaction& tx, bool fLimitFree = false, bool fRejectInsaneFee = false,
                       bool fIsMixingBroadcast = false)
    {
        Outcome outcome;
        LOCK(cs_main);
        outcome.fAccepted = AcceptableInputs(mempool, outcome.state, tx, fLimitFree, &outcome.fMissingInputs,
                                             fRejectInsaneFee, fIsMixingBroadcast);
        return outcome;
    }

    // A signed spend of an old coin of nValue paying nFee.
    CTransaction PaidSpend(CAmount nValue = 10 * COIN, CAmount nFee = 10000, int nHeight = 1)
    {
        // The fee is simply what the single output leaves over. The funding height sets the coin's
        // age and with it the priority: height 1 makes an old coin, TipHeight() a young one that
        // cannot go free on priority.
        return CTransaction(Spend(Outputs(FundKey(nValue, nHeight)), {CTxOut(nValue - nFee, scriptKey)}));
    }

    // A PaidSpend the pool has already accepted.
    CTransaction PooledPaidSpend()
    {
        const CTransaction tx = PaidSpend();
        // The caller submits the returned transaction a second time, so this first acceptance has
        // to succeed for the duplicate case to be reached.
        EXPECT_TRUE(Accept(tx).fAccepted);
        return tx;
    }

    // A spend of a coin that a transaction the pool has accepted spends too.
    CTransaction PoolConflictSpend()
    {
        const CTransaction funding = FundKey(10 * COIN);
        // The two spends pay 9 and 8 coins from the same outpoint. The differing amounts give them
        // different hashes, so the second is a conflict and not a duplicate.
        EXPECT_TRUE(Accept(CTransaction(Spend(Outputs(funding), {CTxOut(9 * COIN, scriptKey)}))).fAccepted);
        return CTransaction(Spend(Outputs(funding), {CTxOut(8 * COIN, scriptKey)}));
    }

    // Spends of pay-to-script-hash coins with exact sizes: no signatures.
    CMutableTransaction TrueSpend(CAmount nValue, const std::vector<CTxOut>& vout, int nHeight = 1)
    {
        return Spend(Outputs(FundTrue(nValue, nHeight)), vout);
    }

    // A transaction with exactly nSigOps legacy signature operations: bare 1-of-1
    // multisig outputs count 20 each, a key-hash output 1, the rest none.
    CTransaction SigOpsSpend(unsigned int nSigOps)
    {
        // For 8,001 operations this makes 400 multisig outputs (400 x 20 = 8,000), and the loop
        // below adds one key-hash output for the remainder. The count is 20 per bare multisig even
        // though each lists a single key.
        std::vector<CTxOut> vout(nSigOps / 20, CTxOut(10000, GetScriptForMultisig(1, pubkeys)));
        for (unsigned int i = 0; i < nSigOps % 20; i++)
            vout.emplace_back(10000, scriptKey);
        // Script-hash outputs add no legacy operations, so this one leaves the count exact. It
        // takes half the coin, and the small outputs take 10,000 each, so the rest is a generous
        // fee and fees do not decide the result.
        vout.emplace_back(COIN / 2, scriptP2SHTrue);
        return CTransaction(TrueSpend(COIN, vout));
    }

    static CTxOut NullData() { return CTxOut(0, CScript() << OP_RETURN << valtype(20, 3)); }

    // An unsigned spend of output n of a pool transaction paying vout.
    CTransaction SpendOfPoolOutput(const std::vector<CTxOut>& vout, uint32_t n)
    {
        // The parent really enters the pool, so the outcome depends on how the pool presents its
        // outputs. The child can stay unsigned because its rows expect a refusal over the output
        // itself.
        const CTransaction parent = CTransaction(TrueSpend(COIN, vout));
        EXPECT_TRUE(Accept(parent).fAccepted);
        CMutableTransaction mtx;
        mtx.vin.emplace_back(parent.GetHash(), n);
        mtx.vout.emplace_back(COIN / 4, scriptKey);
        return CTransaction(mtx);
    }

    // About 49,500 bytes: 90 inputs spending large-redeem coins of nValue each.
    CTransaction BigSpend(CAmount nFee, CAmount nValue = COIN)
    {
        // One parent funds all the inputs. Each input is about 551 bytes, 508 of them the pushed
        // redeem script, so 90 of them take the transaction past the 49,000 bytes below which
        // MinimumRelayFee finds free relay allowed.
        const CTransaction funding = Fund(std::vector<CTxOut>(90, CTxOut(nValue, scriptP2SHBig)), 1);
        CMutableTransaction mtx;
        for (uint32_t i = 0; i < 90; i++)
            mtx.vin.emplace_back(funding.GetHash(), i,
                                 CScript() << valtype(redeemBig.begin(), redeemBig.end()));
        mtx.vout.emplace_back(90 * nValue - nFee, scriptKey);
        return CTransaction(mtx);
    }
};

// One case of the table. The transaction is a function and not a value because building it may
// change the pool or the coins, which must happen after the loop has cleared the pool for this
// row.
struct AcceptRow {
    const char* name;
    std::function<CTransaction()> make;
    AcceptOptions opts;
    Expected expected;
};

// Each row is built and submitted in a pool of its own. After checking the outcome the loop also
// checks that the pool grew by one on acceptance and not at all on refusal.
TEST_F(MemPoolAcceptTest, Table)
{
    const int nHeight = TipHeight();
    const std::vector<AcceptRow> rows = {
        {"paying the fee", [this] { return PaidSpend(); }, {}, true, false, "", 0, 0},
        {"already in the pool", [this] { return PooledPaidSpend(); }, {}, false, false, "", 0, 0},
        {"spends what a pool transaction spends", [this] { return PoolConflictSpend(); }, {}, false, false, "", 0, 0},
        {"missing inputs",
         [this] {
             // This parent is never added to the coins or the pool, but Spend still gets its
             // outputs to sign against. The result is a well-formed spend whose only problem is
             // the unknown parent: flagged as missing, with a valid state and no reason.
             CMutableTransaction unknown;
             unknown.vin.emplace_back(COutPoint(ArithHash(999), 0));
             unknown.vout.emplace_back(COIN, scriptKey);
             return CTransaction(Spend(Outputs(CTransaction(unknown)), {CTxOut(COIN / 2, scriptKey)}));
         },
         {}, false, true, "", 0, 0},
        {"an output already spent in the chain",
         [this] {
             // Two outputs, so that spending the first leaves the parent's record alive. With no
             // unspent output left, the parent would look unknown and the result would be missing
             // inputs instead of "bad-txns-inputs-spent".
             const CTransaction funding = Fund({CTxOut(COIN, scriptKey), CTxOut(COIN, scriptKey)}, 1);
             LOCK(cs_main);
             pcoinsTip->ModifyCoins(funding.GetHash())->Spend(0);
             return CTransaction(Spend({{funding, 0}}, {CTxOut(COIN / 2, scriptKey)}));
         },
         {}, false, false, "bad-txns-inputs-spent", REJECT_DUPLICATE, 0},
        {"already confirmed", [this] { return FundKey(COIN); }, {}, false, false, "", 0, 0},
        {"fails CheckTransaction",
         [this] {
             // No outputs at all. AcceptableInputsTable gets score 10 and "bad-txns-vout-empty"
             // for the same fault; the 110 expected here is that 10 plus a further 100, reported
             // as "bad-tx".
             CMutableTransaction mtx = Spend(Outputs(FundKey(COIN)), {});
             return CTransaction(mtx);
         },
         {}, false, false, "bad-tx", REJECT_INVALID, 110},
        {"coinbase",
         [this] {
             CMutableTransaction mtx;
             // A null outpoint makes this a coinbase. The two opcodes give the script 2 bytes, the
             // shortest a coinbase script may be, so it passes the basic checks and is refused for
             // being a coinbase.
             mtx.vin.emplace_back(COutPoint(), CScript() << OP_0 << OP_0);
             mtx.vout.emplace_back(COIN, scriptKey);
             return CTransaction(mtx);
         },
         {}, false, false, "coinbase", REJECT_INVALID, 100},
        {"coinstake",
         [this] {
             // An empty first output followed by a paying one, with a real input, is what marks a
             // coinstake.
             return CTransaction(Spend(Outputs(FundKey(COIN)), {CTxOut(0, CScript()), CTxOut(COIN, scriptKey)}));
         },
         {}, false, false, "coinstake", REJECT_INVALID, 100},
        {"locked to the next block",
         [this, nHeight] {
             const CTransaction funding = FundKey(COIN);
             CMutableTransaction mtx;
             // The sequence must not be the final value, because a transaction whose inputs are
             // all final ignores its lock time.
             mtx.vin.emplace_back(funding.GetHash(), 0, CScript(), 0);
             mtx.vout.emplace_back(COIN - 10000, scriptKey);
             // A height lock is met only by a later block. With the tip at 100 the next block is
             // 101, and a lock of 101 first allows block 102, so the transaction is refused now
             // without a score. It is signed afterwards because the signature covers the lock
             // time.
             mtx.nLockTime = static_cast<uint32_t>(nHeight + 1);
             SignInputs(mtx, Outputs(funding));
             return CTransaction(mtx);
         },
         {}, false, false, "non-final", REJECT_NONSTANDARD, 0},
        {"non-standard",
         [this] {
             const CTransaction funding = FundKey(COIN);
             CMutableTransaction mtx;
             // Set before signing, so the signature matches and the version is the only thing to
             // object to.
             mtx.nVersion = 2;
             mtx.vin.emplace_back(funding.GetHash(), 0);
             mtx.vout.emplace_back(COIN - 10000, scriptKey);
             SignInputs(mtx, Outputs(funding));
             return CTransaction(mtx);
         },
         {}, false, false, "version", REJECT_NONSTANDARD, 0},
        {"non-standard input",
         [this] {
             // A bare OP_TRUE output can be spent with an empty script, so script checking would
             // pass. The refusal comes from the output's non-standard form, and it leaves the
             // state valid and without a reason.
             const CTransaction funding = Fund({CTxOut(COIN, CScript() << OP_TRUE)}, 1);
             CMutableTransaction mtx;
             mtx.vin.emplace_back(funding.GetHash(), 0);
             mtx.vout.emplace_back(COIN - 10000, scriptKey);
             return CTransaction(mtx);
         },
         {}, false, false, "", 0, 0},
        {"a broken signature",
         [this] {
             CMutableTransaction mtx = Spend(Outputs(FundKey(COIN)), {CTxOut(COIN - 10000, scriptKey)});
             CScript& scriptSig = mtx.vin[0].scriptSig;
             // The first byte is the length L of the signature push, and the signature with its
             // hash-type byte fills positions 1 to L. Index 1 + L - 2 is therefore the last byte
             // before the hash type: for L = 71 it is 70, with the hash type at 71. Flipping its
             // low bit keeps the encoding well formed, so the script runs to the end and yields
             // false instead of failing on the format.
             scriptSig[1 + scriptSig[0] - 2] ^= 0x01;
             return CTransaction(mtx);
         },
         {}, false, false, "mandatory-script-verify-flag-failed (Script evaluated without error but finished with a "
                          "false/empty top stack element)",
         REJECT_INVALID, 100},
        {"a signature failing only the standard flags",
         [this] { return CTransaction(Spend(Outputs(FundKey(COIN)), {CTxOut(COIN - 10000, scriptKey)}, 0)); }, {},
         false, false, "non-mandatory-script-verify-flag (Signature hash type missing or not understood)",
         REJECT_NONSTANDARD, 0},
        {"too big to be free", [this] { return BigSpend(0); }, {true, false, false}, false, false, "insufficient fee",
         REJECT_INSUFFICIENTFEE, 0},
        {"big and paying the relay fee", [this] { return BigSpend(minRelayTxFee.GetFee(60000)); },
         {true, false, false}, true, false, "", 0, 0},
        {"free from a young coin",
         [this] { return PaidSpend(COIN, 0, TipHeight()); }, {}, false, false, "insufficient priority",
         REJECT_INSUFFICIENTFEE, 0},
        {"free from an old coin", [this] { return PaidSpend(100 * COIN, 0, 1); }, {}, true, false, "", 0, 0},
        {"free from a young coin with the fee rules off",
         [this] { return PaidSpend(COIN, 0, TipHeight()); }, {false, false, true}, true, false, "", 0, 0},
        {"8,000 signature operations", [this] { return SigOpsSpend(8000); }, {}, true, false, "", 0, 0},
        {"8,001 signature operations", [this] { return SigOpsSpend(8001); }, {}, false, false,
         "bad-txns-too-many-sigops", REJECT_NONSTANDARD, 0},
        {"only a null-data output",
         [this] {
             return CTransaction(TrueSpend(COIN, {CTxOut(0, CScript() << OP_RETURN << valtype(20, 3))}));
         },
         {}, true, false, "", 0, 0},
        // The pool reads a parent's record with only the outputs a spend spends: what the
        // whole record says must not change.
        {"two outputs of a wide confirmed parent",
         [this] {
             const CTransaction parent = Fund(std::vector<CTxOut>(50, CTxOut(COIN, scriptP2SHTrue)), 1);
             // Takes outputs 40 and 3, out of order and far apart, so the reduced record has to
             // keep each output at its own index. The inputs are worth two coins, which leaves a
             // fee of 10,000.
             return CTransaction(Spend({{parent, 40}, {parent, 3}}, {CTxOut(2 * COIN - 10000, scriptKey)}));
         },
         {}, true, false, "", 0, 0},
        {"the last output of a pool parent",
         [this] {
             // Only index 2 of the three outputs is spent, so the two before it must not shift it
             // when the pool parent's record is read.
             const CTransaction parent = CTransaction(TrueSpend(COIN, std::vector<CTxOut>(3, CTxOut(COIN / 4, scriptP2SHTrue))));
             EXPECT_TRUE(Accept(parent).fAccepted);
             return CTransaction(Spend({{parent, 2}}, {CTxOut(COIN / 4 - 10000, scriptKey)}));
         },
         {}, true, false, "", 0, 0},
        {"the null-data output of a pool parent",
         [this] { return SpendOfPoolOutput({CTxOut(COIN / 2, scriptP2SHTrue), NullData()}, 1); },
         {}, false, false, "bad-txns-inputs-spent", REJECT_DUPLICATE, 0},
        {"a pool parent with only a null-data output",
         [this] { return SpendOfPoolOutput({NullData()}, 0); }, {}, false, true, "", 0, 0},
    };

    for (const AcceptRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared before the maker runs, since some makers place a parent or a rival in the pool.
        mempool.Clear();
        const CTransaction tx = row.make();
        // Taken after the maker, so parents it added are not mistaken for the tested transaction.
        const unsigned long nPoolBefore = mempool.Size();
        ExpectOutcome(Accept(tx, row.opts), row.expected);
        const bool fAccepted = row.expected.fAccepted;
        // The duplicate row is the exception: that submission is refused, yet the transaction is
        // in the pool from its maker's earlier acceptance.
        EXPECT_EQ(mempool.Exists(tx.GetHash()), fAccepted || row.name == std::string("already in the pool"));
        EXPECT_EQ(mempool.Size(), nPoolBefore + (fAccepted ? 1 : 0));
    }
}

// Checks the two effects of an acceptance: a single announcement to listeners, and outputs that
// become visible and spendable through the pool's view.
TEST_F(MemPoolAcceptTest, AcceptedTransactionsReachTheListenersAndTheView)
{
    CountingListener listener;
    const CMutableTransaction opReturnOnly =
        TrueSpend(COIN, {CTxOut(0, CScript() << OP_RETURN << valtype(20, 3))});
    const CTransaction tx(opReturnOnly);
    ASSERT_TRUE(Accept(tx).fAccepted);
    EXPECT_EQ(listener.nSynced, 1);

    // The pool's view shows the transaction with no outputs at all.
    LOCK(cs_main);
    CCoinsViewMemPool view(pcoinsTip, mempool);
    CCoins coins;
    EXPECT_TRUE(view.GetCoins(tx.GetHash(), coins));
    // A null-data output can never be spent, so it does not show in the record. The lookup still
    // succeeds, which tells a transaction without spendable outputs from an unknown one.
    EXPECT_TRUE(coins.vout.empty());

    // A pool transaction's outputs may be spent by the next one.
    const CTransaction parent = PaidSpend();
    ASSERT_TRUE(Accept(parent).fAccepted);
    // Spends an output that exists only in the pool, leaving another 10,000 as its own fee. Parent
    // and child are then both present when the pool's consistency is checked below.
    const CTransaction child(Spend({{parent, 0}}, {CTxOut(parent.vout[0].nValue - 10000, scriptKey)}));
    EXPECT_TRUE(Accept(child).fAccepted);
    mempool.SetCheckPool(true);
    mempool.Check(pcoinsTip);
}

// Pins the limit at 10,000 times the minimum relay fee for the size: a fee equal to it passes and
// one unit more is refused.
TEST_F(MemPoolAcceptTest, AbsurdFeeBoundary)
{
    // The spend's size is known before its fee is: no signature.
    CMutableTransaction mtx = TrueSpend(COIN, {CTxOut(0, scriptKey)});
    // Amounts are serialised in a fixed width, so the size measured with a zero output still holds
    // once the real amount is filled in.
    const unsigned int nSize = static_cast<unsigned int>(::GetSerializeSize(CTransaction(mtx), SER_TYPE_NETWORK,
                                                                            NETWORK_PROTOCOL_VERSION));
    const CAmount nLimit = minRelayTxFee.GetFee(nSize) * 10000;

    mtx.vout[0].nValue = COIN - nLimit;
    const Outcome atLimit = Accept(CTransaction(mtx), {false, true, false});
    EXPECT_TRUE(atLimit.fAccepted);

    // Spends a new coin, because the first one is now spent by a pool transaction and would make
    // this a conflict.
    CMutableTransaction over = TrueSpend(COIN, {CTxOut(COIN - nLimit - 1, scriptKey)});
    const Outcome overLimit = Accept(CTransaction(over), {false, true, false});
    EXPECT_FALSE(overLimit.fAccepted);
    // Not now rather than invalid, but with its reason: the caller can name it.
    EXPECT_TRUE(overLimit.state.IsValid());
    EXPECT_EQ(overLimit.state.GetRejectReason(), "absurdly-high-fee");
    EXPECT_EQ(GetAbsurdFeeLimit(nSize), nLimit);
    // Without the refusal asked for, it is merely generous.
    EXPECT_TRUE(Accept(CTransaction(over), {false, false, false}).fAccepted);
}

// Sends free transactions until the limiter refuses one, then shows that paying or waiting gets
// through. The mocked clock stands still during the loop, so nothing decays while the counter
// fills.
TEST_F(MemPoolAcceptTest, FreeRelayLimiterOverMockTime)
{
    SetOption("-limitfreerelay", "1"); // 10,000 bytes
    // Without this, a free transaction could be refused for its priority before the limiter
    // decided anything.
    SetOption("-relaypriority", "0");
    // Far from any earlier use of the limiter, which then decays to nothing.
    SetMockedTime(GetTimeOrMock() + 10000000);

    unsigned int nAdmitted = 0;
    Outcome outcome;
    // Each round funds a new coin, so no two transactions conflict or repeat. The cap of 200 ends
    // the loop even if the limiter never refuses, and the expectation after it then fails.
    for (int i = 0; i < 200; i++) {
        const CTransaction tx(TrueSpend(COIN, {CTxOut(COIN, scriptKey)}));
        outcome = Accept(tx, {true, false, false});
        if (!outcome.fAccepted)
            break;
        // Reached only for admitted transactions; the refused one does not count towards the
        // total.
        nAdmitted += static_cast<unsigned int>(::GetSerializeSize(tx, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));
    }
    EXPECT_FALSE(outcome.fAccepted);
    EXPECT_EQ(outcome.state.GetRejectReason(), "rate limited free transaction");
    EXPECT_EQ(outcome.state.GetRejectCode(), REJECT_INSUFFICIENTFEE);
    // The limiter compares what it has already counted and adds the size afterwards. The last
    // admitted transaction may therefore carry the total past 10,000, but by less than its own
    // size, which the next line bounds at 100.
    EXPECT_GE(nAdmitted, 10000u);
    EXPECT_LT(nAdmitted, 10100u);

    // Paying the relay fee is never limited; and after a while the counter has decayed.
    EXPECT_TRUE(Accept(PaidSpend(COIN, 10000), {true, false, false}).fAccepted);
    // With a half-life of about 415 seconds, a minute leaves roughly 90% of the count. Just over
    // 10,000 becomes about 9,050, enough room for one more free transaction.
    SetMockedTime(GetTimeOrMock() + 60);
    EXPECT_TRUE(Accept(CTransaction(TrueSpend(COIN, {CTxOut(COIN, scriptKey)})), {true, false, false}).fAccepted);
}

// Tests the limiter by itself, with its own counter, so the pool's use of another one has no
// effect.
TEST(FreeRelayLimiterTest, CountsDecayWithTime)
{
    CFreeRelayLimiter limiter;
    SetMockedTime(1000000);
    // The default: 30 thousand bytes a minute, times ten.
    EXPECT_TRUE(limiter.Admit(100000));
    EXPECT_TRUE(limiter.Admit(100000));
    EXPECT_TRUE(limiter.Admit(100000));
    // Three times 100,000 reaches the limit of 300,000 exactly, and at the limit even one byte is
    // refused. The refused byte is not added to the count.
    EXPECT_FALSE(limiter.Admit(1));
    EXPECT_DOUBLE_EQ(limiter.GetCount(), 300000.0);

    // The counter halves in about 415 seconds.
    SetMockedTime(1000000 + 415);
    // GetCount returns the count as last stored, without decay for the time since, so the test
    // applies the decay itself. The stored value changes only with the next Admit, which decays to
    // about 150,000 and then adds its 1,000.
    EXPECT_NEAR(limiter.GetCount() * std::pow(CFreeRelayLimiter::DECAY_PER_SECOND, 415), 150000.0, 300.0);
    EXPECT_TRUE(limiter.Admit(1000));
    EXPECT_NEAR(limiter.GetCount(), 150000.0 + 1000.0, 300.0);

    // A clock that steps back leaves the counter as it is.
    SetMockedTime(1000000 - 10000000);
    // Admitting zero bytes makes the limiter look at the clock without adding anything, so a
    // change in the count could only come from the step back in time.
    EXPECT_TRUE(limiter.Admit(0));
    EXPECT_NEAR(limiter.GetCount(), 151000.0, 300.0);
    // Returns to the real clock. This is a plain test without a fixture, so it has to do that
    // itself.
    SetMockedTime(0);
}

TEST_F(MemPoolAcceptTest, PrioritisationChangesAcceptance)
{
    // A large free transaction of old coins needs the minimum fee...
    const CTransaction big = BigSpend(0, 1000 * COIN);
    // The coins are old and worth 1,000 each, so priority is not what is lacking: at over 49,000
    // bytes the size alone rules out free relay.
    const Outcome refused = Accept(big, {true, false, false});
    EXPECT_FALSE(refused.fAccepted);
    EXPECT_EQ(refused.state.GetRejectReason(), "insufficient fee");
    // ...unless it is prioritised.
    mempool.PrioritiseTransaction(big.GetHash(), big.GetHash().ToString(), 0.0, 1);
    EXPECT_EQ(GetMinRelayFee(big, 49000, true), 0);
    // The same transaction can be sent again because the refusal stored nothing. A fee delta of a
    // single unit was enough to lift the minimum fee.
    EXPECT_TRUE(Accept(big, {true, false, false}).fAccepted);
}

TEST_F(MemPoolAcceptTest, MinimumRelayFee)
{
    const CTransaction tx = PaidSpend();
    // Free relay ends at 49,000 bytes: 48,999 owes nothing, while the next line owes the full fee
    // for its whole size. With the last argument false, even 1,000 bytes owe the fee.
    EXPECT_EQ(GetMinRelayFee(tx, 48999, true), 0);
    EXPECT_EQ(GetMinRelayFee(tx, 49000, true), minRelayTxFee.GetFee(49000));
    EXPECT_EQ(GetMinRelayFee(tx, 1000, false), minRelayTxFee.GetFee(1000));

    // A negative priority delta or fee delta changes nothing; a positive one frees it.
    mempool.PrioritiseTransaction(tx.GetHash(), "tx", -5.0, -5);
    EXPECT_EQ(GetMinRelayFee(tx, 1000, false), minRelayTxFee.GetFee(1000));
    mempool.PrioritiseTransaction(tx.GetHash(), "tx", 10.0, 0);
    // Deltas for a transaction add up. The priority delta is now -5 + 10 = 5 and the fee delta
    // still -5, so one positive delta is enough even beside a negative one.
    EXPECT_EQ(GetMinRelayFee(tx, 1000, false), 0);

    // Out of range becomes the maximum money.
    const CFeeRate saved = minRelayTxFee;
    // A negative rate gives a negative fee, which is outside the money range. The rate is global,
    // so it is saved first and put back right after the check.
    minRelayTxFee = CFeeRate(-1000);
    // Needs a new transaction, since the one above now has a positive priority delta and would get
    // 0 before the rate mattered.
    EXPECT_EQ(GetMinRelayFee(PaidSpend(), 1000, false), Params().MaxMoneyOut());
    minRelayTxFee = saved;
}

TEST_F(MemPoolAcceptTest, InputAge)
{
    const CTransaction funding = FundKey(COIN, 40);
    const CTransaction spend = PaidSpend();
    ASSERT_TRUE(Accept(spend).fAccepted);
    LOCK(cs_main);
    // The age is counted as of the next block: with the tip at 100, a coin from height 40 has age
    // 100 + 1 - 40 = 61.
    EXPECT_EQ(GetInputAge(CTxIn(funding.GetHash(), 0)), chainActive.Height() + 1 - 40);
    // An output that is only in the pool has no block yet and gives some negative age. An unknown
    // parent gives exactly -1, so callers must not read a negative age as a real one.
    EXPECT_LT(GetInputAge(CTxIn(spend.GetHash(), 0)), 0);
    EXPECT_EQ(GetInputAge(CTxIn(ArithHash(31337), 0)), -1);
}

// Covers the two masternode sources the pool consults: outpoints locked for a transaction, and
// announced mixing broadcasts.
TEST_F(MemPoolAcceptTest, MasternodeSeams)
{
    // An input locked for another transaction.
    FakeLockedOutpoints locks;
    // Declared after the fake it installs. Locals are destroyed in reverse order, so the seam is
    // undone while the fake still exists.
    ScopedSeam installLocks(SetLockedOutpoints, locks);
    const CTransaction tx = PaidSpend();
    // A lock maps an outpoint to the one transaction allowed to spend it. Another hash here makes
    // the spend a conflict, refused without a score.
    locks.mapLocks[tx.vin[0].prevout] = ArithHash(1);
    Outcome outcome = Accept(tx);
    EXPECT_FALSE(outcome.fAccepted);
    EXPECT_EQ(outcome.state.GetRejectReason(), "tx-lock-conflict");
    EXPECT_EQ(Score(outcome.state), 0);
    // Locked for this very transaction is fine.
    locks.mapLocks[tx.vin[0].prevout] = tx.GetHash();
    EXPECT_TRUE(Accept(tx).fAccepted);

    // A mixing broadcast is prioritised and needs no fee.
    FakeMixingBroadcasts mixing;
    ScopedSeam installMixing(SetMixingBroadcasts, mixing);
    // Zero fee from a coin at the tip: the Table test shows such a transaction refused for
    // insufficient priority, so its acceptance below is due to the mixing entry.
    const CTransaction free = PaidSpend(COIN, 0, TipHeight());
    mixing.setTxids = {free.GetHash()};
    EXPECT_TRUE(Accept(free, {true, false, false}).fAccepted);
    double dPriority = 0;
    CAmount nFee = 0;
    // Adds the stored deltas to the values passed in, so both start at zero and end up as the
    // deltas themselves.
    mempool.ApplyDeltas(free.GetHash(), dPriority, nFee);
    EXPECT_EQ(dPriority, 1000.0);
    EXPECT_EQ(nFee, COIN / 10);
}

// Takes a spend and a mint through acceptance, chain refusal, maintenance, the mint fee and the
// public-spend height. Each stage undoes the previous cause of refusal first, so only the rule
// under test can refuse.
TEST_F(MemPoolAcceptTest, ZerocoinTransactions)
{
    FakeZerocoinChecks zerocoin;
    ScopedSeam installZerocoin(SetZerocoinChecks, zerocoin);
    FakeZerocoinBlockState blockState; // places transactions on the active chain: none here
    ScopedSeam installBlockState(SetZerocoinBlockState, blockState);
    FakeSporkSource sporks;
    ScopedSeam installSporks(SetSporkSource, sporks);
    // The value is compared with the clock as a time. This one leaves maintenance off, and one
    // second before the current time switches it on further down.
    sporks.mapValues[SPORK_16_ZEROCOIN_MAINTENANCE_MODE] = 4070908800LL;
    ScopedPublicSpendHeight publicSpendHeight(1000);

    CMutableTransaction spend;
    // The outpoint is null because a zerocoin spend names no earlier output. The sequence field
    // carries the denomination, 5 coins here, and the output below leaves COIN / 100 as the fee.
    spend.vin.emplace_back(COutPoint(uint256(), 0xFFFFFFFF), CScript() << OP_ZEROCOINSPEND << valtype(8, 1), 5);
    spend.vout.emplace_back(5 * COIN - COIN / 100, scriptKey);
    const CTransaction tx(spend);

    // The tip is two days old: blocks would not verify the spend now, the pool always does.
    SetMockedTime(TipTime() + 2 * 86400);
    ASSERT_TRUE(Accept(tx).fAccepted);
    EXPECT_TRUE(zerocoin.fLastVerifySpends);
    {
        LOCK(cs_main);
        EXPECT_EQ(mapZerocoinspends.count(tx.GetHash()), 1u);
        // Acceptance recorded the spend in a global map. It is emptied so the entry does not
        // outlive this check and reach later ones.
        mapZerocoinspends.clear();
    }
    EXPECT_EQ(mempool.GetTotalTxSize(), ::GetSerializeSize(tx, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));

    // A spend the chain refuses.
    mempool.Clear();
    // The pool was cleared just before, so the refusal comes from the chain check and not from the
    // transaction being a duplicate.
    zerocoin.fAcceptSpends = false;
    Outcome refused = Accept(tx);
    EXPECT_FALSE(refused.fAccepted);
    EXPECT_EQ(refused.state.GetRejectReason(), "bad-tx");

    // Under maintenance every zerocoin part is refused first.
    zerocoin.fAcceptSpends = true;
    sporks.mapValues[SPORK_16_ZEROCOIN_MAINTENANCE_MODE] = GetTimeOrMock() - 1;
    CMutableTransaction mint = Spend(Outputs(FundKey(2 * COIN)), {CTxOut(COIN, CScript() << OP_ZEROCOINMINT << valtype(8, 2))});
    // Spends are acceptable again at this point, so for both the spend and the mint only
    // maintenance can cause the refusal.
    for (const CTransaction& zerocoinTx : {tx, CTransaction(mint)}) {
        Outcome maintenance = Accept(zerocoinTx);
        EXPECT_FALSE(maintenance.fAccepted);
        EXPECT_EQ(maintenance.state.GetRejectReason(), "bad-tx");
        EXPECT_EQ(Score(maintenance.state), 10);
    }
    // With maintenance over, a mint pays the mint fee per mint output.
    sporks.mapValues[SPORK_16_ZEROCOIN_MAINTENANCE_MODE] = 4070908800LL;
    EXPECT_TRUE(Accept(CTransaction(mint)).fAccepted);
    // The input exceeds the minted coin by COIN / 100 - 1, one unit short of the fee for a single
    // mint output.
    CMutableTransaction cheapMint =
        Spend(Outputs(FundKey(COIN + COIN / 100 - 1)), {CTxOut(COIN, CScript() << OP_ZEROCOINMINT << valtype(8, 3))});
    Outcome cheap = Accept(CTransaction(cheapMint));
    EXPECT_FALSE(cheap.fAccepted);
    EXPECT_EQ(cheap.state.GetRejectReason(), "insufficient fee for zerocoinmint");

    // From the public-spend height on no mint can enter a block: refused first, and as the
    // mint rules refuse, blaming nobody (the peer relaying it may have taken it earlier).
    mempool.Clear();
    ModifiableParams()->SetZerocoinPublicSpendHeight(1);
    Outcome late = Accept(CTransaction(mint));
    EXPECT_FALSE(late.fAccepted);
    // Invalid, yet with no code, reason or score. ExpectOutcome cannot express that, since it
    // takes an empty reason to mean a valid state.
    EXPECT_TRUE(late.state.IsInvalid());
    EXPECT_EQ(late.state.GetRejectCode(), 0);
    EXPECT_EQ(late.state.GetRejectReason(), "");
    EXPECT_EQ(Score(late.state), 0);
}

// Before the zerocoin start the transaction checks let a mint output pass; the mint rules
// refuse one that is no coin with a score and no reason for the sender, and the score's
// line keeps the coin check's words.
TEST_F(MemPoolAcceptTest, AMintOutputThatIsNoCoinKeepsItsReasonForTheLog)
{
    FakeSporkSource sporks;
    ScopedSeam installSporks(SetSporkSource, sporks);
    sporks.mapValues[SPORK_16_ZEROCOIN_MAINTENANCE_MODE] = 4070908800LL;
    ScopedPublicSpendHeight publicSpendHeight(1000);
    const int nStartHeightWas = Params().ZerocoinStartHeight();
    // Moves the start above the tip, so the mint is still before it. The old value is put back
    // right after the call, ahead of the expectations.
    ModifiableParams()->SetZerocoinStartHeight(1000);

    // No zerocoin chain state is installed: no output is a coin.
    const CTransaction mint(
        Spend(Outputs(FundKey(2 * COIN)), {CTxOut(COIN, CScript() << OP_ZEROCOINMINT << valtype(8, 2))}));
    const Outcome outcome = Accept(mint);
    ModifiableParams()->SetZerocoinStartHeight(nStartHeightWas);
    EXPECT_FALSE(outcome.fAccepted);
    // The sender gets the full score with code 0 and an empty reason. The cause is kept apart in
    // the log reason, checked last.
    EXPECT_EQ(Score(outcome.state), 100);
    EXPECT_EQ(outcome.state.GetRejectCode(), 0);
    EXPECT_EQ(outcome.state.GetRejectReason(), "");
    EXPECT_EQ(outcome.state.GetLogReason(), "zerocoin chain state is not available");
}

// One coin value per pool: not twice in a transaction, not in a second pool transaction
// (both would be mined, the supply counting the coin twice); free again once its minter
// leaves the pool.
TEST_F(MemPoolAcceptTest, ZerocoinMintOfACoinValueThePoolHolds)
{
    FakeZerocoinChecks zerocoin;
    ScopedSeam installZerocoin(SetZerocoinChecks, zerocoin);
    FakeZerocoinBlockState blockState;
    ScopedSeam installBlockState(SetZerocoinBlockState, blockState);
    FakeSporkSource sporks;
    ScopedSeam installSporks(SetSporkSource, sporks);
    sporks.mapValues[SPORK_16_ZEROCOIN_MAINTENANCE_MODE] = 4070908800LL;
    ScopedPublicSpendHeight publicSpendHeight(1000);
    mempool.SetCheckPool(true);

    const CTxOut coin = FakeZerocoinMintOutput(1, 7);
    // Each transaction has its own funding coin, so no two share an input. A refusal among them
    // can only come from the coin value, which differs in the last one alone.
    const CTransaction first(Spend(Outputs(FundKey(2 * COIN)), {coin}));
    const CTransaction second(Spend(Outputs(FundKey(2 * COIN)), {coin}));
    const CTransaction twice(Spend(Outputs(FundKey(3 * COIN)), {coin, coin}));
    const CTransaction other(Spend(Outputs(FundKey(2 * COIN)), {FakeZerocoinMintOutput(1, 8)}));

    // Refused as the mint rules refuse: invalid, code 0, no score.
    const auto expectRefused = [this](const CTransaction& tx, const std::string& strLogged) {
        LogCapture log;
        const Outcome outcome = Accept(tx);
        EXPECT_FALSE(outcome.fAccepted);
        EXPECT_TRUE(outcome.state.IsInvalid());
        EXPECT_EQ(outcome.state.GetRejectCode(), 0);
        EXPECT_EQ(Score(outcome.state), 0);
        EXPECT_NE(log.TakeLog().find(strLogged), std::string::npos) << strLogged;
    };
    // Tried while the pool is still empty, so the clash can only be between the transaction's own
    // two outputs.
    expectRefused(twice, "is minted twice in tx " + twice.GetHash().GetHex());
    ASSERT_TRUE(Accept(first).fAccepted);
    expectRefused(second, "is already minted by tx " + first.GetHash().GetHex() + " in the pool");
    // A spend minting its change: the same one copy per pool.
    CMutableTransaction spend;
    spend.vin.push_back(FakeZerocoinSpendInput(5, 1));
    spend.vout = {coin, CTxOut(3 * COIN, scriptKey)};
    expectRefused(CTransaction(spend), "is already minted by tx " + first.GetHash().GetHex() + " in the pool");
    {
        LOCK(cs_main);
        // The refused spend must leave nothing in the map of spends, where an accepted one gets an
        // entry.
        EXPECT_TRUE(mapZerocoinspends.empty());
    }
    EXPECT_TRUE(Accept(other).fAccepted) << "another coin value";
    EXPECT_EQ(mempool.Size(), 2u);
    {
        LOCK(cs_main);
        mempool.Check(pcoinsTip);
    }

    // A block minting the value drops the pool's minter; the copy may enter then.
    std::list<CTransaction> removed;
    // An empty block mints nothing, so nothing may leave the pool.
    mempool.RemoveMints(BlockZerocoinMints(CBlock()), removed);
    EXPECT_TRUE(removed.empty());
    CBlock block;
    // The block holds the second minter while the pool holds the first. They match only by coin
    // value, so the removal has to go by value and not by transaction hash.
    block.vtx.push_back(second);
    mempool.RemoveMints(BlockZerocoinMints(block), removed);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed.front().GetHash(), first.GetHash());
    uint256 hashMinter;
    EXPECT_FALSE(mempool.LookupMint(FakeMintValue(coin), hashMinter));
    // Possible because the block was only handed to RemoveMints and never joined the chain, so the
    // value is free both there and in the pool.
    EXPECT_TRUE(Accept(second).fAccepted);
    EXPECT_TRUE(mempool.LookupMint(FakeMintValue(coin), hashMinter));
    EXPECT_EQ(hashMinter, second.GetHash());
    LOCK(cs_main);
    mempool.Check(pcoinsTip);
    // Turns off the checking enabled at the start of this test.
    mempool.SetCheckPool(false);
}

// Without the zerocoin chain state every zerocoin transaction is refused.
TEST_F(MemPoolAcceptTest, ZerocoinRefusedWhileUnbuilt)
{
    // Keeps the public-spend height above the tip. Past it a mint is refused with an empty reason,
    // so the "bad-tx" expected below shows that another rule answered.
    ScopedPublicSpendHeight publicSpendHeight(1000);
    CMutableTransaction mint =
        Spend(Outputs(FundKey(2 * COIN)), {CTxOut(COIN, CScript() << OP_ZEROCOINMINT << valtype(8, 2))});
    Outcome outcome = Accept(CTransaction(mint));
    EXPECT_FALSE(outcome.fAccepted);
    EXPECT_EQ(outcome.state.GetRejectReason(), "bad-tx");
}

// Like AcceptRow, but with the free-relay limit as the only option; the loop leaves the absurd-fee
// and mixing arguments at their defaults.
struct AcceptableRow {
    const char* name;
    std::function<CTransaction()> make;
    bool fLimitFree;
    Expected expected;
};

// Mirrors the acceptance table for the check that stores nothing. The rows that differ show its
// narrower scope: it ignores scripts, versions and signatures, and passes on CheckTransaction's
// own reason and score.
TEST_F(MemPoolAcceptTest, AcceptableInputsTable)
{
    const std::vector<AcceptableRow> rows = {
        {"paying the fee", [this] { return PaidSpend(); }, true, true, false, "", 0, 0},
        {"already in the pool", [this] { return PooledPaidSpend(); }, false, false, false, "", 0, 0},
        {"missing inputs",
         [this] {
             CMutableTransaction mtx;
             mtx.vin.emplace_back(COutPoint(ArithHash(888), 1));
             mtx.vout.emplace_back(COIN, scriptKey);
             return CTransaction(mtx);
         },
         false, false, true, "", 0, 0},
        {"spends what a pool transaction spends", [this] { return PoolConflictSpend(); }, false, false, false, "", 0, 0},
        {"spends a pool transaction's output",
         [this] {
             const CTransaction parent = PaidSpend();
             EXPECT_TRUE(Accept(parent).fAccepted);
             return CTransaction(Spend({{parent, 0}}, {CTxOut(parent.vout[0].nValue - 10000, scriptKey)}));
         },
         false, true, false, "", 0, 0},
        {"8,000 signature operations", [this] { return SigOpsSpend(8000); }, false, true, false, "", 0, 0},
        {"8,001 signature operations", [this] { return SigOpsSpend(8001); }, false, false, false,
         "bad-txns-too-many-sigops", REJECT_NONSTANDARD, 0},
        {"invalid scripts are not looked at",
         [this] {
             CMutableTransaction mtx = Spend(Outputs(FundKey(COIN)), {CTxOut(COIN - 10000, scriptKey)});
             // Replaces a good signature with one that could not satisfy the key-hash output. It
             // is accepted all the same, which shows that no script is run.
             mtx.vin[0].scriptSig = CScript() << OP_0;
             return CTransaction(mtx);
         },
         false, true, false, "", 0, 0},
        {"free without the fee limit still needs priority",
         [this] { return PaidSpend(COIN, 0, TipHeight()); }, false, false, false, "insufficient priority",
         REJECT_INSUFFICIENTFEE, 0},
        {"too big to be free", [this] { return BigSpend(0); }, true, false, false, "insufficient fee",
         REJECT_INSUFFICIENTFEE, 0},
        {"coinbase",
         [] {
             CMutableTransaction mtx;
             mtx.vin.emplace_back(COutPoint(), CScript() << OP_0 << OP_0);
             mtx.vout.emplace_back(COIN, CScript() << OP_TRUE);
             return CTransaction(mtx);
         },
         false, false, false, "coinbase", REJECT_INVALID, 100},
        {"fails CheckTransaction as CheckTransaction says",
         [this] { return CTransaction(Spend(Outputs(FundKey(COIN)), {})); }, false, false, false,
         "bad-txns-vout-empty", REJECT_INVALID, 10},
        // Non-standard and non-final transactions are not its business.
        {"non-standard version",
         [this] {
             // Left unsigned as well as given version 2: neither is examined here, so the fee and
             // the inputs decide.
             const CTransaction funding = FundKey(COIN);
             CMutableTransaction mtx;
             mtx.nVersion = 2;
             mtx.vin.emplace_back(funding.GetHash(), 0);
             mtx.vout.emplace_back(COIN - 10000, scriptKey);
             return CTransaction(mtx);
         },
         false, true, false, "", 0, 0},
    };

    for (const AcceptableRow& row : rows) {
        SCOPED_TRACE(row.name);
        mempool.Clear();
        const CTransaction tx = row.make();
        const unsigned long nPoolBefore = mempool.Size();
        ExpectOutcome(Acceptable(tx, row.fLimitFree), row.expected);
        // It never stores anything.
        EXPECT_EQ(mempool.Size(), nPoolBefore);
    }
}

TEST_F(MemPoolAcceptTest, AcceptableInputsPrioritisesMixingBroadcastsEvenWhenRefused)
{
    // Half the coin goes to the fee, far beyond the absurd limit for a transaction this small.
    CMutableTransaction mtx = TrueSpend(COIN, {CTxOut(COIN / 2, scriptKey)});
    const CTransaction tx(mtx);
    // An absurd fee, refused only after the prioritisation.
    const Outcome outcome = Acceptable(tx, false, true, true);
    EXPECT_FALSE(outcome.fAccepted);
    // As with Accept, the absurd-fee refusal leaves the state valid. The deltas checked below are
    // still in the pool, so a refusal does not take the prioritisation back.
    EXPECT_TRUE(outcome.state.IsValid());
    double dPriority = 0;
    CAmount nFee = 0;
    mempool.ApplyDeltas(tx.GetHash(), dPriority, nFee);
    EXPECT_EQ(dPriority, 1000.0);
    EXPECT_EQ(nFee, COIN / 10);
}

TEST_F(MemPoolAcceptTest, AcceptableInputsHasItsOwnLimiter)
{
    SetOption("-limitfreerelay", "1");
    SetOption("-relaypriority", "0");
    // Moves the clock far ahead so that whatever earlier tests counted has decayed before the loop
    // fills the limiter.
    SetMockedTime(GetTimeOrMock() + 20000000);
    // Fill the pool's limiter; the input test's own one is untouched by it.
    Outcome outcome;
    // The first round must run although no outcome has been accepted yet; after that the loop
    // stops at the first refusal, keeping its reason.
    for (int i = 0; i < 200 && (i == 0 || outcome.fAccepted); i++)
        outcome = Accept(CTransaction(TrueSpend(COIN, {CTxOut(COIN, scriptKey)})), {true, false, false});
    // Confirms that the pool's limiter really is full. Otherwise the acceptance below would prove
    // nothing about separate counters.
    ASSERT_EQ(outcome.state.GetRejectReason(), "rate limited free transaction");
    EXPECT_TRUE(Acceptable(CTransaction(TrueSpend(COIN, {CTxOut(COIN, scriptKey)})), true).fAccepted);
}

} // namespace
