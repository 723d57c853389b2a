/*
 * Checks transactions, inputs, outputs and outpoints: their exact bytes and ids, how they are
 * classified, their sums, sizes and text forms. Tests fill in a CMutableTransaction and convert it
 * to a CTransaction, which computes its id at that point, so later changes to the mutable one need
 * a new conversion. SampleTx and SAMPLE_TX_HEX describe the same transaction and must be changed
 * together. One-byte scripts c1, c2 and c3 mark a zerocoin mint, a spend and a public spend.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "hash.h"
#include "primitives/transaction.h"
#include "streams.h"
#include "utilstrencodings.h"
#include "version.h"

#include "test/util/hex.h"

using ::testing::EndsWith;
using ::testing::StartsWith;

namespace {

// The bytes go in raw, without a push opcode or length, so the script is exactly n bytes long and
// its first byte is ch.
CScript FilledScript(size_t n, unsigned char ch)
{
    const std::vector<unsigned char> v(n, ch);
    return CScript(v.begin(), v.end());
}

// A small transaction whose bytes are written out by hand below.
CMutableTransaction SampleTx()
{
    CMutableTransaction mtx;
    mtx.vin.push_back(CTxIn(COutPoint(uint256(1), 2), ScriptFromHex("5152")));
    mtx.vout.push_back(CTxOut(50 * COIN, ScriptFromHex("76")));
    return mtx;
}

// Integers and hashes are little-endian: uint256(1) is 01 followed by 31 zero bytes, and 50 coins,
// 5000000000 or 0x12a05f200, become 00f2052a01000000. Scripts and lists start with their length or
// count.
const std::string SAMPLE_TX_HEX = "01000000"                                   // version
                                  "01"                                         // one input
                                  "01" + std::string(62, '0') + "02000000"     // prevout
                                  "025152"                                     // scriptSig
                                  "ffffffff"                                   // sequence
                                  "01"                                         // one output
                                  "00f2052a01000000"                           // 50 coins
                                  "0176"                                       // scriptPubKey
                                  "00000000";                                  // lock time

// Has no inputs and empty scripts, which is enough for tests that only add up values.
CTransaction TxWithOutputs(const std::vector<CAmount>& vValues)
{
    CMutableTransaction mtx;
    for (CAmount n : vValues)
        mtx.vout.push_back(CTxOut(n, CScript()));
    return CTransaction(mtx);
}

// Stands in for a zerocoin spend: any object whose network serialization is L bytes.
struct CFakeSpend {
    // Written without a length of its own, so a length found in the finished script was put there
    // by the CTxIn constructor.
    std::vector<unsigned char> vchRaw;
    template <typename Stream>
    void Serialize(Stream& s) const
    {
        s.write(reinterpret_cast<const char*>(vchRaw.data()), vchRaw.size());
    }
};

} // namespace

TEST(Transaction, SerializesFieldByFieldAndRoundTrips)
{
    const CTransaction tx(SampleTx());
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << tx;
    EXPECT_EQ(BytesToHex(ss.begin(), ss.end()), SAMPLE_TX_HEX);
    EXPECT_EQ(GetSerializeSize(tx, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION), ss.size());

    // The id is the double SHA-256 of exactly these bytes.
    EXPECT_EQ(tx.GetHash(), Hash(ss.begin(), ss.end()));
    EXPECT_EQ(SampleTx().GetHash(), tx.GetHash());

    CTransaction txBack;
    ss >> txBack;
    // Nothing may be left over: reading has to consume exactly what writing produced.
    EXPECT_TRUE(ss.empty());
    // The id is not among the serialized bytes, so reading must have computed it anew.
    EXPECT_EQ(txBack.GetHash(), tx.GetHash());
    EXPECT_EQ(txBack.vin, tx.vin);
    EXPECT_EQ(txBack.vout, tx.vout);

    // Copies keep the cached id; a round trip through the mutable form gives it back.
    CTransaction txCopy;
    txCopy = txBack;
    EXPECT_EQ(txCopy.GetHash(), tx.GetHash());
    EXPECT_EQ(CTransaction(CMutableTransaction(txCopy)).GetHash(), tx.GetHash());
}

TEST(Transaction, TruncatedTransactionFailsToRead)
{
    const std::vector<unsigned char> vch = HexToBytes(SAMPLE_TX_HEX);
    // The missing byte is the last of the lock time, so all earlier fields read well and the
    // failure comes at the very end.
    CDataStream ss(std::vector<unsigned char>(vch.begin(), vch.end() - 1), SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    CTransaction tx;
    EXPECT_THROW(ss >> tx, std::ios_base::failure);
}

TEST(Transaction, DefaultsAndNullForms)
{
    const CTransaction tx;
    // A default transaction has a zero id, not the hash of its ten serialized bytes.
    EXPECT_EQ(tx.GetHash(), uint256());
    EXPECT_EQ(tx.nVersion, 1);
    EXPECT_EQ(tx.nLockTime, 0u);
    EXPECT_TRUE(CTxIn().prevout.IsNull());
    EXPECT_EQ(CTxIn().nSequence, 0xFFFFFFFFu);
    // Null and empty are different states. An empty output has value 0 and no script, and it is
    // what marks a stake in the classification test below.
    EXPECT_TRUE(CTxOut().IsNull());
    EXPECT_FALSE(CTxOut().IsEmpty());
    // Hash 0 with index 0 is not the null outpoint.
    EXPECT_FALSE(COutPoint(uint256(), 0).IsNull());
}

TEST(Transaction, MemoryOnlyFieldsAreNeitherSerializedNorCompared)
{
    // Mixing rounds start at -10 and go back there when an output is nulled.
    EXPECT_EQ(CTxOut().nRounds, -10);
    CTxOut out(5 * COIN, ScriptFromHex("76"));
    EXPECT_EQ(out.nRounds, -10);
    out.nRounds = 3;
    out.SetNull();
    EXPECT_EQ(out.nRounds, -10);
    EXPECT_TRUE(CTxIn().prevPubKey.empty());

    // Neither the rounds nor the spent output's script reach the bytes or the id.
    CMutableTransaction mtx = SampleTx();
    mtx.vin[0].prevPubKey = ScriptFromHex("76a9");
    mtx.vout[0].nRounds = 7;
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << mtx;
    EXPECT_EQ(BytesToHex(ss.begin(), ss.end()), SAMPLE_TX_HEX);
    EXPECT_EQ(mtx.GetHash(), SampleTx().GetHash());

    // Inputs compare without the memory-only script.
    EXPECT_EQ(mtx.vin[0], SampleTx().vin[0]);

    CTransaction txBack;
    ss >> txBack;
    // Fields missing from the bytes come back with their defaults, not with the values 7 and 76a9
    // set above.
    EXPECT_TRUE(txBack.vin[0].prevPubKey.empty());
    EXPECT_EQ(txBack.vout[0].nRounds, -10);
}

TEST(Transaction, CoinBaseAndCoinStakeClassification)
{
    const CScript scriptMint = ScriptFromHex("c1");
    const CScript scriptSpend = ScriptFromHex("c2");
    const CScript scriptPublicSpend = ScriptFromHex("c3");
    const CTxIn inNull;
    const CTxIn inZero(COutPoint(uint256(), 0));
    const CTxIn inPlain(COutPoint(uint256(7), 1));
    // Its prevout stays null, as in a coinbase; the leading c2 alone makes it a spend.
    CTxIn inSpend;
    inSpend.scriptSig = scriptSpend;
    const CTxOut outEmpty(0, CScript());
    const CTxOut outPay(5, ScriptFromHex("76"));

    // A coinbase has exactly one input, with a null prevout, and neither spends nor mints
    // zerocoin. A stake has an input that is a real outpoint or a zerocoin spend, at least two
    // outputs, and an empty first output. Value 0 with script 00 is not empty, since the script
    // has a byte.
    const struct {
        const char* name;
        std::vector<CTxIn> vin;
        std::vector<CTxOut> vout;
        bool fCoinBase;
        bool fCoinStake;
    } cases[] = {
        {"null input", {inNull}, {outPay}, true, false},
        {"hash 0 index 0", {inZero}, {outPay}, false, false},
        {"null input minting", {inNull}, {CTxOut(5, scriptMint)}, false, false},
        {"null input public spend", {CTxIn(COutPoint(), scriptPublicSpend)}, {outPay}, false, false},
        {"two null inputs", {inNull, inNull}, {outPay}, false, false},
        {"stake", {inPlain}, {outEmpty, outPay}, false, true},
        {"stake from zerocoin spend", {inSpend}, {outEmpty, outPay}, false, true},
        {"stake with one output", {inSpend}, {outEmpty}, false, false},
        {"first output not empty", {inPlain}, {CTxOut(0, ScriptFromHex("00")), outPay}, false, false},
        {"stake from null input", {inNull}, {outEmpty, outPay}, true, false},
        {"no inputs", {}, {outEmpty, outPay}, false, false},
    };
    for (const auto& c : cases) {
        CMutableTransaction mtx;
        mtx.vin = c.vin;
        mtx.vout = c.vout;
        const CTransaction tx(mtx);
        EXPECT_EQ(tx.IsCoinBase(), c.fCoinBase) << c.name;
        EXPECT_EQ(tx.IsCoinStake(), c.fCoinStake) << c.name;
    }
}

TEST(Transaction, ZerocoinTestsAndSpentSum)
{
    CMutableTransaction mtx;
    CTxIn inSpend;
    inSpend.scriptSig = ScriptFromHex("c2");
    // For a zerocoin spend the sequence field holds the denomination in whole coins, so the two
    // copies of this input add up to 10 coins. The public spend's 100 must stay out of the sum.
    inSpend.nSequence = 5;
    CTxIn inPublic(COutPoint(uint256(3), 0), ScriptFromHex("c3"), 100);
    mtx.vin = {inSpend, inPublic, inSpend};
    mtx.vout = {CTxOut(1, ScriptFromHex("c1")), CTxOut(2, ScriptFromHex("76")), CTxOut(3, ScriptFromHex("c1"))};
    const CTransaction tx(mtx);
    EXPECT_TRUE(tx.HasZerocoinSpendInputs());
    EXPECT_TRUE(tx.HasZerocoinPublicSpendInputs());
    EXPECT_TRUE(tx.HasZerocoinMintOutputs());
    EXPECT_EQ(tx.CountZerocoinMintOutputs(), 2);
    // Public spends do not count.
    EXPECT_EQ(tx.GetZerocoinSpent(), 10 * COIN);

    // A spend input with a non-zero prevout hash is not a zerocoin spend.
    CTxIn inHashed(COutPoint(uint256(1), 0), ScriptFromHex("c2"));
    EXPECT_FALSE(inHashed.IsZerocoinSpend());
}

TEST(Transaction, CheckedSumsThrowOnNegativeOrWrap)
{
    // Two of these make 2^63, one more than int64_t can hold, so n62 and n62 - 1 give the largest
    // sum that still fits.
    const CAmount n62 = CAmount(1) << 62;
    EXPECT_EQ(TxWithOutputs({}).GetValueOut(), 0);
    EXPECT_EQ(TxWithOutputs({1, 2, 3}).GetValueOut(), 6);
    EXPECT_EQ(TxWithOutputs({n62, n62 - 1}).GetValueOut(), std::numeric_limits<CAmount>::max());

    const struct {
        std::vector<CAmount> vValues;
        const char* strError;
    } cases[] = {
        {{n62, n62}, "CTransaction::GetValueOut() : value out of range : wraps the int64_t boundary"},
        {{5, -1}, "CTransaction::GetValueOut() : value out of range : less than 0"},
        // The negative test of an output comes before its wrap test.
        {{n62, n62 - 1, -1}, "CTransaction::GetValueOut() : value out of range : less than 0"},
    };
    for (const auto& c : cases) {
        try {
            TxWithOutputs(c.vValues).GetValueOut();
            // Reached only if nothing was thrown; an exception of another type leaves the handler
            // unmatched and fails the test as well.
            ADD_FAILURE() << "no throw, expected " << c.strError;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.strError);
        }
    }

    // Enough maximal zerocoin spend inputs would wrap the spent sum.
    CMutableTransaction mtx;
    CTxIn inSpend;
    inSpend.scriptSig = ScriptFromHex("c2");
    inSpend.nSequence = 0xFFFFFFFF;
    // One such input is worth 4294967295 * 10^8, about 4.29 * 10^17. Twenty-one of them still fit
    // into int64_t at about 9.02 * 10^18, and the twenty-second goes past the limit of about 9.22
    // * 10^18.
    mtx.vin.assign(22, inSpend);
    EXPECT_THROW(CTransaction(mtx).GetZerocoinSpent(), std::runtime_error);
}

TEST(Transaction, ModifiedSizeAndPriority)
{
    CMutableTransaction mtx;
    mtx.vin.push_back(CTxIn(COutPoint(uint256(1), 0), FilledScript(200, 0x01)));
    const CTransaction tx(mtx);
    // The input is discounted by 41 bytes plus its script size capped at 110: 41 + min(110, 200) =
    // 151, and 1000 - 151 = 849.
    EXPECT_EQ(tx.GetModifiedSize(1000), 849u);
    EXPECT_EQ(tx.GetModifiedSize(100), 100u);  // 151 is not taken from a size not larger

    // Without a size, the serialized size is used: 4 + 1 + (36 + 1 + 200 + 4) + 1 + 4 = 251.
    EXPECT_EQ(GetSerializeSize(tx, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION), 251u);
    EXPECT_EQ(tx.GetModifiedSize(), 251u - 151u);
    // The modified size is 100 here, and 1000 / 100 = 10.
    EXPECT_DOUBLE_EQ(tx.ComputePriority(1000.0), 10.0);
    // A size of 0 stands for the serialized size: 4 + 1 + 1 + 4 = 10 bytes, with no input to
    // discount, so 5 / 10 = 0.5.
    EXPECT_DOUBLE_EQ(CTransaction().ComputePriority(5.0, 0), 0.5);  // a 10-byte empty transaction
}

TEST(Transaction, OutPointOrderAndHash)
{
    uint256 hSmallTop, hLargeTop;
    // The two hashes differ in opposite directions at their two ends, so comparing from the low
    // bytes up would give the wrong order.
    hSmallTop.SetHex("00000001ffffffffffffffffffffffffffffffffffffffffffffffffffffffff");
    hLargeTop.SetHex("0000000200000000000000000000000000000000000000000000000000000000");
    // The index decides only between equal hashes, hence 9 sorts before 0 here.
    EXPECT_TRUE(COutPoint(hSmallTop, 9) < COutPoint(hLargeTop, 0));
    EXPECT_FALSE(COutPoint(hLargeTop, 0) < COutPoint(hSmallTop, 9));
    EXPECT_TRUE(COutPoint(hSmallTop, 1) < COutPoint(hSmallTop, 2));

    const COutPoint out(hLargeTop, 3);
    CDataStream ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ss << out;
    // 32 bytes of hash and 4 of index, with nothing in between.
    ASSERT_EQ(ss.size(), 36u);
    EXPECT_EQ(out.GetHash(), Hash(ss.begin(), ss.end()));
    EXPECT_EQ(out.ToString(), "COutPoint(" + hLargeTop.GetHex() + ", 3)");
    EXPECT_EQ(out.ToStringShort(), hLargeTop.GetHex() + "-3");
}

TEST(Transaction, MasternodeRewardOutput)
{
    CMutableTransaction mtx;
    mtx.vin.push_back(CTxIn(COutPoint(uint256(1), 0)));
    // The form is that of a stake: a real input and an empty first output. Output 2 is the last
    // and pays a different script than output 1, which makes it the reward.
    mtx.vout = {CTxOut(0, CScript()), CTxOut(10, ScriptFromHex("76")), CTxOut(2, ScriptFromHex("77"))};
    const CTransaction tx(mtx);
    EXPECT_TRUE(COutPoint(tx.GetHash(), 2).IsMasternodeRewardOutput(tx));
    EXPECT_FALSE(COutPoint(tx.GetHash(), 1).IsMasternodeRewardOutput(tx));
    // The new script changes the id, so the outpoint below has to be built from txSame and not
    // from tx.
    mtx.vout[2].scriptPubKey = mtx.vout[1].scriptPubKey;
    const CTransaction txSame(mtx);
    EXPECT_FALSE(COutPoint(txSame.GetHash(), 2).IsMasternodeRewardOutput(txSame));
}

TEST(Transaction, ZerocoinSpendInput)
{
    // The script is c2, the length pushed as a script number, then the raw bytes. Lengths 0 and 5
    // fit a single opcode, 00 and 55. 200 is c8, whose top bit would read as a sign, so it takes a
    // second byte: 02 c800. 40000 is 9c40 and needs three for the same reason.
    const struct {
        size_t nLen;
        std::string strPrefixHex;
    } cases[] = {
        {0, "c200"},
        {5, "c255"},
        {17, "c20111"},
        {200, "c202c800"},  // the 4-byte prefix readers skip
        {40000, "c203409c00"},
    };
    for (const auto& c : cases) {
        CFakeSpend spend{std::vector<unsigned char>(c.nLen, 0xab)};
        const CTxIn in(spend, 50);
        const std::string hex = BytesToHex(in.scriptSig);
        EXPECT_EQ(hex.substr(0, c.strPrefixHex.size()), c.strPrefixHex) << c.nLen;
        // Two hex digits make a byte, so this is prefix plus payload and rules out anything
        // appended after them.
        EXPECT_EQ(in.scriptSig.size(), c.strPrefixHex.size() / 2 + c.nLen) << c.nLen;
        EXPECT_TRUE(in.prevout.IsNull());
        // The second constructor argument, the denomination, ends up in the sequence field.
        EXPECT_EQ(in.nSequence, 50u);
        EXPECT_TRUE(in.IsZerocoinSpend());
    }
}

TEST(Transaction, TextForms)
{
    CTxIn in(COutPoint(uint256(1), 2), ScriptFromHex("0105"));
    // The script 0105 pushes the byte 05, which prints as the number 5. The sequence is left out
    // while it has its default of 0xFFFFFFFF.
    EXPECT_EQ(in.ToString(), "CTxIn(COutPoint(" + uint256(1).GetHex() + ", 2), scriptSig=5)");
    in.nSequence = 0;
    EXPECT_THAT(in.ToString(), EndsWith("scriptSig=5, nSequence=0)"));

    const CTxIn inCoinbase(COutPoint(), ScriptFromHex("0401020304"));
    // 4294967295 is the index of a null outpoint. A coinbase script is shown as raw hex, with its
    // push byte 04, instead of being decoded.
    EXPECT_THAT(inCoinbase.ToString(), EndsWith(", 4294967295), coinbase 0401020304)"));

    CTxIn inSpend;
    inSpend.scriptSig = FilledScript(40, 0xc2);
    std::string strPairs;
    for (int i = 0; i < 12; ++i)
        strPairs += "c2";
    // The script has 80 hex digits and the text keeps the first 25, twelve pairs and half of the
    // next, before the dots.
    EXPECT_THAT(inSpend.ToString(), EndsWith(", zerocoinspend " + strPairs + "c...)"));

    EXPECT_EQ(CTxOut(150000001, ScriptFromHex("76a9")).ToString(),
              "CTxOut(nValue=1.50000001, scriptPubKey=OP_DUP OP_HASH160)");

    const CTransaction tx(SampleTx());
    const std::string str = tx.ToString();
    // The id is cut to its first ten digits, and inputs and outputs follow on indented lines of
    // their own.
    EXPECT_THAT(str, StartsWith("CTransaction(hash=" + tx.GetHash().GetHex().substr(0, 10) +
                                ", ver=1, vin.size=1, vout.size=1, nLockTime=0)\n    CTxIn("));
    EXPECT_THAT(str, EndsWith("    CTxOut(nValue=50.00000000, scriptPubKey=OP_DUP)\n"));
    // The mutable form prints no hash.
    EXPECT_THAT(SampleTx().ToString(), StartsWith("CMutableTransaction(ver=1, vin.size=1, vout.size=1, nLockTime=0)\n"));
}
