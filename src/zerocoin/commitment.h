#ifndef ZELQUENT_ZEROCOIN_COMMITMENT_H
#define ZELQUENT_ZEROCOIN_COMMITMENT_H

#include "zerocoin/bignum.h"
#include "zerocoin/params.h"

namespace zerocoin
{
/** A Pedersen commitment g^committedValue * h^randomness mod p in one group. */
class Commitment
{
public:
    /** Commits with a fresh uniform randomness below the group order. */
    Commitment(const IntegerGroupParams* p, const CBigNum& number);
    Commitment(const IntegerGroupParams* p, const CBigNum& number, const CBigNum& randomness);

    const CBigNum& GetValue() const { return value; }
    const CBigNum& GetRandomness() const { return randomness; }
    const CBigNum& GetCommittedValue() const { return committedValue; }

private:
    const IntegerGroupParams* params;
    CBigNum value;
    CBigNum randomness;
    CBigNum committedValue;
};

/**
 * Proof that a commitment in groupA and one in groupB hold the same number. Serialized
 * (inside a coin spend) as response1, response2, response3, challenge; the groups are
 * bound by whoever builds or reads the proof.
 */
class CommitmentProofOfKnowledge
{
public:
    /** An empty proof bound to the two groups; the form a parser fills. */
    CommitmentProofOfKnowledge(const IntegerGroupParams* groupA, const IntegerGroupParams* groupB);
    /** Proves; throws std::runtime_error "Both commitments must contain the same value". */
    CommitmentProofOfKnowledge(const IntegerGroupParams* aParams, const IntegerGroupParams* bParams,
                               const Commitment& a, const Commitment& b);

    /** Checks the proof against the two commitment values; never throws. */
    bool Verify(const CBigNum& A, const CBigNum& B) const;
    /** The first checks of Verify: responses non-negative and of at most 64 * (L + 768)
     *  bits (L the largest group size), challenge in [0, 2^256 - 1]. */
    bool HasNumbersInRange() const;

    /** The challenge hash shared by prover and verifier. */
    CBigNum ComputeChallenge(const CBigNum& a, const CBigNum& b, const CBigNum& commitOne,
                               const CBigNum& commitTwo) const;

    const IntegerGroupParams* groupA;
    const IntegerGroupParams* groupB;
    CBigNum response1, response2, response3, challenge;

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        s << response1 << response2 << response3 << challenge;
    }
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        s >> response1 >> response2 >> response3 >> challenge;
    }

private:
    /** The largest bit size of the two groups' moduli and orders. */
    uint32_t MaxGroupBits() const;
};

} // namespace zerocoin

#endif // ZELQUENT_ZEROCOIN_COMMITMENT_H
