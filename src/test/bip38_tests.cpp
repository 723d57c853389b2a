// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#include "base58.h"
#include "bip38.h"
#include "chainparams.h"
#include "key.h"
#include "uint256.h"
#include "utilstrencodings.h"

#include "test/util/eccenvironment.h"

#include <gtest/gtest.h>
#include <secp256k1.h>

#include <cstring>
#include <string>
#include <vector>

namespace {


// The published vectors are made for addresses with public-key-hash version byte 0.
const std::vector<unsigned char> VECTOR_ADDRESS_VERSION{0x00};

uint256 KeyFromHex(const std::string& hex)
{
    const std::vector<unsigned char> vch = HexToBytes(hex);
    uint256 key;
    std::memcpy(key.begin(), vch.data(), 32);
    return key;
}

// The 32 secret bytes of an uncompressed wallet-import text with version byte 0x80.
uint256 KeyFromWif(const std::string& wif)
{
    std::vector<unsigned char> vch;
    EXPECT_TRUE(DecodeBase58Check(wif, vch)) << wif;
    EXPECT_EQ(vch.size(), 33u) << wif;
    uint256 key;
    if (vch.size() == 33)
        std::memcpy(key.begin(), vch.data() + 1, 32);
    return key;
}

bool DecryptForVectors(const std::string& strPass, const std::string& strRecord, uint256& key, bool& fCompressed)
{
    return Bip38Decrypt(reinterpret_cast<const unsigned char*>(strPass.data()), strPass.size(), strRecord, key,
                        fCompressed, VECTOR_ADDRESS_VERSION);
}

// Decodes a record, lets the caller change its bytes, and encodes it again.
template <typename F>
std::string AlteredRecord(const std::string& strRecord, F change)
{
    std::vector<unsigned char> vch;
    EXPECT_TRUE(DecodeBase58(strRecord, vch));
    change(vch);
    return EncodeBase58(vch);
}

class Bip38Test : public ::testing::Test
{
protected:
    void SetUp() override { SelectParams(CBaseChainParams::MAIN); }
};

struct NonEcVector {
    const char* pszAddress;
    std::string strPass;
    const char* pszRecord;
    const char* pszKey;
    bool fCompressed;
};

// BIP-0038 test vectors without EC multiplication. The third pass phrase is the NFC form
// of U+03D2 U+0301 U+0000 U+10400 U+1F4A9 and holds a zero byte.
const NonEcVector NON_EC_VECTORS[] = {
    {"1Jq6MksXQVWzrznvZzxkV6oY57oWXD9TXB", "TestingOneTwoThree",
     "6PRVWUbkzzsbcVac2qwfssoUJAN1Xhrg6bNk8J7Nzm5H7kxEbn2Nh2ZoGg",
     "cbf4b9f70470856bb4f40f80b87edb90865997ffee6df315ab166d713af433a5", false},
    {"1AvKt49sui9zfzGeo8EyL8ypvAhtR2KwbL", "Satoshi", "6PRNFFkZc2NZ6dJqFfhRoFNMR9Lnyj7dYGrzdgXXVMXcxoKTePPX1dWByq",
     "09c2686880095b1a4c249ee3ac4eea8a014f11e6f986d0b5025ac1f39afbd9ae", false},
    {"16ktGzmfrurhbhi6JGqsMWf7TyqK9HNAeF", std::string("\xcf\x93\x00\xf0\x90\x90\x80\xf0\x9f\x92\xa9", 11),
     "6PRW5o9FLp4gJDDVqJQKJFTpMvdsSGJxMYHtHaQBF3ooa8mwD69bapcDQn",
     "64eeab5f9be2a01a8365a579511eb3373c87c40da6d2a25f05bda68fe077b66e", false},
    {"164MQi977u9GUteHr4EPH27VkkdxmfCvGW", "TestingOneTwoThree",
     "6PYNKZ1EAgYgmQfmNVamxyXVWHzK5s6DGhwP4J5o44cvXdoY7sRzhtpUeo",
     "cbf4b9f70470856bb4f40f80b87edb90865997ffee6df315ab166d713af433a5", true},
    {"1HmPbwsvG5qJ3KJfxzsZRZWhbm1xBMuS8B", "Satoshi", "6PYLtMnXvfG3oJde97zRyLYFZCYizPU5T3LwgdYJz1fRhh16bU7u6PPmY7",
     "09c2686880095b1a4c249ee3ac4eea8a014f11e6f986d0b5025ac1f39afbd9ae", true},
};

TEST_F(Bip38Test, NonEcVectorsEncryptAndDecrypt)
{
    for (const NonEcVector& v : NON_EC_VECTORS) {
        SCOPED_TRACE(v.pszRecord);
        const uint256 key = KeyFromHex(v.pszKey);
        EXPECT_EQ(Bip38Encrypt(v.pszAddress, v.strPass, key, v.fCompressed), v.pszRecord);
        // The record carries the address hash at bytes 3 to 6.
        EXPECT_EQ(Bip38AddressHash(v.pszAddress), DecodeBase58ToHex(v.pszRecord).substr(6, 8));
    }
    // Each scrypt run is slow: decrypt one uncompressed record (the pass phrase with the
    // zero byte) and one compressed.
    for (const NonEcVector& v : {NON_EC_VECTORS[2], NON_EC_VECTORS[4]}) {
        SCOPED_TRACE(v.pszRecord);
        const uint256 key = KeyFromHex(v.pszKey);
        uint256 keyOut;
        bool fCompressedOut = !v.fCompressed;
        ASSERT_TRUE(DecryptForVectors(v.strPass, v.pszRecord, keyOut, fCompressedOut));
        EXPECT_EQ(keyOut, key);
        EXPECT_EQ(fCompressedOut, v.fCompressed);
    }
}

TEST_F(Bip38Test, PassPhraseIsTakenWithItsLength)
{
    // Cut at the zero byte, the third vector's pass phrase is another pass phrase.
    const NonEcVector& v = NON_EC_VECTORS[2];
    const uint256 key = KeyFromHex(v.pszKey);
    EXPECT_NE(Bip38Encrypt(v.pszAddress, std::string(v.strPass.c_str()), key, false), v.pszRecord);
    const LockedString strLocked(v.strPass.data(), v.strPass.size());
    EXPECT_EQ(Bip38Encrypt(v.pszAddress, strLocked, key, false), v.pszRecord);
}

TEST_F(Bip38Test, WrongPassPhraseFailsInNonEcMode)
{
    const NonEcVector& v = NON_EC_VECTORS[0];
    uint256 keyOut;
    bool fCompressed;
    EXPECT_FALSE(DecryptForVectors("TestingOneTwoThreX", v.pszRecord, keyOut, fCompressed));
    // No stray key is left in the output.
    EXPECT_EQ(keyOut, uint256());
}

TEST_F(Bip38Test, RecordOfTheActiveNetworkRoundTrips)
{
    CKey key;
    key.MakeNewKey(true);
    const std::string strAddress = CBase58Address(key.GetPubKey().GetID()).ToString();
    const std::string strRecord = Bip38Encrypt(strAddress, std::string("pass\0word", 9), key.GetPrivKeyAs256(), true);
    EXPECT_EQ(strRecord.substr(0, 2), "6P");

    uint256 keyOut;
    bool fCompressed = false;
    ASSERT_TRUE(Bip38Decrypt(std::string("pass\0word", 9), strRecord, keyOut, fCompressed));
    EXPECT_EQ(keyOut, key.GetPrivKeyAs256());
    EXPECT_TRUE(fCompressed);

    EXPECT_FALSE(Bip38Decrypt(LockedString("pass"), strRecord, keyOut, fCompressed));

    // A published record is for a version-0 address, which is not one of this network.
    EXPECT_FALSE(Bip38Decrypt(NON_EC_VECTORS[1].strPass, NON_EC_VECTORS[1].pszRecord, keyOut, fCompressed));
}

struct EcVector {
    std::string strPass;
    const char* pszRecord;
    const char* pszWif;
};

// BIP-0038 EC-multiplied vectors: two without and two with lot and sequence numbers.
const EcVector EC_VECTORS[] = {
    {"TestingOneTwoThree", "6PfQu77ygVyJLZjfvMLyhLMQbYnu5uguoJJ4kMCLqWwPEdfpwANVS76gTX",
     "5K4caxezwjGCGfnoPTZ8tMcJBLB7Jvyjv4xxeacadhq8nLisLR2"},
    {"Satoshi", "6PfLGnQs6VZnrNpmVKfjotbnQuaJK4KZoPFrAjx1JMJUa1Ft8gnf5WxfKd",
     "5KJ51SgxWaAYR13zd9ReMhJpwrcX47xTJh2D3fGPG9CM8vkv5sH"},
    {"MOLON LABE", "6PgNBNNzDkKdhkT6uJntUXwwzQV8Rr2tZcbkDcuC9DZRsS6AtHts4Ypo1j",
     "5JLdxTtcTHcfYcmJsNVy1v2PMDx432JPoYcBTVVRHpPaxUrdtf8"},
    {"\xce\x9c\xce\x9f\xce\x9b\xce\xa9\xce\x9d \xce\x9b\xce\x91\xce\x92\xce\x95",
     "6PgGWtx25kUg8QWvwuJAgorN6k9FbE25rv5dMRwu5SKMnfpfVe5mar2ngH",
     "5KMKKuUmAkiNbA3DazMQiLfDq47qs8MAEThm4yL8R2PhV1ov33D"},
};

TEST_F(Bip38Test, EcVectorsDecryptForTheirNetworkOnly)
{
    for (const EcVector& v : EC_VECTORS) {
        SCOPED_TRACE(v.pszRecord);
        uint256 keyOut;
        bool fCompressed = true;
        ASSERT_TRUE(DecryptForVectors(v.strPass, v.pszRecord, keyOut, fCompressed));
        EXPECT_EQ(keyOut, KeyFromWif(v.pszWif));
        EXPECT_FALSE(fCompressed);
    }
    // On this node's network the address hash cannot match; nor with a wrong pass phrase.
    uint256 keyOut;
    bool fCompressed;
    EXPECT_FALSE(Bip38Decrypt(EC_VECTORS[2].strPass, EC_VECTORS[2].pszRecord, keyOut, fCompressed));
    EXPECT_FALSE(DecryptForVectors("Satoshi", EC_VECTORS[0].pszRecord, keyOut, fCompressed));
}

TEST_F(Bip38Test, MalformedRecordsAreRefused)
{
    const NonEcVector& v = NON_EC_VECTORS[0];
    uint256 keyOut;
    bool fCompressed;
    const std::string strRecord = v.pszRecord;
    const std::string bad[] = {
        std::string(strRecord).replace(5, 1, "0"),                                            // not base58
        "",
        AlteredRecord(strRecord, [](std::vector<unsigned char>& r) { r.pop_back(); }),     // 42 bytes
        AlteredRecord(strRecord, [](std::vector<unsigned char>& r) { r.push_back(0); }),   // 44 bytes
        AlteredRecord(strRecord, [](std::vector<unsigned char>& r) { r[0] = 0x02; }),      // prefix
        AlteredRecord(strRecord, [](std::vector<unsigned char>& r) { r[1] = 0x44; }),      // mode
    };
    for (const std::string& s : bad)
        EXPECT_FALSE(DecryptForVectors(v.strPass, s, keyOut, fCompressed)) << s;
}

TEST_F(Bip38Test, CheckValueAndSpareFlagBitsAreIgnored)
{
    const NonEcVector& v = NON_EC_VECTORS[3];
    const uint256 key = KeyFromHex(v.pszKey);
    const std::string strOtherCheck =
        AlteredRecord(v.pszRecord, [](std::vector<unsigned char>& r) { r[42] ^= 0xFF; });
    const std::string strSpareFlags =
        AlteredRecord(v.pszRecord, [](std::vector<unsigned char>& r) { r[2] |= 0x04 | 0x01; });
    for (const std::string& s : {strOtherCheck, strSpareFlags}) {
        uint256 keyOut;
        bool fCompressed = false;
        ASSERT_TRUE(DecryptForVectors(v.strPass, s, keyOut, fCompressed)) << s;
        EXPECT_EQ(keyOut, key);
        EXPECT_TRUE(fCompressed);
    }
}

// The intermediate codes published with EC_VECTORS[0] (no lot and sequence numbers) and
// EC_VECTORS[2] (with them): a magic of 8 bytes, the owner entropy (8 bytes) and the
// passpoint (33 bytes), in base58-check.
const char* const EC_INTERMEDIATE_CODES[] = {
    "passphrasepxFy57B9v8HtUsszJYKReoNDV6VHjUSGt8EVJmux9n1J3Ltf1gRxyDGXqnf9qm",
    "passphraseaB8feaLQDENqCgr4gKZpmf4VoaT6qdjJNJiv7fsKvjqavcJxvuR1hy25aTu5sX",
};

// The step functions, chained by hand, reproduce the published passpoints and keys.
TEST_F(Bip38Test, EcStepFunctionsReproduceVectors)
{
    for (size_t i = 0; i < 2; ++i) {
        const EcVector& v = EC_VECTORS[2 * i];
        SCOPED_TRACE(v.pszRecord);
        std::vector<unsigned char> code;
        ASSERT_TRUE(DecodeBase58Check(EC_INTERMEDIATE_CODES[i], code));
        ASSERT_EQ(code.size(), 49u);
        const std::string strRecordHex = DecodeBase58ToHex(v.pszRecord);
        ASSERT_EQ(strRecordHex.size(), 86u);
        const bool fLot = (HexToBytes(strRecordHex.substr(4, 2))[0] & 0x04) != 0;
        EXPECT_EQ(fLot, i == 1);
        const std::string strAddressHash = strRecordHex.substr(6, 8);
        const std::string strEntropy = strRecordHex.substr(14, 16);
        EXPECT_EQ(BytesToHex(code.begin() + 8, code.begin() + 16), strEntropy);

        uint256 prefactor, passfactor;
        Bip38PreFactor(reinterpret_cast<const unsigned char*>(v.strPass.data()), v.strPass.size(),
                       fLot ? strEntropy.substr(0, 8) : strEntropy, prefactor);
        if (fLot)
            Bip38PassFactor(strEntropy, prefactor, passfactor);
        else
            passfactor = prefactor;
        CPubKey passpoint;
        ASSERT_TRUE(Bip38PassPoint(passfactor, passpoint));
        EXPECT_EQ(BytesToHex(passpoint.begin(), passpoint.end()), BytesToHex(code.begin() + 16, code.end()));

        uint512 seedbpass;
        Bip38SeedBPass(passpoint, strAddressHash, strEntropy, seedbpass);
        uint256 half1, half2;
        std::memcpy(half1.begin(), seedbpass.begin(), 32);
        std::memcpy(half2.begin(), seedbpass.begin() + 32, 32);
        const std::vector<unsigned char> record = HexToBytes(strRecordHex);
        uint256 block, plain;
        std::memcpy(block.begin(), record.data() + 23, 16);
        AesDecryptBlock(block, half2, plain);
        unsigned char x[16];
        for (int j = 0; j < 16; ++j)
            x[j] = plain.begin()[j] ^ half1.begin()[16 + j];
        block = uint256();
        std::memcpy(block.begin(), record.data() + 15, 8);
        std::memcpy(block.begin() + 8, x, 8);
        AesDecryptBlock(block, half2, plain);
        uint256 seedb, factorb;
        for (int j = 0; j < 16; ++j)
            seedb.begin()[j] = plain.begin()[j] ^ half1.begin()[j];
        std::memcpy(seedb.begin() + 16, x + 8, 8);
        Bip38FactorB(seedb, factorb);

        secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
        ASSERT_EQ(secp256k1_ec_seckey_tweak_mul(ctx, factorb.begin(), passfactor.begin()), 1);
        secp256k1_context_destroy(ctx);
        EXPECT_EQ(factorb, KeyFromWif(v.pszWif));
    }
}

TEST(Bip38Steps, AesBlockAndFactorB)
{
    // FIPS-197 appendix C.3: AES-256 of 00112233...eeff under the key 000102...1f.
    uint256 in, key, out;
    const std::vector<unsigned char> vchCipher = HexToBytes("8ea2b7ca516745bfeafc49904b496089");
    const std::vector<unsigned char> vchKey =
        HexToBytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    std::memcpy(in.begin(), vchCipher.data(), 16);
    std::memcpy(key.begin(), vchKey.data(), 32);
    out = ~uint256();
    AesDecryptBlock(in, key, out);
    EXPECT_EQ(BytesToHex(out.begin(), out.begin() + 16), "00112233445566778899aabbccddeeff");
    // Only the first 16 bytes of the output are written.
    EXPECT_EQ(BytesToHex(out.begin() + 16, out.end()), std::string(32, 'f'));

    // factorb reads only the first 24 bytes of seedb.
    uint256 seed1, seed2, factor1, factor2;
    seed2 = ~uint256() << 192;
    Bip38FactorB(seed1, factor1);
    Bip38FactorB(seed2, factor2);
    EXPECT_EQ(factor1, factor2);

    CPubKey passpoint;
    EXPECT_FALSE(Bip38PassPoint(uint256(), passpoint));
    ASSERT_TRUE(Bip38PassPoint(uint256(1) << 248, passpoint));
    EXPECT_TRUE(passpoint.IsCompressed());
}

} // namespace
