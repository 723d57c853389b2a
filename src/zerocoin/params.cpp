/*
 * Builds a parameter set by filling the fixed settings and handing the rest to
 * DeriveZerocoinParams, and draws random subgroup elements as powers of g.
 */
#include "zerocoin/params.h"

#include "zerocoin/paramgeneration.h"

namespace zerocoin
{
CBigNum IntegerGroupParams::RandomElement() const
{
    return g.PowMod(CBigNum::RandomBelow(groupOrder), modulus);
}

ZerocoinParams::ZerocoinParams(const CBigNum& N, uint32_t securityLevel)
{
    // The derivation does not set these four fields.
    accumulatorParams.kPrime = 160;
    accumulatorParams.kDoublePrime = 128;
    proofRounds = securityLevel;
    proofHashLength = securityLevel;
    DeriveZerocoinParams(*this, N, "1", securityLevel);
    accumulatorParams.initialized = true;
    initialized = true;
}

} // namespace zerocoin
