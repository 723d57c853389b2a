/*
 * Tests how the Zerocoin parameters are derived from a modulus, a security level and an auxiliary
 * text. The two built-in sets are compared with stored vectors, field by field and then as
 * serialized bytes. After that come the size and level limits with their exact error texts, the
 * primitives that turn seeds into integers, primes and generators, and the effect of the auxiliary
 * text. Failures are compared by message, since several different checks can refuse the same call.
 */
#include "zerocoinsetup.h"

#include "crypto/sha256.h"
#include "hashwriter.h"
#include "streams.h"
#include "utilstrencodings.h"
#include "zerocoin/paramgeneration.h"

#include "test/data/zerocoin_vectors.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace zerocoin;

namespace
{
// Compares one derived group with its vector. The group's own flag is expected to stay clear even
// in a finished set; it is part of the serialized form, so setting it would change the hashed
// bytes.
void ExpectGroup(const IntegerGroupParams& group, const ZerocoinGroupVector& v, const char* name)
{
    EXPECT_EQ(group.modulus, HexNum(v.p)) << name;
    EXPECT_EQ(group.groupOrder, HexNum(v.q)) << name;
    EXPECT_EQ(group.g, HexNum(v.g)) << name;
    EXPECT_EQ(group.h, HexNum(v.h)) << name;
    EXPECT_FALSE(group.initialized) << name;
}
} // namespace

// Both sets against the model's derivation: every group, the QRN generators, the bounds,
// the Schnorr multiplier, and the serialized form that the proofs hash.
TEST(ZerocoinParams, DerivedSetsMatchTheModel)
{
    for (const ZerocoinParamsVector& v : zerocoinParamsVectors) {
        SCOPED_TRACE(v.comment);
        const ZerocoinParams* params = v.fModulusV1 ? ZerocoinParamsV1() : ZerocoinParamsV2();
        ASSERT_TRUE(params->initialized);
        ExpectGroup(params->coinCommitmentGroup, v.coin, "coin");
        ExpectGroup(params->serialCommitmentGroup, v.serial, "serial");
        ExpectGroup(params->accumulatorParams.internalCommitmentGroup, v.internal, "internal");
        const AccumulatorParams& acc = params->accumulatorParams;
        EXPECT_EQ(acc.qrnCommitmentGroup.g, HexNum(v.qrnG));
        EXPECT_EQ(acc.qrnCommitmentGroup.h, HexNum(v.qrnH));
        // This group carries generators only; its modulus and order stay zero.
        EXPECT_TRUE(acc.qrnCommitmentGroup.modulus.IsZero() && acc.qrnCommitmentGroup.groupOrder.IsZero());
        // 961 is 31 squared, so the base is a quadratic residue whatever the modulus.
        EXPECT_EQ(acc.accumulatorBase, CBigNum(961));
        EXPECT_EQ(acc.coinValueLowerBound, HexNum(v.coinValueLowerBound));
        EXPECT_EQ(acc.coinValueUpperBound, params->coinCommitmentGroup.modulus);
        // The groups are chained: the order of the serial group is the modulus of the coin group,
        // so a coin value can serve as an exponent there. The modulus is a multiple of that order
        // plus one, which is what lets a subgroup of that order exist.
        EXPECT_EQ(params->serialCommitmentGroup.groupOrder, params->coinCommitmentGroup.modulus);
        EXPECT_EQ(params->serialCommitmentGroup.modulus,
                  params->coinCommitmentGroup.modulus * CBigNum(v.schnorrMultiplier) + CBigNum(1));
        EXPECT_EQ(acc.kPrime, 160u);
        EXPECT_EQ(acc.kDoublePrime, 128u);
        EXPECT_EQ(params->proofRounds, 80u);

        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ss << *params;
        // Size and digest together pin the order and encoding of the fields, which the comparisons
        // above cannot see.
        EXPECT_EQ(ss.size(), v.serializedSize);
        unsigned char digest[CSHA256::OUTPUT_SIZE];
        CSHA256().Write(reinterpret_cast<const unsigned char*>(ss.data()), ss.size()).Finalize(digest);
        EXPECT_EQ(BytesToHex(digest, digest + sizeof(digest)), v.serializedSha256);
        // Flags: the two top-level ones set, the four groups' clear.
        EXPECT_EQ(ss[0], 1);
        EXPECT_EQ(ss[1], 1);
    }
    // Bit lengths at level 80 from a modulus of 1026 bits or more.
    for (const ZerocoinParams* params : {ZerocoinParamsV1(), ZerocoinParamsV2()}) {
        EXPECT_EQ(params->coinCommitmentGroup.modulus.BitSize(), 1024);
        EXPECT_EQ(params->coinCommitmentGroup.groupOrder.BitSize(), 256);
        EXPECT_EQ(params->accumulatorParams.internalCommitmentGroup.modulus.BitSize(), 556);
        EXPECT_EQ(params->accumulatorParams.internalCommitmentGroup.groupOrder.BitSize(), 257);
    }
    EXPECT_EQ(ZerocoinParamsV1()->accumulatorParams.accumulatorModulus.BitSize(), 2466);
    EXPECT_EQ(ZerocoinParamsV2()->accumulatorParams.accumulatorModulus.BitSize(), 2048);
}

TEST(ZerocoinParams, DerivationErrors)
{
    const CBigNum one(1);
    struct Case {
        unsigned int nModulusBits;
        uint32_t level;
        const char* text;
    };
    // Two size limits apply in turn. 1022 bits fails the fixed minimum; 1023 and 1025 pass it but
    // are too small for level 80. Levels 79 and 129 lie just outside the supported range of 80 to
    // 128.
    const Case cases[] = {
        {1022, 80, "Modulus must be at least 1023 bits"},
        {1023, 80, "Modulus size is too small for this security level."},
        {1025, 80, "Modulus size is too small for this security level."},
        {2048, 79, "Security level must be at least 80 bits."},
        {2048, 129, "Security level not supported."},
    };
    for (const Case& c : cases) {
        // An odd number of exactly the bit size: the checks come before any group.
        const CBigNum N = (one << (c.nModulusBits - 1)) + one;
        EXPECT_EQ(ThrownText([&] { ZerocoinParams params(N, c.level); }), c.text)
            << c.nModulusBits << " bits, level " << c.level;
    }

    // A derivation that throws leaves its target marked unfinished, even a finished one.
    ZerocoinParams target = *ZerocoinParamsV2();
    // 2^1021 + 1 has 1022 bits, one short of the minimum.
    EXPECT_EQ(ThrownText([&] { DeriveZerocoinParams(target, (one << 1021) + one, "1", 80); }),
              "Modulus must be at least 1023 bits");
    // Both flags were set in the copied set, so the derivation must clear them before its first
    // check can throw.
    EXPECT_FALSE(target.initialized);
    EXPECT_FALSE(target.accumulatorParams.initialized);
}

TEST(ZerocoinParams, GroupParamLengths)
{
    struct Case {
        uint32_t maxPLen, level, pLen, qLen;
        const char* error;
    };
    // The level alone picks the lengths: 80 gives 1024 bits, 81 to 112 give 2048, and 113 to 128
    // give 3072 with a 320-bit order. The first argument is only a ceiling, so 3071 fails at level
    // 128 where 3072 is just enough. A null error marks a case that succeeds.
    const Case cases[] = {
        {1024, 80, 1024, 256, nullptr},
        {2048, 81, 2048, 256, nullptr},
        {2048, 112, 2048, 256, nullptr},
        {3072, 113, 3072, 320, nullptr},
        {3072, 128, 3072, 320, nullptr},
        {3071, 128, 0, 0, "Modulus size is too small for this security level."},
        {1023, 80, 0, 0, "Modulus size is too small for this security level."},
        {4096, 79, 0, 0, "Security level must be at least 80 bits."},
        {4096, 129, 0, 0, "Security level not supported."},
    };
    for (const Case& c : cases) {
        if (c.error) {
            EXPECT_EQ(ThrownText([&] { GroupParamLengths(c.maxPLen, c.level); }), c.error) << c.maxPLen;
        } else {
            const GroupLengths lengths = GroupParamLengths(c.maxPLen, c.level);
            EXPECT_EQ(lengths.pLen, c.pLen) << c.level;
            EXPECT_EQ(lengths.qLen, c.qLen) << c.level;
        }
    }
}

TEST(ZerocoinParams, GenerationBuildingBlocks)
{
    uint256 seed;
    seed.SetHex("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff00");
    for (uint32_t nBits : {1u, 2u, 31u, 255u, 256u, 257u, 600u, 1024u}) {
        uint32_t nIterations = 0;
        // The result has exactly the requested number of bits, which means that its top bit is set
        // for every length.
        EXPECT_EQ(IntegerFromSeed(nBits, seed, nIterations).BitSize(), static_cast<int>(nBits));
        // One iteration for each started block of 256 bits: 256 bits take 1, 257 take 2 and 600
        // take 3.
        EXPECT_EQ(nIterations, (nBits + 255) / 256);
    }

    EXPECT_EQ(ThrownText([&] { ShaweTaylorPrime(1, seed); }), "Prime length is too short");
    // The only odd prime of two bits is 3, so the seed makes no difference. The seed's low byte is
    // zero, so adding k changes nothing but that byte.
    for (uint64_t k = 0; k < 5; ++k)
        EXPECT_EQ(ShaweTaylorPrime(2, seed + uint256(k)).prime, CBigNum(3));
    // Small and recursive lengths give primes of the requested length.
    for (uint32_t nLength : {17u, 32u, 33u, 100u}) {
        const ShaweTaylorResult result = ShaweTaylorPrime(nLength, seed);
        // Tests the number itself, independently of the construction that claims to yield a prime.
        EXPECT_TRUE(result.prime.IsPrime(25)) << nLength;
        EXPECT_EQ(result.prime.BitSize(), static_cast<int>(nLength));
    }

    // 23 = 2 * 11 + 1, so the modulus and order fit each other and the index is the only bad
    // argument. 256 is the first value that does not fit in a byte.
    EXPECT_EQ(ThrownText([&] {
                  DeriveGroupGenerator(seed, seed, seed, CBigNum(23), CBigNum(11), 256);
              }),
              "Invalid index for group generation");

    // Serialized texts in hash inputs: "||" is 02 7c 7c, an empty text the byte 00.
    CHashWriter a(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION), b(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    HashWriteString(a, "||");
    HashWriteString(a, "");
    const unsigned char bytes[] = {0x02, 0x7c, 0x7c, 0x00};
    // Written raw, without a length prefix, so the two hashes agree only if HashWriteString adds
    // exactly the bytes listed.
    b.write(reinterpret_cast<const char*>(bytes), sizeof(bytes));
    EXPECT_EQ(a.GetHash(), b.GetHash());
}

// The auxiliary text enters every group's seed. A 1026-bit modulus keeps it quick: the
// derivation needs nothing of N but its bits and hashes.
TEST(ZerocoinParams, AuxiliaryTextChangesEveryGroup)
{
    // 2^1025 + 12345 has 1026 bits, the smallest size accepted at level 80.
    const CBigNum N = (CBigNum(1) << 1025) + CBigNum(12345);
    ZerocoinParams first(N, 80);
    ZerocoinParams second(N, 80);
    // Derives again into a finished set with the same modulus and level, so every difference from
    // the first set comes from the text "2". It also shows that an existing set can be overwritten
    // and ends up marked finished.
    DeriveZerocoinParams(second, N, "2", 80);
    EXPECT_TRUE(second.initialized && second.accumulatorParams.initialized);
    EXPECT_NE(first.coinCommitmentGroup.modulus, second.coinCommitmentGroup.modulus);
    EXPECT_NE(first.serialCommitmentGroup.modulus, second.serialCommitmentGroup.modulus);
    EXPECT_NE(first.accumulatorParams.internalCommitmentGroup.modulus,
              second.accumulatorParams.internalCommitmentGroup.modulus);
    EXPECT_NE(first.accumulatorParams.qrnCommitmentGroup.g, second.accumulatorParams.qrnCommitmentGroup.g);

    // The same inputs again give the same bytes.
    ZerocoinParams again(N, 80);
    CDataStream s1(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION), s2(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    s1 << first;
    s2 << again;
    // Comparing the serialized form covers every serialized field at once, flags included.
    EXPECT_EQ(s1.str(), s2.str());
}
