/*
 * Makes Pedersen commitments and proves that two of them, in different groups, hide the same
 * number without revealing it. The prover commits to random nonces, hashes those commitments into
 * a challenge and answers with three responses. Verify rebuilds the nonce commitments from the
 * responses and accepts if they hash to the same challenge. Both sides use ComputeChallenge, so
 * changing its input makes existing proofs fail.
 */
#include "zerocoin/commitment.h"

#include "hashwriter.h"
#include "zerocoin/publicarith.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace zerocoin
{
namespace
{
const char* const COMMITMENT_EQUALITY_PROOF = "COMMITMENT_EQUALITY_PROOF";
// Added to the largest group size for the prover's nonces; 64 times it bounds responses.
const uint32_t COMMITMENT_EQUALITY_SECMARGIN = 768;

// (g^x mod p) * (h^r mod p) mod p with the constant-time exponentiation: x and r are
// secrets of the committer.
CBigNum CommitSecret(const IntegerGroupParams& group, const CBigNum& x, const CBigNum& r)
{
    return group.g.PowMod(x, group.modulus).MulMod(group.h.PowMod(r, group.modulus), group.modulus);
}
} // namespace

Commitment::Commitment(const IntegerGroupParams* p, const CBigNum& number)
    : Commitment(p, number, CBigNum::RandomBelow(p->groupOrder))
{
}

Commitment::Commitment(const IntegerGroupParams* p, const CBigNum& number, const CBigNum& r)
    : params(p), randomness(r), committedValue(number)
{
    // Computed in the body because value is declared before randomness and committedValue; in the
    // initialiser list it would be computed before they are set.
    value = CommitSecret(*params, committedValue, randomness);
}

CommitmentProofOfKnowledge::CommitmentProofOfKnowledge(const IntegerGroupParams* groupAIn, const IntegerGroupParams* groupBIn)
    : groupA(groupAIn), groupB(groupBIn)
{
}

CommitmentProofOfKnowledge::CommitmentProofOfKnowledge(const IntegerGroupParams* aParams,
                                                       const IntegerGroupParams* bParams, const Commitment& a,
                                                       const Commitment& b)
    : groupA(aParams), groupB(bParams)
{
    // One response answers for the committed number in both groups, which works only if the
    // numbers are equal.
    if (a.GetCommittedValue() != b.GetCommittedValue()) throw std::runtime_error("Both commitments must contain the same value");

    // With a largest size L of 1024 bits the nonces lie below 2^1792 - 1. A 1024-bit secret times
    // a 256-bit challenge has at most 1280 bits, so the nonce is some 512 bits longer and masks
    // it.
    const CBigNum bound = (CBigNum(1) << (MaxGroupBits() + COMMITMENT_EQUALITY_SECMARGIN)) - CBigNum(1);
    const CBigNum r1 = CBigNum::RandomBelow(bound);
    const CBigNum r2 = CBigNum::RandomBelow(bound);
    const CBigNum r3 = CBigNum::RandomBelow(bound);

    // r1 is shared by both groups, which is what links the two commitments; r2 and r3 mask the two
    // separate randomness values.
    const CBigNum T1 = CommitSecret(*groupA, r1, r2);
    const CBigNum T2 = CommitSecret(*groupB, r1, r3);

    challenge = ComputeChallenge(a.GetValue(), b.GetValue(), T1, T2);

    // These are plain integer sums without reduction: the group orders may differ, and response1
    // has to hold in both groups.
    response1 = r1 + (a.GetCommittedValue() * challenge);
    response2 = r2 + (a.GetRandomness() * challenge);
    response3 = r3 + (b.GetRandomness() * challenge);
}

uint32_t CommitmentProofOfKnowledge::MaxGroupBits() const
{
    return static_cast<uint32_t>(std::max({groupA->modulus.BitSize(), groupB->modulus.BitSize(), groupA->groupOrder.BitSize(),
                                           groupB->groupOrder.BitSize()}));
}

bool CommitmentProofOfKnowledge::HasNumbersInRange() const
{
    // For L = 1024 the limit is 64 * 1792 = 114688 bits, far above an honest response. The sum is
    // widened to 64 bits before it is multiplied.
    const uint64_t maxBits = 64 * (static_cast<uint64_t>(MaxGroupBits()) + COMMITMENT_EQUALITY_SECMARGIN);
    if (static_cast<uint64_t>(response1.BitSize()) > maxBits || static_cast<uint64_t>(response2.BitSize()) > maxBits ||
        static_cast<uint64_t>(response3.BitSize()) > maxBits)
        return false;
    const CBigNum zero(0);
    if (response1 < zero || response2 < zero || response3 < zero) return false;
    return challenge >= zero && challenge <= (CBigNum(1) << 256) - CBigNum(1);
}

bool CommitmentProofOfKnowledge::Verify(const CBigNum& A, const CBigNum& B) const
{
    // The null test must come first, since HasNumbersInRange reads both groups. A default-built
    // CoinSpend has null groups here.
    if (groupA == nullptr || groupB == nullptr || !HasNumbersInRange()) return false;

    // T = (value^challenge)^-1 * g^response1 * h^S - g and h have order q, so response1, response2 and response3 are
    // reduced modulo it; the value's power is inverted only when it exists.
    const CBigNum& pA = groupA->modulus;
    const CBigNum& pB = groupB->modulus;
    CBigNum powA, powB, invA, invB;
    // A commitment value divisible by the modulus has no invertible power for a nonzero challenge,
    // so the proof is refused.
    if (!PublicPrimePowMod(A, challenge, pA, powA) || !PublicInverse(powA, pA, invA)) return false;
    if (!PublicPrimePowMod(B, challenge, pB, powB) || !PublicInverse(powB, pB, invB)) return false;

    // For an honest proof g^response1 * h^response2 equals g^r1 * h^r2 * A^challenge, so
    // multiplying by the inverse of A^challenge leaves the prover's T1.
    const CBigNum T1 = invA.MulMod(PublicGroupPow(groupA->g, response1, pA, groupA->groupOrder)
                                       .MulMod(PublicGroupPow(groupA->h, response2, pA, groupA->groupOrder), pA),
                                   pA);
    // response1 is used again, now in group B; only the randomness response changes.
    const CBigNum T2 = invB.MulMod(PublicGroupPow(groupB->g, response1, pB, groupB->groupOrder)
                                       .MulMod(PublicGroupPow(groupB->h, response3, pB, groupB->groupOrder), pB),
                                   pB);

    return ComputeChallenge(A, B, T1, T2) == challenge;
}

CBigNum CommitmentProofOfKnowledge::ComputeChallenge(const CBigNum& a, const CBigNum& b, const CBigNum& commitOne,
                                                       const CBigNum& commitTwo) const
{
    const std::string separator = "||";
    CHashWriter hasher(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    hasher << std::string(COMMITMENT_EQUALITY_PROOF);
    // The nonce commitments are hashed before the commitment values, the reverse of the parameter
    // order, and the last group has no separator after it.
    hasher << commitOne << separator;
    hasher << commitTwo << separator;
    hasher << a << separator;
    hasher << b << separator;
    hasher << *groupA << separator;
    hasher << *groupB;
    return CBigNum(hasher.GetHash());
}

} // namespace zerocoin
