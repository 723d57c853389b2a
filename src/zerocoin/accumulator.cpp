/*
 * Folds coin values into one number by modular exponentiation and proves membership with a
 * witness. A witness is an accumulator that leaves out one coin; adding that coin must give the
 * full accumulator. Coins passed as PublicCoin objects are checked for denomination and validity
 * first, while raw values go straight to the exponentiation.
 */
#include "zerocoin/accumulator.h"

#include "logging.h"

#include <stdexcept>

namespace zerocoin
{
namespace
{
// Returns the pointer it checked, so that constructors can refuse bad parameters inside their
// initializer lists.
const AccumulatorParams* RequireInitialized(const AccumulatorParams* p)
{
    if (p == nullptr || !p->initialized) throw std::runtime_error("Invalid parameters for accumulator");
    return p;
}
} // namespace

Accumulator::Accumulator(const AccumulatorParams* p, const ZerocoinDenomination d)
    : params(RequireInitialized(p)), value(p->accumulatorBase), denomination(d)
{
}

Accumulator::Accumulator(const ZerocoinParams* p, const ZerocoinDenomination d, const CBigNum& bnValue)
    : params(RequireInitialized(&p->accumulatorParams)), denomination(d)
{
    // Zero stands for "no value yet" and starts from the base; a zero kept as the value would stay
    // zero under every exponentiation.
    value = bnValue.IsZero() ? params->accumulatorBase : bnValue;
}

// The order of coins does not matter. With base 3 and modulus 55, values 2 then 5 give 9 then 34,
// and 5 then 2 give 23 then 34.
void Accumulator::Increment(const CBigNum& bnValue)
{
    // Coin values and accumulators are public: the variable-time exponentiation is safe.
    mpz_powm(value.bn, value.bn, bnValue.bn, params->accumulatorModulus.bn);
}

void Accumulator::Accumulate(const PublicCoin& coin)
{
    if (value.IsZero()) {
        LogIfCategory("zero", "Accumulator is not initialized\n");
        throw std::runtime_error("Accumulator is not initialized");
    }
    if (coin.GetDenomination() != denomination) {
        LogIfCategory("zero",
                      "Wrong denomination for coin. Expected coins of denomination: %d. Instead, got a coin of "
                      "denomination: %d\n",
                      static_cast<int>(denomination), static_cast<int>(coin.GetDenomination()));
        throw std::runtime_error("Wrong denomination for coin");
    }
    if (!coin.validate()) {
        LogIfCategory("zero", "Coin not valid\n");
        throw std::runtime_error("Coin is not valid");
    }
    Increment(coin.GetValue());
}

Accumulator& Accumulator::operator+=(const PublicCoin& c)
{
    Accumulate(c);
    return *this;
}

void Accumulator::SetInitialValue()
{
    value = params->accumulatorBase;
}

AccumulatorWitness::AccumulatorWitness(const ZerocoinParams*, const Accumulator& checkpoint, const PublicCoin coin)
    : witness(checkpoint), element(coin)
{
}

void AccumulatorWitness::ResetValue(const Accumulator& checkpoint, const PublicCoin coin)
{
    witness.SetValue(checkpoint.GetValue());
    element = coin;
}

void AccumulatorWitness::AddElement(const PublicCoin& c)
{
    // The witnessed coin must never enter its own witness.
    if (element.GetValue() != c.GetValue()) witness += c;
}

// Nothing is checked here, so the caller must leave out the witnessed coin's own value, which
// AddElement would skip.
void AccumulatorWitness::AddRawValue(const CBigNum& bnValue)
{
    witness.Increment(bnValue);
}

// Works on a copy, so the witness can go on growing afterwards. Adding the element can throw, as
// in Accumulate, instead of returning false.
bool AccumulatorWitness::VerifyWitness(const Accumulator& a, const PublicCoin& publicCoin) const
{
    Accumulator temp(witness);
    temp += element;
    if (!(temp == a)) {
        LogIfCategory("zero", "VerifyWitness: failed verify temp does not equal a\n");
        return false;
    }
    // The sum above proves only the stored element; this ties the proof to the coin the caller
    // asked about.
    if (element != publicCoin) {
        LogIfCategory("zero", "VerifyWitness: failed verify pubcoins not equal\n");
        return false;
    }
    return true;
}

AccumulatorWitness& AccumulatorWitness::operator+=(const PublicCoin& rhs)
{
    AddElement(rhs);
    return *this;
}

} // namespace zerocoin
