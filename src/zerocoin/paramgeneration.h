#ifndef ZELQUENT_ZEROCOIN_PARAMGENERATION_H
#define ZELQUENT_ZEROCOIN_PARAMGENERATION_H

#include "zerocoin/bignum.h"
#include "zerocoin/params.h"
#include "uint256.h"

#include <cstdint>
#include <string>

class CHashWriter;

/**
 * The deterministic derivation of a zerocoin parameter set from an RSA modulus: provable
 * primes (Shawe-Taylor) and verifiable generators expanded from SHA-256 hashes of the
 * modulus, the security level, an auxiliary text and a group name. Consensus: every
 * counter and bound below is part of the result. Every failure throws
 * std::runtime_error with a fixed text.
 *
 * Seeds are uint256 values hashed as their 32 bytes, least significant first; seed + k
 * wraps modulo 2^256. Texts in hash inputs are serialized strings (compact size, bytes),
 * big numbers their stream form, 32-bit numbers four bytes little-endian.
 */
namespace zerocoin
{
struct GroupLengths {
    uint32_t pLen = 0;
    uint32_t qLen = 0;
};

/** pLen and qLen of the coin group for a level, refusing levels and moduli too small. */
GroupLengths GroupParamLengths(uint32_t maxPLen, uint32_t securityLevel);

/** Double SHA-256 of X, "||", level, "||", aux, "||", name. */
uint256 GroupSeedHash(const CBigNum& x, uint32_t securityLevel, const std::string& aux, const std::string& name);

/** Double SHA-256 of the seed's 32 bytes. */
uint256 DoubleHash256(const uint256& seed);

/** An integer of exactly nBits bits expanded from the seed; nIterations hashes used. */
CBigNum IntegerFromSeed(uint32_t nBits, const uint256& seed, uint32_t& nIterations);

/** 15-round probable-prime test of a 32-bit number. */
bool IsSmallPrime(uint32_t n);

struct ShaweTaylorResult {
    CBigNum prime;
    uint256 outputSeed;
    uint32_t counter = 0;
};
ShaweTaylorResult ShaweTaylorPrime(uint32_t nLength, const uint256& inputSeed);

struct GroupModulusAndOrder {
    CBigNum p;
    CBigNum q;
    uint256 pSeed;
    uint256 qSeed;
};
GroupModulusAndOrder DeriveGroupModulusAndOrder(const uint256& seed, uint32_t pLen, uint32_t qLen);

uint256 GeneratorSeedHash(const uint256& seed, const uint256& pSeed, const uint256& qSeed, const std::string& label,
                          uint32_t index, uint32_t count);
CBigNum DeriveGroupGenerator(const uint256& seed, const uint256& pSeed, const uint256& qSeed, const CBigNum& p,
                             const CBigNum& q, uint32_t index);

IntegerGroupParams DeriveIntegerGroup(const uint256& seed, uint32_t pLen, uint32_t qLen);

/** The order-q group modulo p = q*i + 1 for the smallest even i giving a prime. */
IntegerGroupParams DeriveSchnorrGroup(const CBigNum& q, uint32_t* pMultiplier = nullptr);

/** Writes the text as a serialized string into the hash writer. */
void HashWriteString(CHashWriter& hasher, const std::string& str);

/** Fills every derived field of params. Both initialized flags are cleared first and set
 *  again only at the end, so a throw leaves the target marked unfinished. */
void DeriveZerocoinParams(ZerocoinParams& params, const CBigNum& N, const std::string& aux, uint32_t securityLevel);

} // namespace zerocoin

#endif // ZELQUENT_ZEROCOIN_PARAMGENERATION_H
