#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <string>
#include <vector>

#include "amount.h"
#include "clientversion.h"
#include "compressor.h"
#include "pubkey.h"
#include "streams.h"
#include "utilstrencodings.h"

#include "test/util/eccenvironment.h"
#include "test/util/hex.h"

namespace {

// The secp256k1 generator G, and -G (same x, odd y).
const std::string strGx = "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
const std::string strGy = "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8";
const std::string strNegGy = "b7c52588d95c3b9aa25b0403f1eef75702e84bb7597aabe663b82f6f04ef2777";
// x = 5 has no point on the curve.
const std::string strBadX = "0000000000000000000000000000000000000000000000000000000000000005";
const std::string strId20 = "00112233445566778899aabbccddeeff01234567";

std::string CompressScriptToHex(const CScript& script)
{
    CScript copy = script;
    return SerializedHex(CScriptCompressor(copy), SER_TYPE_DISK, nClientVersionNumber);
}

CScript ReadScriptFromHex(const std::string& hex)
{
    CDataStream ss = StreamFromHex(hex, SER_TYPE_DISK, nClientVersionNumber);
    CScript script;
    CScriptCompressor compressor(script);
    ss >> compressor;
    EXPECT_TRUE(ss.empty()) << hex;
    return script;
}

TEST(CompressorTests, AmountExamples)
{
    const struct {
        uint64_t nAmount;
        uint64_t nCompressed;
    } vCases[] = {
        {0, 0},
        {1, 1},
        {9, 81},
        {10, 2},
        {11, 91},
        {100000000, 9},
        {1000000000, 10},
        {5000000000ULL, 50},
        {123456789, 1111111101},
        {2100000000000000ULL, 21000000},
    };
    for (const auto& c : vCases) {
        EXPECT_EQ(CompressAmount(c.nAmount), c.nCompressed) << c.nAmount;
        EXPECT_EQ(DecompressAmount(c.nCompressed), c.nAmount) << c.nCompressed;
    }
}

TEST(CompressorTests, AmountRoundTrips)
{
    // Every small amount, every small code, and amounts over the whole money range with
    // few and many trailing zeros.
    for (uint64_t n = 0; n < 100000; ++n) {
        ASSERT_EQ(DecompressAmount(CompressAmount(n)), n);
        ASSERT_EQ(CompressAmount(DecompressAmount(n)), n);
    }
    for (uint64_t nCoins = 1; nCoins <= 21000000; nCoins = nCoins * 3 + 1) {
        for (uint64_t nUnits : {nCoins * COIN, nCoins * COIN + 1, nCoins * COIN / 7, nCoins * 1000 * COIN}) {
            ASSERT_EQ(DecompressAmount(CompressAmount(nUnits)), nUnits) << nUnits;
        }
    }
    // Round multiples of one coin stay small: at most two VarInt bytes below 1,000 coins.
    for (uint64_t nCoins = 1; nCoins < 1000; ++nCoins)
        EXPECT_LT(CompressAmount(nCoins * COIN), 16512u) << nCoins;
}

// Every script form that compresses: stored form, size, and the script read back.
TEST(CompressorTests, SpecialScripts)
{
    const struct {
        const char* pszName;
        std::string strScript;
        std::string strStored;
    } vCases[] = {
        {"key id", "76a914" + strId20 + "88ac", "00" + strId20},
        {"script id", "a914" + strId20 + "87", "01" + strId20},
        {"compressed key, even y", "2102" + strGx + "ac", "02" + strGx},
        {"compressed key, odd y", "2103" + strGx + "ac", "03" + strGx},
        // The compressed-key form does not check that the key is on the curve.
        {"compressed key off the curve", "2102" + strBadX + "ac", "02" + strBadX},
        {"uncompressed key, even y", "4104" + strGx + strGy + "ac", "04" + strGx},
        {"uncompressed key, odd y", "4104" + strGx + strNegGy + "ac", "05" + strGx},
    };
    for (const auto& c : vCases) {
        SCOPED_TRACE(c.pszName);
        const CScript script = ScriptFromHex(c.strScript);
        std::vector<unsigned char> vch;
        CScript copy = script;
        EXPECT_TRUE(CScriptCompressor(copy).Compress(vch));
        EXPECT_EQ(BytesToHex(vch.begin(), vch.end()), c.strStored);
        EXPECT_EQ(CompressScriptToHex(script), c.strStored);
        EXPECT_TRUE(vch.size() == 21 || vch.size() == 33);
        EXPECT_EQ(ReadScriptFromHex(c.strStored), script);
    }
}

// Scripts without a special form are stored in full behind VarInt(size + 6).
TEST(CompressorTests, ScriptsStoredInFull)
{
    const std::string strP2PKH = "76a914" + strId20 + "88ac";
    std::vector<std::string> vScripts = {
        "",                                    // code 6 alone
        "6a0401020304",                        // data carrier
        "a914" + strId20 + "88",               // script id with the wrong last byte
        "a914" + strId20 + "8700",             // one byte too long
        "2104" + strGx + "ac",                 // 35 bytes, second byte 4
        "2102" + strGx + "ad",                 // wrong last opcode
        "4104" + strBadX + strGy + "ac",       // not a point
        "4106" + strGx + strGy + "ac",         // hybrid key, even
        "4107" + strGx + strNegGy + "ac",      // hybrid key, odd
        "4004" + strGx + strGy.substr(2) + "ac", // 66 bytes
    };
    // The key-id form with any one of its fixed bytes changed.
    for (size_t nPos : {0, 1, 2, 23, 24}) {
        std::vector<unsigned char> v = HexToBytes(strP2PKH);
        v[nPos] ^= 0x01;
        vScripts.push_back(BytesToHex(v.begin(), v.end()));
    }
    for (const std::string& strScript : vScripts) {
        SCOPED_TRACE(strScript);
        const CScript script = ScriptFromHex(strScript);
        std::vector<unsigned char> vch;
        CScript copy = script;
        EXPECT_FALSE(CScriptCompressor(copy).Compress(vch));
        const std::string strStored = CompressScriptToHex(script);
        ASSERT_GE(strStored.size(), 2u);
        EXPECT_EQ(HexToBytes(strStored.substr(0, 2))[0], script.size() + 6);
        EXPECT_EQ(strStored.substr(2), strScript);
        EXPECT_EQ(ReadScriptFromHex(strStored), script);
    }
    EXPECT_EQ(CompressScriptToHex(ScriptFromHex(strP2PKH.substr(0, 4) + "15" + strId20 + "0088ac")).substr(0, 2),
              "20"); // 26 bytes: code 32
    EXPECT_EQ(CompressScriptToHex(ScriptFromHex("4104" + strBadX + strGy + "ac")).substr(0, 2), "49"); // 73
}

TEST(CompressorTests, LongScriptUsesMultiByteCode)
{
    const std::vector<unsigned char> v(10000, 0x51);
    const CScript script(v.begin(), v.end());
    const std::string strStored = CompressScriptToHex(script);
    // 10006 as a VarInt: 0xcd 0x16.
    EXPECT_EQ(strStored.substr(0, 4), "cd16");
    EXPECT_EQ(strStored.size(), 2 * (2 + v.size()));
    EXPECT_EQ(ReadScriptFromHex(strStored), script);
}

TEST(CompressorTests, DecompressFailures)
{
    CScript script = ScriptFromHex("51");
    CScriptCompressor compressor(script);
    // An x without a point: no script, the old one stays.
    EXPECT_FALSE(compressor.Decompress(4, HexToBytes(strBadX)));
    EXPECT_FALSE(compressor.Decompress(5, HexToBytes(strBadX)));
    EXPECT_FALSE(compressor.Decompress(6, HexToBytes(strGx)));
    EXPECT_FALSE(compressor.Decompress(0, HexToBytes("0011"))); // payload too short
    EXPECT_EQ(script, ScriptFromHex("51"));
    // Read from a stream, such a payload leaves a new output's script empty.
    EXPECT_TRUE(ReadScriptFromHex("04" + strBadX).empty());
}

TEST(CompressorTests, TruncatedInputFails)
{
    for (const std::string& strHex : {std::string(""), "00" + strId20.substr(2), "02" + strGx.substr(2), std::string("0b51")}) {
        SCOPED_TRACE(strHex);
        CDataStream ss(HexToBytes(strHex), SER_TYPE_DISK, nClientVersionNumber);
        CScript script;
        CScriptCompressor compressor(script);
        EXPECT_THROW(ss >> compressor, std::ios_base::failure);
    }
    // A forged huge length fails on the missing bytes, not on memory.
    CDataStream ss(HexToBytes("8efefefe7f51"), SER_TYPE_DISK, nClientVersionNumber);
    CScript script;
    CScriptCompressor compressor(script);
    EXPECT_THROW(ss >> compressor, std::ios_base::failure);
}

TEST(CompressorTests, OutputExamples)
{
    const struct {
        CAmount nValue;
        std::string strScript;
        std::string strStored;
    } vCases[] = {
        {100000000, "a914" + strId20 + "87", "0901" + strId20},
        {0, "6a0401020304", "000c6a0401020304"},
        {5000000000LL, "76a914" + strId20 + "88ac", "3200" + strId20},
        {123456789, "", "8390e7ea3d06"}, // VarInt(1111111101), empty script
    };
    for (const auto& c : vCases) {
        SCOPED_TRACE(c.strStored);
        CTxOut txout(c.nValue, ScriptFromHex(c.strScript));
        CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
        ss << CTxOutCompressor(txout);
        EXPECT_EQ(BytesToHex(ss.begin(), ss.end()), c.strStored);
        CTxOut read;
        CTxOutCompressor compressor(read);
        ss >> compressor;
        EXPECT_TRUE(ss.empty());
        EXPECT_EQ(read, txout);
    }
}

} // namespace
