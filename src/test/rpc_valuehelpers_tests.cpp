/*
 * Checks how RPC arguments are read into amounts, hashes and bytes, how amounts are printed, and
 * which error code and text a bad argument yields. JSON turns literal text into a value, as a
 * request would deliver it, and Outcome runs a call and flattens a thrown error into one string,
 * so good and bad cases can be compared alike. The fixture selects the main network's parameters
 * first, since they are global and another test may have left different ones.
 */
#include "rpc/valuehelpers.h"

#include "chainparams.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

UniValue JSON(const std::string& str)
{
    UniValue v;
    EXPECT_TRUE(v.read(str)) << str;
    return v;
}

// The thrown error as "code: message", or "ok".
template <typename Fn>
std::string Outcome(Fn fn)
{
    try {
        fn();
    } catch (const UniValue& objError) {
        // The helpers throw their error as a UniValue object; an exception of another type passes
        // through and fails the test.
        return std::to_string(find_value(objError, "code").get_int()) + ": " + find_value(objError, "message").get_str();
    }
    return "ok";
}

class RPCValueTest : public ::testing::Test
{
protected:
    void SetUp() override { SelectParams(CBaseChainParams::MAIN); }
};

TEST_F(RPCValueTest, AmountFromValue)
{
    // An amount is the number times 100000000, rounded to the nearest unit: 0.000000005 gives 0.5
    // and becomes 1, 0.000000001 gives 0.1 and becomes 0. A written 0 is refused even so, because
    // the zero check looks at the number before scaling.
    struct Case {
        std::string strJSON;
        CAmount nAmount; // -1: refused
        std::string strError;
    } cases[] = {
        {"1", 100000000, ""},
        {"21000000", 21000000 * COIN, ""},
        {"1.23456789", 123456789, ""},  // the product falls just short and rounds up
        {"0.000000005", 1, ""},
        {"0.000000001", 0, ""},         // rounds to 0, which the money range allows
        {"1e-8", 1, ""},
        {"0", -1, "-3: Invalid amount"},
        {"-1", -1, "-3: Invalid amount"},
        {"21000000.00000001", -1, "-3: Invalid amount"},
        {"\"1\"", -1, "-3: Amount is not a number"},
        {"null", -1, "-3: Amount is not a number"},
    };
    for (const Case& c : cases) {
        const UniValue v = JSON(c.strJSON);
        // A zero result is valid, so the refused cases are marked with -1.
        if (c.nAmount >= 0) {
            EXPECT_EQ(AmountFromValue(v), c.nAmount) << c.strJSON;
        } else {
            EXPECT_EQ(Outcome([&v]() { AmountFromValue(v); }), c.strError) << c.strJSON;
        }
    }
}

// The extremes have 19 digits, more than a double can hold exactly. The minimum's magnitude is
// 9223372036854775808, one more than a positive int64_t can hold. The closing loop steps by 7000
// units and adds 1, from 0.00000001 to 0.99995001, so the last decimal place is needed for an
// exact return.
TEST_F(RPCValueTest, ValueFromAmount)
{
    struct Case {
        CAmount nAmount;
        std::string strText;
    } cases[] = {
        {100000000, "1.00000000"},
        {0, "0.00000000"},
        {-1, "-0.00000001"},
        {123456789, "1.23456789"},
        {21000000 * COIN, "21000000.00000000"},
        {std::numeric_limits<CAmount>::max(), "92233720368.54775807"},
        {std::numeric_limits<CAmount>::min(), "-92233720368.54775808"},
    };
    for (const Case& c : cases) {
        const UniValue v = ValueFromAmount(c.nAmount);
        EXPECT_TRUE(v.isNum());
        EXPECT_EQ(v.write(), c.strText);
    }
    // Every amount of a small range survives the trip through JSON.
    for (CAmount n = 0; n < 100000; n += 7)
        EXPECT_EQ(AmountFromValue(JSON(ValueFromAmount(n * 1000 + 1).write())), n * 1000 + 1);
}

TEST_F(RPCValueTest, HashesAndHex)
{
    const std::string strHash = "00000000000000000000000000000000000000000000000000000000000000ff";
    // Hash text is read with its most significant digit first, so a trailing ff is the number 255.
    EXPECT_EQ(ParseHashV(UniValue(strHash), "txid"), uint256(255));
    EXPECT_EQ(ParseHashV(UniValue(std::string(64, 'A')), "txid").GetHex(), std::string(64, 'a'));
    // A value that is not a string is reported like an empty one.
    EXPECT_EQ(Outcome([]() { ParseHashV(UniValue(5), "txid"); }), "-8: txid must be hexadecimal string (not '')");
    // The hex test comes before the length test: 63 digits fail as hex because the count is odd,
    // while 62 and 66 pass it and fail on length.
    EXPECT_EQ(Outcome([]() { ParseHashV(UniValue(std::string(63, 'a')), "txid"); }),
              "-8: txid must be hexadecimal string (not '" + std::string(63, 'a') + "')");
    EXPECT_EQ(Outcome([]() { ParseHashV(UniValue(std::string(62, 'a')), "txid"); }),
              "-8: txid must be of length 64 (not 62)");
    EXPECT_EQ(Outcome([]() { ParseHashV(UniValue(std::string(66, 'a')), "txid"); }),
              "-8: txid must be of length 64 (not 66)");
    EXPECT_EQ(Outcome([]() { ParseHashV(UniValue("xy" + std::string(62, 'a')), "txid"); }),
              "-8: txid must be hexadecimal string (not 'xy" + std::string(62, 'a') + "')");

    const UniValue obj = JSON("{\"blockhash\":\"" + strHash + "\",\"data\":\"00ff10\"}");
    EXPECT_EQ(ParseHashO(obj, "blockhash"), uint256(255));
    EXPECT_EQ(Outcome([&obj]() { ParseHashO(obj, "missing"); }), "-8: missing must be hexadecimal string (not '')");

    EXPECT_EQ(ParseHexV(UniValue("00ff10"), "data"), std::vector<unsigned char>({0x00, 0xff, 0x10}));
    EXPECT_EQ(ParseHexO(obj, "data"), std::vector<unsigned char>({0x00, 0xff, 0x10}));
    // Data has no fixed length, but an empty text is refused, and so is an odd count of digits.
    EXPECT_EQ(Outcome([]() { ParseHexV(UniValue(""), "data"); }), "-8: data must be hexadecimal string (not '')");
    EXPECT_EQ(Outcome([]() { ParseHexV(UniValue("abc"), "data"); }), "-8: data must be hexadecimal string (not 'abc')");
}

TEST_F(RPCValueTest, TypeChecks)
{
    const UniValue params = JSON("[\"a\",null,3]");
    EXPECT_EQ(Outcome([&]() { RPCTypeCheck(params, {UniValue::VSTR, UniValue::VSTR}); }),
              "-3: Expected type string, got null");
    // The last argument lets a null stand for the expected type; a value of a wrong type is still
    // refused, as the VNUM case below shows.
    EXPECT_EQ(Outcome([&]() { RPCTypeCheck(params, {UniValue::VSTR, UniValue::VSTR, UniValue::VNUM}, true); }), "ok");
    // Positions past either list are not checked.
    EXPECT_EQ(Outcome([&]() { RPCTypeCheck(params, {UniValue::VSTR}); }), "ok");
    EXPECT_EQ(Outcome([&]() {
                  RPCTypeCheck(params, {UniValue::VSTR, UniValue::VNULL, UniValue::VNUM, UniValue::VOBJ});
              }),
              "ok");
    EXPECT_EQ(Outcome([&]() { RPCTypeCheck(params, {UniValue::VNUM}, true); }), "-3: Expected type number, got string");

    const UniValue obj = JSON("{\"txid\":\"x\",\"vout\":\"1\"}");
    EXPECT_EQ(Outcome([&]() { RPCTypeCheckObj(obj, {{"txid", UniValue::VSTR}, {"vout", UniValue::VNUM}}); }),
              "-3: Expected type number for vout, got string");
    // Missing is reported before the type, in name order.
    EXPECT_EQ(Outcome([&]() { RPCTypeCheckObj(obj, {{"amount", UniValue::VNUM}, {"txid", UniValue::VNUM}}); }),
              "-3: Missing amount");
    EXPECT_EQ(Outcome([&]() { RPCTypeCheckObj(obj, {{"amount", UniValue::VNUM}, {"txid", UniValue::VSTR}}, true); }),
              "ok");
}

TEST_F(RPCValueTest, HelpExamples)
{
    // Arguments are pasted in as given, so the caller writes the quotes that a JSON string needs.
    EXPECT_EQ(HelpExampleCli("getblock", "\"hash\""), "> zelquent-cli getblock \"hash\"\n");
    EXPECT_EQ(HelpExampleRpc("getblock", "\"hash\""),
              "> curl --user myusername --data-binary '{\"jsonrpc\": \"1.0\", \"id\":\"curltest\", \"method\": "
              "\"getblock\", \"params\": [\"hash\"] }' -H 'content-type: text/plain;' http://127.0.0.1:37019/\n");
}

} // namespace
