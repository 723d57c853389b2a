/*
 * Checks message signing, verification and the decoding of private keys on the regtest chain. Keys
 * are built from fixed secrets; a test signs a text and then verifies it with one thing changed,
 * such as the text, the key, its compression or the signature's length. The error text tells
 * failures apart: it is left alone when the signature yields a different key, and set when no key
 * can be recovered. Failed calls must also leave their output arguments as they were.
 */
#include "base58.h"
#include "logging.h"
#include "masternode/obfuscationsigner.h"
#include "rpc/addresscommands.h"
#include "test/data/regtestkeys.h"
#include "test/util/outputcapture.h"
#include "test/util/setup.h"
#include "utilstrencodings.h"

#include <gtest/gtest.h>

namespace
{

class SignerTest : public BasicTestingSetup
{
protected:
    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }

    // Compression belongs to the key object and not to the 32 secret bytes. One secret therefore
    // gives two public key encodings with different key ids.
    static CKey Key(const char* pszSecretHex, bool fCompressed)
    {
        const std::vector<unsigned char> vch = HexToBytes(pszSecretHex);
        CKey key;
        key.Set(vch.begin(), vch.end(), fCompressed);
        return key;
    }

    /** The base58-check text of 32 secret bytes, with the 0x01 suffix or not. */
    static std::string SecretText(std::vector<unsigned char> vchPayload, const std::vector<unsigned char>& vchPrefix)
    {
        // The checksum is added by the encoder and is always right for these texts, so a refusal
        // must come from the prefix, the length or the content.
        std::vector<unsigned char> vch = vchPrefix;
        vch.insert(vch.end(), vchPayload.begin(), vchPayload.end());
        return EncodeBase58Check(vch);
    }
};

// Signatures made by the daemon tests' own secp256k1 code (standard library Python, RFC 6979
// nonces, low s) over the same signed-message hash.
TEST_F(SignerTest, SignaturesMatchTheIndependentRfc6979Vectors)
{
    struct Vector {
        const char* pszSecret;
        const char* pszMessage;
        bool fCompressed;
        const char* pszSignature;
    };
    const Vector vectors[] = {
        {REGTEST_COIN_SECRETS[0], "", true,
         "1faa0e5c5bf284f8dadef5eed05bb876d60b51d8fc5a96ddc2819d105732006fa26e6efc3de96fdbfa076951dfdc605ab1d0912fa122"
         "2a088a1b45dcfff865c63f"},
        {REGTEST_COIN_SECRETS[0], "abc", false,
         "1b18c76ed6abe5ed5c2c1d215010548ab5afaa39c728bdc0cb0b101f219c38dff2556aa6e0779f493f31b242079baa7025c70d16583e"
         "c4b269501cbf7e8ab9ee37"},
        {REGTEST_SPORK_SECRET, "10007407090880001600000000", false,
         "1b230ea91a3fbe640c804cf444cbdec5bcbb249ac0fc075162ce86d6b3bbaacff43ae756ed25f2633bbcbe5b27bd8ef59d65e71107aa"
         "0c4d5ae899f9e8146a58a1"},
    };
    for (const Vector& v : vectors) {
        const CKey key = Key(v.pszSecret, v.fCompressed);
        std::vector<unsigned char> vchSig;
        std::string strError;
        ASSERT_TRUE(CObfuScationSigner::SignMessage(v.pszMessage, strError, vchSig, key));
        // Comparing with a fixed text works because RFC 6979 derives the nonce from key and hash;
        // a random nonce would give a new signature on each run.
        EXPECT_EQ(v.pszSignature, BytesToHex(vchSig)) << v.pszMessage;
        // Verifies the listed bytes instead of vchSig, so verification is tested independently of
        // the signing above.
        EXPECT_TRUE(CObfuScationSigner::VerifyMessage(key.GetPubKey(), HexToBytes(v.pszSignature), v.pszMessage, strError));
        EXPECT_EQ("", strError);
    }
}

// GetHex prints the hash bytes in reverse order, so the text does not read like a raw SHA-256
// digest.
TEST_F(SignerTest, EmptyMessageHashesTheMagicAndAZeroLength)
{
    // 0x18, "Nelvoid Signed Message:\n", 0x00, double SHA-256 (computed independently).
    EXPECT_EQ("92d92a5c7c51ec3dbc0954ce74e355dbf007ccab6c47b32c6ad266572244c0ef", SignedMessageHash("").GetHex());
}

// Verification recovers a public key from signature and text and compares it with the given one.
// This is why a wrong text leads to a mismatch and not to a recovery error.
TEST_F(SignerTest, VerifyRefusesOtherTextsKeysAndLengths)
{
    const CKey key = Key(REGTEST_COIN_SECRETS[1], true);
    std::vector<unsigned char> vchSig;
    std::string strError;
    ASSERT_TRUE(CObfuScationSigner::SignMessage("abc", strError, vchSig, key));

    // Another text recovers another key: false without an error text.
    strError = "kept";
    EXPECT_FALSE(CObfuScationSigner::VerifyMessage(key.GetPubKey(), vchSig, "abd", strError));
    EXPECT_EQ("kept", strError);
    // The same point in the other compression is another signer.
    const CPubKey uncompressed = Key(REGTEST_COIN_SECRETS[1], false).GetPubKey();
    EXPECT_FALSE(CObfuScationSigner::VerifyMessage(uncompressed, vchSig, "abc", strError));
    // An invalid given key never matches.
    EXPECT_FALSE(CObfuScationSigner::VerifyMessage(CPubKey(), vchSig, "abc", strError));

    for (size_t nSize : {size_t(0), size_t(64), size_t(66)}) {
        std::vector<unsigned char> vchBad = vchSig;
        // A compact signature has 65 bytes. Sizes 0 and 64 cut it, while 66 appends a zero after
        // the intact bytes, so there the length alone is wrong.
        vchBad.resize(nSize, 0);
        // Emptied on every turn, so the expected text must come from this call and not from the
        // previous size.
        strError.clear();
        EXPECT_FALSE(CObfuScationSigner::VerifyMessage(key.GetPubKey(), vchBad, "abc", strError)) << nSize;
        EXPECT_EQ("Error recovering public key.", strError) << nSize;
    }
}

TEST_F(SignerTest, MismatchIsLoggedWithBothKeyIdsUnderDebug)
{
    // The mismatch line depends on this category, so it is switched on before verifying.
    SetLogCategories({"masternode"});
    const CKey key = Key(REGTEST_COIN_SECRETS[1], true);
    const CKey other = Key(REGTEST_COIN_SECRETS[2], true);
    std::vector<unsigned char> vchSig;
    std::string strError;
    ASSERT_TRUE(CObfuScationSigner::SignMessage("abc", strError, vchSig, key));
    LogCapture log;
    EXPECT_FALSE(CObfuScationSigner::VerifyMessage(other.GetPubKey(), vchSig, "abc", strError));
    // The order matters: first the id recovered from the signature, then that of the key the
    // caller gave.
    EXPECT_NE(std::string::npos, log.TakeLog().find("CObfuScationSigner::VerifyMessage -- keys don't match: " +
                                                    key.GetPubKey().GetID().ToString() + " " +
                                                    other.GetPubKey().GetID().ToString()));
}

TEST_F(SignerTest, SetKeyDecodesOnlyGoodSecretsOfThisNetwork)
{
    const std::vector<unsigned char> vchSecret = HexToBytes(REGTEST_COIN_SECRETS[0]);
    std::vector<unsigned char> vchCompressed = vchSecret;
    // A trailing 1 after the 32 secret bytes marks a compressed key. The variant ending in 2 has
    // the same length but no valid marker.
    vchCompressed.push_back(1);
    std::vector<unsigned char> vchBadSuffix = vchSecret;
    vchBadSuffix.push_back(2);
    const std::vector<unsigned char> regtest = Params().Base58Prefix(CChainParams::SECRET_KEY);
    const std::vector<unsigned char> main = Params(CBaseChainParams::MAIN).Base58Prefix(CChainParams::SECRET_KEY);
    // If both networks shared a prefix, the main-network row below could not test that foreign
    // keys are refused.
    ASSERT_NE(regtest, main);

    struct Case {
        std::string strText;
        bool fOk;
        bool fCompressed;
    };
    const Case cases[] = {
        {SecretText(vchSecret, regtest), true, false},
        {SecretText(vchCompressed, regtest), true, true},
        {SecretText(vchCompressed, main), false, false},
        {SecretText(vchBadSuffix, regtest), false, false},
        {SecretText(std::vector<unsigned char>(32, 0), regtest), false, false},
        {SecretText(std::vector<unsigned char>(31, 7), regtest), false, false},
        {"not base58 0OIl", false, false},
    };
    for (const Case& c : cases) {
        // The outputs start as a valid key that differs from the one in the table, so both a
        // missing write on success and a stray write on failure show up.
        const CKey before = Key(REGTEST_COIN_SECRETS[3], true);
        CKey key = before;
        CPubKey pubkey = before.GetPubKey();
        std::string strError;
        EXPECT_EQ(c.fOk, CObfuScationSigner::SetKey(c.strText.c_str(), strError, key, pubkey)) << c.strText;
        if (c.fOk) {
            EXPECT_EQ(c.fCompressed, key.IsCompressed());
            // Compares the 32 secret bytes only; the compression flag is checked separately above.
            EXPECT_TRUE(std::equal(vchSecret.begin(), vchSecret.end(), key.begin()));
            EXPECT_EQ(key.GetPubKey(), pubkey);
        } else {
            EXPECT_EQ("Invalid private key.", strError);
            EXPECT_TRUE(key == before) << "outputs unchanged";
            EXPECT_EQ(before.GetPubKey(), pubkey);
        }
    }
}

TEST_F(SignerTest, SigningWithAnInvalidKeyFailsAndKeepsTheOutput)
{
    // Three bytes of 9 cannot be mistaken for a signature, so any write to the output would be
    // noticed.
    std::vector<unsigned char> vchSig(3, 9);
    std::string strError;
    // A default-constructed CKey holds no valid secret, which makes signing fail.
    EXPECT_FALSE(CObfuScationSigner::SignMessage("abc", strError, vchSig, CKey()));
    EXPECT_EQ("Signing failed.", strError);
    EXPECT_EQ(std::vector<unsigned char>(3, 9), vchSig);
}

} // namespace
