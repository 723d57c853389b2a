#include "zerocoinspends.h"

#include "hashwriter.h"
#include "streams.h"
#include "test/util/eccenvironment.h"
#include "utilstrencodings.h"
#include "zerocoin/coinspend.h"

#include "test/data/zerocoin_vectors.h"

#include <gtest/gtest.h>

#include <ios>
#include <regex>

using namespace zerocoin;

namespace
{
std::vector<unsigned char> Serialized(const CoinSpend& spend)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << spend;
    return std::vector<unsigned char>(ss.begin(), ss.end());
}

CoinSpend Parse(const ZerocoinParams* paramsCoin, const ZerocoinParams* paramsAcc,
                const std::vector<unsigned char>& bytes)
{
    CDataStream ss(bytes, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    return CoinSpend(paramsCoin, paramsAcc, ss);
}

// The three honest spends: version 2 ordinary and stake spends, and a version-1 coin of
// the version-1 set proven against a version-2 accumulator.
const std::vector<SpendCase>& HonestSpends()
{
    static const std::vector<SpendCase> spends = [] {
        std::vector<SpendCase> s;
        s.push_back(MakeSpend(ZerocoinParamsV2(), ZerocoinParamsV2(), TestCoins().v2[0], SPEND));
        s.push_back(MakeSpend(ZerocoinParamsV2(), ZerocoinParamsV2(), TestCoins().v2[1], STAKE));
        s.push_back(MakeSpend(ZerocoinParamsV1(), ZerocoinParamsV2(), TestCoins().v1[0], SPEND));
        return s;
    }();
    return spends;
}

// Parse, verify and check the signature; a stream error or the signature's
// InvalidSerialException counts as refused, anything else escapes and fails the test.
bool Accepted(const ZerocoinParams* paramsCoin, const ZerocoinParams* paramsAcc, const Accumulator& accumulator,
              const std::vector<unsigned char>& bytes)
{
    try {
        const CoinSpend spend = Parse(paramsCoin, paramsAcc, bytes);
        return spend.Verify(accumulator) && spend.HasValidSignature();
    } catch (const std::ios_base::failure&) {
        return false;
    } catch (const InvalidSerialException&) {
        return false;
    }
}

// The one change the rules accept: a round whose challenge bit is 1 publishes its seed as
// sprime, and the seed is read as a magnitude (the sign is dropped), so a negated seed
// verifies as the honest one. True when the changed bytes are the honest spend but for
// such negations.
bool IsNegatedSeed(const SpendCase& c, const std::vector<unsigned char>& original,
                   const std::vector<unsigned char>& changed)
{
    try {
        CoinSpend spend = Parse(c.paramsCoin, c.paramsAcc, changed);
        SerialNumberSignatureOfKnowledge& sok = spend.serialSignature;
        for (size_t i = 0; i < sok.sprime.size(); ++i) {
            const bool fSeedRound = ((sok.hash.begin()[i / 8] >> (i % 8)) & 1) != 0;
            if (fSeedRound && sok.sprime[i] < CBigNum(0)) sok.sprime[i] = -sok.sprime[i];
        }
        return Serialized(spend) == original;
    } catch (const std::exception&) {
        return false;
    }
}

// The offset at which each of the 13 serialized fields starts, and the end.
std::vector<size_t> FieldOffsets(const CoinSpend& spend)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    std::vector<size_t> offsets{0};
    const int32_t nDenomination = spend.denomination;
    ss << nDenomination;
    offsets.push_back(ss.size());
    ss << spend.txOutHash;
    offsets.push_back(ss.size());
    ss << spend.accumulatorChecksum;
    offsets.push_back(ss.size());
    ss << spend.accumulatorCommitment;
    offsets.push_back(ss.size());
    ss << spend.serialCommitment;
    offsets.push_back(ss.size());
    ss << spend.serial;
    offsets.push_back(ss.size());
    ss << spend.accumulatorProof;
    offsets.push_back(ss.size());
    ss << spend.serialSignature;
    offsets.push_back(ss.size());
    ss << spend.commitmentProof;
    offsets.push_back(ss.size());
    ss << spend.version;
    offsets.push_back(ss.size());
    ss << spend.pubkey;
    offsets.push_back(ss.size());
    ss << spend.vchSig;
    offsets.push_back(ss.size());
    const uint8_t nSpendType = spend.spendType;
    ss << nSpendType;
    offsets.push_back(ss.size());
    return offsets;
}
} // namespace

TEST(ZerocoinSpend, HonestSpendsVerify)
{
    for (const SpendCase& c : HonestSpends()) {
        SCOPED_TRACE(static_cast<int>(c.spend.version) * 10 + c.spend.spendType);
        EXPECT_TRUE(c.spend.Verify(c.accumulator));
        EXPECT_TRUE(c.spend.HasValidSignature());
        EXPECT_EQ(c.spend.GetDenomination(), ZQ_TEN);
        EXPECT_EQ(c.spend.GetAccumulatorChecksum(), 0x0badcafeu);

        // Through the wire form and back: the same bytes, still valid.
        const std::vector<unsigned char> bytes = Serialized(c.spend);
        CDataStream ss(bytes, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ss << uint8_t(0x55); // what follows the spend stays in the stream
        const CoinSpend parsed(c.paramsCoin, c.paramsAcc, ss);
        ASSERT_EQ(ss.size(), 1u);
        EXPECT_EQ(Serialized(parsed), bytes);
        EXPECT_TRUE(parsed.Verify(c.accumulator));
        EXPECT_TRUE(parsed.HasValidSignature());
        EXPECT_EQ(parsed.GetSignatureHash(), c.spend.GetSignatureHash());
    }
    EXPECT_EQ(HonestSpends()[0].spend.version, 2);
    EXPECT_EQ(HonestSpends()[2].spend.version, 1);

    // A version-2 serial binds its signature of knowledge to the accumulator set: the
    // spend made under the version-2 set also parses and verifies with version-1 coin
    // parameters.
    const SpendCase& v2 = HonestSpends()[0];
    EXPECT_TRUE(Accepted(ZerocoinParamsV1(), ZerocoinParamsV2(), v2.accumulator, Serialized(v2.spend)));
    // A version-1 serial does not: it is proven under the coin set.
    const SpendCase& v1 = HonestSpends()[2];
    EXPECT_FALSE(Accepted(ZerocoinParamsV2(), ZerocoinParamsV2(), v1.accumulator, Serialized(v1.spend)));
}

TEST(ZerocoinSpend, ModelSpendsVerify)
{
    for (const ZerocoinSpendVector& v : zerocoinSpendVectors) {
        const ZerocoinParams* paramsCoin = v.nCoinSet == 1 ? ZerocoinParamsV1() : ZerocoinParamsV2();
        const ZerocoinParams* paramsAcc = v.nAccumulatorSet == 1 ? ZerocoinParamsV1() : ZerocoinParamsV2();
        const std::vector<unsigned char> bytes = HexToBytes(v.spend);
        const CoinSpend spend = Parse(paramsCoin, paramsAcc, bytes);
        EXPECT_EQ(spend.GetSignatureHash().GetHex(), v.signatureHash);
        EXPECT_EQ(Serialized(spend), bytes);
        const Accumulator accumulator(paramsAcc, ZerocoinDenominationFromInt(v.denomination), HexNum(v.accumulator));
        EXPECT_TRUE(spend.Verify(accumulator)) << v.spend;
        EXPECT_TRUE(spend.HasValidSignature());
    }
}

// One byte changed anywhere in fields 1 to 9, or in a version-2 spend's tail, is refused
// by the parser, by Verify or by the signature check, and nothing throws; the one
// exception is a seed's sign, which the rules ignore.
TEST(ZerocoinSpend, OneChangedByteIsRefused)
{
    for (const SpendCase& c : {HonestSpends()[1], HonestSpends()[2]}) {
        const std::vector<unsigned char> bytes = Serialized(c.spend);
        const std::vector<size_t> offsets = FieldOffsets(c.spend);
        ASSERT_EQ(offsets.back(), bytes.size());
        const size_t nFields = c.spend.version >= 2 ? 13 : 9;
        for (size_t field = 0; field < nFields; ++field) {
            const size_t begin = offsets[field], end = offsets[field + 1];
            if (begin == end) continue;
            for (size_t pos : {begin, begin + (end - begin) / 2, end - 1}) {
                for (unsigned char flip : {0x01, 0x80}) {
                    std::vector<unsigned char> changed = bytes;
                    changed[pos] ^= flip;
                    EXPECT_FALSE(Accepted(c.paramsCoin, c.paramsAcc, c.accumulator, changed) &&
                                 !IsNegatedSeed(c, bytes, changed))
                        << "field " << field + 1 << " byte " << pos << " flip " << int(flip);
                }
            }
        }
    }
}

// A seed is read as a magnitude: its negation verifies, so the set of accepted spends
// includes it, and a mutation test must not count it as a fault.
TEST(ZerocoinSpend, NegatedSeedVerifies)
{
    const SpendCase& c = HonestSpends()[2];
    CoinSpend spend = c.spend;
    SerialNumberSignatureOfKnowledge& sok = spend.serialSignature;
    size_t i = 0;
    while (i < sok.sprime.size() && ((sok.hash.begin()[i / 8] >> (i % 8)) & 1) == 0) ++i;
    ASSERT_LT(i, sok.sprime.size());
    sok.sprime[i] = -sok.sprime[i];
    EXPECT_NE(Serialized(spend), Serialized(c.spend));
    EXPECT_TRUE(Accepted(c.paramsCoin, c.paramsAcc, c.accumulator, Serialized(spend)));
    EXPECT_TRUE(IsNegatedSeed(c, Serialized(c.spend), Serialized(spend)));
}

TEST(ZerocoinSpend, Tail)
{
    const SpendCase& v1 = HonestSpends()[2];
    const SpendCase& v2 = HonestSpends()[0];

    // An old writer's version-1 spend, without the tail: version 1, a true signature check.
    std::vector<unsigned char> bytes = Serialized(v1.spend);
    bytes.resize(FieldOffsets(v1.spend)[9]);
    CoinSpend old = Parse(v1.paramsCoin, v1.paramsAcc, bytes);
    EXPECT_EQ(old.version, 1);
    EXPECT_EQ(old.spendType, SPEND);
    EXPECT_TRUE(old.HasValidSignature());
    EXPECT_TRUE(old.Verify(v1.accumulator));

    // A version-2 tail cut anywhere: version 1, so Verify refuses it at once.
    const std::vector<unsigned char> full = Serialized(v2.spend);
    const std::vector<size_t> offsets = FieldOffsets(v2.spend);
    for (size_t cut : {offsets[9], offsets[9] + 1, offsets[10] + 5, offsets[11] + 1, offsets[12]}) {
        std::vector<unsigned char> cutBytes(full.begin(), full.begin() + cut);
        const CoinSpend parsed = Parse(v2.paramsCoin, v2.paramsAcc, cutBytes);
        EXPECT_EQ(parsed.version, 1) << cut;
        EXPECT_FALSE(parsed.Verify(v2.accumulator)) << cut;
    }
    // Cut inside fields 1 to 9: the stream's error.
    for (size_t cut : {size_t(0), size_t(3), offsets[6] + 10, offsets[9] - 1}) {
        std::vector<unsigned char> cutBytes(full.begin(), full.begin() + cut);
        EXPECT_THROW(Parse(v2.paramsCoin, v2.paramsAcc, cutBytes), std::ios_base::failure) << cut;
    }

    // A key length of 66 consumes the 66 bytes and leaves an invalid key; the signature
    // and spend type after them are still read.
    std::vector<unsigned char> longKey(full.begin(), full.begin() + offsets[10]);
    longKey.push_back(66);
    longKey.insert(longKey.end(), 66, 0x02);
    longKey.push_back(3);
    longKey.insert(longKey.end(), {0xaa, 0xbb, 0xcc});
    longKey.push_back(1);
    const CoinSpend parsed = Parse(v2.paramsCoin, v2.paramsAcc, longKey);
    EXPECT_EQ(parsed.version, 2);
    EXPECT_FALSE(parsed.pubkey.IsValid());
    EXPECT_EQ(parsed.vchSig, (std::vector<unsigned char>{0xaa, 0xbb, 0xcc}));
    EXPECT_EQ(parsed.spendType, STAKE);
    EXPECT_FALSE(parsed.HasValidSignature());
}

TEST(ZerocoinSpend, SignatureHashCoverage)
{
    const CoinSpend& base = HonestSpends()[1].spend;
    const uint256 hash = base.GetSignatureHash();
    const struct {
        const char* name;
        std::function<void(CoinSpend&)> change;
        bool fChangesHash;
    } cases[] = {
        {"serialCommitment", [](CoinSpend& s) { s.serialCommitment += CBigNum(1); }, true},
        {"accumulatorCommitment", [](CoinSpend& s) { s.accumulatorCommitment += CBigNum(1); }, true},
        {"commitmentProof", [](CoinSpend& s) { s.commitmentProof.response3 += CBigNum(1); }, true},
        {"accumulatorProof", [](CoinSpend& s) { s.accumulatorProof.responseRandInvMinus += CBigNum(1); }, true},
        {"txOutHash", [](CoinSpend& s) { s.txOutHash = uint256(99); }, true},
        {"serial", [](CoinSpend& s) { s.serial += CBigNum(1); }, true},
        {"accumulatorChecksum", [](CoinSpend& s) { s.accumulatorChecksum ^= 1; }, true},
        {"denomination", [](CoinSpend& s) { s.denomination = ZQ_FIVE; }, true},
        {"spendType (version 2)", [](CoinSpend& s) { s.spendType = SPEND; }, true},
        {"version", [](CoinSpend& s) { s.version = 3; }, false},
        {"pubkey", [](CoinSpend& s) { s.pubkey = CPubKey(); }, false},
        {"vchSig", [](CoinSpend& s) { s.vchSig.clear(); }, false},
        {"serialSignature", [](CoinSpend& s) { s.serialSignature.sexp.clear(); }, false},
    };
    for (const auto& c : cases) {
        CoinSpend changed = base;
        c.change(changed);
        EXPECT_EQ(changed.GetSignatureHash() != hash, c.fChangesHash) << c.name;
    }

    // Below version 2 the spend type is not hashed.
    CoinSpend version1 = base;
    version1.version = 1;
    const uint256 hashVersion1 = version1.GetSignatureHash();
    EXPECT_NE(hashVersion1, hash);
    version1.spendType = SPEND;
    EXPECT_EQ(version1.GetSignatureHash(), hashVersion1);

    // Another valid signature of the same key over the same hash changes nothing else.
    CoinSpend resigned = base;
    ASSERT_TRUE(TestCoins().v2[1].SignHash(hash, resigned.vchSig));
    EXPECT_EQ(resigned.GetSignatureHash(), hash);
    EXPECT_TRUE(resigned.HasValidSignature());

    // The hash as written: the fields in their order, the spend type from version 2.
    CHashWriter hasher(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    hasher << base.serialCommitment << base.accumulatorCommitment << base.commitmentProof << base.accumulatorProof
           << base.txOutHash << base.serial << base.accumulatorChecksum << int32_t(10) << uint8_t(1);
    EXPECT_EQ(hasher.GetHash(), hash);

    EXPECT_TRUE(std::regex_match(base.ToString(), std::regex("CoinSpend:\n version=2 signatureHash=[0-9a-f]{64} "
                                                             "spendtype=1\n")));
    EXPECT_NE(base.ToString().find(hash.GetHex()), std::string::npos);
}

TEST(ZerocoinSpend, RefusedSpends)
{
    const SpendCase& c = HonestSpends()[0];

    CoinSpend wrongVersion = c.spend;
    wrongVersion.version = 1;
    EXPECT_FALSE(wrongVersion.Verify(c.accumulator));

    Accumulator otherDenomination(c.paramsAcc, ZQ_FIVE, c.accumulator.GetValue());
    EXPECT_FALSE(c.spend.Verify(otherDenomination));

    // A key that does not hash to the serial fails before the signature is looked at.
    CoinSpend otherKey = c.spend;
    otherKey.pubkey = TestCoins().v2[2].GetPubKey();
    EXPECT_FALSE(otherKey.HasValidSignature());

    CoinSpend longSerial = c.spend;
    longSerial.serial = CBigNum(1) << 256;
    EXPECT_THROW(longSerial.HasValidSignature(), InvalidSerialException);

    // The placeholder: version 1, an ordinary spend, bound to nothing; it verifies false.
    const CoinSpend placeholder;
    EXPECT_EQ(placeholder.version, 1);
    EXPECT_EQ(placeholder.spendType, SPEND);
    EXPECT_EQ(placeholder.accumulatorChecksum, 0u);
    EXPECT_FALSE(placeholder.pubkey.IsValid());
    EXPECT_FALSE(placeholder.Verify(c.accumulator));
    EXPECT_TRUE(placeholder.HasValidSignature());

    // The witness must verify against the accumulator the spend names.
    const PrivateCoin& coin = TestCoins().v2[0];
    Accumulator empty(c.paramsAcc, ZQ_TEN);
    AccumulatorWitness witness(c.paramsAcc, empty, coin.GetPublicCoin());
    try {
        CoinSpend(c.paramsAcc, c.paramsAcc, coin, c.accumulator, 0, witness, uint256(), SPEND);
        FAIL() << "a witness that does not verify must not build a spend";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Accumulator witness does not verify");
    }
}

TEST(ZerocoinSpend, ReadSerialFromStream)
{
    const CoinSpend& spend = HonestSpends()[0].spend;
    const std::vector<unsigned char> bytes = Serialized(spend);
    CDataStream ss(std::vector<unsigned char>(bytes.begin() + 40, bytes.end()), SER_TYPE_NETWORK,
                   NETWORK_PROTOCOL_VERSION);
    EXPECT_EQ(CoinSpend::ReadSerialFromStream(ss), spend.serial.GetByteVector());

    // A non-minimal serial comes back canonical.
    CDataStream padded(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    padded << CBigNum(5) << CBigNum(6) << std::vector<unsigned char>{0x07, 0x00, 0x00};
    EXPECT_EQ(CoinSpend::ReadSerialFromStream(padded), std::vector<unsigned char>{0x07});

    CDataStream cut(std::vector<unsigned char>(bytes.begin() + 40, bytes.begin() + 100), SER_TYPE_NETWORK,
                    NETWORK_PROTOCOL_VERSION);
    EXPECT_THROW(CoinSpend::ReadSerialFromStream(cut), std::ios_base::failure);
}
