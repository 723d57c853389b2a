#include "zerocoin/accumulatorproof.h"

#include "hashwriter.h"
#include "zerocoin/publicarith.h"

#include <utility>

namespace zerocoin
{
namespace
{
// The proof's names for the parameters: N and the quadratic residues gN, hN modulo N;
// the internal group's generators g, h, prime p and order q.
struct Notation {
    const CBigNum& N;
    const CBigNum& gN;
    const CBigNum& hN;
    const CBigNum& g;
    const CBigNum& h;
    const CBigNum& p;
    const CBigNum& q;
    explicit Notation(const AccumulatorParams& params)
        : N(params.accumulatorModulus),
          gN(params.qrnCommitmentGroup.g),
          hN(params.qrnCommitmentGroup.h),
          g(params.internalCommitmentGroup.g),
          h(params.internalCommitmentGroup.h),
          p(params.internalCommitmentGroup.modulus),
          q(params.internalCommitmentGroup.groupOrder)
    {
    }
};

// Draws below the bound, then negates with probability 2/3 (draw below 3, even: negate).
CBigNum RandomBelowWithSign(const CBigNum& bound)
{
    CBigNum x = CBigNum::RandomBelow(bound);
    if (CBigNum::RandomBelow(CBigNum(3)).GetULong() % 2 == 0) x = CBigNum(0) - x;
    return x;
}

// x^-1 mod a prime q by Fermat, with the constant-time exponentiation: x is secret.
CBigNum SecretInverseModPrime(const CBigNum& x, const CBigNum& q)
{
    return (x % q).PowMod(q - CBigNum(2), q);
}
} // namespace

AccumulatorResponseBits::AccumulatorResponseBits(const AccumulatorParams& params)
{
    const Notation n(params);
    const CBigNum quarterN = n.N / CBigNum(4);
    const CBigNum K = CBigNum(1) << (params.kPrime + params.kDoublePrime);
    const CBigNum C = CBigNum(1) << 256;
    const CBigNum one(1);
    nBlind = (quarterN * (K + C) - one).BitSize();
    nBlindValue = (quarterN * (K * n.p + C * params.coinValueUpperBound) - one).BitSize();
    nInverse = ((C * n.q > n.p ? C * n.q : n.p) - one).BitSize();
    nRandomInverse = (n.p + C * n.q * n.q - one).BitSize();
    nRandom = (n.q - one).BitSize();
}

AccumulatorProofOfKnowledge::AccumulatorProofOfKnowledge(const AccumulatorParams* p) : params(p)
{
}

AccumulatorProofOfKnowledge::AccumulatorProofOfKnowledge(const AccumulatorParams* p,
                                                         const Commitment& commitmentToCoin,
                                                         const AccumulatorWitness& witness)
    : params(p)
{
    const Notation n(*params);
    const CBigNum &N = n.N, &gN = n.gN, &hN = n.hN, &g = n.g, &h = n.h, &pMod = n.p, &q = n.q;

    const CBigNum& e = commitmentToCoin.GetCommittedValue();
    const CBigNum& r = commitmentToCoin.GetRandomness();
    const CBigNum& C = commitmentToCoin.GetValue();
    const CBigNum& u = witness.GetValue();

    const CBigNum quarterN = N / CBigNum(4);
    const CBigNum K = CBigNum(1) << (params->kPrime + params->kDoublePrime);

    const CBigNum b1 = CBigNum::RandomBelow(quarterN);
    const CBigNum b2 = CBigNum::RandomBelow(quarterN);
    const CBigNum b3 = CBigNum::RandomBelow(quarterN);

    // Reduced modulo N: as plain products gN^e mod N would divide valueCommitment and u
    // witnessCommitment, and anyone who knows the coins (all public) could name the one
    // spent. The verifier uses both only modulo N and hashes what is published.
    valueCommitment = gN.PowMod(e, N).MulMod(hN.PowMod(b1, N), N);
    witnessCommitment = u.MulMod(hN.PowMod(b2, N), N);
    blindCommitment = gN.PowMod(b2, N) * hN.PowMod(b3, N);

    const CBigNum tValue = RandomBelowWithSign(params->coinValueUpperBound * K);
    const CBigNum tInvMinus = CBigNum::RandomBelow(pMod);
    const CBigNum tRandom = CBigNum::RandomBelow(pMod);
    const CBigNum tRandInvMinus = CBigNum::RandomBelow(pMod);
    const CBigNum tInvPlus = CBigNum::RandomBelow(pMod);
    const CBigNum tRandInvPlus = CBigNum::RandomBelow(pMod);
    const CBigNum tR2 = RandomBelowWithSign(quarterN * K);
    const CBigNum tR1 = RandomBelowWithSign(quarterN * K);
    const CBigNum tR3 = RandomBelowWithSign(quarterN * K);
    const CBigNum tR2Value = RandomBelowWithSign(quarterN * K * pMod);
    const CBigNum tR3Value = RandomBelowWithSign(quarterN * K * pMod);

    const CBigNum gInverse = g.Inverse(pMod);
    const CBigNum hNInverse = hN.Inverse(N);
    const CBigNum gNInverse = gN.Inverse(N);

    groupAnnouncement1 = g.PowMod(tValue, pMod).MulMod(h.PowMod(tRandom, pMod), pMod);
    groupAnnouncement2 = C.MulMod(gInverse, pMod).PowMod(tInvMinus, pMod).MulMod(h.PowMod(tRandInvMinus, pMod), pMod);
    groupAnnouncement3 = g.MulMod(C, pMod).PowMod(tInvPlus, pMod).MulMod(h.PowMod(tRandInvPlus, pMod), pMod);
    modulusAnnouncement1 = hN.PowMod(tR3, N).MulMod(gN.PowMod(tR2, N), N);
    modulusAnnouncement2 = hN.PowMod(tR1, N).MulMod(gN.PowMod(tValue, N), N);
    modulusAnnouncement3 = witnessCommitment.PowMod(tValue, N).MulMod(hNInverse.PowMod(tR2Value, N), N);
    modulusAnnouncement4 = blindCommitment.PowMod(tValue, N)
                               .MulMod(hNInverse.PowMod(tR3Value, N), N)
                               .MulMod(gNInverse.PowMod(tR2Value, N), N);

    const CBigNum c = ComputeChallenge(C);

    const CBigNum invPlus = SecretInverseModPrime(e + CBigNum(1), q);
    const CBigNum invMinus = SecretInverseModPrime(e - CBigNum(1), q);
    responseValue = tValue - c * e;
    responseR2Value = tR2Value - c * b2 * e;
    responseR3 = tR3 - c * b3;
    responseInvPlus = tInvPlus - c * invPlus;
    responseR1 = tR1 - c * b1;
    responseR2 = tR2 - c * b2;
    responseR3Value = tR3Value - c * b3 * e;
    // These two only raise h, of order q, and are reduced like responseRandom: their
    // nonces lie below p, far short of c * r * (e +- 1)^-1, so the plain sums would show
    // that product and with it which coin is spent.
    responseRandInvPlus = (tRandInvPlus + c * r * invPlus) % q;
    responseRandom = (tRandom - c * r) % q;
    responseInvMinus = tInvMinus - c * invMinus;
    responseRandInvMinus = (tRandInvMinus + c * r * invMinus) % q;
}

CBigNum AccumulatorProofOfKnowledge::ComputeChallenge(const CBigNum& valueOfCommitmentToCoin) const
{
    CHashWriter hasher(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    hasher << *params;
    hasher << params->internalCommitmentGroup.g << params->internalCommitmentGroup.h;
    hasher << params->qrnCommitmentGroup.g << params->qrnCommitmentGroup.h;
    hasher << valueOfCommitmentToCoin;
    hasher << valueCommitment << witnessCommitment << blindCommitment << groupAnnouncement1 << groupAnnouncement2
           << groupAnnouncement3 << modulusAnnouncement1 << modulusAnnouncement2 << modulusAnnouncement3
           << modulusAnnouncement4;
    return CBigNum(hasher.GetHash());
}

bool AccumulatorProofOfKnowledge::HasResponsesInRange() const
{
    const CBigNum B = params->coinValueUpperBound << (params->kPrime + params->kDoublePrime + 1);
    if (responseValue < CBigNum(0) - B || responseValue > B) return false;
    const AccumulatorResponseBits bits(*params);
    const std::pair<const CBigNum*, int> responses[] = {
        {&responseR1, bits.nBlind},
        {&responseR2, bits.nBlind},
        {&responseR3, bits.nBlind},
        {&responseR2Value, bits.nBlindValue},
        {&responseR3Value, bits.nBlindValue},
        {&responseInvPlus, bits.nInverse},
        {&responseInvMinus, bits.nInverse},
        {&responseRandInvPlus, bits.nRandomInverse},
        {&responseRandInvMinus, bits.nRandomInverse},
        {&responseRandom, bits.nRandom},
    };
    for (const auto& r : responses)
        if (r.first->BitSize() > r.second) return false;
    return true;
}

bool AccumulatorProofOfKnowledge::Verify(const Accumulator& a, const CBigNum& valueOfCommitmentToCoin) const
{
    if (params == nullptr) return false;
    const Notation n(*params);
    const CBigNum &N = n.N, &gN = n.gN, &hN = n.hN, &g = n.g, &h = n.h, &p = n.p, &q = n.q;
    const CBigNum& C = valueOfCommitmentToCoin;

    // The sizes first: they cost nothing, and they bound the exponents modulo N.
    if (!HasResponsesInRange()) return false;

    const CBigNum c = ComputeChallenge(C);

    // Modulo p: g and h have order q, so their exponents are reduced modulo q; the bases
    // made from C are reduced modulo p - 1 (Fermat). Modulo N nothing can be reduced.
    CBigNum powC, gInverse, baseMinus, baseMinusPow, basePlusPow;
    if (!PublicPrimePowMod(C, c, p, powC) || !PublicInverse(g, p, gInverse)) return false;
    const CBigNum gPowC = PublicGroupPow(g, c, p, q);
    if (!PublicPrimePowMod(C.MulMod(gInverse, p), responseInvMinus, p, baseMinusPow)) return false;
    if (!PublicPrimePowMod(g.MulMod(C, p), responseInvPlus, p, basePlusPow)) return false;

    const CBigNum t1 = powC.MulMod(PublicGroupPow(g, responseValue, p, q), p)
                           .MulMod(PublicGroupPow(h, responseRandom, p, q), p);
    const CBigNum t2 = gPowC.MulMod(baseMinusPow, p).MulMod(PublicGroupPow(h, responseRandInvMinus, p, q), p);
    const CBigNum t3 = gPowC.MulMod(basePlusPow, p).MulMod(PublicGroupPow(h, responseRandInvPlus, p, q), p);

    CBigNum hNInverse, gNInverse;
    if (!PublicInverse(hN, N, hNInverse) || !PublicInverse(gN, N, gNInverse)) return false;

    // Each announcement modulo N is the product of its powers; any power without an
    // inverse makes the proof invalid.
    auto product = [&N](std::initializer_list<std::pair<const CBigNum*, const CBigNum*>> powers, CBigNum& result) {
        result = CBigNum(1);
        CBigNum power;
        for (const auto& be : powers) {
            if (!PublicPowMod(*be.first, *be.second, N, power)) return false;
            result = result.MulMod(power, N);
        }
        return true;
    };
    CBigNum t4, t5, t6, t7;
    if (!product({{&blindCommitment, &c}, {&hN, &responseR3}, {&gN, &responseR2}}, t4)) return false;
    if (!product({{&valueCommitment, &c}, {&hN, &responseR1}, {&gN, &responseValue}}, t5)) return false;
    if (!product({{&a.GetValue(), &c}, {&witnessCommitment, &responseValue}, {&hNInverse, &responseR2Value}}, t6))
        return false;
    if (!product({{&blindCommitment, &responseValue}, {&hNInverse, &responseR3Value}, {&gNInverse, &responseR2Value}},
                 t7))
        return false;

    return t1 == groupAnnouncement1 && t2 == groupAnnouncement2 && t3 == groupAnnouncement3 &&
           t4 == modulusAnnouncement1 && t5 == modulusAnnouncement2 && t6 == modulusAnnouncement3 &&
           t7 == modulusAnnouncement4;
}

} // namespace zerocoin
