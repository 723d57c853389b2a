/*
 * Expands a modulus, a level and a text into a full parameter set, with hashes as the only source
 * of variation, so equal inputs give equal sets. DeriveZerocoinParams drives the work: a named
 * seed goes through the prime search, then the generator search, then IsValidGroup. Seeds are
 * threaded through the searches: a prime search returns its advanced seed and the next one starts
 * there, so an extra or missing hash shifts whatever follows. The serial group is built on the
 * finished coin group.
 */
#include "zerocoin/paramgeneration.h"

#include "hashwriter.h"

#include <stdexcept>

namespace zerocoin
{
namespace
{
const char* const SEPARATOR = "||";
const uint32_t SCHNORR_PRIMALITY_ROUNDS = 256;
const uint32_t GROUP_PRIMALITY_ROUNDS = 15;

CHashWriter NewHasher()
{
    return CHashWriter(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
}

CBigNum PowerOfTwo(uint32_t n)
{
    return CBigNum(1) << n;
}

// The group checks of both group kinds, in their order; lengths 0 skip the size checks.
bool IsValidGroup(const IntegerGroupParams& group, uint32_t pLen, uint32_t qLen)
{
    // The cheap size checks come first and the && chain stops at the first failure. With q prime,
    // g^q = 1 and g != 1 give order exactly q. h has no IsOne test of its own, but h = 1 already
    // fails the power-100 check, since 1^100 = 1.
    const CBigNum& p = group.modulus;
    const CBigNum& q = group.groupOrder;
    return static_cast<uint32_t>(p.BitSize()) >= pLen && static_cast<uint32_t>(q.BitSize()) >= qLen &&
           p.IsPrime(GROUP_PRIMALITY_ROUNDS) && q.IsPrime(GROUP_PRIMALITY_ROUNDS) &&
           group.g.PowMod(q, p).IsOne() && group.h.PowMod(q, p).IsOne() &&
           !group.g.PowMod(CBigNum(100), p).IsOne() && !group.h.PowMod(CBigNum(100), p).IsOne() &&
           group.g != group.h && !group.g.IsOne();
}

IntegerGroupParams MakeGroup(const uint256& seed, const uint256& pSeed, const uint256& qSeed, const CBigNum& p,
                             const CBigNum& q)
{
    IntegerGroupParams group;
    group.modulus = p;
    group.groupOrder = q;
    // Only the index differs between the two calls; it enters the hash, so g and h come from
    // different inputs.
    group.g = DeriveGroupGenerator(seed, pSeed, qSeed, p, q, 1);
    group.h = DeriveGroupGenerator(seed, pSeed, qSeed, p, q, 2);
    return group;
}
} // namespace

// Levels between the steps take the next larger sizes: 100 gives 2048 and 256.
GroupLengths GroupParamLengths(uint32_t maxPLen, uint32_t securityLevel)
{
    GroupLengths lengths;
    if (securityLevel < 80) throw std::runtime_error("Security level must be at least 80 bits.");
    if (securityLevel == 80) {
        lengths.pLen = 1024;
        lengths.qLen = 256;
    } else if (securityLevel <= 112) {
        lengths.pLen = 2048;
        lengths.qLen = 256;
    } else if (securityLevel <= 128) {
        lengths.pLen = 3072;
        lengths.qLen = 320;
    } else {
        throw std::runtime_error("Security level not supported.");
    }
    if (maxPLen < lengths.pLen) throw std::runtime_error("Modulus size is too small for this security level.");
    return lengths;
}

// The std::string parameter matters: it converts the SEPARATOR pointer, so the separator too is
// hashed with its length prefix.
void HashWriteString(CHashWriter& hasher, const std::string& str)
{
    hasher << str;
}

// The name keeps the groups apart: the same N, level and text give a different hash input for each
// name. The field order is part of the result.
uint256 GroupSeedHash(const CBigNum& x, uint32_t securityLevel, const std::string& aux, const std::string& name)
{
    CHashWriter hasher = NewHasher();
    hasher << x;
    HashWriteString(hasher, SEPARATOR);
    hasher << securityLevel;
    HashWriteString(hasher, SEPARATOR);
    HashWriteString(hasher, aux);
    HashWriteString(hasher, SEPARATOR);
    HashWriteString(hasher, name);
    return hasher.GetHash();
}

uint256 DoubleHash256(const uint256& seed)
{
    return Hash(seed.begin(), seed.end());
}

// Hash i fills bits 256i to 256i + 255; the sum is then cut to nBits - 1 bits and the top bit
// added, which fixes the length. For 257 bits, (257 + 255) / 256 = 2 hashes are used. nBits must
// be at least 1, or nBits - 1 wraps.
CBigNum IntegerFromSeed(uint32_t nBits, const uint256& seed, uint32_t& nIterations)
{
    nIterations = (nBits + 255) / 256;
    CBigNum x;
    for (uint32_t i = 0; i < nIterations; ++i)
        x += CBigNum(DoubleHash256(seed + uint256(i))) << (256 * i);
    const CBigNum top = PowerOfTwo(nBits - 1);
    return top + (x % top);
}

bool IsSmallPrime(uint32_t n)
{
    return CBigNum(n).IsPrime(GROUP_PRIMALITY_ROUNDS);
}

// Builds a prime from one of about half its length, recursing until 32 bits or fewer: 256 bits
// goes through 129, 66 and 34 to 18. The counter adds up the candidates tried over the levels.
ShaweTaylorResult ShaweTaylorPrime(uint32_t nLength, const uint256& inputSeed)
{
    if (nLength < 2) throw std::runtime_error("Prime length is too short");

    ShaweTaylorResult result;
    uint32_t nIterations = 0;
    if (nLength <= 32) {
        uint256 seed = inputSeed;
        // Leaves only by return or throw, so the code after this block runs for lengths above 32
        // only. At 18 bits it gives up after 72 candidates.
        for (uint32_t counter = 1;; ++counter) {
            CBigNum c = IntegerFromSeed(nLength, seed, nIterations);
            // IntegerFromSeed consumed seed to seed + nIterations - 1, so stepping by nIterations
            // + 1 avoids hashing the same value again. The later searches step the same way.
            seed += uint256(static_cast<uint64_t>(nIterations) + 1);
            // Makes the candidate odd without changing its length.
            mpz_setbit(c.bn, 0);
            if (IsSmallPrime(static_cast<uint32_t>(c.GetULong()))) {
                result.prime = c;
                result.outputSeed = seed;
                result.counter = counter;
                return result;
            }
            if (counter >= 4 * nLength) throw std::runtime_error("Unable to find prime in Shawe-Taylor algorithm");
        }
    }

    const ShaweTaylorResult inner = ShaweTaylorPrime((nLength + 1) / 2 + 1, inputSeed);
    const CBigNum& c0 = inner.prime;
    uint256 seed = inner.outputSeed;
    uint32_t counter = inner.counter;

    const CBigNum x = IntegerFromSeed(nLength, seed, nIterations);
    seed += uint256(static_cast<uint64_t>(nIterations) + 1);
    // Candidates have the form c = 2*t*c0 + 1, so the known prime c0 divides c - 1, which the
    // proof below needs.
    const CBigNum twoC0 = c0 * CBigNum(2);
    const CBigNum limit = PowerOfTwo(nLength);
    CBigNum t = x / twoC0;
    for (int nTries = 0; nTries < 10000; ++nTries) {
        if (t * twoC0 > limit) t = (limit - CBigNum(1)) / twoC0;
        const CBigNum c = t * twoC0 + CBigNum(1);
        ++counter;
        CBigNum a = IntegerFromSeed(static_cast<uint32_t>(c.BitSize()), seed, nIterations);
        seed += uint256(static_cast<uint64_t>(nIterations) + 1);
        // The remainder is 0 to c - 4, so a lies in 2 to c - 2 and the trivial bases 1 and c - 1
        // are left out.
        a = CBigNum(2) + (a % (c - CBigNum(3)));
        // Pocklington's test: 2t is (c - 1) / c0, so z^c0 is a^(c-1). That being 1, with z - 1
        // coprime to c and c0 above the square root of c, proves c prime. With c0 = 5, t = 1, a =
        // 2: c = 11, z = 4, gcd(3, 11) = 1 and 4^5 = 1024 = 1 mod 11.
        const CBigNum z = a.PowMod(t * CBigNum(2), c);
        if (c.Gcd(z - CBigNum(1)).IsOne() && z.PowMod(c0, c).IsOne()) {
            result.prime = c;
            result.outputSeed = seed;
            result.counter = counter;
            return result;
        }
        ++t;
    }
    throw std::runtime_error("Unable to generate random prime (too many tests)");
}

// Finds q first, then a helper prime p0 of just over half of p's length, then p = 2*t*q*p0 + 1.
// The factor q gives the group a subgroup of order q; the factor p0 lets p be proved prime as in
// ShaweTaylorPrime.
GroupModulusAndOrder DeriveGroupModulusAndOrder(const uint256& seed, uint32_t pLen, uint32_t qLen)
{
    GroupModulusAndOrder result;
    const ShaweTaylorResult qResult = ShaweTaylorPrime(qLen, seed);
    result.q = qResult.prime;
    result.qSeed = qResult.outputSeed;
    const CBigNum& q = result.q;

    // ceil(pLen/2 + 1)
    const ShaweTaylorResult p0Result = ShaweTaylorPrime((pLen + 1) / 2 + 1, result.qSeed);
    const CBigNum& p0 = p0Result.prime;
    uint256 pSeed = p0Result.outputSeed;
    uint32_t pCounter = p0Result.counter;
    // The limit counts from the inherited counter: with pLen 1024 the search throws on its 4097th
    // failed candidate.
    const uint32_t limit = pCounter + 4 * pLen;

    uint32_t nIterations = 0;
    const CBigNum x = IntegerFromSeed(pLen, pSeed, nIterations);
    pSeed += uint256(static_cast<uint64_t>(nIterations) + 1);

    const CBigNum twoQP0 = CBigNum(2) * q * p0;
    const CBigNum bound = PowerOfTwo(pLen);
    CBigNum t = x / twoQP0;
    for (;;) {
        if (t * twoQP0 + CBigNum(1) > bound) t = PowerOfTwo(pLen - 1) / twoQP0;
        const CBigNum p = t * twoQP0 + CBigNum(1);
        CBigNum a = IntegerFromSeed(pLen, pSeed, nIterations);
        pSeed += uint256(static_cast<uint64_t>(nIterations) + 1);
        a = CBigNum(2) + (a % (p - CBigNum(3)));
        // The exponent 2tq is (p - 1) / p0, so z^p0 is a^(p-1).
        const CBigNum z = a.PowMod(t * CBigNum(2) * q, p);
        if (p.Gcd(z - CBigNum(1)).IsOne() && z.PowMod(p0, p).IsOne()) {
            result.p = p;
            result.pSeed = pSeed;
            return result;
        }
        ++t;
        if (++pCounter > limit) throw std::runtime_error("Unable to generate a prime modulus for the group");
    }
}

uint256 GeneratorSeedHash(const uint256& seed, const uint256& pSeed, const uint256& qSeed, const std::string& label,
                          uint32_t index, uint32_t count)
{
    CHashWriter hasher = NewHasher();
    hasher << seed;
    HashWriteString(hasher, SEPARATOR);
    hasher << pSeed;
    HashWriteString(hasher, SEPARATOR);
    hasher << qSeed;
    HashWriteString(hasher, SEPARATOR);
    HashWriteString(hasher, label);
    HashWriteString(hasher, SEPARATOR);
    hasher << index;
    HashWriteString(hasher, SEPARATOR);
    hasher << count;
    return hasher.GetHash();
}

// Raising w to (p - 1) / q forces the result into the subgroup of order q. For p = 23, q = 11 the
// exponent is 2, and w = 5 gives 25 mod 23 = 2, whose 11th power is 1.
CBigNum DeriveGroupGenerator(const uint256& seed, const uint256& pSeed, const uint256& qSeed, const CBigNum& p,
                             const CBigNum& q, uint32_t index)
{
    if (index > 255) throw std::runtime_error("Invalid index for group generation");
    const CBigNum e = (p - CBigNum(1)) / q;
    for (uint32_t count = 1; count < 10000; ++count) {
        const CBigNum w(GeneratorSeedHash(seed, pSeed, qSeed, "ggen", index, count));
        const CBigNum g = w.PowMod(e, p);
        // 0 (w a multiple of p) and 1 do not generate the subgroup; the next count gives a new
        // hash.
        if (g > CBigNum(1)) return g;
    }
    throw std::runtime_error("Unable to find a generator, too many attempts");
}

IntegerGroupParams DeriveIntegerGroup(const uint256& seed, uint32_t pLen, uint32_t qLen)
{
    const GroupModulusAndOrder pq = DeriveGroupModulusAndOrder(seed, pLen, qLen);
    IntegerGroupParams group = MakeGroup(seed, pq.pSeed, pq.qSeed, pq.p, pq.q);
    if (!IsValidGroup(group, pLen, qLen)) throw std::runtime_error("Group parameters are not valid");
    return group;
}

IntegerGroupParams DeriveSchnorrGroup(const CBigNum& q, uint32_t* pMultiplier)
{
    CBigNum p;
    // q is an odd prime, so only an even i makes q*i + 1 odd. For q = 7, i = 2 gives 15, which is
    // rejected, and i = 4 gives 29.
    uint32_t i = 2;
    for (;; i += 2) {
        if (i >= 20000) throw std::runtime_error("Too many attempts to generate Schnorr group.");
        p = q * CBigNum(i) + CBigNum(1);
        if (p.IsPrime(SCHNORR_PRIMALITY_ROUNDS)) break;
    }
    if (pMultiplier) *pMultiplier = i;

    // No seeds come out of this search for p, so they are chained from a hash of q. The level is
    // fixed at 128 whatever the set's own level is.
    const uint256 seed = GroupSeedHash(q, 128, "", "");
    const uint256 pSeed = DoubleHash256(seed);
    const uint256 qSeed = DoubleHash256(pSeed);
    IntegerGroupParams group = MakeGroup(seed, pSeed, qSeed, p, q);
    if (!IsValidGroup(group, 0, 0)) throw std::runtime_error("Group parameters are not valid");
    return group;
}

void DeriveZerocoinParams(ZerocoinParams& params, const CBigNum& N, const std::string& aux, uint32_t securityLevel)
{
    params.accumulatorParams.initialized = false;
    params.initialized = false;

    const uint32_t nBits = static_cast<uint32_t>(N.BitSize());
    if (nBits < 1023) throw std::runtime_error("Modulus must be at least 1023 bits");
    if (securityLevel < 80) throw std::runtime_error("Security level must be at least 80 bits.");

    AccumulatorParams& acc = params.accumulatorParams;
    acc.accumulatorModulus = N;

    // The coin modulus must be at least two bits shorter than N: its 1024 bits at level 80 need an
    // N of 1026 bits or more.
    const GroupLengths lengths = GroupParamLengths(nBits - 2, securityLevel);
    params.coinCommitmentGroup = DeriveIntegerGroup(GroupSeedHash(N, securityLevel, aux, "COIN_COMMITMENT_GROUP"),
                                                    lengths.pLen, lengths.qLen);
    // Must follow the coin group, whose modulus becomes this group's order.
    params.serialCommitmentGroup = DeriveSchnorrGroup(params.coinCommitmentGroup.modulus);
    acc.internalCommitmentGroup = DeriveIntegerGroup(
        GroupSeedHash(N, securityLevel, aux, "ACCUMULATOR_INTERNAL_COMMITMENT_GROUP"), lengths.qLen + 300,
        lengths.qLen + 1);

    uint32_t nIterations = 0;
    const CBigNum two(2);
    // Squaring modulo N makes g and h quadratic residues. A number of nBits - 1 bits is below N,
    // so the square is taken of the expanded integer itself.
    acc.qrnCommitmentGroup.g = IntegerFromSeed(nBits - 1, GroupSeedHash(N, securityLevel, aux,
                                                                        "ACCUMULATOR_QRN_COMMITMENT_GROUPG"),
                                               nIterations)
                                   .PowMod(two, N);
    acc.qrnCommitmentGroup.h = IntegerFromSeed(nBits - 1, GroupSeedHash(N, securityLevel, aux,
                                                                        "ACCUMULATOR_QRN_COMMITMENT_GROUPH"),
                                               nIterations)
                                   .PowMod(two, N);

    acc.accumulatorBase = CBigNum(1);
    // The first pass gives 31^2 = 961, far below N, so the loop ends there.
    for (int i = 0; i < 10000 && acc.accumulatorBase.IsOne(); ++i)
        acc.accumulatorBase = CBigNum(31).PowMod(two, N);

    acc.coinValueUpperBound = params.coinCommitmentGroup.modulus;
    // A 1024-bit coin modulus gives 2^(512 + 3) = 2^515.
    acc.coinValueLowerBound = PowerOfTwo(static_cast<uint32_t>(params.coinCommitmentGroup.modulus.BitSize()) / 2 + 3);
    acc.initialized = true;
    params.initialized = true;
}

} // namespace zerocoin
