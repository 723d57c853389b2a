#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script.h"
#include "streams.h"
#include "utilstrencodings.h"
#include "version.h"

#include "test/util/hex.h"

TEST(Script, PushInt64UsesSmallOpcodesThenScriptNumbers)
{
    const struct {
        int64_t n;
        const char* hex;
    } cases[] = {
        {0, "00"}, {-1, "4f"}, {1, "51"}, {16, "60"}, {17, "0111"}, {-2, "0182"}, {128, "028000"}, {-128, "028080"},
        {255, "02ff00"}, {256, "020001"}, {2147483647, "04ffffff7f"},
    };
    for (const auto& c : cases) {
        CScript script;
        script.PushInt64(c.n);
        EXPECT_EQ(BytesToHex(script), c.hex) << c.n;
    }
}

TEST(Script, DataPushPrefixes)
{
    const struct {
        size_t n;
        const char* prefix;
    } cases[] = {{0, "00"}, {75, "4b"}, {76, "4c4c"}, {256, "4d0001"}, {65536, "4e00000100"}};
    for (const auto& c : cases) {
        CScript script;
        script << std::vector<unsigned char>(c.n, 0x01);
        const std::string strPrefix = c.prefix;
        EXPECT_EQ(BytesToHex(script).substr(0, strPrefix.size()), strPrefix) << c.n;
        EXPECT_EQ(script.size(), strPrefix.size() / 2 + c.n) << c.n;
    }
}

TEST(Script, ReadOpStopsWhereReadingFailed)
{
    std::vector<unsigned char> vch;
    opcodetype opcode;
    const CScript noLength = ScriptFromHex("4c");
    CScript::const_iterator pc = noLength.begin();
    EXPECT_FALSE(noLength.ReadOp(pc, opcode, vch));
    EXPECT_EQ(pc - noLength.begin(), 1);
    EXPECT_EQ(opcode, OP_INVALIDOPCODE);

    const CScript shortData = ScriptFromHex("4c050102");
    pc = shortData.begin();
    EXPECT_FALSE(shortData.ReadOp(pc, opcode, vch));
    EXPECT_EQ(pc - shortData.begin(), 2);

    const CScript ok = ScriptFromHex("4d0200aabb76");
    pc = ok.begin();
    ASSERT_TRUE(ok.ReadOp(pc, opcode, vch));
    EXPECT_EQ(opcode, OP_PUSHDATA2);
    EXPECT_EQ(BytesToHex(vch), "aabb");
    ASSERT_TRUE(ok.ReadOp(pc, opcode));
    EXPECT_EQ(opcode, OP_DUP);
    EXPECT_FALSE(ok.ReadOp(pc, opcode));
}

TEST(Script, TextForm)
{
    const struct {
        const char* hex;
        const char* text;
    } cases[] = {
        {"0105", "5"},
        {"0181", "-1"},
        {"04ffffffff", "-2147483647"},
        {"050102030405", "0102030405"},
        {"00", "0"},
        {"76a94c", "OP_DUP OP_HASH160 [error]"},
        {"c2aabbcc", "OP_ZEROCOINSPEND"},
        {"b1c4ff", "OP_NOP2 OP_UNKNOWN OP_INVALIDOPCODE"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptFromHex(c.hex).ToString(), c.text) << c.hex;
    EXPECT_STREQ(GetOpcodeName(static_cast<opcodetype>(0x05)), "OP_UNKNOWN");
    EXPECT_STREQ(GetOpcodeName(OP_1NEGATE), "-1");
}

TEST(Script, SerializesAsByteVectorAndOrdersBytewise)
{
    const CScript script = ScriptFromHex("76a9");
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << script;
    EXPECT_EQ(BytesToHex(ss.begin(), ss.end()), "0276a9");
    CScript back;
    ss >> back;
    EXPECT_EQ(back, script);
    EXPECT_TRUE(ScriptFromHex("76") < ScriptFromHex("76a9"));
    EXPECT_TRUE(ScriptFromHex("76ff") < ScriptFromHex("a9"));
    EXPECT_TRUE(ScriptFromHex("c1").IsZerocoinMint());
    EXPECT_FALSE(CScript().IsZerocoinSpend());
}
