// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#include "hash.h"
#include "key.h"
#include "pubkey.h"
#include "test/util/eccenvironment.h"
#include "serialize.h"
#include "streams.h"
#include "uint256.h"
#include "utilstrencodings.h"

#include <secp256k1.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {


std::vector<unsigned char> FromHex(const std::string& str) { return HexToBytes(str); }

// Turns a readable label into a 32-byte digest, since signing takes a hash and not a message.
uint256 HashOf(const std::string& str) { return Hash(str.begin(), str.end()); }

// The result of Set is not reported. A secret of the wrong length or outside the valid range
// yields an invalid key, which the InvalidKeyRefusesToSign test relies on.
CKey KeyFromHex(const std::string& hex, bool fCompressed)
{
    const std::vector<unsigned char> vch = FromHex(hex);
    CKey key;
    key.Set(vch.begin(), vch.end(), fCompressed);
    return key;
}

// Decodes base58 text and checks its 4-byte double SHA-256 check value, so a mistyped
// vector fails loudly instead of comparing against garbage.
bool DecodeBase58CheckForTest(const std::string& str, std::vector<unsigned char>& out)
{
    static const char* alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    std::vector<unsigned char> num; // big-endian
    size_t nZeros = 0;
    // A leading '1' is digit zero and stands for one zero byte. The big number would lose these,
    // so they are counted here and put back in front at the end.
    while (nZeros < str.size() && str[nZeros] == '1')
        nZeros++;
    for (size_t i = nZeros; i < str.size(); ++i) {
        // strchr also finds the terminating NUL, so a NUL inside str would pass as digit 58
        // without the second test.
        const char* p = std::strchr(alphabet, str[i]);
        if (p == nullptr || *p == '\0')
            return false;
        int carry = static_cast<int>(p - alphabet);
        // Computes num = num * 58 + digit, from the lowest byte up. For "21" the digits are 1 and
        // 0: num becomes {1}, then 1 * 58 + 0 = 58, or {0x3a}.
        for (auto it = num.rbegin(); it != num.rend(); ++it) {
            carry += 58 * (*it);
            *it = carry & 0xFF;
            carry >>= 8;
        }
        // What is left over becomes a new top byte. The carry stays at 57 or less here, since (58
        // * 255 + 57) >> 8 is 57, so the loop adds at most one byte.
        while (carry > 0) {
            num.insert(num.begin(), carry & 0xFF);
            carry >>= 8;
        }
    }
    std::vector<unsigned char> data(nZeros, 0);
    data.insert(data.end(), num.begin(), num.end());
    // Must come before the hash: with fewer than four bytes, data.end() - 4 would point before the
    // start of the buffer.
    if (data.size() < 4)
        return false;
    const uint256 check = Hash(data.begin(), data.end() - 4);
    if (std::memcmp(check.begin(), &data[data.size() - 4], 4) != 0)
        return false;
    // Written only after the check value matched, so a failed call leaves out untouched.
    out.assign(data.begin(), data.end() - 4);
    return true;
}

// The 74-byte form: the BIP32 serialization without its 4-byte version prefix.
std::vector<unsigned char> Bip32Body(const std::string& str)
{
    std::vector<unsigned char> data;
    EXPECT_TRUE(DecodeBase58CheckForTest(str, data)) << str;
    // 4 bytes of version and 74 of body. Any other length returns an empty vector, which then
    // fails the caller's comparison.
    if (data.size() != 78)
        return {};
    return std::vector<unsigned char>(data.begin() + 4, data.end());
}

// One derivation: the child index and the keys expected after it. An index with the top bit set is
// a hardened child.
struct Bip32Step {
    unsigned int nChild;
    const char* pub;
    const char* prv;
};

// A seed, its master keys and a chain of steps. The steps are not siblings: each starts from the
// key the previous one produced, so removing or reordering one changes the expected keys of those
// after it.
struct Bip32Vector {
    const char* seedHex;
    const char* masterPub;
    const char* masterPrv;
    std::vector<Bip32Step> steps;
};

// The hardened bit, combined with an index by OR: H | 2 is 0x80000002.
const unsigned int H = 0x80000000;

const std::vector<Bip32Vector> BIP32_VECTORS = {
    {"000102030405060708090a0b0c0d0e0f",
     "xpub661MyMwAqRbcFtXgS5sYJABqqG9YLmC4Q1Rdap9gSE8NqtwybGhePY2gZ29ESFjqJoCu1Rupje8YtGqsefD265TMg7usUDFdp6W1EGMcet8",
     "xprv9s21ZrQH143K3QTDL4LXw2F7HEK3wJUD2nW2nRk4stbPy6cq3jPPqjiChkVvvNKmPGJxWUtg6LnF5kejMRNNU3TGtRBeJgk33yuGBxrMPHi",
     {
         {H | 0,
          "xpub68Gmy5EdvgibQVfPdqkBBCHxA5htiqg55crXYuXoQRKfDBFA1WEjWgP6LHhwBZeNK1VTsfTFUHCdrfp1bgwQ9xv5ski8PX9rL2dZXvgGDnw",
          "xprv9uHRZZhk6KAJC1avXpDAp4MDc3sQKNxDiPvvkX8Br5ngLNv1TxvUxt4cV1rGL5hj6KCesnDYUhd7oWgT11eZG7XnxHrnYeSvkzY7d2bhkJ7"},
         {1,
          "xpub6ASuArnXKPbfEwhqN6e3mwBcDTgzisQN1wXN9BJcM47sSikHjJf3UFHKkNAWbWMiGj7Wf5uMash7SyYq527Hqck2AxYysAA7xmALppuCkwQ",
          "xprv9wTYmMFdV23N2TdNG573QoEsfRrWKQgWeibmLntzniatZvR9BmLnvSxqu53Kw1UmYPxLgboyZQaXwTCg8MSY3H2EU4pWcQDnRnrVA1xe8fs"},
         {H | 2,
          "xpub6D4BDPcP2GT577Vvch3R8wDkScZWzQzMMUm3PWbmWvVJrZwQY4VUNgqFJPMM3No2dFDFGTsxxpG5uJh7n7epu4trkrX7x7DogT5Uv6fcLW5",
          "xprv9z4pot5VBttmtdRTWfWQmoH1taj2axGVzFqSb8C9xaxKymcFzXBDptWmT7FwuEzG3ryjH4ktypQSAewRiNMjANTtpgP4mLTj34bhnZX7UiM"},
         {2,
          "xpub6FHa3pjLCk84BayeJxFW2SP4XRrFd1JYnxeLeU8EqN3vDfZmbqBqaGJAyiLjTAwm6ZLRQUMv1ZACTj37sR62cfN7fe5JnJ7dh8zL4fiyLHV",
          "xprvA2JDeKCSNNZky6uBCviVfJSKyQ1mDYahRjijr5idH2WwLsEd4Hsb2Tyh8RfQMuPh7f7RtyzTtdrbdqqsunu5Mm3wDvUAKRHSC34sJ7in334"},
         {1000000000,
          "xpub6H1LXWLaKsWFhvm6RVpEL9P4KfRZSW7abD2ttkWP3SSQvnyA8FSVqNTEcYFgJS2UaFcxupHiYkro49S8yGasTvXEYBVPamhGW6cFJodrTHy",
          "xprvA41z7zogVVwxVSgdKUHDy1SKmdb533PjDz7J6N6mV6uS3ze1ai8FHa8kmHScGpWmj4WggLyQjgPie1rFSruoUihUZREPSL39UNdE3BBDu76"},
     }},
    {"fffcf9f6f3f0edeae7e4e1dedbd8d5d2cfccc9c6c3c0bdbab7b4b1aeaba8a5a29f9c999693908d8a8784817e7b7875726f6c696663605d5a5754514e4b484542",
     "xpub661MyMwAqRbcFW31YEwpkMuc5THy2PSt5bDMsktWQcFF8syAmRUapSCGu8ED9W6oDMSgv6Zz8idoc4a6mr8BDzTJY47LJhkJ8UB7WEGuduB",
     "xprv9s21ZrQH143K31xYSDQpPDxsXRTUcvj2iNHm5NUtrGiGG5e2DtALGdso3pGz6ssrdK4PFmM8NSpSBHNqPqm55Qn3LqFtT2emdEXVYsCzC2U",
     {
         {0,
          "xpub69H7F5d8KSRgmmdJg2KhpAK8SR3DjMwAdkxj3ZuxV27CprR9LgpeyGmXUbC6wb7ERfvrnKZjXoUmmDznezpbZb7ap6r1D3tgFxHmwMkQTPH",
          "xprv9vHkqa6EV4sPZHYqZznhT2NPtPCjKuDKGY38FBWLvgaDx45zo9WQRUT3dKYnjwih2yJD9mkrocEZXo1ex8G81dwSM1fwqWpWkeS3v86pgKt"},
         {H | 2147483647,
          "xpub6ASAVgeehLbnwdqV6UKMHVzgqAG8Gr6riv3Fxxpj8ksbH9ebxaEyBLZ85ySDhKiLDBrQSARLq1uNRts8RuJiHjaDMBU4Zn9h8LZNnBC5y4a",
          "xprv9wSp6B7kry3Vj9m1zSnLvN3xH8RdsPP1Mh7fAaR7aRLcQMKTR2vidYEeEg2mUCTAwCd6vnxVrcjfy2kRgVsFawNzmjuHc2YmYRmagcEPdU9"},
         {1,
          "xpub6DF8uhdarytz3FWdA8TvFSvvAh8dP3283MY7p2V4SeE2wyWmG5mg5EwVvmdMVCQcoNJxGoWaU9DCWh89LojfZ537wTfunKau47EL2dhHKon",
          "xprv9zFnWC6h2cLgpmSA46vutJzBcfJ8yaJGg8cX1e5StJh45BBciYTRXSd25UEPVuesF9yog62tGAQtHjXajPPdbRCHuWS6T8XA2ECKADdw4Ef"},
         {H | 2147483646,
          "xpub6ERApfZwUNrhLCkDtcHTcxd75RbzS1ed54G1LkBUHQVHQKqhMkhgbmJbZRkrgZw4koxb5JaHWkY4ALHY2grBGRjaDMzQLcgJvLJuZZvRcEL",
          "xprvA1RpRA33e1JQ7ifknakTFpgNXPmW2YvmhqLQYMmrj4xJXXWYpDPS3xz7iAxn8L39njGVyuoseXzU6rcxFLJ8HFsTjSyQbLYnMpCqE2VbFWc"},
         {2,
          "xpub6FnCn6nSzZAw5Tw7cgR9bi15UV96gLZhjDstkXXxvCLsUXBGXPdSnLFbdpq8p9HmGsApME5hQTZ3emM2rnY5agb9rXpVGyy3bdW6EEgAtqt",
          "xprvA2nrNbFZABcdryreWet9Ea4LvTJcGsqrMzxHx98MMrotbir7yrKCEXw7nadnHM8Dq38EGfSh6dqA9QWTyefMLEcBYJUuekgW4BYPJcr9E7j"},
     }},
    {"4b381541583be4423346c643850da4b320e46a87ae3d2a4e6da11eba819cd4acba45d239319ac14f863b8d5ab5a0d0c64d2e8a1e7d1457df2e5a3c51c73235be",
     "xpub661MyMwAqRbcEZVB4dScxMAdx6d4nFc9nvyvH3v4gJL378CSRZiYmhRoP7mBy6gSPSCYk6SzXPTf3ND1cZAceL7SfJ1Z3GC8vBgp2epUt13",
     "xprv9s21ZrQH143K25QhxbucbDDuQ4naNntJRi4KUfWT7xo4EKsHt2QJDu7KXp1A3u7Bi1j8ph3EGsZ9Xvz9dGuVrtHHs7pXeTzjuxBrCmmhgC6",
     {
         {H | 0,
          "xpub68NZiKmJWnxxS6aaHmn81bvJeTESw724CRDs6HbuccFQN9Ku14VQrADWgqbhhTHBaohPX4CjNLf9fq9MYo6oDaPPLPxSb7gwQN3ih19Zm4Y",
          "xprv9uPDJpEQgRQfDcW7BkF7eTya6RPxXeJCqCJGHuCJ4GiRVLzkTXBAJMu2qaMWPrS7AANYqdq6vcBcBUdJCVVFceUvJFjaPdGZ2y9WACViL4L"},
     }},
};

// Encode writes through a bare pointer, so the buffer must already have its full size when the
// pointer is taken.
std::vector<unsigned char> Encoded(const CExtendedKey& key)
{
    std::vector<unsigned char> out(CExtendedKey::ENCODED_SIZE);
    key.Encode(out.data());
    return out;
}

std::vector<unsigned char> Encoded(const CExtendedPubKey& key)
{
    std::vector<unsigned char> out(CExtendedPubKey::ENCODED_SIZE);
    key.Encode(out.data());
    return out;
}

TEST(Bip32Test, PublishedVectorsPrivateAndPublicDerivation)
{
    for (const Bip32Vector& vec : BIP32_VECTORS) {
        SCOPED_TRACE(vec.seedHex);
        const std::vector<unsigned char> seed = FromHex(vec.seedHex);
        CExtendedKey key;
        key.SetMasterFromSeed(seed.data(), seed.size());
        // Stops here if the seed gave no valid key, because GetExtendedPubKey on an invalid key
        // would abort the whole program.
        ASSERT_TRUE(key.key.IsValid());
        CExtendedPubKey pubkey = key.GetExtendedPubKey();
        // Compared as hex so that a mismatch prints readable text.
        EXPECT_EQ(BytesToHex(Encoded(key)), BytesToHex(Bip32Body(vec.masterPrv)));
        EXPECT_EQ(BytesToHex(Encoded(pubkey)), BytesToHex(Bip32Body(vec.masterPub)));

        for (const Bip32Step& step : vec.steps) {
            SCOPED_TRACE(step.nChild);
            CExtendedKey keyChild;
            ASSERT_TRUE(key.DeriveChild(keyChild, step.nChild));
            const CExtendedPubKey pubkeyChild = keyChild.GetExtendedPubKey();
            EXPECT_EQ(BytesToHex(Encoded(keyChild)), BytesToHex(Bip32Body(step.prv)));
            EXPECT_EQ(BytesToHex(Encoded(pubkeyChild)), BytesToHex(Bip32Body(step.pub)));

            // The 74-byte forms read back into the same keys.
            CExtendedKey keyDecoded;
            // Encoded returns a temporary that lives until the end of this statement, so Decode
            // has to copy what it needs.
            keyDecoded.Decode(Encoded(keyChild).data());
            EXPECT_TRUE(keyDecoded == keyChild);
            CExtendedPubKey pubkeyDecoded;
            pubkeyDecoded.Decode(Encoded(pubkeyChild).data());
            EXPECT_TRUE(pubkeyDecoded == pubkeyChild);

            // A hardened child depends on the parent's secret, so the public route exists only for
            // indices below 2^31. In the first vector these are 1, 2 and 1000000000.
            if ((step.nChild & H) == 0) {
                // Public derivation reaches the same child without the secret.
                CExtendedPubKey pubkeyChild2;
                ASSERT_TRUE(pubkey.DeriveChild(pubkeyChild2, step.nChild));
                EXPECT_TRUE(pubkeyChild2 == pubkeyChild);
            }
            // Advance both parents only after the checks above have used them. The public parent
            // is taken from the private side, so the chain continues past a hardened step, which
            // public derivation could not take.
            key = keyChild;
            pubkey = pubkeyChild;
        }
    }
}

TEST(Bip32Test, DecodeRefusesUncompressedKeyHeader)
{
    CExtendedKey key;
    const std::vector<unsigned char> seed = FromHex("000102030405060708090a0b0c0d0e0f");
    key.SetMasterFromSeed(seed.data(), seed.size());
    std::vector<unsigned char> code = Encoded(key.GetExtendedPubKey());
    // Offset 41 follows depth (1), parent fingerprint (4), child number (4) and chain code (32),
    // and holds the public key's header. Header 4 announces 65 bytes, but the form has room for
    // 33, so the key must come out invalid.
    code[41] = 4;
    CExtendedPubKey pubkey;
    pubkey.Decode(code.data());
    EXPECT_FALSE(pubkey.pubkey.IsValid());

    // A secret at the group order decodes into an invalid key.
    std::vector<unsigned char> prv = Encoded(key);
    const std::vector<unsigned char> order = FromHex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
    // The secret starts at 42, one past the public key's offset, because a zero byte pads it to 33
    // bytes. 42 + 32 = 74 ends exactly at the buffer's end.
    std::copy(order.begin(), order.end(), prv.begin() + 42);
    CExtendedKey keyDecoded;
    keyDecoded.Decode(prv.data());
    EXPECT_FALSE(keyDecoded.key.IsValid());
}

TEST(Bip32Test, FailedPublicDerivationLeavesChildKey)
{
    // A compressed header over an x that is no curve point: the point does not parse.
    std::vector<unsigned char> vch(33, 0xFF);
    vch[0] = 2;
    const CPubKey parent(vch);
    // IsValid looks at header and length and not at the curve, so this key passes here and fails
    // only when derivation parses the point.
    ASSERT_TRUE(parent.IsValid());
    CKey key;
    key.MakeNewKey(true);
    const CPubKey before = key.GetPubKey();
    // Starts out as a real key, so any write by the failing call would show in the comparison.
    CPubKey child = before;
    unsigned char cc[32], ccChild[32] = {};
    std::memset(cc, 0x42, sizeof(cc));
    EXPECT_FALSE(parent.DeriveChild(child, ccChild, 7, cc));
    EXPECT_TRUE(child == before);
    // The chain code is written before the point is touched.
    unsigned char expected[64];
    // The 64-byte hash splits in two: the left half tweaks the point, the right half is the
    // child's chain code. That is why ccChild is filled although the call fails, and why a caller
    // must not use it without checking the result.
    Bip32ChildHash(cc, 7, vch[0], vch.data() + 1, expected);
    EXPECT_EQ(BytesToHex(ccChild, ccChild + 32), BytesToHex(expected + 32, expected + 64));
}

TEST(KeyTest, SignAndVerifyBothCompressions)
{
    for (bool fCompressed : {true, false}) {
        SCOPED_TRACE(fCompressed);
        CKey key;
        key.MakeNewKey(fCompressed);
        ASSERT_TRUE(key.IsValid());
        EXPECT_EQ(key.IsCompressed(), fCompressed);
        const CPubKey pubkey = key.GetPubKey();
        // Header and x make 33 bytes; header, x and y make 65.
        EXPECT_EQ(pubkey.size(), fCompressed ? 33u : 65u);
        EXPECT_TRUE(pubkey.IsFullyValid());

        const uint256 hash = HashOf("sign me");
        std::vector<unsigned char> sig1, sig2, sig3;
        ASSERT_TRUE(key.Sign(hash, sig1));
        ASSERT_TRUE(key.Sign(hash, sig2));
        EXPECT_EQ(sig1, sig2); // deterministic nonce
        EXPECT_TRUE(CPubKey::HasLowS(sig1));
        EXPECT_TRUE(pubkey.Verify(hash, sig1));
        EXPECT_FALSE(pubkey.Verify(HashOf("something else"), sig1));

        // The extra argument changes the nonce, so the signature bytes differ from the default
        // ones while still verifying for the same hash and key.
        ASSERT_TRUE(key.Sign(hash, sig3, 1));
        EXPECT_NE(sig1, sig3);
        EXPECT_TRUE(pubkey.Verify(hash, sig3));

        CKey other;
        other.MakeNewKey(fCompressed);
        EXPECT_FALSE(other.GetPubKey().Verify(hash, sig1));
    }
}

TEST(KeyTest, CompactSignAndRecover)
{
    const uint256 hash = HashOf("recover me");
    for (bool fCompressed : {true, false}) {
        SCOPED_TRACE(fCompressed);
        CKey key;
        key.MakeNewKey(fCompressed);
        const CPubKey pubkey = key.GetPubKey();
        std::vector<unsigned char> sig;
        ASSERT_TRUE(key.SignCompact(hash, sig));
        ASSERT_EQ(sig.size(), 65u);
        // The header is 27 plus a recovery id from 0 to 3, plus 4 for a compressed key. Id 1 gives
        // 28 uncompressed and 32 compressed.
        if (fCompressed) {
            EXPECT_GE(sig[0], 31);
            EXPECT_LE(sig[0], 34);
        } else {
            EXPECT_GE(sig[0], 27);
            EXPECT_LE(sig[0], 30);
        }
        CPubKey recovered;
        ASSERT_TRUE(recovered.RecoverCompact(hash, sig));
        EXPECT_TRUE(recovered == pubkey);

        // Flipping the compression bit of the header recovers the other form of the key.
        std::vector<unsigned char> flipped = sig;
        // XOR may add or subtract 4, and may leave the range 27 to 34: 32 becomes 36, which
        // aliases 28, the same recovery id without compression. Because headers repeat every eight
        // values, the flip works for each of them.
        flipped[0] ^= 4;
        CPubKey other;
        ASSERT_TRUE(other.RecoverCompact(hash, flipped));
        EXPECT_EQ(other.IsCompressed(), !fCompressed);
        // Both forms name the same curve point, but the ID hashes the serialized bytes, so the two
        // have different IDs.
        EXPECT_TRUE(other.GetID() != pubkey.GetID());

        // Headers above 34 alias one of the eight meaningful ones.
        std::vector<unsigned char> aliased = sig;
        // Takes 31 to 39, for example. The key and its compression must come back unchanged.
        aliased[0] = sig[0] + 8;
        CPubKey alias;
        ASSERT_TRUE(alias.RecoverCompact(hash, aliased));
        EXPECT_TRUE(alias == pubkey);

        // The recovered key belongs to another hash.
        CPubKey wrong;
        // With a different hash, recovery may fail or may yield some unrelated key. Either is
        // fine, so only a successful recovery is compared.
        if (wrong.RecoverCompact(HashOf("other"), sig)) {
            EXPECT_FALSE(wrong == pubkey);
        }

        // One byte below and one byte above the required 65. Both must be refused, and none must
        // remain invalid afterwards.
        std::vector<unsigned char> shortSig(sig.begin(), sig.end() - 1), longSig = sig;
        longSig.push_back(0);
        CPubKey none;
        EXPECT_FALSE(none.RecoverCompact(hash, shortSig));
        EXPECT_FALSE(none.RecoverCompact(hash, longSig));
        EXPECT_FALSE(none.IsValid());
    }
}

TEST(KeyTest, VerifyPubKeyNeedsTheSameCompression)
{
    CKey key;
    key.MakeNewKey(true);
    CPubKey pubkey = key.GetPubKey();
    EXPECT_TRUE(key.VerifyPubKey(pubkey));
    // Rewrites the key in place into its 65-byte form; the point stays the same.
    ASSERT_TRUE(pubkey.MakeUncompressed());
    EXPECT_EQ(pubkey.size(), 65u);
    // The private key is flagged compressed, so the uncompressed form does not count as its public
    // key even though the point matches.
    EXPECT_FALSE(key.VerifyPubKey(pubkey));

    CKey other;
    other.MakeNewKey(true);
    EXPECT_FALSE(key.VerifyPubKey(other.GetPubKey()));
    EXPECT_TRUE(EllipticCurveSanityCheck());
}

TEST(KeyTest, InvalidKeyRefusesToSign)
{
    CKey key;
    EXPECT_FALSE(key.IsValid());
    EXPECT_EQ(key.size(), 0u);
    // Filled beforehand to show that a refused signing leaves the caller's buffer alone.
    std::vector<unsigned char> sig = {1, 2, 3};
    EXPECT_FALSE(key.Sign(HashOf("x"), sig));
    EXPECT_FALSE(key.SignCompact(HashOf("x"), sig));
    EXPECT_EQ(sig, (std::vector<unsigned char>{1, 2, 3}));

    // Zero and the group order are not secrets.
    EXPECT_FALSE(KeyFromHex("0000000000000000000000000000000000000000000000000000000000000000", true).IsValid());
    EXPECT_FALSE(KeyFromHex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141", true).IsValid());
    // One below the group order, the largest valid secret.
    EXPECT_TRUE(KeyFromHex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140", true).IsValid());
    // A single byte is refused and not padded to 32, unlike the short octet string that the DER
    // import accepts.
    EXPECT_FALSE(KeyFromHex("01", true).IsValid());
}

TEST(PrivKeyDerTest, ExportLayoutAndRoundTrip)
{
    for (bool fCompressed : {true, false}) {
        SCOPED_TRACE(fCompressed);
        CKey key;
        key.MakeNewKey(fCompressed);
        const CPrivKey der = key.GetPrivKey();
        ASSERT_EQ(der.size(), CKey::COMPRESSED_PRIVATE_KEY_SIZE);
        // Sequence of 0xd3 = 211 bytes, integer 1 as version, then the tag and length of a 32-byte
        // octet string. These 8 bytes put the secret at offset 8, and 3 + 211 = 214 is the total
        // size.
        EXPECT_EQ(BytesToHex(der.begin(), der.begin() + 8), "3081d30201010420");
        EXPECT_TRUE(std::equal(key.begin(), key.end(), der.begin() + 8));
        // The tail after the curve parameters: a tagged field of 36 bytes with a bit string of 34,
        // whose first byte says that no bits are unused. The 33-byte public key follows at 181 and
        // ends at 214.
        EXPECT_EQ(BytesToHex(der.begin() + 176, der.begin() + 181), "a124032200");

        // Whatever the flag, the DER form carries the compressed public key.
        CPubKey pubkey = key.GetPubKey();
        if (!fCompressed) {
            CKey compressed = key;
            // Sets the same secret again with the compressed flag, to obtain the public key form
            // that the export embeds.
            compressed.Set(key.begin(), key.end(), true);
            pubkey = compressed.GetPubKey();
        }
        EXPECT_TRUE(std::equal(pubkey.begin(), pubkey.end(), der.begin() + 181));
        // Given the key's own public key, in either form, the same bytes.
        EXPECT_TRUE(key.GetPrivKey(key.GetPubKey()) == der);
        EXPECT_TRUE(key.GetPrivKey(pubkey) == der);

        CKey key2;
        // The encoding does not record the original compression, so the caller has to supply the
        // flag. Passing the other value would load the same secret as a key that compares
        // differently.
        ASSERT_TRUE(key2.SetPrivKey(der, fCompressed));
        EXPECT_TRUE(key2 == key);
        EXPECT_TRUE(key2.GetPrivKeyAs256() == key.GetPrivKeyAs256());
    }
}

TEST(PrivKeyDerTest, ExportMatchesKnownEncoding)
{
    // Secret 1: the public key is the generator itself.
    const CKey key = KeyFromHex("0000000000000000000000000000000000000000000000000000000000000001", false);
    ASSERT_TRUE(key.IsValid());
    const CPrivKey der = key.GetPrivKey();
    // The bytes starting with 0279be appear twice: once as the base point in the curve parameters
    // and once as the public key, because multiplying the generator by 1 gives the generator.
    EXPECT_EQ(BytesToHex(der),
              "3081d30201010420"
              "0000000000000000000000000000000000000000000000000000000000000001"
              "a08185308182020101302c06072a8648ce3d0101022100"
              "fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f"
              "300604010004010704210279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"
              "022100fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141"
              "020101a124032200"
              "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
}

TEST(PrivKeyDerTest, ImportEdgeCases)
{
    // A small secret with many leading zeros, so lost or misplaced padding would show in the
    // output.
    const std::string secret = "0000000000000000000000000000000000000000000000000000000000000005";
    struct Case {
        const char* name;
        std::string hex;
        int result;
        // Null where the output should equal secret. The minimal case has length 0x25 = 37: three
        // bytes of version and 34 of octet string. The import therefore needs neither curve
        // parameters nor a public key, but it does insist on a sequence length written with 0x81
        // or 0x82.
        const char* out; // expected 32 output bytes
    } cases[] = {
        {"minimal", "3081250201010420" + secret, 1, nullptr},
        {"two length bytes", "308200250201010420" + secret, 1, nullptr},
        {"short octet string padded", "30810602010104010a", 1,
         "000000000000000000000000000000000000000000000000000000000000000a"},
        {"short-form sequence length", "30250201010420" + secret, 0, nullptr},
        {"three length bytes", "3083000025020101" "0420" + secret, 0, nullptr},
        {"sequence claims more than follows", "3081ff0201010420" + secret, 0, nullptr},
        {"wrong version", "3081250201020420" + secret, 0, nullptr},
        {"octet string over 32", "3081260201010421" "00" + secret, 0, nullptr},
        {"truncated secret", "3081250201010420" + secret.substr(0, 62), 0, nullptr},
        {"zero secret", "3081250201010420" + std::string(64, '0'), 0, nullptr},
        {"group order", "3081250201010420fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141", 0,
         nullptr},
        {"empty", "", 0, nullptr},
        {"lone sequence byte", "30", 0, nullptr},
        {"not a sequence", "3181250201010420" + secret, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> in = FromHex(c.hex);
        unsigned char out[32];
        // A non-zero fill, so the check below can tell that a failed import wiped the output and
        // did not merely leave it alone.
        std::memset(out, 0xAA, sizeof(out));
        // The signing context is internal; a local one does the same checks.
        secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
        EXPECT_EQ(ImportDerPrivateKey(ctx, out, in.data(), in.size()), c.result);
        secp256k1_context_destroy(ctx);
        if (c.result == 0) {
            // A refusal must zero all 32 bytes, so a caller that ignores the result holds no
            // partial secret.
            EXPECT_EQ(BytesToHex(out, out + 32), std::string(64, '0'));
        } else {
            EXPECT_EQ(BytesToHex(out, out + 32), c.out ? std::string(c.out) : secret);
        }
    }
}

TEST(PrivKeyDerTest, FailedLoadLeavesKeyInvalid)
{
    CKey source;
    source.MakeNewKey(true);
    const CPrivKey good = source.GetPrivKey();
    // A copy, since good is loaded again further down.
    CPrivKey bad(good);
    bad[1] = 0x25; // short-form length: refused

    // A key that was valid before must not stay valid with a zeroed secret.
    CKey key = source;
    EXPECT_FALSE(key.SetPrivKey(bad, true));
    EXPECT_FALSE(key.IsValid());
    std::vector<unsigned char> sig;
    EXPECT_FALSE(key.Sign(HashOf("x"), sig));

    // The failed load above invalidated key, so it is restored before the next attempt.
    key = source;
    // Skipping the public key check does not skip parsing: the malformed encoding is still
    // refused.
    EXPECT_FALSE(key.LoadWithPubKey(bad, source.GetPubKey(), true));
    EXPECT_FALSE(key.IsValid());

    // A secret that does not match the stored public key is refused, unless the check is skipped.
    CKey other;
    other.MakeNewKey(false);
    key = source;
    EXPECT_FALSE(key.LoadWithPubKey(good, other.GetPubKey(), false));
    EXPECT_FALSE(key.IsValid());
    // With the check skipped, a public key that does not belong to the secret goes unnoticed. The
    // caller must already know that the two match.
    EXPECT_TRUE(key.LoadWithPubKey(good, other.GetPubKey(), true));
    EXPECT_TRUE(key.IsValid());
    EXPECT_FALSE(key.IsCompressed()); // takes the public key's compression

    CKey loaded;
    EXPECT_TRUE(loaded.LoadWithPubKey(good, source.GetPubKey(), false));
    EXPECT_TRUE(loaded == source);
}

// DER helpers for the lax-parser table.
std::vector<unsigned char> DerInteger(const std::vector<unsigned char>& value)
{
    // The value goes in as given, without fixing its sign or padding, so the table can build
    // malformed integers. The single length byte is short form, which holds for values below 128
    // bytes; the longest one here has 42.
    std::vector<unsigned char> out = {0x02, static_cast<unsigned char>(value.size())};
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

std::vector<unsigned char> DerSequence(const std::vector<unsigned char>& body)
{
    // Also a one-byte length, so the body must stay below 128 bytes.
    std::vector<unsigned char> out = {0x30, static_cast<unsigned char>(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The first argument is taken by value and extended, so the caller's vector stays as it was and
// calls can be nested.
std::vector<unsigned char> Concat(std::vector<unsigned char> a, const std::vector<unsigned char>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// r and s of a signature, 32 bytes each, big-endian.
void SplitSignature(const std::vector<unsigned char>& sig, std::vector<unsigned char>& r, std::vector<unsigned char>& s)
{
    // Parsing and serializing need no precomputed tables, so a context without capabilities is
    // enough.
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    secp256k1_ecdsa_signature parsed;
    // An ASSERT returns from this helper and not from the test, and needs a void function. That is
    // why r and s go out by reference; they stay unassigned if parsing fails.
    ASSERT_TRUE(secp256k1_ecdsa_signature_parse_der(ctx, &parsed, sig.data(), sig.size()));
    unsigned char compact[64];
    secp256k1_ecdsa_signature_serialize_compact(ctx, compact, &parsed);
    secp256k1_context_destroy(ctx);
    r.assign(compact, compact + 32);
    s.assign(compact + 32, compact + 64);
}

// n - s, for the high-S twin of a signature.
std::vector<unsigned char> NegateModOrder(const std::vector<unsigned char>& s)
{
    const std::vector<unsigned char> n = FromHex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
    std::vector<unsigned char> out(32);
    int borrow = 0;
    // Schoolbook subtraction from the last byte up. If s ends in 0x42, then 0x41 - 0x42 = -1 is
    // stored as 0xff and a borrow of 1 goes to the next byte. The final borrow is dropped, so s
    // must not exceed n.
    for (int i = 31; i >= 0; --i) {
        int d = n[i] - s[i] - borrow;
        borrow = d < 0;
        out[i] = static_cast<unsigned char>(d + (borrow ? 256 : 0));
    }
    return out;
}

// A big-endian value as DER wants it: a zero byte in front when the top bit is set.
std::vector<unsigned char> DerValue(std::vector<unsigned char> v)
{
    // Drops leading zeros that carry no meaning, but keeps one that shields a set top bit: 00 00
    // 7f becomes 7f, while 00 80 stays. The size test keeps the last byte, and v must not be empty
    // on entry.
    while (v.size() > 1 && v[0] == 0 && !(v[1] & 0x80))
        v.erase(v.begin());
    // DER integers are signed, so 80 would read as negative and becomes 00 80.
    if (v[0] & 0x80)
        v.insert(v.begin(), 0);
    return v;
}

TEST(LaxDerTest, TableOfEncodings)
{
    CKey key;
    key.MakeNewKey(true);
    const CPubKey pubkey = key.GetPubKey();
    const uint256 hash = HashOf("lax der");
    std::vector<unsigned char> sig;
    ASSERT_TRUE(key.Sign(hash, sig));
    std::vector<unsigned char> r, s;
    SplitSignature(sig, r, s);
    const std::vector<unsigned char> R = DerInteger(DerValue(r)), S = DerInteger(DerValue(s));
    // Rebuilding the library's own encoding byte for byte shows that the helpers are right before
    // the table varies their output.
    ASSERT_EQ(DerSequence(Concat(R, S)), sig);

    std::vector<unsigned char> rPadded = {0x00};
    rPadded.insert(rPadded.end(), r.begin(), r.end());
    // A leading 01 makes the value 2^256 + r, which no longer fits in 32 bytes, whereas the
    // leading 00 above leaves the value as it is.
    std::vector<unsigned char> r33 = {0x01};
    r33.insert(r33.end(), r.begin(), r.end());
    std::vector<unsigned char> s33 = {0x01};
    s33.insert(s33.end(), s.begin(), s.end());
    const std::vector<unsigned char> rValue = DerValue(r);
    // Builds an integer with a long-form length: 0x80 plus the number of length bytes, then those
    // bytes. The list {0, 0, 0, 0x20} gives 02 84 00 00 00 20, followed by the value.
    auto longForm = [](const std::vector<unsigned char>& lenBytes, const std::vector<unsigned char>& v) {
        std::vector<unsigned char> out = {0x02, static_cast<unsigned char>(0x80 + lenBytes.size())};
        out.insert(out.end(), lenBytes.begin(), lenBytes.end());
        out.insert(out.end(), v.begin(), v.end());
        return out;
    };
    const unsigned char rLen = static_cast<unsigned char>(rValue.size());

    struct Case {
        const char* name;
        std::vector<unsigned char> der;
        int parse;    // ParseDerSignatureLax result
        bool fVerify; // CPubKey::Verify
    };
    // Parse and verify differ where the structure is readable but the numbers are not usable:
    // overflowing or empty integers parse and leave a signature that cannot verify. The sequence's
    // stated length is not held against the input, but integer lengths are. Leading zeros in a
    // length are skipped before its size is judged, so six length bytes can pass while four with a
    // non-zero first byte fail.
    const std::vector<Case> cases = {
        {"strict DER", sig, 1, true},
        {"R padded with a zero byte", DerSequence(Concat(DerInteger(rPadded), S)), 1, true},
        {"R with many leading zeros", DerSequence(Concat(DerInteger(Concat(std::vector<unsigned char>(10, 0), r)), S)),
         1, true},
        {"R of 33 significant bytes", DerSequence(Concat(DerInteger(r33), S)), 1, false},
        {"S of 33 significant bytes", DerSequence(Concat(R, DerInteger(s33))), 1, false},
        {"long-form R length", DerSequence(Concat(longForm({rLen}, rValue), S)), 1, true},
        {"long-form R length with zero bytes", DerSequence(Concat(longForm({0, 0, 0, 0, 0, rLen}, rValue), S)), 1, true},
        {"zero-padded four length bytes", DerSequence(Concat(longForm({0, 0, 0, rLen}, rValue), S)), 1, true},
        {"four non-zero length bytes", DerSequence(Concat(longForm({1, 0, 0, rLen}, rValue), S)), 0, false},
        {"three length bytes beyond input", DerSequence(Concat(longForm({1, 0, rLen}, rValue), S)), 0, false},
        {"bytes after S", Concat(sig, {0x01, 0x02, 0x03}), 1, true},
        {"wrong sequence length", [&] { auto v = sig; v[1] = 0x10; return v; }(), 1, true},
        {"long-form sequence length", Concat(Concat({0x30, 0x82, 0x00, 0x44}, R), S), 1, true},
        {"sequence length bytes beyond input", {0x30, 0x85, 0x00, 0x00}, 0, false},
        {"zero-length integers", {0x30, 0x04, 0x02, 0x00, 0x02, 0x00}, 1, false},
        {"empty", {}, 0, false},
        {"lone sequence byte", {0x30}, 0, false},
        {"not a sequence", [&] { auto v = sig; v[0] = 0x31; return v; }(), 0, false},
        {"R tag wrong", [&] { auto v = sig; v[2] = 0x03; return v; }(), 0, false},
        {"truncated in S", std::vector<unsigned char>(sig.begin(), sig.end() - 1), 0, false},
        {"truncated after R", DerSequence(R), 0, false},
        {"truncated in R length", {0x30, 0x02, 0x02}, 0, false},
    };

    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        secp256k1_ecdsa_signature parsed;
        EXPECT_EQ(ParseDerSignatureLax(ctx, &parsed, c.der.data(), c.der.size()), c.parse);
        // Verify takes the same bytes through the public interface, so a parse failure has to
        // surface as a plain false.
        EXPECT_EQ(pubkey.Verify(hash, c.der), c.fVerify);
        if (!c.fVerify) {
            // Every failure leaves the zero signature behind.
            unsigned char compact[64];
            // parsed is not initialised above, so it can be read after a refusal only because the
            // parser stores the zero signature in that case too.
            secp256k1_ecdsa_signature_serialize_compact(ctx, compact, &parsed);
            EXPECT_EQ(BytesToHex(compact, compact + 64), std::string(128, '0'));
        }
    }
    secp256k1_context_destroy(ctx);

    // An overflowing S reads as the zero signature, which counts as low S.
    EXPECT_TRUE(CPubKey::HasLowS(DerSequence(Concat(R, DerInteger(s33)))));
    // Unlike the overflow, empty input does not parse at all, and that counts as not low.
    EXPECT_FALSE(CPubKey::HasLowS({}));
}

TEST(LaxDerTest, HighSVerifiesButIsNotLowS)
{
    CKey key;
    key.MakeNewKey(false);
    const CPubKey pubkey = key.GetPubKey();
    const uint256 hash = HashOf("high s");
    std::vector<unsigned char> sig;
    ASSERT_TRUE(key.Sign(hash, sig));
    std::vector<unsigned char> r, s;
    SplitSignature(sig, r, s);
    // Same r with s replaced by n - s. Both signatures satisfy the same equation, so anyone can
    // make this twin without the secret.
    const std::vector<unsigned char> high =
        DerSequence(Concat(DerInteger(DerValue(r)), DerInteger(DerValue(NegateModOrder(s)))));
    ASSERT_NE(high, sig);
    EXPECT_TRUE(CPubKey::HasLowS(sig));
    EXPECT_FALSE(CPubKey::HasLowS(high));
    EXPECT_TRUE(pubkey.Verify(hash, sig));
    // The verify call of libsecp256k1 accepts only low S, so this passes because Verify normalises
    // S first. Whoever needs a unique form must ask HasLowS separately.
    EXPECT_TRUE(pubkey.Verify(hash, high));
}

TEST(PubKeyTest, HeaderDecidesLengthAndValidity)
{
    // Hash of an empty range. An invalid key has size 0, so its ID is this value and is the same
    // for every invalid key.
    const uint160 emptyId = Hash160(static_cast<const unsigned char*>(nullptr), static_cast<const unsigned char*>(nullptr));
    for (unsigned char header : {0, 1, 5, 8, 255}) {
        SCOPED_TRACE(int(header));
        // 33 bytes would suit a compressed key, so the header alone is what makes the key invalid.
        std::vector<unsigned char> vch(33, 0x11);
        vch[0] = header;
        CPubKey pubkey(vch);
        EXPECT_FALSE(pubkey.IsValid());
        EXPECT_EQ(pubkey.size(), 0u);
        EXPECT_TRUE(pubkey.GetID() == CKeyID(emptyId));
        EXPECT_FALSE(pubkey.Verify(HashOf("x"), {0x30}));
        EXPECT_EQ(BytesToHex(pubkey.begin(), pubkey.end()), "");
    }

    CKey key;
    key.MakeNewKey(true);
    const CPubKey pubkey = key.GetPubKey();
    EXPECT_TRUE(pubkey.GetID() == CKeyID(Hash160(pubkey.begin(), pubkey.end())));
    EXPECT_TRUE(pubkey.GetHash() == Hash(pubkey.begin(), pubkey.end()));

    // A range whose length does not fit its header leaves an invalid key.
    std::vector<unsigned char> vch(pubkey.begin(), pubkey.end());
    // Now 34 bytes behind a header that calls for 33.
    vch.push_back(0);
    EXPECT_FALSE(CPubKey(vch).IsValid());

    // A valid header over bytes that are no point.
    std::vector<unsigned char> notPoint(33, 0xFF);
    notPoint[0] = 2;
    EXPECT_TRUE(CPubKey(notPoint).IsValid());
    // IsFullyValid parses the point, which IsValid does not, so input from outside needs this
    // stronger check before it is taken for a usable key.
    EXPECT_FALSE(CPubKey(notPoint).IsFullyValid());
    CPubKey notPointKey(notPoint);
    EXPECT_FALSE(notPointKey.MakeUncompressed());

    // Ordering and equality look at the header, then at the key bytes only.
    CPubKey a, b;
    // Two invalid keys are equal and neither sorts before the other, as an ordered container
    // requires.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a < b || b < a);
    CPubKey uncompressed = pubkey;
    ASSERT_TRUE(uncompressed.MakeUncompressed());
    EXPECT_TRUE(pubkey < uncompressed); // header 2/3 below 4
    EXPECT_TRUE(pubkey != uncompressed);
}

TEST(PubKeyTest, StreamFormKeepsStreamInStep)
{
    CKey key;
    key.MakeNewKey(true);
    const CPubKey pubkey = key.GetPubKey();

    CDataStream ss(SER_TYPE_DISK, 0);
    ss << pubkey << CPubKey();
    // A length byte and 33 key bytes, then a single zero length for the invalid key.
    EXPECT_EQ(ss.size(), 33u + 1u + 1u);
    CPubKey read1, read2;
    ss >> read1 >> read2;
    EXPECT_TRUE(read1 == pubkey);
    EXPECT_FALSE(read2.IsValid());

    struct Case {
        const char* name;
        unsigned int nLen;
        unsigned char header;
        bool fValid;
    } cases[] = {
        {"length 70", 70, 4, false},
        {"length 65 with header 2", 65, 2, false},
        {"length 33 with header 3", 33, 3, true},
        {"length 65 with header 4", 65, 4, true},
        {"length 0", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDataStream s(SER_TYPE_DISK, 0);
        // Written by hand and not through CPubKey, so that length and header can disagree.
        WriteCompactSize(s, c.nLen);
        // The filler need not be a curve point: reading looks at length and header, so two of
        // these bodies count as valid.
        std::vector<char> body(c.nLen, 0x22);
        // With length 0 the vector is empty and has no first byte to set.
        if (c.nLen)
            body[0] = static_cast<char>(c.header);
        s.write(body.data(), body.size());
        s << uint32_t{0xDEADBEEF}; // a trailing field must still read correctly
        // Valid at first, so the refused cases also prove that reading clears the old key.
        CPubKey readKey = pubkey;
        s >> readKey;
        EXPECT_EQ(readKey.IsValid(), c.fValid);
        if (c.fValid) {
            EXPECT_EQ(readKey.size(), c.nLen);
        }
        uint32_t nTrailer = 0;
        // Reads correctly only if the key consumed exactly nLen bytes, even when it was refused. A
        // reader that stopped early would take filler bytes for the trailer.
        s >> nTrailer;
        EXPECT_EQ(nTrailer, 0xDEADBEEFu);
    }

    // A stream that ends early fails.
    CDataStream shortStream(SER_TYPE_DISK, 0);
    // Promises 33 bytes, of which two follow.
    WriteCompactSize(shortStream, 33);
    shortStream.write("\x02\x01", 2);
    CPubKey readKey;
    EXPECT_THROW(shortStream >> readKey, std::ios_base::failure);
}

// Misuse of keys stops the program in every build type, release builds included.
TEST(KeyDeathTest, MisuseStopsTheProgram)
{
    // This style starts the test binary afresh for the dying statement instead of continuing in a
    // plain fork, which matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const CKey invalid;
    // The second argument is matched against the assertion text on stderr, so rewording the
    // assertion in the key code breaks this test.
    EXPECT_DEATH(invalid.GetPubKey(), "fValid");

    CKey key;
    key.MakeNewKey(true);
    const CPubKey pubkey = key.GetPubKey();
    unsigned char cc[32] = {}, ccChild[32];
    CPubKey child;
    // Index 0x80000000 is hardened. Asking a public key for it is a programming error and aborts,
    // whereas a point that does not parse merely returns false.
    EXPECT_DEATH(pubkey.DeriveChild(child, ccChild, 0x80000000, cc), "nChild >> 31");

    CKey uncompressed;
    uncompressed.MakeNewKey(false);
    CKey keyChild;
    // Extended derivation works on compressed keys, so an uncompressed parent stops the program
    // too.
    EXPECT_DEATH(uncompressed.DeriveChild(keyChild, ccChild, 1, cc), "IsCompressed");
}

TEST(PubKeyTest, VerifyContextHandlesNest)
{
    // The environment holds one handle; more handles share the same context.
    CKey key;
    key.MakeNewKey(true);
    const uint256 hash = HashOf("handles");
    std::vector<unsigned char> sig;
    ASSERT_TRUE(key.Sign(hash, sig));
    {
        // The inner scope ends with both handles destroyed. The verification after it would break
        // if either of them took down the context that the environment's handle still uses.
        CVerifyContextHandle extra1;
        CVerifyContextHandle extra2;
        EXPECT_TRUE(key.GetPubKey().Verify(hash, sig));
    }
    EXPECT_TRUE(key.GetPubKey().Verify(hash, sig));
}

} // namespace
