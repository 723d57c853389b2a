/*
 * Tests the coin layer from serial numbers up to whole coins. It starts with the version, marker
 * and range rules of a serial, goes on to deriving a serial from a key, then checks the bounds of
 * a public coin's value and the ways to construct a private coin. The parts share one relation: a
 * version 2 serial is the marker plus the public key's hash shifted right by four bits. The
 * parameter sets and minted coins come from shared helpers, so a test that needs altered
 * parameters works on a copy.
 */
#include "zerocoinsetup.h"

#include "hash.h"
#include "key.h"
#include "test/util/eccenvironment.h"
#include "zerocoin/serialnumber.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zerocoin;

namespace
{
// Fills bits 252 to 255, the top four bits of a 256-bit number.
const CBigNum MARKER = CBigNum(0xf) << 252;

// The first secret counting up from start whose compressed public key hashes to a value
// with the given top four bits.
uint256 KeyWithHashNibble(unsigned int nNibble, uint64_t start)
{
    // The shift by 252 leaves just the top four bits of the hash. One key in 16 matches on
    // average, so the search is short although the loop has no limit.
    for (uint64_t n = start;; ++n) {
        CKey key;
        const uint256 secret(n);
        key.Set(secret.begin(), secret.end(), true);
        const CPubKey pubkey = key.GetPubKey();
        if ((Hash(pubkey.begin(), pubkey.end()) >> 252) == uint256(nNibble)) return secret;
    }
}
} // namespace

TEST(ZerocoinCoin, SerialVersions)
{
    // 2^256, the smallest number that needs 257 bits and so the first one past any uint256.
    const CBigNum bit257 = CBigNum(1) << 256;
    const struct {
        CBigNum serial;
        int version;
    } cases[] = {
        {MARKER, 2},
        {CBigNum(0xe) << 252, 1},
        {bit257, 2},
        {bit257 + CBigNum(12345), 2},
        {CBigNum(0) - MARKER, 2},
        {CBigNum(1), 1},
        {CBigNum(0), 1},
    };
    // Version 2 is not a plain test for top bits 1111: 2^256 has those four bits clear and still
    // counts, while 0xe in their place gives version 1. The negated marker is version 2 as well,
    // so the sign does not matter.
    for (const auto& c : cases)
        EXPECT_EQ(GetSerialVersion(c.serial), c.version) << c.serial.GetHex();

    EXPECT_EQ(SerialWithoutMarker(MARKER + CBigNum(5)), CBigNum(5));
    // A serial can be version 2 and still have no form without the marker: 2^256 throws.
    EXPECT_THROW(SerialWithoutMarker(bit257), std::range_error);

    const ZerocoinParams* params = ZerocoinParamsV2();
    const CBigNum& q = params->coinCommitmentGroup.groupOrder;
    // Two ranges are valid: 1 to q - 1, and the marked values up to 2^256 - 1, which are accepted
    // without being below q. Zero, negatives, q itself and 2^256 fall outside both.
    const struct {
        CBigNum serial;
        bool valid;
    } validity[] = {
        {CBigNum(0), false},       {CBigNum(-5), false},       {q, false},
        {q - CBigNum(1), true},    {bit257, false},           {MARKER + CBigNum(7), true},
        {(bit257 - CBigNum(1)), true},
    };
    for (const auto& c : validity)
        EXPECT_EQ(IsValidSerial(params, c.serial), c.valid) << c.serial.GetHex();

    const CBigNum& P = params->serialCommitmentGroup.modulus;
    // Both ends are exclusive: 0 and P fail, 1 and P - 1 pass.
    EXPECT_FALSE(IsCommitmentInSerialGroupRange(params, CBigNum(0)));
    EXPECT_TRUE(IsCommitmentInSerialGroupRange(params, CBigNum(1)));
    EXPECT_TRUE(IsCommitmentInSerialGroupRange(params, P - CBigNum(1)));
    EXPECT_FALSE(IsCommitmentInSerialGroupRange(params, P));
}

TEST(ZerocoinCoin, SerialKeyPairMarkerFits)
{
    // Top four bits 12 still leave room for the marker; 13, 14 and 15 do not.
    for (unsigned int nNibble : {12u, 13u, 14u, 15u}) {
        const uint256 secret = KeyWithHashNibble(nNibble, 1);
        CKey key;
        // A recognisable value, so that a write to the serial on the failing path would show.
        const CBigNum untouched(77);
        CBigNum serial = untouched;
        const bool fOk = GenerateSerialKeyPair(secret, key, serial);
        EXPECT_EQ(fOk, nNibble == 12) << nNibble;
        if (!fOk) {
            EXPECT_EQ(serial, untouched);
            EXPECT_FALSE(key.IsValid());
            continue;
        }
        EXPECT_TRUE(key.IsValid() && key.IsCompressed());
        const CPubKey pubkey = key.GetPubKey();
        // The shifted hash is below 2^252, so adding it to the marker cannot carry into the top
        // four bits.
        EXPECT_EQ(serial, MARKER + CBigNum(Hash(pubkey.begin(), pubkey.end()) >> 4));
        EXPECT_EQ(GetSerialVersion(serial), 2);
    }
    // A secret that is no valid key: false, nothing written.
    CKey key;
    CBigNum serial(77);
    // All 256 bits set, a number above the order of the key's curve.
    const uint256 beyondOrder = ~uint256(0);
    EXPECT_FALSE(GenerateSerialKeyPair(beyondOrder, key, serial));
    EXPECT_EQ(serial, CBigNum(77));
}

TEST(ZerocoinCoin, PublicCoinValidateBounds)
{
    const ZerocoinParams* params = ZerocoinParamsV2();
    const CBigNum& L = params->accumulatorParams.coinValueLowerBound;
    const CBigNum& U = params->accumulatorParams.coinValueUpperBound;
    CBigNum nextPrime;
    // Gives the next prime strictly above its argument, here the smallest value that can pass the
    // exclusive lower bound.
    mpz_nextprime(nextPrime.bn, L.bn);
    CBigNum beyond;
    // U is itself prime, but the search starts above it, so the result is out of range for its
    // size alone.
    mpz_nextprime(beyond.bn, U.bn);
    const struct {
        CBigNum value;
        bool valid;
    } cases[] = {
        {L, false},                 // equal to the lower bound: too low
        {nextPrime, true},          //
        {U, true},                  // the upper bound is the prime modulus itself
        {beyond, false},            // a prime above it
        {nextPrime * CBigNum(3), false}, // composite inside the bounds
        {CBigNum(0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PublicCoin(params, c.value, ZQ_ONE).validate(), c.valid) << c.value.GetHex();

    EXPECT_THROW(PublicCoin(params, nextPrime, ZQ_ERROR), std::runtime_error);
    // Any other number is taken as it is.
    EXPECT_EQ(PublicCoin(params, nextPrime, static_cast<ZerocoinDenomination>(7)).GetDenomination(), 7);
}

TEST(ZerocoinCoin, PrivateCoinConstruction)
{
    const ZerocoinParams* params = ZerocoinParamsV2();
    const PrivateCoin empty(params, ZQ_FIFTY, false);
    EXPECT_EQ(empty.GetVersion(), 2);
    EXPECT_TRUE(empty.GetSerialNumber().IsZero() && empty.GetRandomness().IsZero());
    EXPECT_TRUE(empty.GetPublicCoin().GetValue().IsZero());
    // The denomination passed in does not reach the public coin while there is no coin value.
    EXPECT_EQ(empty.GetPublicCoin().GetDenomination(), ZQ_ERROR);
    // No key: an invalid public key and no signature, rather than a throw.
    EXPECT_FALSE(empty.GetPubKey().IsValid());
    std::vector<unsigned char> vchSig;
    EXPECT_FALSE(empty.SignHash(uint256(1), vchSig));

    const CBigNum serial(12345), randomness(678);
    const PrivateCoin rebuilt(params, ZQ_FIFTY, serial, randomness);
    EXPECT_EQ(rebuilt.GetVersion(), 1);
    EXPECT_EQ(rebuilt.GetPublicCoin().GetDenomination(), ZQ_FIFTY);
    const IntegerGroupParams& group = params->coinCommitmentGroup;
    // The coin's value is the commitment g^serial * h^randomness mod p, recomputed here from its
    // parts.
    EXPECT_EQ(rebuilt.GetPublicCoin().GetValue(),
              group.g.PowMod(serial, group.modulus).MulMod(group.h.PowMod(randomness, group.modulus), group.modulus));

    // A minted coin: version 2, valid, its key hashing to its serial, able to sign.
    const PrivateCoin& minted = TestCoins().v2[0];
    EXPECT_EQ(minted.GetVersion(), 2);
    EXPECT_TRUE(minted.IsValid());
    EXPECT_EQ(GetSerialVersion(minted.GetSerialNumber()), 2);
    const CPubKey pubkey = minted.GetPubKey();
    ASSERT_TRUE(pubkey.IsCompressed());
    EXPECT_EQ(SerialWithoutMarker(minted.GetSerialNumber()), CBigNum(Hash(pubkey.begin(), pubkey.end()) >> 4));
    ASSERT_TRUE(minted.SignHash(uint256(42), vchSig));
    EXPECT_TRUE(pubkey.Verify(uint256(42), vchSig));
    // The randomness is an exponent in a group of this order, so a minted coin keeps it reduced.
    EXPECT_LT(minted.GetRandomness(), group.groupOrder);

    // A copy, because the original set is shared with the other tests. Only the flag changes, so
    // the throws below come from the flag and not from a bad number.
    ZerocoinParams unfinished = *params;
    unfinished.initialized = false;
    EXPECT_THROW(PrivateCoin(&unfinished, ZQ_ONE, false), std::runtime_error);
    // The braces matter: with parentheses the statement would declare a reference named unfinished
    // instead of constructing a coin.
    EXPECT_THROW(PublicCoin{&unfinished}, std::runtime_error);
}
