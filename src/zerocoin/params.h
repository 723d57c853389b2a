#ifndef ZELQUENT_ZEROCOIN_PARAMS_H
#define ZELQUENT_ZEROCOIN_PARAMS_H

#include "zerocoin/bignum.h"

#include <cstdint>

namespace zerocoin
{
/**
 * A subgroup of prime order groupOrder (q) of the multiplicative group modulo the prime
 * modulus (p), with two generators g and h of order exactly q. Serialized (it is hashed
 * into proof challenges) as: initialized (1 byte), g, h, modulus, groupOrder.
 */
class IntegerGroupParams
{
public:
    // The derivation never sets it: every group of a derived set carries false.
    bool initialized = false;
    CBigNum g;
    CBigNum h;
    CBigNum modulus;
    CBigNum groupOrder;

    /** g^r mod p for a uniform r below q. */
    CBigNum RandomElement() const;

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        const uint8_t fInitialized = initialized ? 1 : 0;
        s << fInitialized << g << h << modulus << groupOrder;
    }
};

/**
 * The accumulator's part of a set. Serialized as: initialized, accumulatorModulus,
 * accumulatorBase, internalCommitmentGroup, qrnCommitmentGroup, coinValueLowerBound,
 * coinValueUpperBound, kPrime, kDoublePrime (the bounds after the groups).
 */
class AccumulatorParams
{
public:
    bool initialized = false;
    /** N, the RSA modulus the set was derived from. */
    CBigNum accumulatorModulus;
    /** The start value of every accumulator: 961 for every admissible N. */
    CBigNum accumulatorBase;
    /** A coin value must lie above it: 2^(floor(b/2) + 3), b the coin modulus's bits. */
    CBigNum coinValueLowerBound;
    /** A coin value must not exceed it: the coin commitment group's modulus. */
    CBigNum coinValueUpperBound;
    /** The group of the membership proof's commitment. */
    IntegerGroupParams internalCommitmentGroup;
    /** Two quadratic residues modulo N in g and h; modulus and order stay 0. */
    IntegerGroupParams qrnCommitmentGroup;
    uint32_t kPrime = 0;
    uint32_t kDoublePrime = 0;

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        const uint8_t fInitialized = initialized ? 1 : 0;
        s << fInitialized << accumulatorModulus << accumulatorBase << internalCommitmentGroup
          << qrnCommitmentGroup << coinValueLowerBound << coinValueUpperBound << kPrime << kDoublePrime;
    }
};

/**
 * One zerocoin parameter set, derived bit for bit from an RSA modulus and a security
 * level (zerocoin/paramgeneration.h), never random: the proofs hash its serialized form
 * (initialized, accumulatorParams, coinCommitmentGroup, serialCommitmentGroup,
 * proofRounds, proofHashLength). Built once and never changed; every zerocoin object
 * holds a plain pointer to the set it belongs to.
 *
 * Invariants of a derived set: g and h of the coin, serial and internal groups have order
 * exactly q; p and q of those groups are prime; serialCommitmentGroup.groupOrder equals
 * coinCommitmentGroup.modulus; coinValueLowerBound < coinValueUpperBound. Verifiers rely
 * on the orders to reduce exponents.
 */
class ZerocoinParams
{
public:
    /** Derives the whole set; throws std::runtime_error with the derivation's text. */
    ZerocoinParams(const CBigNum& N, uint32_t securityLevel);

    bool initialized = false;
    AccumulatorParams accumulatorParams;
    /** The group a coin's serial is committed in; the commitment is the coin value. */
    IntegerGroupParams coinCommitmentGroup;
    /** The group of the serial-number signature; its order is the coin group's modulus. */
    IntegerGroupParams serialCommitmentGroup;
    /** The rounds of the serial-number signature and of a coin value's primality test. */
    uint32_t proofRounds = 0;
    uint32_t proofHashLength = 0;

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        const uint8_t fInitialized = initialized ? 1 : 0;
        s << fInitialized << accumulatorParams << coinCommitmentGroup << serialCommitmentGroup << proofRounds
          << proofHashLength;
    }
};

} // namespace zerocoin

#endif // ZELQUENT_ZEROCOIN_PARAMS_H
