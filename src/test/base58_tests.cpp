// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#include "base58.h"
#include "chainparams.h"
#include "hash.h"
#include "key.h"
#include "pubkey.h"
#include "uint256.h"
#include "utilstrencodings.h"

#include "test/util/eccenvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {


// Exposes the parts so tests can see what a decode left behind.
class CBase58DataProbe : public CBase58Data
{
public:
    const std::vector<unsigned char>& Version() const { return vchVersion; }
    std::vector<unsigned char> Data() const { return std::vector<unsigned char>(vchData.begin(), vchData.end()); }
};

class CBase58SecretProbe : public CBase58Secret
{
public:
    void SetRaw(const std::vector<unsigned char>& vchVersionIn, const std::vector<unsigned char>& vchDataIn)
    {
        SetData(vchVersionIn, vchDataIn.data(), vchDataIn.size());
    }
};

// Where a payload lives: its memory kind, and the live locked blocks on its page.
template <typename Base>
class PayloadProbe : public Base
{
public:
    using Base::Base;
    PageLocking Locking() const
    {
        // Either kind is wiped on release: the allocator tests show it for this vector type.
        static_assert(std::is_same<decltype(this->vchData), WipedByteVector>::value, "the payload is a wiped vector");
        return this->vchData.get_allocator().locking;
    }
    int LockedBlocksOnPage() const { return LockedPageTable::Instance().GetPageBlockCount(this->vchData.data()); }
};

// Selects a network for one test and goes back to the main network afterwards.
class NetworkScope
{
public:
    explicit NetworkScope(CBaseChainParams::Network net) { SelectParams(net); }
    ~NetworkScope() { SelectParams(CBaseChainParams::MAIN); }
};

class Base58Test : public ::testing::Test
{
protected:
    void SetUp() override { SelectParams(CBaseChainParams::MAIN); }
};

std::vector<unsigned char> Bytes(const std::string& str) { return std::vector<unsigned char>(str.begin(), str.end()); }

std::string Base58CheckOf(const std::vector<unsigned char>& vchVersion, const std::vector<unsigned char>& vchData)
{
    std::vector<unsigned char> vch = vchVersion;
    vch.insert(vch.end(), vchData.begin(), vchData.end());
    return EncodeBase58Check(vch);
}

CKey KeyFromHex(const std::string& hex, bool fCompressed)
{
    const std::vector<unsigned char> vch = HexToBytes(hex);
    CKey key;
    key.Set(vch.begin(), vch.end(), fCompressed);
    return key;
}

// Vectors of the public base58 description (draft-msporny-base58) and the edge cases of
// leading zero bytes, which become leading '1' characters.
TEST(Base58, EncodeDecodeVectors)
{
    const struct {
        std::vector<unsigned char> bytes;
        std::string text;
    } cases[] = {
        {{}, ""},
        {Bytes("Hello World!"), "2NEpo7TZRRrLZSi2U"},
        {Bytes("The quick brown fox jumps over the lazy dog."),
         "USm3fpXnKG5EUBx2ndxBDMPVciP5hGey2Jh4NDv6gmeo1LkMeiKrLJUUBk6Z"},
        {HexToBytes("0000287fb4cd"), "11233QC4"},
        {HexToBytes("00"), "1"},
        {HexToBytes("000000"), "111"},
        {HexToBytes("000001"), "112"},
        {HexToBytes("61"), "2g"},
        {HexToBytes("626262"), "a3gV"},
        {HexToBytes("00eb15231dfceb60925886b67d065299925915aeb172c06647"), "1NS17iag9jJgTHD1VXjvLCEnZuQ3rJDE9L"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeBase58(c.bytes), c.text);
        EXPECT_EQ(EncodeBase58(c.bytes.data(), c.bytes.data() + c.bytes.size()), c.text);
        std::vector<unsigned char> out{0xAA};
        ASSERT_TRUE(DecodeBase58(c.text, out)) << c.text;
        EXPECT_EQ(out, c.bytes) << c.text;
    }
}

TEST(Base58, DecodeWhiteSpaceAndBadCharacters)
{
    std::vector<unsigned char> out;
    const struct {
        const char* text;
        bool fOk;
        std::string hex;
    } cases[] = {
        {"", true, ""},
        {" \t\n\v\f\r", true, ""},
        {"1", true, "00"},
        {"  2  ", true, "01"},
        {"\t2g\r\n", true, "61"},
        {"0", false, ""},
        {"O", false, ""},
        {"I", false, ""},
        {"l", false, ""},
        {"2g!", false, ""},
        {"1 2", false, ""},
        {" 2g x", false, ""},
        {"2111", true, "02fa28"}, // later '1's are zero digits, not zero bytes
    };
    for (const auto& c : cases) {
        out.assign({0x55, 0x66});
        EXPECT_EQ(DecodeBase58(c.text, out), c.fOk) << '"' << c.text << '"';
        if (c.fOk)
            EXPECT_EQ(BytesToHex(out), c.hex) << c.text;
        else
            EXPECT_EQ(BytesToHex(out), "5566") << "a failed decode must leave the output alone: " << c.text;
    }
    // A string is read only up to its first NUL.
    const std::string strWithNul("2g\0zz0", 6);
    ASSERT_TRUE(DecodeBase58(strWithNul, out));
    EXPECT_EQ(BytesToHex(out), "61");

    EXPECT_EQ(DecodeBase58ToHex(" 1112 "), "00000001");
    EXPECT_EQ(DecodeBase58ToHex("10"), "");
}

TEST(Base58, CheckEncodingAndChecksum)
{
    const std::vector<unsigned char> payload = HexToBytes("00f54a5851e9372b87810a8e60cdd2e7cfd80b6e31");
    const std::string text = EncodeBase58Check(payload);
    // The check value is the first four bytes of the double SHA-256, in storage order.
    std::vector<unsigned char> raw;
    ASSERT_TRUE(DecodeBase58(text, raw));
    const uint256 hash = Hash(payload.begin(), payload.end());
    ASSERT_EQ(raw.size(), payload.size() + 4);
    EXPECT_TRUE(std::equal(hash.begin(), hash.begin() + 4, raw.end() - 4));

    std::vector<unsigned char> out;
    ASSERT_TRUE(DecodeBase58Check(text, out));
    EXPECT_EQ(out, payload);

    // A changed last character breaks the checksum, and the output is cleared.
    std::string bad = text;
    bad.back() = bad.back() == 'z' ? 'y' : 'z';
    out.assign({1, 2, 3});
    EXPECT_FALSE(DecodeBase58Check(bad, out));
    EXPECT_TRUE(out.empty());

    // Fewer than four bytes cannot carry a check value; bad characters fail too.
    out.assign({1});
    EXPECT_FALSE(DecodeBase58Check(EncodeBase58(HexToBytes("010203")), out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(DecodeBase58Check("0OIl", out));
    EXPECT_FALSE(DecodeBase58Check("", out));
}

TEST(Base58, DataSetStringSplitsVersionAndEmptiesOnFailure)
{
    CBase58DataProbe data;
    // One byte: a version and an empty payload.
    ASSERT_TRUE(data.SetString(EncodeBase58Check({0x17})));
    EXPECT_EQ(data.Version(), std::vector<unsigned char>{0x17});
    EXPECT_TRUE(data.Data().empty());

    ASSERT_TRUE(data.SetString(EncodeBase58Check({0x17, 0x01, 0x02})));
    EXPECT_EQ(data.Data(), (std::vector<unsigned char>{0x01, 0x02}));
    EXPECT_EQ(data.ToString(), EncodeBase58Check({0x17, 0x01, 0x02}));

    // Decodes to no bytes after the check value: fails and empties both parts.
    EXPECT_FALSE(data.SetString(EncodeBase58Check({})));
    EXPECT_TRUE(data.Version().empty());
    EXPECT_TRUE(data.Data().empty());

    ASSERT_TRUE(data.SetString(EncodeBase58Check({0x17, 0x01, 0x02})));
    EXPECT_FALSE(data.SetString("not base58 0"));
    EXPECT_TRUE(data.Version().empty());
    EXPECT_TRUE(data.Data().empty());

    // Several version bytes.
    ASSERT_TRUE(data.SetString(EncodeBase58Check({0x04, 0x88, 0xB2, 0x1E, 0x09}).c_str(), 4));
    EXPECT_EQ(data.Version(), (std::vector<unsigned char>{0x04, 0x88, 0xB2, 0x1E}));
    EXPECT_EQ(data.Data(), std::vector<unsigned char>{0x09});
    EXPECT_FALSE(data.SetString(EncodeBase58Check({0x04, 0x88}).c_str(), 4));
}

TEST_F(Base58Test, DataSetStringRefusesLongTextUndecoded)
{
    CBase58DataProbe data;
    const std::string strText = EncodeBase58Check({0x17, 0x01, 0x02});
    // Blanks around the digits count towards the bound.
    const std::string strAtBound = std::string(MAX_BASE58_TEXT_LENGTH - strText.size(), ' ') + strText;
    ASSERT_EQ(strAtBound.size(), 128u);
    EXPECT_TRUE(data.SetString(strAtBound));
    EXPECT_TRUE(data.SetString(strAtBound.c_str(), 1));
    EXPECT_FALSE(data.SetString(" " + strAtBound));
    EXPECT_TRUE(data.Version().empty());
    EXPECT_FALSE(data.SetString((" " + strAtBound).c_str(), 1));
    // A megabyte of digits is refused as a whole (decoding it would take minutes).
    EXPECT_FALSE(data.SetString(std::string(1 << 20, '2')));
    CBase58Address address(std::string(1 << 20, '2'));
    EXPECT_FALSE(address.IsValid());
    CBase58Secret secret;
    EXPECT_FALSE(secret.SetString(std::string(1 << 20, '2')));
}

TEST_F(Base58Test, CompareOrdersVersionBeforePayload)
{
    CBase58DataProbe low, high, lowCopy, prefixOnly;
    ASSERT_TRUE(low.SetString(EncodeBase58Check({0x10, 0xFF, 0xFF})));
    ASSERT_TRUE(high.SetString(EncodeBase58Check({0x11, 0x00})));
    ASSERT_TRUE(lowCopy.SetString(EncodeBase58Check({0x10, 0xFF, 0xFF})));
    ASSERT_TRUE(prefixOnly.SetString(EncodeBase58Check({0x10, 0xFF})));
    EXPECT_EQ(low.CompareTo(high), -1);
    EXPECT_EQ(high.CompareTo(low), 1);
    EXPECT_EQ(low.CompareTo(lowCopy), 0);
    EXPECT_TRUE(low == lowCopy);
    // A proper prefix orders first; bytes compare unsigned.
    EXPECT_EQ(prefixOnly.CompareTo(low), -1);
    EXPECT_TRUE(prefixOnly < low);
    EXPECT_FALSE(high < low);
}

TEST_F(Base58Test, AddressRoundTripOnEachNetwork)
{
    CKey key = KeyFromHex("cbf4b9f70470856bb4f40f80b87edb90865997ffee6df315ab166d713af433a5", true);
    ASSERT_TRUE(key.IsValid());
    const CKeyID keyID = key.GetPubKey().GetID();
    const CScriptID scriptID(Hash160(keyID.begin(), keyID.end()));

    for (CBaseChainParams::Network net :
         {CBaseChainParams::MAIN, CBaseChainParams::TESTNET, CBaseChainParams::REGTEST, CBaseChainParams::UNITTEST}) {
        NetworkScope scope(net);
        const CChainParams& params = Params();
        SCOPED_TRACE(params.NetworkIDString());

        CBase58Address addrKey(keyID);
        ASSERT_TRUE(addrKey.IsValid());
        EXPECT_FALSE(addrKey.IsScript());
        EXPECT_EQ(addrKey.ToString(),
                  Base58CheckOf(params.Base58Prefix(CChainParams::PUBKEY_ADDRESS),
                                std::vector<unsigned char>(keyID.begin(), keyID.end())));
        CBase58Address parsedKey(addrKey.ToString());
        ASSERT_TRUE(parsedKey.IsValid());
        EXPECT_TRUE(parsedKey == addrKey);
        EXPECT_TRUE(parsedKey.Get() == CDestination(keyID));
        CKeyID idOut;
        ASSERT_TRUE(parsedKey.GetKeyID(idOut));
        EXPECT_EQ(idOut, keyID);

        CBase58Address addrScript;
        ASSERT_TRUE(addrScript.Set(CDestination(scriptID)));
        CBase58Address parsedScript(addrScript.ToString().c_str());
        ASSERT_TRUE(parsedScript.IsValid());
        EXPECT_TRUE(parsedScript.IsScript());
        EXPECT_TRUE(parsedScript.Get() == CDestination(scriptID));
        EXPECT_FALSE(parsedScript.GetKeyID(idOut));

        CBase58Secret secret;
        secret.SetKey(key);
        CBase58Secret parsedSecret;
        ASSERT_TRUE(parsedSecret.SetString(secret.ToString()));
        const CKey keyOut = parsedSecret.GetKey();
        ASSERT_TRUE(keyOut.IsValid());
        EXPECT_TRUE(keyOut == key);
        EXPECT_TRUE(keyOut.IsCompressed());
    }
}

TEST_F(Base58Test, AddressOfAnotherNetworkOrKindIsRefused)
{
    const CKeyID keyID(uint160(HexToBytes("00112233445566778899aabbccddeeff00112233")));
    const std::string strMain = CBase58Address(keyID).ToString();
    {
        NetworkScope scope(CBaseChainParams::TESTNET);
        const CBase58Address onTest(strMain);
        EXPECT_FALSE(onTest.IsValid());
        EXPECT_TRUE(onTest.Get() == CDestination(CNoDestination()));
        EXPECT_TRUE(onTest.IsValid(Params(CBaseChainParams::MAIN)));
    }
    // The secret-key prefix decodes but is not an address.
    const std::string strSecretPrefixed = Base58CheckOf(Params().Base58Prefix(CChainParams::SECRET_KEY),
                                                        std::vector<unsigned char>(keyID.begin(), keyID.end()));
    const CBase58Address wrongKind(strSecretPrefixed);
    EXPECT_FALSE(wrongKind.IsValid());
    EXPECT_TRUE(wrongKind.Get() == CDestination(CNoDestination()));
    CKeyID idOut;
    EXPECT_FALSE(wrongKind.GetKeyID(idOut));
    EXPECT_FALSE(wrongKind.IsScript());

    // 19 or 21 payload bytes are not an address.
    const std::vector<unsigned char>& vchPub = Params().Base58Prefix(CChainParams::PUBKEY_ADDRESS);
    EXPECT_FALSE(CBase58Address(Base58CheckOf(vchPub, std::vector<unsigned char>(19, 1))).IsValid());
    EXPECT_FALSE(CBase58Address(Base58CheckOf(vchPub, std::vector<unsigned char>(21, 1))).IsValid());

    // A broken checksum leaves an invalid address.
    std::string bad = strMain;
    bad.back() = bad.back() == 'z' ? 'y' : 'z';
    EXPECT_FALSE(CBase58Address(bad).IsValid());

    // A secret text is not an address, and an address text is not a secret.
    CBase58Secret secret;
    EXPECT_FALSE(secret.SetString(strMain));
    EXPECT_FALSE(secret.IsValid());
}

TEST_F(Base58Test, SetWithNoDestinationKeepsTheAddress)
{
    const CKeyID keyID(uint160(HexToBytes("ffeeddccbbaa99887766554433221100ffeeddcc")));
    CBase58Address addr(keyID);
    const std::string strBefore = addr.ToString();
    EXPECT_FALSE(addr.Set(CDestination(CNoDestination())));
    EXPECT_EQ(addr.ToString(), strBefore);
    EXPECT_TRUE(addr.IsValid());
}

TEST_F(Base58Test, OnlySecretPayloadsArePageLocked)
{
    const CKey key = KeyFromHex("09c2686880095b1a4c249ee3ac4eea8a014f11e6f986d0b5025ac1f39afbd9ae", true);
    ASSERT_TRUE(key.IsValid());
    LockedPageTable& table = LockedPageTable::Instance();
    const size_t nPagesBefore = table.GetLockedPageCount();
    {
        // One address per output of a large transaction's JSON form: none may lock a page.
        std::vector<PayloadProbe<CBase58Address>> vAddresses(4000);
        for (size_t i = 0; i < vAddresses.size(); i++) {
            ASSERT_TRUE(vAddresses[i].Set(CKeyID(uint160(i + 1))));
            ASSERT_FALSE(vAddresses[i].ToString().empty());
            ASSERT_TRUE(CBase58Address(vAddresses[i].ToString()).IsValid());
        }
        EXPECT_EQ(vAddresses[0].Locking(), PageLocking::OFF);
        EXPECT_EQ(table.GetLockedPageCount(), nPagesBefore);
    }

    size_t nPagesWithSecrets = 0;
    {
        std::vector<PayloadProbe<CBase58Secret>> vSecrets(4000);
        for (auto& secret : vSecrets)
            secret.SetKey(key);
        EXPECT_EQ(vSecrets[0].Locking(), PageLocking::ON);
        EXPECT_GE(vSecrets[0].LockedBlocksOnPage(), 1);
        nPagesWithSecrets = table.GetLockedPageCount();
        EXPECT_GT(nPagesWithSecrets, nPagesBefore);

        // Decoding into a secret lands in locked memory too, and a copy is locked alike.
        PayloadProbe<CBase58Secret> parsed;
        ASSERT_TRUE(parsed.SetString(vSecrets[0].ToString()));
        EXPECT_GE(parsed.LockedBlocksOnPage(), 1);
        const PayloadProbe<CBase58Secret> copy(parsed);
        EXPECT_EQ(copy.Locking(), PageLocking::ON);
        EXPECT_GE(copy.LockedBlocksOnPage(), 1);

        // An address object given a secret's contents keeps its own, unlocked memory.
        PayloadProbe<CBase58Address> address;
        static_cast<CBase58Data&>(address) = parsed;
        EXPECT_EQ(address.Locking(), PageLocking::OFF);
    }
    EXPECT_LT(table.GetLockedPageCount(), nPagesWithSecrets);
    EXPECT_EQ(table.GetLockedPageCount(), nPagesBefore);
}

TEST_F(Base58Test, SecretPayloadForms)
{
    const std::vector<unsigned char>& vchSecretPrefix = Params().Base58Prefix(CChainParams::SECRET_KEY);
    const std::vector<unsigned char> secret32 =
        HexToBytes("09c2686880095b1a4c249ee3ac4eea8a014f11e6f986d0b5025ac1f39afbd9ae");

    std::vector<unsigned char> compressed = secret32;
    compressed.push_back(0x01);
    std::vector<unsigned char> wrongMarker = secret32;
    wrongMarker.push_back(0x02);

    CBase58Secret s;
    ASSERT_TRUE(s.SetString(Base58CheckOf(vchSecretPrefix, secret32)));
    EXPECT_FALSE(s.GetKey().IsCompressed());
    EXPECT_TRUE(s.GetKey().IsValid());

    ASSERT_TRUE(s.SetString(Base58CheckOf(vchSecretPrefix, compressed)));
    EXPECT_TRUE(s.GetKey().IsCompressed());
    EXPECT_TRUE(std::equal(secret32.begin(), secret32.end(), s.GetKey().begin()));

    EXPECT_FALSE(s.SetString(Base58CheckOf(vchSecretPrefix, wrongMarker)));
    // A text that decodes but is no secret stays in the object as decoded.
    EXPECT_EQ(s.ToString(), Base58CheckOf(vchSecretPrefix, wrongMarker));
    EXPECT_FALSE(s.SetString(Base58CheckOf(vchSecretPrefix, std::vector<unsigned char>(31, 7))));
    EXPECT_FALSE(s.SetString(Base58CheckOf(Params().Base58Prefix(CChainParams::PUBKEY_ADDRESS), secret32)));

    // All-zero bytes have the form of a secret but are no key.
    CBase58SecretProbe zero;
    zero.SetRaw(vchSecretPrefix, std::vector<unsigned char>(32, 0));
    EXPECT_TRUE(zero.IsValid());
    EXPECT_FALSE(zero.GetKey().IsValid());

    // An uncompressed key round-trips without the marker byte.
    CKey key = KeyFromHex("09c2686880095b1a4c249ee3ac4eea8a014f11e6f986d0b5025ac1f39afbd9ae", false);
    CBase58Secret fromKey;
    fromKey.SetKey(key);
    EXPECT_EQ(fromKey.ToString(), Base58CheckOf(vchSecretPrefix, secret32));
    {
        NetworkScope scope(CBaseChainParams::TESTNET);
        CBase58Secret onTest;
        EXPECT_FALSE(onTest.SetString(fromKey.ToString()));
    }
}

} // namespace
