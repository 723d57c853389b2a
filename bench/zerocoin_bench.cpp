// The zerocoin library against the raw GMP exponentiations its work contains, at the
// same sizes and in the same binary and run, so each figure reads as a ratio:
//   ZerocoinSpendVerify / ZerocoinSpendVerifyRawPowm          (goal <= 1.2)
//   ZerocoinSpendCreate / ZerocoinSpendCreateRawPowmSec       (goal <= 1.2)
//   ZerocoinSpendVerifyOversized / ZerocoinSpendVerify        (goal <= 1.5)
//   ZerocoinMembershipVerifyLargest / ZerocoinMembershipVerify (goal <= 1.2; and
//   ZerocoinMembershipVerifyOversized, refused before any power, far below both)
//   ZerocoinAccumulatorIncrement / ZerocoinAccumulatorRawPowm (goal <= 1.1; validate alone)
//   ZerocoinSpendVerify / ZerocoinSpendVerifyDefaultAllocator (goal <= 1.05)
// and the derivation of both parameter sets.
#include "curve_contexts.h"
#include "gmp_allocators.h"

#include "chainparams.h"
#include "zerocoin/accumulator.h"
#include "zerocoin/accumulatorproof.h"
#include "zerocoin/coin.h"
#include "zerocoin/coinspend.h"
#include "zerocoin/commitment.h"
#include "zerocoin/params.h"
#include "zerocoin/serialsignature.h"

#include <benchmark/benchmark.h>

#include <gmp.h>

#include <vector>

using namespace zerocoin;

namespace
{
// One modular exponentiation with its operands held by value, so that inverses, reductions and
// random draws are done while a list is built and the timed loops only raise.
struct Power {
    CBigNum base, exponent, modulus;
};

// One honest version-2 spend against an accumulator of three coins, and the same spend
// with oversized responses the verifier can reduce.
struct SpendSetup {
    // Initialisers run in declaration order: params must stay above accumulator and witness, which
    // are built from it.
    const ZerocoinParams* params = Params(CBaseChainParams::MAIN).GetZerocoinParams(false);
    std::vector<PrivateCoin> coins;
    Accumulator accumulator{params, ZQ_TEN};
    // A placeholder, since no coin exists yet when the initialisers run; the constructor assigns
    // the real witness for coin 0.
    AccumulatorWitness witness{params, Accumulator(params, ZQ_TEN), PublicCoin(params)};
    CoinSpend spend;
    CoinSpend oversized;

    SpendSetup()
    {
        // Comes before the first coin and the first signature; the member initialisers above have
        // already run by now.
        EnsureCurveContexts();
        for (int i = 0; i < 3; ++i)
            coins.emplace_back(params, ZQ_TEN, true);
        // Taken while the accumulator still holds no coin. The loop then hands each coin to both
        // objects, so they advance over the same three coins; a witness built after the loop would
        // start from a value that already contains them.
        witness = AccumulatorWitness(params, accumulator, coins[0].GetPublicCoin());
        for (const PrivateCoin& coin : coins) {
            accumulator += coin.GetPublicCoin();
            witness += coin.GetPublicCoin();
        }
        // Made only now that accumulator and witness are final. MakeOversized() copies this spend
        // and reads the coins and the witness, so it has to come last.
        spend = CoinSpend(params, params, coins[0], accumulator, 1, witness, uint256(7), SPEND);
        oversized = MakeOversized();
    }

    // The spend built again with equality responses of 64 * (L + 768) bits (the most
    // the verifier takes; still valid, they are only raised by multiples of the orders),
    // signed over its new hash, then one bit-0 sprime raised to about 150 KB.
    CoinSpend MakeOversized() const
    {
        const IntegerGroupParams& A = params->serialCommitmentGroup;
        const IntegerGroupParams& B = params->accumulatorParams.internalCommitmentGroup;
        const PrivateCoin& coin = coins[0];
        // The proofs below take whole Commitment objects, while the spend carries just their
        // values. New commitments to the same coin value are therefore made, and both values in
        // the copy are replaced so that they match the new proofs.
        const Commitment serialCommitment(&A, coin.GetPublicCoin().GetValue());
        const Commitment accumulatorCommitment(&B, coin.GetPublicCoin().GetValue());
        CoinSpend s = spend;
        s.serialCommitment = serialCommitment.GetValue();
        s.accumulatorCommitment = accumulatorCommitment.GetValue();
        s.commitmentProof = CommitmentProofOfKnowledge(&A, &B, serialCommitment, accumulatorCommitment);
        // For a modulus of 1024 bits, as an example, this is 64 * 1792 = 114,688 bits, or 14,336
        // bytes for one response.
        const unsigned int maxBits = 64 * (A.modulus.BitSize() + 768);
        // Adds the smallest multiple of step that takes a value below target past it, so the
        // residue modulo step is unchanged. With value 5, step 7 and target 32: 27 / 7 + 1 = 4
        // steps, giving 33, which is still 5 modulo 7. As step is tiny beside target, the result
        // has exactly maxBits bits.
        auto raise = [maxBits](CBigNum& value, const CBigNum& step) {
            const CBigNum target = CBigNum(1) << (maxBits - 1);
            value += ((target - value) / step + CBigNum(1)) * step;
        };
        // response1 is an exponent in both groups, so its step must be a multiple of both orders.
        // response2 is used with A.h alone and response3 with B.h alone, so one order is enough
        // for each.
        raise(s.commitmentProof.response1, A.groupOrder * B.groupOrder);
        raise(s.commitmentProof.response2, A.groupOrder);
        raise(s.commitmentProof.response3, B.groupOrder);
        s.accumulatorProof = AccumulatorProofOfKnowledge(&params->accumulatorParams, accumulatorCommitment, witness);
        // The hash is taken once the commitment values, the equality proof and the membership
        // proof are in place; a later change to one of them would leave both signatures below made
        // over an outdated hash.
        const uint256 hash = s.GetSignatureHash();
        s.serialSignature = SerialNumberSignatureOfKnowledge(params, coin, serialCommitment, hash);
        coin.SignHash(hash, s.vchSig);
        // Looks for the first round whose challenge bit is 0 and stops there, so at most one
        // response grows. In such a round sprime is reduced modulo the coin group's modulus, and
        // adding a multiple of it changes nothing; in a bit-1 round sprime is a 256-bit seed and
        // has no such freedom. Bits are read lowest first: round 10 is bit 2 of byte 1.
        for (size_t i = 0; i < s.serialSignature.sprime.size(); ++i) {
            if ((s.serialSignature.hash.begin()[i / 8] >> (i % 8)) & 1) continue;
            s.serialSignature.sprime[i] += params->coinCommitmentGroup.modulus << 1200000;
            break;
        }
        return s;
    }
};

const SpendSetup& Setup()
{
    // Built on the first call and shared read-only by the benchmarks that follow. Callers fetch it
    // ahead of their timed loop, so the cost of making coins and proofs stays out of the figures.
    static const SpendSetup setup;
    return setup;
}

CBigNum Mod(const CBigNum& a, const CBigNum& m)
{
    CBigNum r;
    // mpz_mod never gives a negative result: -3 modulo 7 is 4. Negative responses thus become
    // ordinary exponents.
    mpz_mod(r.bn, a.bn, m.bn);
    return r;
}

// A power with a negative exponent as the verifier computes it: the inverse raised to
// the magnitude (inverses are not counted).
Power Signed(const CBigNum& base, const CBigNum& e, const CBigNum& m)
{
    // An exponent of -5 becomes the inverse of base raised to 5. The base must be invertible
    // modulo m, and the exponent keeps its full length, as nothing is reduced here.
    if (e >= CBigNum(0)) return {base, e, m};
    return {base.Inverse(m), CBigNum(0) - e, m};
}

// Every exponentiation of CoinSpend::Verify, with its reductions.
std::vector<Power> VerifierPowers(const CoinSpend& s, const Accumulator& a, const ZerocoinParams* params)
{
    // The list comes to 27 powers and three more per round: 6 for the equality proof, 8 modulo p
    // and 12 modulo N for the membership proof, and 1 for the serial. With 80 rounds that would be
    // 267.
    std::vector<Power> powers;
    const IntegerGroupParams& A = params->serialCommitmentGroup;
    const IntegerGroupParams& B = params->accumulatorParams.internalCommitmentGroup;
    const CommitmentProofOfKnowledge& cp = s.commitmentProof;
    // Three powers in each group, with one challenge. response1 appears on both sides, reduced by
    // each group's own order, which is how the proof ties both commitments to one value.
    powers.push_back({s.serialCommitment, cp.challenge, A.modulus});
    powers.push_back({A.g, Mod(cp.response1, A.groupOrder), A.modulus});
    powers.push_back({A.h, Mod(cp.response2, A.groupOrder), A.modulus});
    powers.push_back({s.accumulatorCommitment, cp.challenge, B.modulus});
    powers.push_back({B.g, Mod(cp.response1, B.groupOrder), B.modulus});
    powers.push_back({B.h, Mod(cp.response3, B.groupOrder), B.modulus});

    const AccumulatorProofOfKnowledge& ap = s.accumulatorProof;
    const AccumulatorParams& acc = params->accumulatorParams;
    const CBigNum& p = B.modulus;
    const CBigNum& q = B.groupOrder;
    const CBigNum& N = acc.accumulatorModulus;
    const CBigNum& gN = acc.qrnCommitmentGroup.g;
    const CBigNum& hN = acc.qrnCommitmentGroup.h;
    const CBigNum c = ap.ComputeChallenge(s.accumulatorCommitment);
    // Powers of B.g and B.h take exponents modulo the group order q. Those of the commitment are
    // reduced modulo p - 1 instead, which by Fermat's little theorem holds for any base that the
    // prime p does not divide.
    const CBigNum pMinusOne = p - CBigNum(1);
    powers.push_back({s.accumulatorCommitment, c, p});
    powers.push_back({B.g, Mod(ap.responseValue, q), p});
    powers.push_back({B.h, Mod(ap.responseRandom, q), p});
    powers.push_back({B.g, c, p});
    powers.push_back({s.accumulatorCommitment, Mod(ap.responseInvMinus, pMinusOne), p});
    powers.push_back({B.h, Mod(ap.responseRandInvMinus, q), p});
    powers.push_back({s.accumulatorCommitment, Mod(ap.responseInvPlus, pMinusOne), p});
    powers.push_back({B.h, Mod(ap.responseRandInvPlus, q), p});
    // Inverted once here, so the inversions stay outside the timed loop.
    const CBigNum hNInverse = hN.Inverse(N), gNInverse = gN.Inverse(N);
    // Exponents modulo N are not reduced, so the cost of these twelve powers grows with the length
    // of the responses. responseValue serves here in full and above modulo q: both halves of the
    // proof speak of the same value.
    powers.push_back(Signed(ap.blindCommitment, c, N));
    powers.push_back(Signed(hN, ap.responseR3, N));
    powers.push_back(Signed(gN, ap.responseR2, N));
    powers.push_back(Signed(ap.valueCommitment, c, N));
    powers.push_back(Signed(hN, ap.responseR1, N));
    powers.push_back(Signed(gN, ap.responseValue, N));
    powers.push_back(Signed(a.GetValue(), c, N));
    powers.push_back(Signed(ap.witnessCommitment, ap.responseValue, N));
    powers.push_back(Signed(hNInverse, ap.responseR2Value, N));
    powers.push_back(Signed(ap.blindCommitment, ap.responseValue, N));
    powers.push_back(Signed(hNInverse, ap.responseR3Value, N));
    powers.push_back(Signed(gNInverse, ap.responseR2Value, N));

    const SerialNumberSignatureOfKnowledge& sok = s.serialSignature;
    const IntegerGroupParams& coin = params->coinCommitmentGroup;
    const CBigNum& Q = coin.modulus;
    // The serial's power is needed once, ahead of the rounds; each round then adds one power in
    // the coin group and two modulo A.modulus.
    powers.push_back({coin.g, Mod(s.serial, coin.groupOrder), Q});
    for (size_t i = 0; i < params->proofRounds; ++i) {
        powers.push_back({coin.h, Mod(sok.sexp[i], coin.groupOrder), Q});
        if ((sok.hash.begin()[i / 8] >> (i % 8)) & 1) {
            // Q - 1 stands in for an exponent that is known only during verification. No value
            // below Q is longer, so the power is charged at full size.
            powers.push_back({A.g, Q - CBigNum(1), A.modulus}); // x, below Q
            // In a bit-1 round sprime is a seed to expand; in a bit-0 round it is the number
            // itself, reduced modulo Q.
            powers.push_back({A.h, ExpandSeed(sok.sprime[i].GetUint256()), A.modulus});
        } else {
            powers.push_back({s.serialCommitment, Q - CBigNum(1), A.modulus}); // y, below Q
            powers.push_back({A.h, Mod(sok.sprime[i], Q), A.modulus});
        }
    }
    return powers;
}

CBigNum RandomOfBits(int nBits)
{
    CBigNum r = CBigNum::RandomBits(nBits);
    // Sets the top bit, so the number has the full length and is never zero: with nBits 8 the
    // result is at least 128. A shorter draw would make its power cheaper than the prover's. nBits
    // must be at least 1.
    mpz_setbit(r.bn, static_cast<mp_bitcnt_t>(nBits - 1));
    return r;
}

// Every exponentiation the prover makes, with exponents of the sizes it draws.
std::vector<Power> ProverPowers(const ZerocoinParams* params, const Accumulator& a, const CBigNum& coinValue)
{
    // The list comes to 31 powers plus three and a half per round: 8 for the commitments and the
    // equality proof, 22 for the membership proof and 1 for the serial. With 80 rounds that would
    // be 311.
    std::vector<Power> powers;
    const IntegerGroupParams& A = params->serialCommitmentGroup;
    const IntegerGroupParams& B = params->accumulatorParams.internalCommitmentGroup;
    const AccumulatorParams& acc = params->accumulatorParams;
    const CBigNum& N = acc.accumulatorModulus;
    const int nBits = N.BitSize() - 2; // N/4
    // Bit lengths add where numbers multiply, so a sum such as nBits + nK + nP below is the length
    // of a product of numbers of those sizes.
    const int nK = static_cast<int>(acc.kPrime + acc.kDoublePrime);
    const int nP = B.modulus.BitSize();
    const int nValue = coinValue.BitSize();
    const int nNonce = A.modulus.BitSize() + 768;

    // The two commitments and the equality proof.
    powers.push_back({A.g, coinValue, A.modulus});
    powers.push_back({A.h, RandomOfBits(A.groupOrder.BitSize()), A.modulus});
    powers.push_back({B.g, coinValue, B.modulus});
    powers.push_back({B.h, RandomOfBits(B.groupOrder.BitSize()), B.modulus});
    for (const IntegerGroupParams* group : {&A, &B})
        for (int i = 0; i < 2; ++i)
            powers.push_back({group->g, RandomOfBits(nNonce), group->modulus});

    // The membership proof.
    const CBigNum& gN = acc.qrnCommitmentGroup.g;
    const CBigNum& hN = acc.qrnCommitmentGroup.h;
    powers.push_back({gN, coinValue, N});
    for (int i = 0; i < 4; ++i)
        powers.push_back({hN, RandomOfBits(nBits), N});
    powers.push_back({B.g, RandomOfBits(nValue + nK), B.modulus});
    for (int i = 0; i < 5; ++i)
        powers.push_back({B.h, RandomOfBits(nP), B.modulus});
    for (int i = 0; i < 3; ++i)
        powers.push_back({hN, RandomOfBits(nBits + nK), N});
    for (int i = 0; i < 3; ++i)
        powers.push_back({gN, RandomOfBits(nValue + nK), N});
    for (int i = 0; i < 3; ++i)
        powers.push_back({hN, RandomOfBits(nBits + nK + nP), N});
    // Modulo a prime q, raising to q - 2 gives the inverse: with q = 7, 3^5 = 243 leaves 5, and 3
    // * 5 = 15 leaves 1. B.h merely supplies a base.
    for (int i = 0; i < 2; ++i)
        powers.push_back({B.h, B.groupOrder - CBigNum(2), B.groupOrder});

    // The signature of knowledge.
    const IntegerGroupParams& coin = params->coinCommitmentGroup;
    powers.push_back({coin.g, RandomOfBits(256), coin.modulus});
    for (size_t i = 0; i < params->proofRounds; ++i) {
        powers.push_back({coin.h, RandomOfBits(coin.groupOrder.BitSize()), coin.modulus});
        powers.push_back({A.g, RandomOfBits(coin.modulus.BitSize()), A.modulus});
        powers.push_back({A.h, RandomOfBits(coin.modulus.BitSize()), A.modulus});
        // Half of the rounds are charged one more power in the coin group. With 4 rounds these are
        // i = 1 and 3, making 14 powers in the loop instead of 12.
        if (i % 2) powers.push_back({coin.h, RandomOfBits(coin.groupOrder.BitSize()), coin.modulus});
    }
    (void)a;
    return powers;
}

void ZerocoinSpendVerify(benchmark::State& state)
{
    const SpendSetup& s = Setup();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.spend.Verify(s.accumulator));
}

void ZerocoinSpendVerifyRawPowm(benchmark::State& state)
{
    const SpendSetup& s = Setup();
    // Listed before timing starts, so this floor holds the powers alone: the reductions, the
    // multiplications between powers and the hashing count towards Verify's side of the ratio.
    const std::vector<Power> powers = VerifierPowers(s.spend, s.accumulator, s.params);
    CBigNum result;
    for (auto _ : state) {
        for (const Power& p : powers)
            mpz_powm(result.bn, p.base.bn, p.exponent.bn, p.modulus.bn);
        benchmark::DoNotOptimize(result);
    }
    state.counters["powers"] = static_cast<double>(powers.size());
}

void ZerocoinSpendVerifyOversized(benchmark::State& state)
{
    const SpendSetup& s = Setup();
    // A refused spend could return early and show a flattering time. SkipWithError does not leave
    // the function, but the timed loop after it then makes no iterations.
    if (!s.oversized.Verify(s.accumulator)) state.SkipWithError("the oversized spend must verify");
    for (auto _ : state)
        benchmark::DoNotOptimize(s.oversized.Verify(s.accumulator));
}

// The spend's membership proof, and the same with every response at the most bits the
// size rules take (responseValue at its range's end): it no longer verifies, but Verify
// takes every power before it compares. Oversized: one response a megabyte long.
AccumulatorProofOfKnowledge LargestMembershipProof(const SpendSetup& s, int nExtraBits)
{
    const AccumulatorParams& acc = s.params->accumulatorParams;
    const AccumulatorResponseBits bits(acc);
    AccumulatorProofOfKnowledge proof = s.spend.accumulatorProof;
    // The largest number of nBits bits: 4 gives 15.
    auto ofBits = [](int nBits) { return (CBigNum(1) << nBits) - CBigNum(1); };
    proof.responseValue = CBigNum(0) - (acc.coinValueUpperBound << (acc.kPrime + acc.kDoublePrime + 1));
    proof.responseR1 = proof.responseR2 = proof.responseR3 = ofBits(bits.nBlind);
    proof.responseR2Value = CBigNum(0) - ofBits(bits.nBlindValue);
    // The extra bits go to this one response. With nExtraBits 0 the proof stays at the limits;
    // anything more pushes this response alone beyond its own.
    proof.responseR3Value = CBigNum(0) - ofBits(bits.nBlindValue + nExtraBits);
    proof.responseInvPlus = proof.responseInvMinus = CBigNum(0) - ofBits(bits.nInverse);
    proof.responseRandInvPlus = proof.responseRandInvMinus = ofBits(bits.nRandomInverse);
    proof.responseRandom = ofBits(bits.nRandom);
    return proof;
}

void MembershipVerify(benchmark::State& state, const AccumulatorProofOfKnowledge& proof, bool fValid)
{
    const SpendSetup& s = Setup();
    // Checked once before timing, so that a change in the verdict is reported as an error and not
    // as a change in speed.
    if (proof.Verify(s.accumulator, s.spend.accumulatorCommitment) != fValid)
        state.SkipWithError(fValid ? "the proof must verify" : "the proof must not verify");
    for (auto _ : state)
        benchmark::DoNotOptimize(proof.Verify(s.accumulator, s.spend.accumulatorCommitment));
}

void ZerocoinMembershipVerify(benchmark::State& state)
{
    MembershipVerify(state, Setup().spend.accumulatorProof, true);
}

void ZerocoinMembershipVerifyLargest(benchmark::State& state)
{
    const AccumulatorProofOfKnowledge proof = LargestMembershipProof(Setup(), 0);
    // MembershipVerify() only expects a refusal, and one by the size rules would satisfy it too.
    // This check makes sure the refusal comes after the powers, which are what is to be timed.
    if (!proof.HasResponsesInRange()) state.SkipWithError("the largest proof must pass the size rules");
    MembershipVerify(state, proof, false);
}

void ZerocoinMembershipVerifyOversized(benchmark::State& state)
{
    // 8 << 20 is 8,388,608 bits, or 1,048,576 bytes, on top of the limit.
    MembershipVerify(state, LargestMembershipProof(Setup(), 8 << 20), false);
}

void ZerocoinSpendVerifyDefaultAllocator(benchmark::State& state)
{
    const SpendSetup& s = Setup();
    // GMP's allocation functions are set for the whole process. Setup() therefore comes first, and
    // the wiping allocator is put back after the loop; otherwise the benchmarks run later would be
    // measured with the wrong one.
    UseDefaultGmpAllocator();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.spend.Verify(s.accumulator));
    UseWipingGmpAllocator();
}

void ZerocoinSpendCreate(benchmark::State& state)
{
    const SpendSetup& s = Setup();
    for (auto _ : state) {
        // Takes the coin, accumulator and witness that SpendSetup used, so the work matches the
        // powers listed for the raw counterpart. Destroying the spend is timed as well.
        CoinSpend spend(s.params, s.params, s.coins[0], s.accumulator, 1, s.witness, uint256(7), SPEND);
        benchmark::DoNotOptimize(spend);
    }
}

void ZerocoinSpendCreateRawPowmSec(benchmark::State& state)
{
    const SpendSetup& s = Setup();
    const CBigNum& coinValue = s.coins[0].GetPublicCoin().GetValue();
    const std::vector<Power> powers = ProverPowers(s.params, s.accumulator, coinValue);
    const CBigNum& N = s.params->accumulatorParams.accumulatorModulus;
    CBigNum result;
    for (auto _ : state) {
        // mpz_powm_sec needs an odd modulus and an exponent above zero; RandomOfBits() ensures the
        // latter for the drawn exponents. It costs more than mpz_powm, so the prover's floor must
        // be taken with it.
        for (const Power& p : powers)
            mpz_powm_sec(result.bn, p.base.bn, p.exponent.bn, p.modulus.bn);
        // The witness check: the coin's primality test and one power modulo N.
        benchmark::DoNotOptimize(mpz_probab_prime_p(coinValue.bn, 80));
        mpz_powm(result.bn, s.witness.GetValue().bn, coinValue.bn, N.bn);
        benchmark::DoNotOptimize(result);
    }
    // One more for the witness power taken with mpz_powm; the primality test is not counted.
    state.counters["powers"] = static_cast<double>(powers.size() + 1);
}

void ZerocoinAccumulatorIncrement(benchmark::State& state)
{
    const SpendSetup& s = Setup();
    // Lives across the iterations, so each increment works on the result of the one before and not
    // on the same starting value.
    Accumulator accumulator(s.params, ZQ_TEN);
    const CBigNum& coinValue = s.coins[1].GetPublicCoin().GetValue();
    for (auto _ : state)
        accumulator.Increment(coinValue);
    benchmark::DoNotOptimize(accumulator);
}

void ZerocoinAccumulatorRawPowm(benchmark::State& state)
{
    const SpendSetup& s = Setup();
    // A copy, because the loop writes each result back over it and so chains the powers as the
    // accumulator does. GMP allows the result to be one of the operands.
    CBigNum value = s.params->accumulatorParams.accumulatorBase;
    const CBigNum& coinValue = s.coins[1].GetPublicCoin().GetValue();
    const CBigNum& N = s.params->accumulatorParams.accumulatorModulus;
    for (auto _ : state)
        mpz_powm(value.bn, value.bn, coinValue.bn, N.bn);
    benchmark::DoNotOptimize(value);
}

void ZerocoinCoinValidate(benchmark::State& state)
{
    const SpendSetup& s = Setup();
    // Uses the coin whose value the two accumulator benchmarks raise to, so the three figures can
    // be set side by side.
    for (auto _ : state)
        benchmark::DoNotOptimize(s.coins[1].GetPublicCoin().validate());
}

void ZerocoinDeriveParamSets(benchmark::State& state)
{
    const std::string& strModulus = Params(CBaseChainParams::MAIN).ZerocoinModulus();
    CBigNum v1, v2;
    // One string of digits is read in two bases and gives two different moduli: "25" would be 37
    // by SetHex and 25 by SetDec. Parsing is done before the loop and is not timed.
    v1.SetHex(strModulus);
    v2.SetDec(strModulus);
    for (auto _ : state) {
        // Both sets are derived in each iteration, so the reported time is their sum.
        ZerocoinParams first(v1, ZEROCOIN_SECURITY_LEVEL);
        ZerocoinParams second(v2, ZEROCOIN_SECURITY_LEVEL);
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(second);
    }
}
} // namespace

BENCHMARK(ZerocoinSpendVerify)->Unit(benchmark::kMillisecond);
BENCHMARK(ZerocoinSpendVerifyRawPowm)->Unit(benchmark::kMillisecond);
BENCHMARK(ZerocoinSpendVerifyOversized)->Unit(benchmark::kMillisecond);
BENCHMARK(ZerocoinMembershipVerify)->Unit(benchmark::kMillisecond);
BENCHMARK(ZerocoinMembershipVerifyLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(ZerocoinMembershipVerifyOversized)->Unit(benchmark::kMicrosecond);
BENCHMARK(ZerocoinSpendVerifyDefaultAllocator)->Unit(benchmark::kMillisecond);
BENCHMARK(ZerocoinSpendCreate)->Unit(benchmark::kMillisecond);
BENCHMARK(ZerocoinSpendCreateRawPowmSec)->Unit(benchmark::kMillisecond);
BENCHMARK(ZerocoinAccumulatorIncrement)->Unit(benchmark::kMicrosecond);
BENCHMARK(ZerocoinAccumulatorRawPowm)->Unit(benchmark::kMicrosecond);
BENCHMARK(ZerocoinCoinValidate)->Unit(benchmark::kMicrosecond);
BENCHMARK(ZerocoinDeriveParamSets)->Unit(benchmark::kMillisecond);
