#ifndef ZELQUENT_ZEROCOIN_SERIALSIGNATURE_H
#define ZELQUENT_ZEROCOIN_SERIALSIGNATURE_H

#include "uint256.h"
#include "zerocoin/bignum.h"
#include "zerocoin/coin.h"
#include "zerocoin/commitment.h"
#include "zerocoin/params.h"

#include <vector>

namespace zerocoin
{
/**
 * Proof that the spender knows a serial s and randomness rho with coin value
 * a^s * b^rho mod p_c, for the serial the spend reveals, committed in C (serial group),
 * and a signature over a 256-bit message hash. proofRounds cut-and-choose iterations,
 * each opened by one bit of the challenge hash: bit i is bit (i mod 8) of byte (i div 8)
 * of hash. Serialized as sexp, sprime (each a vector of big numbers), hash (32 bytes).
 */
class SerialNumberSignatureOfKnowledge
{
public:
    /** An empty proof (hash 0, no entries) bound to the parameters; the form a parser fills. */
    explicit SerialNumberSignatureOfKnowledge(const ZerocoinParams* p);
    /** Proves; throws "Groups are not structured correctly." when the serial group's order
     *  is not the coin group's modulus. */
    SerialNumberSignatureOfKnowledge(const ZerocoinParams* p, const PrivateCoin& coin,
                                     const Commitment& commitmentToCoin, uint256 msghash);

    /** Never throws. With fCheckRanges false the serial, commitment and seed-expansion
     *  range checks are skipped. A proof with fewer than proofRounds entries is false. */
    bool Verify(const CBigNum& coinSerialNumber, const CBigNum& valueOfCommitmentToCoin, const uint256 msghash,
                bool fCheckRanges = true) const;

    /** The challenge: double SHA-256 of the parameters, C, the serial, the message and
     *  the announcements of every iteration in order. */
    static uint256 ChallengeHash(const ZerocoinParams& params, const CBigNum& valueOfCommitmentToCoin,
                                 const CBigNum& coinSerialNumber, const uint256& msghash,
                                 const std::vector<CBigNum>& announcements);

    const ZerocoinParams* params;
    std::vector<CBigNum> sexp;
    std::vector<CBigNum> sprime;
    uint256 hash;

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        s << sexp << sprime << hash;
    }
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        s >> sexp >> sprime >> hash;
    }
};

/** The deterministic expansion of a 256-bit seed into a number of about 1,030 bits that
 *  prover and verifier share: four chained double SHA-256 results. */
CBigNum ExpandSeed(uint256 seed);

} // namespace zerocoin

#endif // ZELQUENT_ZEROCOIN_SERIALSIGNATURE_H
