#include "zerocoinsetup.h"

#include "test/util/eccenvironment.h"
#include "zerocoin/accumulator.h"
#include "zerocoin/accumulatorproof.h"
#include "zerocoin/commitment.h"
#include "zerocoin/serialsignature.h"

#include "test/data/zerocoin_vectors.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace zerocoin;

namespace
{
const IntegerGroupParams& SerialGroup()
{
    return ZerocoinParamsV2()->serialCommitmentGroup;
}

const IntegerGroupParams& InternalGroup()
{
    return ZerocoinParamsV2()->accumulatorParams.internalCommitmentGroup;
}

// The smallest n * step + value with exactly nBits bits (value below 2^(nBits-1)).
CBigNum RaisedToBits(const CBigNum& value, const CBigNum& step, uint64_t nBits)
{
    const CBigNum target = CBigNum(1) << static_cast<unsigned int>(nBits - 1);
    const CBigNum k = (target - value + step - CBigNum(1)) / step;
    return value + k * step;
}

struct EqualityProof {
    CBigNum A, B;
    CommitmentProofOfKnowledge proof;
};

EqualityProof MakeEqualityProof(const CBigNum& x)
{
    const Commitment a(&SerialGroup(), x);
    const Commitment b(&InternalGroup(), x);
    return {a.GetValue(), b.GetValue(), CommitmentProofOfKnowledge(&SerialGroup(), &InternalGroup(), a, b)};
}
} // namespace

TEST(ZerocoinCommitment, KnownValues)
{
    const IntegerGroupParams* groups[] = {&ZerocoinParamsV2()->coinCommitmentGroup, &SerialGroup(),
                                          &InternalGroup()};
    for (const ZerocoinCommitmentVector& v : zerocoinCommitmentVectors) {
        const Commitment c(groups[v.group], HexNum(v.x), HexNum(v.r));
        EXPECT_EQ(c.GetValue(), HexNum(v.value)) << v.group << " " << v.x;
        EXPECT_EQ(c.GetCommittedValue(), HexNum(v.x));
    }
    // A fresh randomness lies below the order.
    EXPECT_LT(Commitment(&InternalGroup(), CBigNum(5)).GetRandomness(), InternalGroup().groupOrder);
}

TEST(ZerocoinCommitment, EqualityProof)
{
    const CBigNum x = TestCoins().v2[0].GetPublicCoin().GetValue();
    const EqualityProof e = MakeEqualityProof(x);
    ASSERT_TRUE(e.proof.Verify(e.A, e.B));

    EXPECT_FALSE(e.proof.Verify(e.B, e.A));
    EXPECT_FALSE(e.proof.Verify(e.A + CBigNum(1), e.B));
    CBigNum CommitmentProofOfKnowledge::*numbers[] = {
        &CommitmentProofOfKnowledge::response1, &CommitmentProofOfKnowledge::response2,
        &CommitmentProofOfKnowledge::response3, &CommitmentProofOfKnowledge::challenge};
    for (auto member : numbers) {
        CommitmentProofOfKnowledge changed = e.proof;
        changed.*member += CBigNum(1);
        EXPECT_FALSE(changed.Verify(e.A, e.B));
    }
    // The groups are part of the hash: the same numbers with the groups exchanged fail.
    CommitmentProofOfKnowledge swapped = e.proof;
    std::swap(swapped.groupA, swapped.groupB);
    EXPECT_FALSE(swapped.Verify(e.A, e.B));

    const Commitment a(&SerialGroup(), x), b(&InternalGroup(), x + CBigNum(1));
    EXPECT_EQ(ThrownText([&] { CommitmentProofOfKnowledge(&SerialGroup(), &InternalGroup(), a, b); }),
              "Both commitments must contain the same value");
}

// Responses of exactly 64 * (L + 768) bits pass and stay valid, since the verifier
// reduces them by the generators' orders; one bit more is refused.
TEST(ZerocoinCommitment, ResponseSizeBound)
{
    const EqualityProof e = MakeEqualityProof(TestCoins().v2[1].GetPublicCoin().GetValue());
    const uint64_t L = std::max({SerialGroup().modulus.BitSize(), SerialGroup().groupOrder.BitSize(),
                                 InternalGroup().modulus.BitSize(), InternalGroup().groupOrder.BitSize()});
    const uint64_t maxBits = 64 * (L + 768);
    const CBigNum& qA = SerialGroup().groupOrder;
    const CBigNum& qB = InternalGroup().groupOrder;
    const struct {
        CBigNum CommitmentProofOfKnowledge::*member;
        CBigNum step; // keeps every power the response enters
    } responses[] = {
        {&CommitmentProofOfKnowledge::response1, qA * qB},
        {&CommitmentProofOfKnowledge::response2, qA},
        {&CommitmentProofOfKnowledge::response3, qB},
    };
    for (const auto& r : responses) {
        CommitmentProofOfKnowledge big = e.proof;
        big.*r.member = RaisedToBits(e.proof.*r.member, r.step, maxBits);
        ASSERT_EQ(static_cast<uint64_t>((big.*r.member).BitSize()), maxBits);
        EXPECT_TRUE(big.HasNumbersInRange());
        EXPECT_TRUE(big.Verify(e.A, e.B));

        CommitmentProofOfKnowledge bigger = e.proof;
        bigger.*r.member = RaisedToBits(e.proof.*r.member, r.step, maxBits + 1);
        EXPECT_FALSE(bigger.HasNumbersInRange());
        EXPECT_FALSE(bigger.Verify(e.A, e.B));

        CommitmentProofOfKnowledge negative = e.proof;
        negative.*r.member = CBigNum(0) - (e.proof.*r.member);
        EXPECT_FALSE(negative.HasNumbersInRange());
    }

    const CBigNum top = CBigNum(1) << 256;
    const struct {
        CBigNum challenge;
        bool inRange;
    } challenges[] = {{top - CBigNum(1), true}, {top, false}, {CBigNum(0), true}, {CBigNum(-1), false}};
    for (const auto& c : challenges) {
        CommitmentProofOfKnowledge changed = e.proof;
        changed.challenge = c.challenge;
        EXPECT_EQ(changed.HasNumbersInRange(), c.inRange) << c.challenge.GetHex();
        EXPECT_FALSE(changed.Verify(e.A, e.B));
    }
}

// A value with no inverse modulo its group's prime is a false result, not a throw.
TEST(ZerocoinCommitment, ValuesWithoutInverseAreRefused)
{
    const EqualityProof e = MakeEqualityProof(TestCoins().v2[0].GetPublicCoin().GetValue());
    for (const CBigNum& A : {CBigNum(0), SerialGroup().modulus, SerialGroup().modulus * CBigNum(3)})
        EXPECT_FALSE(e.proof.Verify(A, e.B));
    EXPECT_FALSE(e.proof.Verify(e.A, InternalGroup().modulus));
}

TEST(ZerocoinChallenges, KnownHashes)
{
    const CommitmentProofOfKnowledge proof(&SerialGroup(), &InternalGroup());
    const char* const* in = zerocoinCommitmentChallengeInputs;
    EXPECT_EQ(proof.ComputeChallenge(HexNum(in[0]), HexNum(in[1]), HexNum(in[2]), HexNum(in[3])),
              HexNum(zerocoinCommitmentChallenge));

    AccumulatorProofOfKnowledge acc(&ZerocoinParamsV2()->accumulatorParams);
    CBigNum* fields[] = {&acc.valueCommitment,      &acc.witnessCommitment,    &acc.blindCommitment,
                         &acc.groupAnnouncement1,   &acc.groupAnnouncement2,   &acc.groupAnnouncement3,
                         &acc.modulusAnnouncement1, &acc.modulusAnnouncement2, &acc.modulusAnnouncement3,
                         &acc.modulusAnnouncement4};
    for (size_t i = 0; i < 10; ++i)
        *fields[i] = HexNum(zerocoinAccumulatorChallengeFields[i]);
    EXPECT_EQ(acc.ComputeChallenge(HexNum(zerocoinAccumulatorChallengeC)), HexNum(zerocoinAccumulatorChallenge));

    std::vector<CBigNum> announcements;
    for (const char* t : zerocoinSignatureAnnouncements)
        announcements.push_back(HexNum(t));
    const uint256 hash = SerialNumberSignatureOfKnowledge::ChallengeHash(
        *ZerocoinParamsV2(), HexNum(zerocoinSignatureStatement[0]), HexNum(zerocoinSignatureStatement[1]),
        uint256(std::string(zerocoinSignatureStatement[2])), announcements);
    EXPECT_EQ(hash.GetHexStorageOrder(), zerocoinSignatureHash);
}

TEST(ZerocoinChallenges, ExpandSeed)
{
    for (const ZerocoinExpandSeedVector& v : zerocoinExpandSeedVectors)
        EXPECT_EQ(ExpandSeed(uint256(std::string(v.seed))), HexNum(v.expansion)) << v.seed;
}

TEST(ZerocoinAccumulator, KnownValuesAndOrder)
{
    const ZerocoinParams* params = ZerocoinParamsV2();
    Accumulator forward(params, ZQ_TEN);
    std::vector<PublicCoin> coins;
    for (const ZerocoinAccumulatorVector& v : zerocoinAccumulatorVectors) {
        coins.emplace_back(params, HexNum(v.coin), ZQ_TEN);
        forward += coins.back();
        EXPECT_EQ(forward.GetValue(), HexNum(v.accumulator));
    }
    Accumulator backward(params, ZQ_TEN);
    for (auto it = coins.rbegin(); it != coins.rend(); ++it)
        backward.Accumulate(*it);
    EXPECT_TRUE(backward == forward);

    // Start values: 0 means the base, anything else is kept.
    EXPECT_EQ(Accumulator(params, ZQ_TEN, CBigNum(0)).GetValue(), CBigNum(961));
    EXPECT_EQ(Accumulator(params, ZQ_TEN, forward.GetValue()).GetValue(), forward.GetValue());
}

TEST(ZerocoinAccumulator, RefusedCoins)
{
    const ZerocoinParams* params = ZerocoinParamsV2();
    const PublicCoin& valid = TestCoins().v2[0].GetPublicCoin();

    Accumulator zero(params, ZQ_TEN);
    zero.SetValue(CBigNum(0));
    EXPECT_EQ(ThrownText([&] { zero.Accumulate(valid); }), "Accumulator is not initialized");

    // The denomination is checked before the coin is validated.
    Accumulator ones(params, ZQ_ONE);
    const PublicCoin invalidTen(params, CBigNum(4), ZQ_TEN);
    EXPECT_EQ(ThrownText([&] { ones.Accumulate(invalidTen); }), "Wrong denomination for coin");
    EXPECT_EQ(ones.GetValue(), CBigNum(961));

    Accumulator tens(params, ZQ_TEN);
    EXPECT_EQ(ThrownText([&] { tens.Accumulate(invalidTen); }), "Coin is not valid");
    EXPECT_EQ(tens.GetValue(), CBigNum(961));

    ZerocoinParams unfinished = *params;
    unfinished.accumulatorParams.initialized = false;
    EXPECT_EQ(ThrownText([&] { Accumulator(&unfinished.accumulatorParams, ZQ_TEN); }),
              "Invalid parameters for accumulator");
}

TEST(ZerocoinAccumulator, Witnesses)
{
    const ZerocoinParams* params = ZerocoinParamsV2();
    const std::vector<PrivateCoin>& coins = TestCoins().v2;
    const PublicCoin& mine = coins[0].GetPublicCoin();

    Accumulator accumulator(params, ZQ_TEN);
    AccumulatorWitness witness(params, Accumulator(params, ZQ_TEN), mine);
    for (const PrivateCoin& coin : coins) {
        accumulator += coin.GetPublicCoin();
        witness += coin.GetPublicCoin(); // the witnessed coin itself is skipped
    }
    EXPECT_TRUE(witness.VerifyWitness(accumulator, mine));
    EXPECT_EQ(witness.GetValue().PowMod(mine.GetValue(), params->accumulatorParams.accumulatorModulus),
              accumulator.GetValue());

    const CBigNum before = witness.GetValue();
    witness.AddElement(mine);
    EXPECT_EQ(witness.GetValue(), before);

    // A witness that already holds the coin has it twice.
    AccumulatorWitness doubled(params, accumulator, mine);
    EXPECT_FALSE(doubled.VerifyWitness(accumulator, mine));

    // The same value under the other parameter set is another coin.
    const PublicCoin foreign(ZerocoinParamsV1(), mine.GetValue(), ZQ_TEN);
    EXPECT_FALSE(witness.VerifyWitness(accumulator, foreign));

    // Reset to a checkpoint keeps parameters and denomination.
    AccumulatorWitness reset = witness;
    reset.ResetValue(Accumulator(params, ZQ_TEN), coins[1].GetPublicCoin());
    EXPECT_EQ(reset.GetValue(), CBigNum(961));
    EXPECT_TRUE(reset.GetPublicCoin() == coins[1].GetPublicCoin());
}

namespace
{
struct MembershipCase {
    Accumulator accumulator;
    CBigNum witness;
    Commitment commitment;
    AccumulatorProofOfKnowledge proof;
};

MembershipCase MakeMembershipProof()
{
    const ZerocoinParams* params = ZerocoinParamsV2();
    const std::vector<PrivateCoin>& coins = TestCoins().v2;
    const PublicCoin& mine = coins[0].GetPublicCoin();
    Accumulator accumulator(params, ZQ_TEN);
    AccumulatorWitness witness(params, accumulator, mine);
    for (size_t i = 0; i < 3; ++i) {
        accumulator += coins[i].GetPublicCoin();
        witness += coins[i].GetPublicCoin();
    }
    const Commitment commitment(&InternalGroup(), mine.GetValue());
    return {accumulator, witness.GetValue(), commitment,
            AccumulatorProofOfKnowledge(&params->accumulatorParams, commitment, witness)};
}
} // namespace

TEST(ZerocoinMembershipProof, HonestAndAltered)
{
    const MembershipCase m = MakeMembershipProof();
    const CBigNum& C = m.commitment.GetValue();
    ASSERT_TRUE(m.proof.Verify(m.accumulator, C));

    Accumulator more = m.accumulator;
    more += TestCoins().v2[3].GetPublicCoin();
    EXPECT_FALSE(m.proof.Verify(more, C));
    EXPECT_FALSE(m.proof.Verify(m.accumulator, C + CBigNum(1)));

    const CBigNum B = ZerocoinParamsV2()->accumulatorParams.coinValueUpperBound << (160 + 128 + 1);
    const struct {
        CBigNum value;
        bool inRange;
    } ranges[] = {{B, true}, {CBigNum(0) - B, true}, {B + CBigNum(1), false}, {CBigNum(0) - B - CBigNum(1), false}};
    for (const auto& r : ranges) {
        AccumulatorProofOfKnowledge changed = m.proof;
        changed.responseValue = r.value;
        EXPECT_EQ(changed.HasResponsesInRange(), r.inRange);
        EXPECT_FALSE(changed.Verify(m.accumulator, C));
    }

    // Bases without an inverse: a false result, never a throw.
    const CBigNum& N = ZerocoinParamsV2()->accumulatorParams.accumulatorModulus;
    AccumulatorProofOfKnowledge noInverse = m.proof;
    noInverse.witnessCommitment = N;
    EXPECT_FALSE(noInverse.Verify(m.accumulator, C));
    noInverse = m.proof;
    noInverse.blindCommitment = N * CBigNum(2);
    EXPECT_FALSE(noInverse.Verify(m.accumulator, C));
    EXPECT_FALSE(m.proof.Verify(m.accumulator, InternalGroup().modulus));
    EXPECT_FALSE(m.proof.Verify(m.accumulator, CBigNum(0)));
    EXPECT_FALSE(AccumulatorProofOfKnowledge(nullptr).Verify(m.accumulator, C));
}

// Each response other than responseValue at the most bits an honest prover's can have
// passes the size rules; one bit or one byte more is refused, and so is a megabyte, which
// Verify refuses at once. The limits, from the prover's draws (c < 2^256, e <= U, blinds
// below N/4, nonces as drawn, r and inverses below q; K = 2^(kPrime + kDoublePrime)).
TEST(ZerocoinMembershipProof, ResponseSizeBounds)
{
    const MembershipCase m = MakeMembershipProof();
    const CBigNum& C = m.commitment.GetValue();
    const AccumulatorParams& acc = ZerocoinParamsV2()->accumulatorParams;
    const CBigNum& p = acc.internalCommitmentGroup.modulus;
    const CBigNum& q = acc.internalCommitmentGroup.groupOrder;
    const CBigNum quarterN = acc.accumulatorModulus / CBigNum(4);
    const CBigNum K = CBigNum(1) << (acc.kPrime + acc.kDoublePrime);
    const CBigNum c = CBigNum(1) << 256;
    auto bits = [](const CBigNum& limit) { return (limit - CBigNum(1)).BitSize(); };
    const int nBlind = bits(quarterN * (K + c));
    const int nBlindValue = bits(quarterN * (K * p + c * acc.coinValueUpperBound));
    const int nInverse = bits(c * q > p ? c * q : p);
    const int nRandomInverse = bits(p + c * q * q);
    const int nRandom = bits(q);
    ASSERT_TRUE(m.proof.HasResponsesInRange());

    typedef CBigNum AccumulatorProofOfKnowledge::*Response;
    const struct {
        const char* name;
        Response member;
        int nBits;
    } responses[] = {
        {"responseR1", &AccumulatorProofOfKnowledge::responseR1, nBlind},
        {"responseR2", &AccumulatorProofOfKnowledge::responseR2, nBlind},
        {"responseR3", &AccumulatorProofOfKnowledge::responseR3, nBlind},
        {"responseR2Value", &AccumulatorProofOfKnowledge::responseR2Value, nBlindValue},
        {"responseR3Value", &AccumulatorProofOfKnowledge::responseR3Value, nBlindValue},
        {"responseInvPlus", &AccumulatorProofOfKnowledge::responseInvPlus, nInverse},
        {"responseInvMinus", &AccumulatorProofOfKnowledge::responseInvMinus, nInverse},
        {"responseRandInvPlus", &AccumulatorProofOfKnowledge::responseRandInvPlus, nRandomInverse},
        {"responseRandInvMinus", &AccumulatorProofOfKnowledge::responseRandInvMinus, nRandomInverse},
        {"responseRandom", &AccumulatorProofOfKnowledge::responseRandom, nRandom},
    };
    for (const auto& r : responses) {
        EXPECT_LE((m.proof.*r.member).BitSize(), r.nBits) << r.name;
        const struct {
            int nBits;
            bool fInRange;
        } sizes[] = {{r.nBits, true}, {r.nBits + 1, false}, {r.nBits + 8, false}, {8 << 20, false}};
        for (const auto& size : sizes) {
            const CBigNum magnitude = (CBigNum(1) << size.nBits) - CBigNum(1);
            for (const CBigNum& value : {magnitude, CBigNum(0) - magnitude}) {
                AccumulatorProofOfKnowledge changed = m.proof;
                changed.*r.member = value;
                EXPECT_EQ(changed.HasResponsesInRange(), size.fInRange) << r.name << " " << size.nBits;
                EXPECT_FALSE(changed.Verify(m.accumulator, C)) << r.name << " " << size.nBits;
            }
        }
    }
}

// Everyone knows the minted coin values, so everyone can compute gN^e mod N and the
// witness u of each coin; the proof must not let them pick out the spent one. As plain
// products, gN^e mod N would divide valueCommitment and u witnessCommitment; and with
// nonces below p, responses 18 and 21 would carry c * r * (e + 1)^-1 and
// c * r * (e - 1)^-1, whose ratio fits the spent coin alone. The verifier still takes the
// plain forms (the model's spends carry plain products).
TEST(ZerocoinMembershipProof, DoesNotNameTheCoin)
{
    const MembershipCase m = MakeMembershipProof();
    const AccumulatorParams& params = ZerocoinParamsV2()->accumulatorParams;
    const CBigNum& N = params.accumulatorModulus;
    const CBigNum& q = params.internalCommitmentGroup.groupOrder;
    const CBigNum& e = TestCoins().v2[0].GetPublicCoin().GetValue();
    const AccumulatorProofOfKnowledge& proof = m.proof;
    ASSERT_TRUE(proof.Verify(m.accumulator, m.commitment.GetValue()));

    EXPECT_FALSE((proof.valueCommitment % params.qrnCommitmentGroup.g.PowMod(e, N)).IsZero());
    EXPECT_FALSE((proof.witnessCommitment % m.witness).IsZero());

    // From the plain sums, yPlus * (e' - 1)^-1 - yMinus * (e' + 1)^-1 is only the nonces'
    // trace (about 560 bits) for the spent coin e' = e, and about 770 bits for any other.
    const CBigNum c = proof.ComputeChallenge(m.commitment.GetValue());
    const CBigNum yPlus = proof.responseRandInvPlus / c;
    const CBigNum yMinus = proof.responseRandInvMinus / c;
    auto link = [&](const CBigNum& coin) {
        const CBigNum d = yPlus * (coin - CBigNum(1)).Inverse(q) - yMinus * (coin + CBigNum(1)).Inverse(q);
        return d < CBigNum(0) ? -d : d;
    };
    const CBigNum& other = TestCoins().v2[1].GetPublicCoin().GetValue();
    EXPECT_LT(link(other).BitSize() - link(e).BitSize(), 64);

    // What the plain form would publish still verifies, up to its largest sums (below
    // p + c * q^2): these responses only raise h.
    AccumulatorProofOfKnowledge plain = proof;
    plain.responseRandInvPlus += q * c * CBigNum(5);
    plain.responseRandInvMinus += q * c * (q - CBigNum(1));
    EXPECT_TRUE(plain.Verify(m.accumulator, m.commitment.GetValue()));
}

namespace
{
struct SignatureCase {
    Commitment commitment;
    uint256 message;
    SerialNumberSignatureOfKnowledge proof;
};

SignatureCase MakeSignature(const PrivateCoin& coin, const uint256& message)
{
    const ZerocoinParams* params = coin.GetParams();
    const Commitment commitment(&params->serialCommitmentGroup, coin.GetPublicCoin().GetValue());
    return {commitment, message, SerialNumberSignatureOfKnowledge(params, coin, commitment, message)};
}

bool Bit(const uint256& hash, size_t i)
{
    return (hash.begin()[i / 8] >> (i % 8)) & 1;
}
} // namespace

TEST(ZerocoinSerialSignature, HonestProofs)
{
    const PrivateCoin& coin = TestCoins().v2[0];
    const CBigNum& serial = coin.GetSerialNumber();
    const SignatureCase s = MakeSignature(coin, uint256(7));
    const CBigNum& C = s.commitment.GetValue();
    ASSERT_TRUE(s.proof.Verify(serial, C, s.message, true));
    EXPECT_FALSE(s.proof.Verify(serial, C, uint256(8), true));
    EXPECT_FALSE(s.proof.Verify(serial + CBigNum(1), C, s.message, true));

    // Fresh randomness: another proof of the same statement differs and verifies too.
    const SignatureCase again = MakeSignature(coin, uint256(7));
    EXPECT_NE(again.proof.hash, s.proof.hash);
    EXPECT_TRUE(again.proof.Verify(serial, again.commitment.GetValue(), s.message, true));

    // The prover reduces bit-0 responses, so they reveal nothing about rho'.
    const ZerocoinParams* params = coin.GetParams();
    const CBigNum& Q = params->coinCommitmentGroup.modulus;
    const CBigNum& qc = params->coinCommitmentGroup.groupOrder;
    int nZeroBits = 0;
    for (size_t i = 0; i < params->proofRounds; ++i) {
        if (Bit(s.proof.hash, i)) continue;
        ++nZeroBits;
        EXPECT_TRUE(s.proof.sprime[i] >= CBigNum(0) && s.proof.sprime[i] < Q) << i;
        EXPECT_TRUE(s.proof.sexp[i] >= CBigNum(0) && s.proof.sexp[i] < qc) << i;
    }
    EXPECT_GT(nZeroBits, 10);

    // A version-1 coin under the version-1 set.
    const PrivateCoin& v1 = TestCoins().v1[0];
    const SignatureCase s1 = MakeSignature(v1, uint256(9));
    EXPECT_TRUE(s1.proof.Verify(v1.GetSerialNumber(), s1.commitment.GetValue(), s1.message, true));
}

// The verifier still takes unreduced bit-0 responses (older provers wrote them), also
// huge ones, at the cost of an honest proof: it reduces them by the orders first.
TEST(ZerocoinSerialSignature, UnreducedResponsesStillVerify)
{
    const PrivateCoin& coin = TestCoins().v2[1];
    const SignatureCase s = MakeSignature(coin, uint256(11));
    const ZerocoinParams* params = coin.GetParams();
    const CBigNum& Q = params->coinCommitmentGroup.modulus;
    const CBigNum& qc = params->coinCommitmentGroup.groupOrder;
    SerialNumberSignatureOfKnowledge unreduced = s.proof;
    for (size_t i = 0; i < params->proofRounds; ++i) {
        if (Bit(s.proof.hash, i)) continue;
        unreduced.sexp[i] -= qc * CBigNum(3);
        unreduced.sprime[i] += Q << 1200000; // about 150 KB
        break;
    }
    EXPECT_TRUE(unreduced.Verify(coin.GetSerialNumber(), s.commitment.GetValue(), s.message, true));
}

TEST(ZerocoinSerialSignature, RefusedProofs)
{
    const PrivateCoin& coin = TestCoins().v2[2];
    const SignatureCase s = MakeSignature(coin, uint256(13));
    const CBigNum& serial = coin.GetSerialNumber();
    const CBigNum& C = s.commitment.GetValue();
    const ZerocoinParams* params = coin.GetParams();

    // Short vectors are refused, never read past.
    for (auto member : {&SerialNumberSignatureOfKnowledge::sexp, &SerialNumberSignatureOfKnowledge::sprime}) {
        SerialNumberSignatureOfKnowledge shortened = s.proof;
        (shortened.*member).pop_back();
        EXPECT_FALSE(shortened.Verify(serial, C, s.message, true));
        (shortened.*member).clear();
        EXPECT_FALSE(shortened.Verify(serial, C, s.message, false));
    }

    // A 257-bit seed in a bit-1 iteration refuses the proof whatever the range flag.
    size_t nBitOne = 0;
    while (!Bit(s.proof.hash, nBitOne))
        ++nBitOne;
    SerialNumberSignatureOfKnowledge longSeed = s.proof;
    longSeed.sprime[nBitOne] = CBigNum(1) << 256;
    EXPECT_FALSE(longSeed.Verify(serial, C, s.message, true));
    EXPECT_FALSE(longSeed.Verify(serial, C, s.message, false));

    // Ranges checked first when asked for.
    EXPECT_FALSE(s.proof.Verify(CBigNum(0), C, s.message, true));
    EXPECT_FALSE(s.proof.Verify(serial, params->serialCommitmentGroup.modulus, s.message, true));
    // C = 0 has no powers to speak of: false, not a throw, also without range checks.
    EXPECT_FALSE(s.proof.Verify(serial, CBigNum(0), s.message, false));

    // Badly structured groups are refused before any draw.
    ZerocoinParams broken = *params;
    broken.serialCommitmentGroup.groupOrder += CBigNum(2);
    EXPECT_EQ(ThrownText([&] { SerialNumberSignatureOfKnowledge(&broken, coin, s.commitment, s.message); }),
              "Groups are not structured correctly.");
}
