#ifndef ZELQUENT_ZEROCOIN_ACCUMULATOR_H
#define ZELQUENT_ZEROCOIN_ACCUMULATOR_H

#include "zerocoin/bignum.h"
#include "zerocoin/coin.h"
#include "zerocoin/denominations.h"
#include "zerocoin/params.h"

namespace zerocoin
{
/**
 * The RSA accumulator of one denomination: the base raised to the product of every coin
 * value added, modulo N. Coins are only ever added. Equal when the values are equal.
 */
class Accumulator
{
public:
    /** Starts at the base; throws "Invalid parameters for accumulator" when p is unfinished. */
    Accumulator(const AccumulatorParams* p, const ZerocoinDenomination d);
    /** Starts at bnValue, or at the base when bnValue is 0. */
    Accumulator(const ZerocoinParams* p, const ZerocoinDenomination d, const CBigNum& bnValue = CBigNum(0));

    /** value = value^x mod N, unchecked. */
    void Increment(const CBigNum& bnValue);
    /** Adds a coin of this denomination that validates; throws "Accumulator is not
     *  initialized", "Wrong denomination for coin" or "Coin is not valid" otherwise, the
     *  value unchanged. */
    void Accumulate(const PublicCoin& coin);
    Accumulator& operator+=(const PublicCoin& c);

    ZerocoinDenomination GetDenomination() const { return denomination; }
    const CBigNum& GetValue() const { return value; }
    void SetValue(const CBigNum& bnValue) { value = bnValue; }
    void SetInitialValue();

    bool operator==(const Accumulator& rhs) const { return value == rhs.value; }

private:
    const AccumulatorParams* params;
    CBigNum value;
    ZerocoinDenomination denomination;
};

/** A coin's witness: the accumulation of every coin but this one. Raising the witness
 *  to the coin value gives the accumulator. */
class AccumulatorWitness
{
public:
    AccumulatorWitness(const ZerocoinParams* p, const Accumulator& checkpoint, const PublicCoin coin);

    /** The witness value becomes the checkpoint's; parameters and denomination stay. */
    void ResetValue(const Accumulator& checkpoint, const PublicCoin coin);
    /** Accumulates any coin but the witnessed one (that one is ignored). */
    void AddElement(const PublicCoin& c);
    /** Raises the witness by x, unchecked. */
    void AddRawValue(const CBigNum& bnValue);

    const CBigNum& GetValue() const { return witness.GetValue(); }
    const PublicCoin& GetPublicCoin() const { return element; }

    /** The witness accumulated with its coin equals the checkpoint, and the coin is
     *  publicCoin; throws what Accumulate throws for an invalid witnessed coin. */
    bool VerifyWitness(const Accumulator& a, const PublicCoin& publicCoin) const;

    AccumulatorWitness& operator+=(const PublicCoin& rhs);

private:
    Accumulator witness;
    PublicCoin element;
};

} // namespace zerocoin

#endif // ZELQUENT_ZEROCOIN_ACCUMULATOR_H
