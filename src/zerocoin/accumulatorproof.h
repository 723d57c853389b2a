#ifndef ZELQUENT_ZEROCOIN_ACCUMULATORPROOF_H
#define ZELQUENT_ZEROCOIN_ACCUMULATORPROOF_H

#include "zerocoin/accumulator.h"
#include "zerocoin/bignum.h"
#include "zerocoin/commitment.h"
#include "zerocoin/params.h"

namespace zerocoin
{
/**
 * The most bits each response of an honest membership proof can have under the
 * parameters. With the challenge c below 2^256, the coin e at most U, the blinds b below
 * N/4, the nonces t as the prover draws them (K = 2^(kPrime + kDoublePrime)) and r and the
 * inverses below q:
 *   R1, R2, R3           t - c*b         magnitude below N/4 * (K + 2^256)
 *   R2Value, R3Value     t - c*b*e       magnitude below N/4 * (K*p + 2^256*U)
 *   InvPlus, InvMinus    t - c*inv       between -2^256*q and p
 *   RandInvPlus, -Minus  t + c*r*inv     below p + 2^256*q^2 (a prover may leave them unreduced)
 *   Random               reduced mod q   below q
 */
struct AccumulatorResponseBits {
    int nBlind, nBlindValue, nInverse, nRandomInverse, nRandom;
    explicit AccumulatorResponseBits(const AccumulatorParams& params);
};

/**
 * Zero-knowledge proof that the coin value committed in C (in the accumulator's internal
 * group) is in an accumulator: the prover knows u with u^e = A mod N for the committed e,
 * and e lies in the coin range. Serialized as its 21 numbers in declaration order.
 */
class AccumulatorProofOfKnowledge
{
public:
    /** An empty proof bound to the parameters; the form a parser fills. */
    explicit AccumulatorProofOfKnowledge(const AccumulatorParams* p);
    /** Proves; of the witness only its value is used. */
    AccumulatorProofOfKnowledge(const AccumulatorParams* p, const Commitment& commitmentToCoin,
                                const AccumulatorWitness& witness);

    /** Against the accumulator's value and C's value; never throws. */
    bool Verify(const Accumulator& a, const CBigNum& valueOfCommitmentToCoin) const;
    /**
     * The size rules of Verify, checked before any exponentiation: -B <= responseValue <= B
     * for B = coinValueUpperBound * 2^(kPrime + kDoublePrime + 1), and no other response
     * longer in bits than an honest prover's can be under the parameters. The powers
     * modulo N cannot be reduced (the order is unknown), so without the bits rule a proof
     * with long responses would cost its verifiers as much more as it is longer.
     */
    bool HasResponsesInRange() const;

    const AccumulatorParams* params;

    // The 21 numbers, in serialization order.
    CBigNum valueCommitment, witnessCommitment, blindCommitment;
    CBigNum groupAnnouncement1, groupAnnouncement2, groupAnnouncement3;
    CBigNum modulusAnnouncement1, modulusAnnouncement2, modulusAnnouncement3, modulusAnnouncement4;
    CBigNum responseValue, responseR2Value, responseR3, responseInvPlus, responseR1, responseR2, responseR3Value,
        responseRandInvPlus, responseRandom, responseInvMinus, responseRandInvMinus;

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        s << valueCommitment << witnessCommitment << blindCommitment << groupAnnouncement1 << groupAnnouncement2
          << groupAnnouncement3 << modulusAnnouncement1 << modulusAnnouncement2 << modulusAnnouncement3
          << modulusAnnouncement4 << responseValue << responseR2Value << responseR3 << responseInvPlus << responseR1
          << responseR2 << responseR3Value << responseRandInvPlus << responseRandom << responseInvMinus
          << responseRandInvMinus;
    }
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        s >> valueCommitment >> witnessCommitment >> blindCommitment >> groupAnnouncement1 >> groupAnnouncement2 >>
            groupAnnouncement3 >> modulusAnnouncement1 >> modulusAnnouncement2 >> modulusAnnouncement3 >>
            modulusAnnouncement4 >> responseValue >> responseR2Value >> responseR3 >> responseInvPlus >> responseR1 >>
            responseR2 >> responseR3Value >> responseRandInvPlus >> responseRandom >> responseInvMinus >>
            responseRandInvMinus;
    }

    /** The challenge over the parameters, C's value and the first ten fields. */
    CBigNum ComputeChallenge(const CBigNum& valueOfCommitmentToCoin) const;
};

} // namespace zerocoin

#endif // ZELQUENT_ZEROCOIN_ACCUMULATORPROOF_H
