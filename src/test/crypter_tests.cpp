// The key encryption: AES-256-CBC against NIST SP 800-38A, ciphertext lengths, the
// refusals of the crypter and of the pass-phrase derivation, the master-key record.

#include "wallet/crypter.h"

#include "utilstrencodings.h"
#include "test/util/walletdbsetup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// HexToBytes gives back an ordinary vector, so its bytes are copied as a range into the
// LockedByteVector that SetKey and Encrypt take for keys and plaintexts.
LockedByteVector LockedHex(const std::string& strHex)
{
    const std::vector<unsigned char> vch = HexToBytes(strHex);
    return LockedByteVector(vch.begin(), vch.end());
}

// NIST SP 800-38A, F.2.5 (CBC-AES256.Encrypt) and F.2.6 (CBC-AES256.Decrypt).
const char* const NIST_KEY = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
// Sixteen bytes, which SetKey would refuse as too short; the vector test passes it through IV32
// first.
const char* const NIST_IV = "000102030405060708090a0b0c0d0e0f";
// 128 hex digits are 64 bytes, four whole AES blocks.
const char* const NIST_PLAINTEXT = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                   "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
// Covers the four message blocks alone, since the published vector has no padding block.
const char* const NIST_CIPHERTEXT = "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                                    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";

/** The IV buffer is 32 bytes; only the first 16 are the CBC IV. */
std::vector<unsigned char> IV32(const std::string& strHex16)
{
    std::vector<unsigned char> vch = HexToBytes(strHex16);
    // The filler must not influence the result: if bytes 16 to 31 entered the encryption, the
    // published ciphertext would no longer match.
    vch.resize(32, 0xAA);
    return vch;
}

} // namespace

TEST(Crypter, AES256CBCMatchesNISTVectors)
{
    CCrypter crypter;
    ASSERT_TRUE(crypter.SetKey(LockedHex(NIST_KEY), IV32(NIST_IV)));
    std::vector<unsigned char> vchCiphertext;
    ASSERT_TRUE(crypter.Encrypt(LockedHex(NIST_PLAINTEXT), vchCiphertext));
    // Four whole blocks get a fifth of padding.
    ASSERT_EQ(vchCiphertext.size(), 80u);
    // The last 16 of the 80 bytes are left out because the standard gives no value for them; the
    // Decrypt below checks them by having to strip them.
    EXPECT_EQ(BytesToHex(vchCiphertext.begin(), vchCiphertext.begin() + 64), NIST_CIPHERTEXT);
    LockedByteVector vchPlaintext;
    ASSERT_TRUE(crypter.Decrypt(vchCiphertext, vchPlaintext));
    EXPECT_EQ(BytesToHex(vchPlaintext.begin(), vchPlaintext.end()), NIST_PLAINTEXT);
}

TEST(Crypter, CiphertextLengthsAndRefusals)
{
    CCrypter crypter;
    std::vector<unsigned char> vchCiphertext;
    LockedByteVector vchPlaintext;
    // No key yet.
    EXPECT_FALSE(crypter.Encrypt(LockedByteVector(16, 1), vchCiphertext));
    // Sixteen bytes are a whole block, so the missing key is the reason for this refusal and not
    // the length.
    EXPECT_FALSE(crypter.Decrypt(std::vector<unsigned char>(16, 1), vchPlaintext));
    // Key and IV are exactly 32 bytes each.
    EXPECT_FALSE(crypter.SetKey(LockedByteVector(31, 1), std::vector<unsigned char>(32, 0)));
    EXPECT_FALSE(crypter.SetKey(LockedByteVector(32, 1), std::vector<unsigned char>(16, 0)));
    // A refused SetKey must leave the crypter without a key. This has to run before the first
    // SetKey that succeeds, because all these steps share one object.
    EXPECT_FALSE(crypter.Encrypt(LockedByteVector(16, 1), vchCiphertext));

    ASSERT_TRUE(crypter.SetKey(LockedByteVector(32, 1), std::vector<unsigned char>(32, 2)));
    // Padding adds 1 to 16 bytes, so n bytes become (n / 16 + 1) * 16: 31 gives 32, while 32 gives
    // 48 because a full block still gets a block of padding.
    for (const auto& lengths : std::vector<std::pair<size_t, size_t>>{{0, 16}, {1, 16}, {16, 32}, {31, 32}, {32, 48}}) {
        ASSERT_TRUE(crypter.Encrypt(LockedByteVector(lengths.first, 9), vchCiphertext));
        EXPECT_EQ(vchCiphertext.size(), lengths.second) << lengths.first;
        ASSERT_TRUE(crypter.Decrypt(vchCiphertext, vchPlaintext));
        EXPECT_EQ(vchPlaintext, LockedByteVector(lengths.first, 9));
    }
    // A ciphertext that is not whole blocks, or whose padding is wrong, does not decrypt.
    ASSERT_TRUE(crypter.Encrypt(LockedByteVector(32, 9), vchCiphertext));
    // 47 bytes remain of the 48, which is not a multiple of 16.
    EXPECT_FALSE(crypter.Decrypt(std::vector<unsigned char>(vchCiphertext.begin(), vchCiphertext.end() - 1),
                                 vchPlaintext));
    CCrypter wrong;
    ASSERT_TRUE(wrong.SetKey(LockedByteVector(32, 3), std::vector<unsigned char>(32, 2)));
    LockedByteVector vchWrong;
    // CBC carries no authentication, so a wrong key can by chance produce valid padding, for
    // instance a last byte of 0x01. Success is therefore tolerated, as long as the plaintext
    // differs.
    if (wrong.Decrypt(vchCiphertext, vchWrong)) {
        EXPECT_NE(vchWrong, LockedByteVector(32, 9));
    }

    // Secrets need a 32-byte master key: a locked store's empty one fails.
    EXPECT_FALSE(EncryptSecret(LockedByteVector(), LockedByteVector(32, 1), uint256(), vchCiphertext));
    uint256 nIV;
    // SetHex reads the most significant byte first, so storage order is the reverse: 00 11 22 up
    // to ff, then 00 01 up to 0f. The halves differ, so taking the wrong one as IV would show.
    nIV.SetHex("0f0e0d0c0b0a09080706050403020100ffeeddccbbaa99887766554433221100");
    ASSERT_TRUE(EncryptSecret(LockedHex(NIST_KEY), LockedHex(NIST_PLAINTEXT), nIV, vchCiphertext));
    // The IV is the hash's first 16 bytes in storage order.
    CCrypter direct;
    ASSERT_TRUE(direct.SetKey(LockedHex(NIST_KEY), std::vector<unsigned char>(nIV.begin(), nIV.end())));
    std::vector<unsigned char> vchDirect;
    ASSERT_TRUE(direct.Encrypt(LockedHex(NIST_PLAINTEXT), vchDirect));
    EXPECT_EQ(vchCiphertext, vchDirect);
    ASSERT_TRUE(DecryptSecret(LockedHex(NIST_KEY), vchCiphertext, nIV, vchPlaintext));
    EXPECT_EQ(vchPlaintext, LockedHex(NIST_PLAINTEXT));
}

TEST(Crypter, PassphraseDerivationRefusalsAndDeterminism)
{
    const LockedString strPass("correct horse");
    const std::vector<unsigned char> vchSalt(8, 0x11);
    struct Refusal {
        std::vector<unsigned char> vchSalt;
        unsigned int nRounds;
        unsigned int nMethod;
        bool fZeroed; // the buffers are zeroed (true) or untouched
    };
    // The first three rows fail on the round count or on a salt that is not 8 bytes and keep the
    // earlier key. The last has a good salt and count but method 1, and ends with a zeroed key.
    const std::vector<Refusal> vRefusals = {
        {vchSalt, 0, 0, false},
        {std::vector<unsigned char>(7, 1), 10, 0, false},
        {std::vector<unsigned char>(9, 1), 10, 0, false},
        {vchSalt, 10, 1, true},
    };
    for (const Refusal& r : vRefusals) {
        CCrypter crypter;
        // A known non-zero key makes the two outcomes distinguishable: 0x5a means untouched, 0
        // means zeroed.
        ASSERT_TRUE(crypter.SetKey(LockedByteVector(32, 0x5a), std::vector<unsigned char>(32, 0x5a)));
        EXPECT_FALSE(crypter.SetKeyFromPassphrase(strPass, r.vchSalt, r.nRounds, r.nMethod));
        EXPECT_EQ(std::vector<unsigned char>(crypter.KeyBytes(), crypter.KeyBytes() + 32),
                  std::vector<unsigned char>(32, r.fZeroed ? 0 : 0x5a));
    }

    // Each call uses a new crypter, so no state passes between derivations. The result is 96 hex
    // digits, 64 of key and 32 of IV.
    auto derive = [&](unsigned int nRounds) {
        CCrypter crypter;
        EXPECT_TRUE(crypter.SetKeyFromPassphrase(strPass, vchSalt, nRounds, 0));
        return BytesToHex(crypter.KeyBytes(), crypter.KeyBytes() + 32) +
               BytesToHex(crypter.IVBytes(), crypter.IVBytes() + 16);
    };
    EXPECT_EQ(derive(1000), derive(1000));
    EXPECT_NE(derive(1000), derive(1001));
}

TEST(Crypter, MasterKeyRecordIs67BytesEndingInTheEmptyParameters)
{
    CMasterKey kMasterKey;
    kMasterKey.vchCryptedKey.assign(48, 0xc3);
    kMasterKey.vchSalt.assign(8, 0x51);
    kMasterKey.nDeriveIterations = 123456;
    const std::string str = WalletBytes(kMasterKey);
    // 1 + 48 for the key, 1 + 8 for the salt, 4 for the method, 4 for the iterations and 1 for the
    // empty parameters make 67. That last byte is the zero length prefix checked next.
    ASSERT_EQ(str.size(), 67u);
    EXPECT_EQ(str.back(), '\0');
    CMasterKey read;
    // The range is given by pointer and size, so zero bytes inside the record do not cut it short.
    CDataStream ss(str.data(), str.data() + str.size(), SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
    ss >> read;
    EXPECT_EQ(read.vchCryptedKey, kMasterKey.vchCryptedKey);
    EXPECT_EQ(read.vchSalt, kMasterKey.vchSalt);
    // The method was not assigned above, so this also pins the value a new CMasterKey starts with.
    EXPECT_EQ(read.nDerivationMethod, 0u);
    EXPECT_EQ(read.nDeriveIterations, 123456u);
    EXPECT_TRUE(read.vchOtherDerivationParameters.empty());
}
