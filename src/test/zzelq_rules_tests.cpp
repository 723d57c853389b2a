// The zerocoin rules on real coins: public spends built, parsed and validated, the
// context-free spend and mint checks, and the rules against a height on the
// regression-test and main networks.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "blockrecords.h"
#include "blockstakechecks.h"
#include "chainstate.h"
#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "streams.h"
#include "sync.h"
#include "test/util/outputcapture.h"
#include "textformat.h"
#include "utilmoneystr.h"
#include "test/util/setup.h"
#include "test/zerocoinchaincoins.h"
#include "test/zerocoinspends.h"
#include "validationstate.h"
#include "version.h"
#include "wallet/zerocoinmint.h"
#include "zzelq/publiccoinspend.h"
#include "zzelq/zerocoinchainstate.h"
#include "zzelq/zerocoinchecks.h"
#include "zzelq/zerocoinlookups.h"
#include "zzelq/zerocoinrecords.h"
#include "zzelq/zerocoinrules.h"

using namespace zzelq;

namespace
{

/** The memory pool as lookups see it: the transactions given. Installed for its lifetime. */
class FakePoolTxSource : public CMempoolTxSource
{
public:
    // Keyed by each transaction's own hash, so a tampered copy is a separate entry and adding the
    // same transaction twice leaves one.
    std::map<uint256, CTransaction> mapTx;
    FakePoolTxSource() { SetMempoolTxSource(this); }
    // Clears the global source instead of putting an earlier one back, so two of these must not
    // overlap in lifetime: the end of either leaves lookups with no pool.
    ~FakePoolTxSource() override { SetMempoolTxSource(nullptr); }
    bool Lookup(const uint256& hash, CTransaction& tx) const override
    {
        // A miss returns false and leaves tx as the caller passed it; a hit copies the stored
        // transaction out.
        const auto it = mapTx.find(hash);
        if (it == mapTx.end())
            return false;
        tx = it->second;
        return true;
    }
    void Add(const CTransaction& tx) { mapTx[tx.GetHash()] = tx; }
};

/** A mint transaction of a test coin and a transaction spending it publicly. */
struct PublicSpendCase {
    CTransaction txMint;
    CTransaction txSpend;
    // Wallet-style record of the coin, naming txMint's hash and output 0; createInput builds the
    // spending input from it, and its key pair can sign a changed spend again.
    CZerocoinMint mint;
};

/** Spends the coin (output 0 of a mint transaction) into vout; the spend signs vout. */
PublicSpendCase MakePublicSpend(const zerocoin::PrivateCoin& coin, const std::vector<CTxOut>& vout)
{
    CMutableTransaction txMint;
    // The outpoint is made up and nothing looks it up; it just gives the mint transaction an
    // input.
    txMint.vin.push_back(CTxIn(uint256(0xabc), 0));
    txMint.vout.push_back(CTxOut(ZerocoinDenominationToAmount(coin.GetPublicCoin().GetDenomination()),
                                 ZerocoinMintScript(coin.GetPublicCoin().GetValue())));
    // The mint transaction must be complete here, because its hash goes into the mint record;
    // txSpend stays empty until its input has been made.
    PublicSpendCase c{CTransaction(txMint), CTransaction(), MintRecordOf(coin, txMint.GetHash(), 0)};
    CMutableTransaction txSpend;
    // The outputs must be in place before createInput: the hash handed to it is that of the
    // transaction with its outputs and no inputs, and a later change to an output breaks the
    // spend.
    txSpend.vout = vout;
    CTxIn in;
    // A failure here is recorded against the running test but does not stop it, so the case would
    // still be returned with an unusable input.
    EXPECT_TRUE(createInput(in, c.mint, txSpend.GetHash()));
    txSpend.vin.push_back(in);
    c.txSpend = CTransaction(txSpend);
    return c;
}

std::vector<CTxOut> PayTo(CAmount nValue)
{
    return {CTxOut(nValue, CScript() << OP_TRUE)};
}

PublicCoinSpend Parsed(const PublicSpendCase& c)
{
    // Parses against output 0 of the mint transaction, the one MakePublicSpend fills. A parse
    // failure is reported, and the spend is returned all the same.
    PublicCoinSpend spend(ZerocoinParamsV2());
    EXPECT_TRUE(parseCoinSpend(c.txSpend.vin[0], c.txSpend, c.txMint.vout[0], spend));
    return spend;
}

} // namespace

class PublicSpendTest : public BasicTestingSetup
{
protected:
    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }
    void SetUp() override
    {
        BasicTestingSetup::SetUp();
        // Runs after the base setup, and TearDown undoes the two in the opposite order, so the
        // zerocoin state is installed only while the base environment exists.
        InstallZerocoinChainState();
    }
    void TearDown() override
    {
        RemoveZerocoinChainState();
        BasicTestingSetup::TearDown();
    }
};

TEST_F(PublicSpendTest, BuiltSpendParsesAndValidates)
{
    const PublicSpendCase c = MakePublicSpend(TestCoins().v2[0], PayTo(10 * COIN));
    const PublicCoinSpend spend = Parsed(c);
    EXPECT_EQ(spend.GetSerial(), TestCoins().v2[0].GetSerialNumber());
    EXPECT_EQ(spend.GetDenomination(), ZQ_TEN);
    EXPECT_EQ(spend.GetVersion(), 3);
    // The input's sequence number carries the denomination: 10 for a ten coin, not a relative
    // lock.
    EXPECT_EQ(c.txSpend.vin[0].nSequence, 10u);
    EXPECT_TRUE(spend.validate());
    PublicCoinSpend validated(ZerocoinParamsV2());
    EXPECT_TRUE(validateInput(c.txSpend.vin[0], c.txMint.vout[0], c.txSpend, validated));
    // The accumulator plays no part.
    const zerocoin::Accumulator accumulator(ZerocoinParamsV2(), ZQ_TEN);
    // This accumulator has had nothing added to it, yet Verify succeeds: a public spend is proved
    // by its revealed commitment and its signature.
    EXPECT_TRUE(spend.Verify(accumulator, false));
}

TEST_F(PublicSpendTest, TamperedSpendsFail)
{
    const PublicSpendCase c = MakePublicSpend(TestCoins().v2[0], PayTo(10 * COIN));
    {
        LogCapture log;
        PublicCoinSpend spend = Parsed(c);
        // One step in randomness opens a different commitment from the one in the mint output. The
        // expected text is the commitment failure, although the old signature no longer fits
        // either.
        spend.randomness += CBigNum(1);
        EXPECT_FALSE(spend.validate());
        EXPECT_NE(log.TakeLog().find("validate: commitments values are not equal"), std::string::npos);
    }
    {
        // Another output after signing: the signed outputs hash no longer matches.
        CMutableTransaction tx(c.txSpend);
        // The value drops by the smallest unit, from 10 * COIN to 10 * COIN - 1. Parsing still
        // succeeds, because it takes the outputs as they now are; the mismatch shows up when the
        // signature is checked.
        tx.vout[0].nValue -= 1;
        PublicCoinSpend spend(ZerocoinParamsV2());
        ASSERT_TRUE(parseCoinSpend(tx.vin[0], CTransaction(tx), c.txMint.vout[0], spend));
        LogCapture log;
        EXPECT_FALSE(spend.validate());
        EXPECT_NE(log.TakeLog().find("validate: signature invalid"), std::string::npos);
    }
    {
        // Pointed at another output of the same value: the signature covers the outpoint.
        CMutableTransaction tx(c.txSpend);
        // The parser is still given the real minted output, so coin and value agree as before, and
        // the outpoint index, 0 turned into 1, is the one thing that differs.
        tx.vin[0].prevout.n = 1;
        PublicCoinSpend spend(ZerocoinParamsV2());
        ASSERT_TRUE(parseCoinSpend(tx.vin[0], CTransaction(tx), c.txMint.vout[0], spend));
        EXPECT_FALSE(spend.validate());
    }
    {
        // A sequence saying 5 while the minted output holds 10.
        CMutableTransaction tx(c.txSpend);
        // validateInput compares the sequence with the value of the output being spent, so this
        // case goes through it and not through parseCoinSpend and validate as the ones above do.
        tx.vin[0].nSequence = 5;
        PublicCoinSpend spend(ZerocoinParamsV2());
        LogCapture log;
        EXPECT_FALSE(validateInput(tx.vin[0], c.txMint.vout[0], CTransaction(tx), spend));
        EXPECT_NE(log.TakeLog().find("input nSequence different to prevout value"), std::string::npos);
    }
}

// Randomness is taken modulo the group order: numbers far longer than it (one or many
// blocks of limbs, of either sign) that are congruent to the coin's randomness validate
// once signed, and one off by 1 does not.
TEST_F(PublicSpendTest, RandomnessCountsModuloTheGroupOrder)
{
    const PublicSpendCase c = MakePublicSpend(TestCoins().v2[0], PayTo(10 * COIN));
    // The order of the group the coin's commitment lives in. Exponents that differ by a multiple
    // of it give the same commitment.
    const CBigNum& q = ZerocoinParamsV2()->coinCommitmentGroup.groupOrder;
    CKey key;
    ASSERT_TRUE(c.mint.GetKeyPair(key));
    // Each row adds nSign * q * 2^nShift + nOffset to the randomness. Offset 0 keeps the residue
    // and must validate; offset 1 moves it by one and must fail, whatever the sign of the
    // multiple.
    const struct {
        unsigned int nShift;
        int nSign;
        int nOffset;
        bool fValid;
    } cases[] = {
        {0, 1, 0, true}, {100, 1, 0, true}, {4096, 1, 0, true}, {40000, 1, 0, true},
        {40000, -1, 0, true}, {300, -1, 0, true}, {40000, 1, 1, false}, {40000, -1, 1, false},
    };
    for (const auto& tc : cases) {
        PublicCoinSpend spend = Parsed(c);
        // With small numbers: for q = 11 and a shift of 3 the multiple is 88, so a randomness of 4
        // becomes 92 or -84, and both are still 4 modulo 11. With an offset of 1 they become 93
        // and -83, which are 5.
        const CBigNum bnMultiple = q * (CBigNum(1) << tc.nShift);
        spend.randomness = spend.randomness + CBigNum(tc.nOffset) + (tc.nSign > 0 ? bnMultiple : -bnMultiple);
        // The new randomness needs a new signature. Without it the rows meant to pass would fail
        // on the signature, and the failing rows would not show that the commitment check caught
        // them.
        ASSERT_TRUE(key.Sign(spend.GetSignatureHash(), spend.vchSig));
        LogCapture log;
        EXPECT_EQ(spend.validate(), tc.fValid) << tc.nShift << " " << tc.nSign << " " << tc.nOffset;
    }
}

TEST_F(PublicSpendTest, PayloadKeyOfSeventyBytesParsesAsInvalidKey)
{
    const PublicSpendCase c = MakePublicSpend(TestCoins().v2[0], PayTo(10 * COIN));
    PublicCoinSpend spend = Parsed(c);
    // Rebuilds the payload by hand in the order the parser reads it: version, serial, randomness,
    // public key with its length, signature. The key is the only field changed.
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << spend.version << spend.serial << spend.randomness;
    // A serialized public key has at most 65 bytes, so a length of 70 cannot be a key. The reader
    // has to consume all 70 bytes even so, or the signature after them would be read from the
    // wrong place.
    WriteCompactSize(ss, 70);
    for (int i = 0; i < 70; ++i)
        ss << static_cast<uint8_t>(2);
    ss << spend.vchSig;
    CMutableTransaction tx(c.txSpend);
    tx.vin[0].scriptSig = CScript() << OP_ZEROCOINPUBLICSPEND;
    // The payload's size is pushed as a number and the payload follows as raw bytes, not as a
    // script push, which is why it is inserted at the end and not streamed in.
    tx.vin[0].scriptSig.PushInt64(static_cast<int64_t>(ss.size()));
    tx.vin[0].scriptSig.insert(tx.vin[0].scriptSig.end(), ss.begin(), ss.end());
    PublicCoinSpend reparsed(ZerocoinParamsV2());
    // An oversized key is no parse error: parsing succeeds with a key marked invalid, and it is
    // left to validate to refuse the spend.
    ASSERT_TRUE(parseCoinSpend(tx.vin[0], CTransaction(tx), c.txMint.vout[0], reparsed));
    EXPECT_FALSE(reparsed.pubkey.IsValid());
    EXPECT_FALSE(reparsed.validate());

    // A payload cut short throws the stream's failure.
    tx.vin[0].scriptSig.resize(20);
    // Twenty bytes leave the opcode, the size and the beginning of the payload. parseCoinSpend
    // lets the stream's exception out instead of returning false, so a direct caller has to be
    // ready for it.
    EXPECT_THROW(parseCoinSpend(tx.vin[0], CTransaction(tx), c.txMint.vout[0], reparsed), std::ios_base::failure);
}

TEST_F(PublicSpendTest, ParseThroughTheChainScoresAsTheRulesSay)
{
    const PublicSpendCase c = MakePublicSpend(TestCoins().v2[0], PayTo(10 * COIN));
    PublicCoinSpend spend(ZerocoinParamsV2());
    {
        // The previous transaction is nowhere: 100 from the lookup, 100 from the parser.
        CValidationState state;
        EXPECT_FALSE(ParseZerocoinPublicSpend(c.txSpend.vin[0], c.txSpend, state, spend));
        int nDoS = 0;
        EXPECT_TRUE(state.IsInvalid(nDoS));
        // Scores add up within one state: the lookup's 100 and the parser's 100 make 200. The
        // cases below therefore start with a fresh state.
        EXPECT_EQ(nDoS, 200);
        EXPECT_EQ(state.GetRejectReason(), "");
        EXPECT_EQ(state.GetLogReason(), "public zerocoin spend prev output not found");
    }
    // Created only after the missing-transaction case, which relies on there being no pool to find
    // the mint in.
    FakePoolTxSource pool;
    CMutableTransaction txPlain(c.txMint);
    // Changing the script changes the transaction's hash, so the spend's outpoint has to be
    // pointed at the new hash below for the lookup to find this output.
    txPlain.vout[0].scriptPubKey = CScript() << OP_TRUE;
    pool.Add(CTransaction(txPlain));
    CMutableTransaction txSpend(c.txSpend);
    txSpend.vin[0].prevout.hash = txPlain.GetHash();
    {
        // The previous output is no mint: reject code 16, no score.
        CValidationState state;
        EXPECT_FALSE(ParseZerocoinPublicSpend(txSpend.vin[0], CTransaction(txSpend), state, spend));
        int nDoS = 0;
        EXPECT_TRUE(state.IsInvalid(nDoS));
        EXPECT_EQ(nDoS, 0);
        EXPECT_EQ(state.GetRejectCode(), REJECT_INVALID);
        EXPECT_EQ(state.GetRejectReason(), "bad-txns-invalid-zzelq");
    }
    // The real mint joins the plain one under its own hash, so the untouched spend now finds its
    // coin.
    pool.Add(c.txMint);
    CValidationState state;
    EXPECT_TRUE(ParseZerocoinPublicSpend(c.txSpend.vin[0], c.txSpend, state, spend));
}

// --- the context-free spend check, on public spends -----------------------------------

class CheckZerocoinSpendTest : public PublicSpendTest
{
protected:
    // As a fixture member it is installed before SetUp runs and removed after TearDown, so lookups
    // can see it throughout the test.
    FakePoolTxSource pool;

    /** CheckZerocoinSpend through the installed checks; the score and the log. */
    bool Check(const CTransaction& tx, int& nDoS, std::string& strLog, bool fVerify = true)
    {
        LogCapture log;
        CValidationState state;
        const bool fResult = ::CheckZerocoinSpend(tx, fVerify, state, false);
        state.IsInvalid(nDoS);
        strLogReason = state.GetLogReason();
        strLog = log.TakeLog();
        return fResult;
    }

    std::string strLogReason; // of the last Check

};

TEST_F(CheckZerocoinSpendTest, RulesAndTheirTexts)
{
    // Two different coins of the same denomination, so one's output can stand in for the other's
    // below without changing the redeemed value.
    const PublicSpendCase honest = MakePublicSpend(TestCoins().v2[0], PayTo(10 * COIN));
    const PublicSpendCase second = MakePublicSpend(TestCoins().v2[1], PayTo(10 * COIN));
    pool.Add(honest.txMint);
    pool.Add(second.txMint);
    int nDoS = 0;
    std::string strLog;
    EXPECT_TRUE(Check(honest.txSpend, nDoS, strLog));
    EXPECT_EQ(nDoS, 0);

    struct Case {
        const char* pszName;
        CTransaction tx;
        const char* pszText;
    };
    std::vector<Case> cases;
    {
        // Outputs above the redeemed value: 10.5 against 10.
        const PublicSpendCase c = MakePublicSpend(TestCoins().v2[0], PayTo(10 * COIN + COIN / 2));
        // The spend is built over the larger output, so its signature covers it and the value rule
        // is what fails.
        cases.push_back({"overspend", c.txSpend, "Transaction spend more than was redeemed in zerocoins"});
    }
    {
        // Three outputs of 1 total 3, well under the 10 redeemed, so the count of non-mint outputs
        // is what breaks the rules: 3 against at most 2.
        std::vector<CTxOut> vout(3, CTxOut(COIN, CScript() << OP_TRUE));
        const PublicSpendCase c = MakePublicSpend(TestCoins().v2[0], vout);
        cases.push_back({"three plain outputs", c.txSpend,
                         "over two non-mint outputs in a zerocoinspend transaction"});
    }
    {
        CMutableTransaction tx(honest.txSpend);
        tx.vin[0].nSequence = 5;
        cases.push_back({"sequence", CTransaction(tx), "Zerocoinspend nSequence denomination does not match CoinSpend"});
    }
    {
        CMutableTransaction tx(honest.txSpend);
        // The lock time is part of the transaction hash the spend signed, so going from 0 to 1
        // breaks the match although inputs and outputs are the same.
        tx.nLockTime = 1;
        cases.push_back(
            {"lock time", CTransaction(tx), "Zerocoinspend does not use the same txout that was used in the SoK"});
    }
    {
        CMutableTransaction tx(honest.txSpend);
        // Two copies redeem 20 on paper against outputs of 10, so the value rule holds and the
        // repeated serial is caught by its own rule.
        tx.vin.push_back(tx.vin[0]);
        cases.push_back({"serial twice", CTransaction(tx), "Zerocoinspend serial is used twice in the same tx"});
    }
    {
        CMutableTransaction tx(honest.txSpend);
        tx.vin[0].prevout.hash = uint256(0xdead);
        cases.push_back({"missing mint", CTransaction(tx), "public zerocoin spend prev output not found"});
    }
    {
        CMutableTransaction tx(honest.txSpend);
        // The second coin's mint is in the pool and is also worth 10, so the lookup and the
        // denomination agree; the commitment found there belongs to another serial and
        // verification fails.
        tx.vin[0].prevout = second.txSpend.vin[0].prevout;
        cases.push_back({"another coin's output", CTransaction(tx), "public zerocoin spend did not verify"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_FALSE(Check(c.tx, nDoS, strLog));
        EXPECT_NE(strLog.find(c.pszText), std::string::npos) << strLog;
        // A missing mint is scored twice, once by the lookup and once by the parser, hence 200;
        // the other cases score 100.
        EXPECT_EQ(nDoS, std::string(c.pszName) == "missing mint" ? 200 : 100);
        // The sender is told no reason; the score's line gives the check's text.
        EXPECT_NE(strLogReason.find(c.pszText), std::string::npos) << strLogReason;
    }

    // A coin stake may pay out more than it redeems.
    const PublicSpendCase over = MakePublicSpend(TestCoins().v2[0], PayTo(10 * COIN + COIN / 2));
    CMutableTransaction stake(over.txSpend);
    // An empty first output followed by a paying one is the shape that marks a coin stake.
    stake.vout.insert(stake.vout.begin(), CTxOut(0, CScript()));
    // The check still fails, because the inserted output is not among those the spend signed. What
    // the stake is excused from is the value rule, so the test looks for the absence of that
    // rule's text.
    EXPECT_FALSE(Check(CTransaction(stake), nDoS, strLog));
    EXPECT_EQ(strLog.find("spend more than was redeemed"), std::string::npos);
}

TEST_F(CheckZerocoinSpendTest, MalformedPrivateSpendScoresInsteadOfThrowing)
{
    CMutableTransaction tx;
    CTxIn txin;
    txin.scriptSig << OP_ZEROCOINSPEND;
    // The bytes after the opcode end before a whole spend could be read, so reading it fails
    // partway and the check has to turn that into a rejection.
    txin.scriptSig.insert(txin.scriptSig.end(), {0x02, 0x10, 0x00, 0x01, 0x02});
    txin.nSequence = 10;
    tx.vin.push_back(txin);
    tx.vout = PayTo(COIN);
    CValidationState state;
    // Called with verification off, so the rejection comes from reading the spend and not from
    // checking a proof.
    EXPECT_FALSE(::CheckZerocoinSpend(CTransaction(tx), false, state, false));
    int nDoS = 0;
    EXPECT_TRUE(state.IsInvalid(nDoS));
    EXPECT_EQ(nDoS, 100);
    EXPECT_EQ(state.GetRejectReason(), "bad-txns-invalid-zzelq");
    // A script too short to hold a spend is malformed the same way.
    tx.vin[0].scriptSig = CScript() << OP_ZEROCOINSPEND;
    CValidationState stateShort;
    EXPECT_FALSE(::CheckZerocoinSpend(CTransaction(tx), false, stateShort, false));
    EXPECT_EQ(stateShort.GetRejectReason(), "bad-txns-invalid-zzelq");
}

TEST_F(CheckZerocoinSpendTest, MintOutputs)
{
    const zerocoin::PublicCoin& coin = TestCoins().v2[0].GetPublicCoin();
    const char* const pszNoCoin = "CheckZerocoinMint(): TxOutToPublicCoin() failed";
    // Value and script must both make sense: 2 and 1.5 are not denominations, so no coin can be
    // formed from those outputs even though the script is good, and the last row has a good value
    // but no coin in its script.
    const struct {
        CAmount nValue;
        CScript script;
        bool fValid;
        const char* pszLogReason;
    } cases[] = {
        {10 * COIN, ZerocoinMintScript(coin.GetValue()), true, ""},
        {2 * COIN, ZerocoinMintScript(coin.GetValue()), false, pszNoCoin},
        {COIN + COIN / 2, ZerocoinMintScript(coin.GetValue()), false, pszNoCoin},
        // The coin's odd prime plus one: even, so never a prime (plus two is a prime now and
        // then, for a coin drawn at random).
        {10 * COIN, ZerocoinMintScript(coin.GetValue() + CBigNum(1)), false,
         "CheckZerocoinMint() : PubCoin does not validate"},
        {10 * COIN, CScript() << OP_ZEROCOINMINT << OP_1, false, pszNoCoin},
    };
    for (const auto& c : cases) {
        CValidationState state;
        const CTxOut txout(c.nValue, c.script);
        EXPECT_EQ(CheckZerocoinMint(CTransaction(), txout, state), c.fValid) << FormatAmount(c.nValue);
        int nDoS = 0;
        state.IsInvalid(nDoS);
        // A lower bound: a rejected output must score at least 100, while an accepted one merely
        // must not be negative.
        EXPECT_GE(nDoS, c.fValid ? 0 : 100);
        if (!c.fValid) {
            EXPECT_EQ(state.GetLogReason(), c.pszLogReason);
        }
    }
}

// --- the rules against a height --------------------------------------------------------

namespace
{

/** A private spend of test coin 1 with the given spend type (proved once per program). */
const zerocoin::CoinSpend& PrivateSpend(zerocoin::SpendType type)
{
    // Both spends are built on the first call, whichever type is asked for, because proving is
    // slow; later calls return references to the same objects. They spend the same coin and so
    // share its serial.
    static const zerocoin::CoinSpend spendSpend =
        MakeSpend(ZerocoinParamsV2(), ZerocoinParamsV2(), TestCoins().v2[1], zerocoin::SPEND).spend;
    static const zerocoin::CoinSpend spendStake =
        MakeSpend(ZerocoinParamsV2(), ZerocoinParamsV2(), TestCoins().v2[1], zerocoin::STAKE).spend;
    return type == zerocoin::SPEND ? spendSpend : spendStake;
}

} // namespace

class ContextualRulesTest : public BasicTestingSetup
{
};

TEST_F(ContextualRulesTest, HeightTable)
{
    const PublicSpendCase c = MakePublicSpend(TestCoins().v2[0], PayTo(10 * COIN));
    PublicCoinSpend publicSpend(ZerocoinParamsV2());
    ASSERT_TRUE(parseCoinSpend(c.txSpend.vin[0], c.txSpend, c.txMint.vout[0], publicSpend));
    // A copy, because PrivateSpend returns a shared object and lowering its version in place would
    // spoil it for later tests.
    zerocoin::CoinSpend version1 = PrivateSpend(zerocoin::SPEND);
    version1.version = 1;
    const CTransaction txPlain(c.txSpend);

    enum Kind { PUBLIC, PRIVATE_TYPE0, PRIVATE_TYPE1, VERSION1 };
    // The two checks are judged apart and may disagree: a public spend at regression-test height
    // 299 fails the enforcement check but passes the contextual one, while a type-1 spend at 320
    // does the reverse. Rows on both sides of a switch pin its height: a type-0 spend is accepted
    // at 349 and refused at 350, and on the main network the change falls between 0 and 1.
    const struct {
        CBaseChainParams::Network network;
        int nHeight;
        Kind kind;
        bool fEnforced; // CheckPublicCoinSpendEnforced
        bool fContextual;
        const char* pszText; // of the failing rule, or ""
    } cases[] = {
        {CBaseChainParams::REGTEST, 299, PUBLIC, false, true, "public spend enforcement not activated"},
        {CBaseChainParams::REGTEST, 299, PRIVATE_TYPE1, true, true, ""},
        {CBaseChainParams::REGTEST, 300, PRIVATE_TYPE0, true, true, ""},
        {CBaseChainParams::REGTEST, 320, PRIVATE_TYPE1, true, false, "without the correct spend type"},
        {CBaseChainParams::REGTEST, 349, PRIVATE_TYPE0, true, true, ""},
        {CBaseChainParams::REGTEST, 350, PRIVATE_TYPE0, false, true, "older zc spend version"},
        {CBaseChainParams::REGTEST, 350, PUBLIC, true, true, ""},
        {CBaseChainParams::REGTEST, 350, VERSION1, false, false, "v1 serial spend not spendable"},
        {CBaseChainParams::MAIN, 0, PRIVATE_TYPE1, true, true, ""},
        {CBaseChainParams::MAIN, 0, PUBLIC, false, true, "public spend enforcement not activated"},
        {CBaseChainParams::MAIN, 1, PRIVATE_TYPE0, false, true, "older zc spend version"},
        {CBaseChainParams::MAIN, 1, PRIVATE_TYPE1, false, true, "older zc spend version"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(FormatToString("network %d height %d kind %d", static_cast<int>(tc.network), tc.nHeight,
                                    static_cast<int>(tc.kind)));
        // The rules read their heights from the selected network, so it has to be switched before
        // either check of the row runs.
        SelectParams(tc.network);
        // Held by reference, so the public spend keeps its own type; copying it into a CoinSpend
        // would slice it.
        const zerocoin::CoinSpend& spend = tc.kind == PUBLIC          ? publicSpend
                                           : tc.kind == PRIVATE_TYPE0 ? PrivateSpend(zerocoin::SPEND)
                                           : tc.kind == PRIVATE_TYPE1 ? PrivateSpend(zerocoin::STAKE)
                                                                      : version1;
        // The index entry stands for the block being checked and has a height but no predecessor.
        CBlockIndex entry;
        entry.nHeight = tc.nHeight;
        LogCapture log;
        EXPECT_EQ(zzelq::CheckPublicCoinSpendEnforced(tc.nHeight, tc.kind == PUBLIC), tc.fEnforced);
        LOCK(cs_main);
        EXPECT_EQ(ContextualCheckZerocoinSpendNoSerialCheck(txPlain, spend, &entry), tc.fContextual);
        const std::string strLog = log.TakeLog();
        if (*tc.pszText) {
            EXPECT_NE(strLog.find(tc.pszText), std::string::npos) << strLog;
        }
        // The log covers both checks, so it can be required to hold no error only in rows where
        // both succeed.
        if (tc.fEnforced && tc.fContextual) {
            EXPECT_EQ(strLog.find("ERROR"), std::string::npos) << strLog;
        }
    }
}

TEST_F(ContextualRulesTest, MintsStopAtThePublicSpendHeight)
{
    const zerocoin::PublicCoin& coin = TestCoins().v2[0].GetPublicCoin();
    // Minting ends exactly where public spends begin: 349 is the last height allowed on the
    // regression-test network and 350 the first refused; on the main network these are 0 and 1.
    const struct {
        CBaseChainParams::Network network;
        int nHeight;
        bool fValid;
    } cases[] = {
        {CBaseChainParams::REGTEST, 299, true}, {CBaseChainParams::REGTEST, 349, true},
        {CBaseChainParams::REGTEST, 350, false}, {CBaseChainParams::MAIN, 0, true},
        {CBaseChainParams::MAIN, 1, false},
    };
    for (const auto& tc : cases) {
        SelectParams(tc.network);
        CBlockIndex entry;
        entry.nHeight = tc.nHeight;
        LogCapture log;
        LOCK(cs_main);
        EXPECT_EQ(ContextualCheckZerocoinMint(CTransaction(), coin, &entry), tc.fValid) << tc.nHeight;
        if (!tc.fValid) {
            EXPECT_NE(log.TakeLog().find("Mints disabled at height"), std::string::npos);
        }
    }
}

// --- block acceptance's checks of a zerocoin stake ---------------------------------------

/**
 * The unit-test network with the version-2 rules from height 0 and public spends only from
 * 1000, so a private spend may stake at height 1; a genesis entry as the tip. The heights
 * and the tip are put back afterwards.
 */
class StakeSpendChecksTest : public BasicTestingSetup
{
protected:
    // The active chain holds a plain pointer to this entry, so TearDown has to clear the tip
    // before the fixture is destroyed.
    CBlockIndex genesis;
    int nV2HeightWas = 0;
    int nPublicSpendHeightWas = 0;

    void SetUp() override
    {
        BasicTestingSetup::SetUp();
        // Read after the base setup, which selects the network, and before the setters below
        // overwrite the values.
        nV2HeightWas = Params().ZerocoinV2Height();
        nPublicSpendHeightWas = Params().ZerocoinPublicSpendHeight();
        ModifiableParams()->SetZerocoinV2Height(0);
        // Height 1 now lies between the two switches, 0 <= 1 < 1000: version-2 rules apply and
        // private spends are not yet refused.
        ModifiableParams()->SetZerocoinPublicSpendHeight(1000);
        InstallZerocoinChainState();
        LOCK(cs_main);
        chainActive.SetTip(&genesis);
    }
    void TearDown() override
    {
        {
            // The inner scope lets go of cs_main before the zerocoin state is removed.
            LOCK(cs_main);
            chainActive.SetTip(nullptr);
        }
        RemoveZerocoinChainState();
        // The parameters outlive this test within the process, so the old heights are restored
        // before the base teardown.
        ModifiableParams()->SetZerocoinV2Height(nV2HeightWas);
        ModifiableParams()->SetZerocoinPublicSpendHeight(nPublicSpendHeightWas);
        BasicTestingSetup::TearDown();
    }

    /** A proof-of-stake block at height 1 whose coin stake opens with the spend, then
     *  vtxExtra. */
    static CBlock StakeBlock(const zerocoin::CoinSpend& spend, const std::vector<CTransaction>& vtxExtra = {})
    {
        CMutableTransaction coinbase;
        coinbase.vin.push_back(CTxIn());
        coinbase.vout.push_back(CTxOut(0, CScript()));
        CMutableTransaction coinstake;
        // As in any zerocoin spend, the sequence number is the denomination.
        coinstake.vin.push_back(CTxIn(spend, ZerocoinDenominationToInt(spend.GetDenomination())));
        // The empty first output, with a second one after it, makes this a coin stake, and its
        // place at index 1 of the block makes the block proof-of-stake.
        coinstake.vout.push_back(CTxOut(0, CScript()));
        coinstake.vout.push_back(CTxOut(10 * COIN, CScript() << OP_TRUE));
        CBlock block;
        block.vtx.push_back(CTransaction(coinbase));
        block.vtx.push_back(CTransaction(coinstake));
        block.vtx.insert(block.vtx.end(), vtxExtra.begin(), vtxExtra.end());
        return block;
    }

    bool Check(const CBlock& block, std::string& strLog)
    {
        CBlockIndex entry;
        entry.nHeight = 1;
        // Linked to the fixture's tip, so the block is judged as the next one on the active chain.
        entry.pprev = &genesis;
        LogCapture log;
        LOCK(cs_main);
        // Reset because the member survives between calls and would otherwise carry the previous
        // block's score and reason over.
        state = CValidationState();
        const bool fResult = CheckBlockStakeSpends(block, state, &entry);
        strLog = log.TakeLog();
        return fResult;
    }

    CValidationState state; // of the last Check
};

TEST_F(StakeSpendChecksTest, TypeOnePrivateSpendStakes)
{
    const zerocoin::CoinSpend& spend = PrivateSpend(zerocoin::STAKE);
    std::string strLog;
    // Guards the checks that follow: if the transaction were not recognised as a coin stake, a
    // passing result would say nothing about staking rules.
    ASSERT_TRUE(StakeBlock(spend).vtx[1].IsCoinStake());
    EXPECT_TRUE(Check(StakeBlock(spend), strLog)) << strLog;

    // An ordinary spend may not stake.
    EXPECT_FALSE(Check(StakeBlock(PrivateSpend(zerocoin::SPEND)), strLog));
    EXPECT_NE(strLog.find("without the correct spend type"), std::string::npos) << strLog;

    // Another transaction of the block spending the same serial.
    CMutableTransaction respend;
    // The same proof in an ordinary transaction carries the same serial as the stake.
    respend.vin.push_back(CTxIn(spend, ZerocoinDenominationToInt(spend.GetDenomination())));
    respend.vout.push_back(CTxOut(COIN, CScript() << OP_TRUE));
    // The stake by itself was accepted above, so the added transaction is what makes this block
    // fail.
    EXPECT_FALSE(Check(StakeBlock(spend, {CTransaction(respend)}), strLog));
    EXPECT_NE(strLog.find("serial double spent on the same block"), std::string::npos) << strLog;
    EXPECT_EQ(state.GetLogReason(), "serial double spent on the same block");
}
