/*
 * Drives the RPC commands validateaddress, createmultisig, verifymessage and setmocktime through
 * the RPC table, with parameters written as JSON text, and compares the answers or errors. The
 * fixture selects the unit-test network before a test and clears the mocked time after it, because
 * both are process-wide state. Keys are made fresh on each run, so expected addresses, scripts and
 * signatures are computed in the test from the key and script classes instead of being fixed
 * strings. The multisig test also feeds one command's output to others, so that their views of the
 * same script must agree. A table test checks the layout of the help texts.
 */
#include "rpc/addresscommands.h"

#include "base58.h"
#include "chainparams.h"
#include "hash.h"
#include "key.h"
#include "pubkey.h"
#include "rpc/server.h"
#include "script/standard.h"
#include "utilstrencodings.h"
#include "utiltime.h"

#include "test/util/eccenvironment.h"
#include "test/rpccalls.h"

#include <univalue.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

class AddressCommandsTest : public ::testing::Test
{
protected:
    // Addresses are encoded for the selected network, so this has to run before a test builds one.
    // It also undoes the switch to the main network that one test makes and does not take back.
    void SetUp() override { SelectParams(CBaseChainParams::UNITTEST); }
    // Zero turns mocking off, so a test that stops early with a mocked time leaves the real clock
    // to the next one.
    void TearDown() override { SetMockedTime(0); }

    // strParams is the text of a whole JSON array, brackets included, such as [2,["02ab"]]. Use
    // this for calls that must succeed and Error for those that must fail.
    static UniValue Call(const std::string& strMethod, const std::string& strParams)
    {
        return RPCLayerTable().RunCommand(strMethod, Params(strParams));
    }
    static UniValue Error(const std::string& strMethod, const std::string& strParams)
    {
        return CallError(RPCLayerTable(), strMethod, Params(strParams));
    }
    // Adds the quotes but escapes nothing, so str must not contain a quote, a backslash or a
    // control character.
    static std::string Quoted(const std::string& str) { return "\"" + str + "\""; }
    static std::string HexOf(const CPubKey& pubkey) { return BytesToHex(pubkey.begin(), pubkey.end()); }

    // The flag decides the size of the public key, 33 bytes compressed or 65 uncompressed, and
    // with it the key's hash and address.
    static CKey NewKey(bool fCompressed)
    {
        CKey key;
        key.MakeNewKey(fCompressed);
        return key;
    }

    // Keys as the JSON array createmultisig takes.
    static std::string KeyArray(const std::vector<CPubKey>& vKeys)
    {
        std::string str = "[";
        // The opening bracket alone has size 1, so a longer string means a key is already there
        // and needs a comma after it. An empty vector gives [].
        for (const CPubKey& k : vKeys)
            str += (str.size() > 1 ? "," : "") + Quoted(HexOf(k));
        return str + "]";
    }
};

TEST_F(AddressCommandsTest, ValidateAddressForms)
{
    const CPubKey pubkey = NewKey(true).GetPubKey();
    const std::string strKeyAddr = CBase58Address(pubkey.GetID()).ToString();
    const CScript scriptKey = GetScriptForDestination(pubkey.GetID());
    // The key's own script doubles as the redeem script here: its hash makes the script address,
    // and strP2SH is the output script that pays to that hash.
    const CScriptID scriptID(scriptKey);
    const std::string strScriptAddr = CBase58Address(scriptID).ToString();
    const std::string strP2SH = BytesToHex(GetScriptForDestination(scriptID));

    // Expected values are the complete JSON text, so a field added, dropped or moved fails the
    // case. An undecodable address is a normal answer with isvalid false, not an RPC error.
    const struct {
        std::string strText;
        std::string strExpected;
    } cases[] = {
        {"notanaddress", "{\"isvalid\":false}"},
        {"", "{\"isvalid\":false}"},
        // A secret of this network is no address.
        {[] {
             CBase58Secret s;
             s.SetKey(NewKey(true));
             return s.ToString();
         }(),
         "{\"isvalid\":false}"},
        // Too long to be decoded at all.
        {std::string(1 << 20, '2'), "{\"isvalid\":false}"},
        {strKeyAddr, "{\"isvalid\":true,\"address\":\"" + strKeyAddr + "\",\"scriptPubKey\":\"" + BytesToHex(scriptKey) +
                         "\",\"ismine\":false,\"iswatchonly\":false,\"isscript\":false}"},
        // Blanks around the digits decode; the address is given back encoded afresh.
        {"  " + strKeyAddr + " ", "{\"isvalid\":true,\"address\":\"" + strKeyAddr + "\",\"scriptPubKey\":\"" +
                                      BytesToHex(scriptKey) + "\",\"ismine\":false,\"iswatchonly\":false,\"isscript\":false}"},
        // Without a wallet no redeem script is known for a script address.
        {strScriptAddr, "{\"isvalid\":true,\"address\":\"" + strScriptAddr + "\",\"scriptPubKey\":\"" + strP2SH +
                            "\",\"ismine\":false,\"iswatchonly\":false,\"isscript\":true,\"script\":\"nonstandard\","
                            "\"hex\":\"\",\"addresses\":[]}"},
    };
    for (const auto& c : cases) {
        // One case is 1,048,576 characters long, so the trace is cut to keep failure output
        // readable.
        SCOPED_TRACE(c.strText.substr(0, 80));
        EXPECT_EQ(Call("validateaddress", "[" + Quoted(c.strText) + "]").write(), c.strExpected);
    }
    // With the parameter missing only the error code is compared; a parameter of the wrong type is
    // also checked for its text.
    EXPECT_EQ(Error("validateaddress", "[]")["code"].get_int(), -1);
    ExpectError(Error("validateaddress", "[5]"), -1, "JSON value is not a string as expected");
}

TEST_F(AddressCommandsTest, CreateMultisigRoundTrips)
{
    // Mixes both key sizes, with the uncompressed one in the middle, so the script must cope with
    // pushes of 33 and 65 bytes side by side.
    const std::vector<CPubKey> vKeys = {NewKey(true).GetPubKey(), NewKey(false).GetPubKey(), NewKey(true).GetPubKey()};
    const UniValue result = Call("createmultisig", "[2," + KeyArray(vKeys) + "]");
    EXPECT_EQ(result.getKeys(), (std::vector<std::string>{"address", "redeemScript"}));
    // The order of the keys is part of the script: the same keys in another order would give
    // another hash and so another address.
    const CScript redeem = GetScriptForMultisig(2, vKeys);
    EXPECT_EQ(result["redeemScript"].get_str(), BytesToHex(redeem));
    EXPECT_EQ(result["address"].get_str(), CBase58Address(CScriptID(redeem)).ToString());

    // The address is a valid script address; its script decodes back to the keys.
    const UniValue described = Call("validateaddress", "[" + Quoted(result["address"].get_str()) + "]");
    EXPECT_TRUE(described["isvalid"].get_bool());
    EXPECT_TRUE(described["isscript"].get_bool());
    const UniValue decoded = Call("decodescript", "[" + Quoted(result["redeemScript"].get_str()) + "]");
    EXPECT_EQ(decoded["p2sh"].get_str(), result["address"].get_str());
    EXPECT_EQ(decoded["reqSigs"].get_int(), 2);
    // Must be an ASSERT, since the loop below indexes the array by the number of keys.
    ASSERT_EQ(decoded["addresses"].size(), 3u);
    for (size_t i = 0; i < vKeys.size(); i++)
        EXPECT_EQ(decoded["addresses"][i].get_str(), CBase58Address(vKeys[i].GetID()).ToString());

    // 15 compressed keys make 513 bytes, within the push limit.
    std::vector<CPubKey> vCompressed, vUncompressed;
    // Makes 16 keys of each kind, the largest number createmultisig accepts, so the uncompressed
    // set passes the count check and fails on size: 16 pushes of 1 + 65 bytes plus 3 opcodes are
    // 1059.
    for (int i = 0; i < 16; i++) {
        vCompressed.push_back(NewKey(true).GetPubKey());
        vUncompressed.push_back(NewKey(false).GetPubKey());
    }
    // With all 16 compressed keys the script would take 16 * 34 + 3 = 547 bytes, above the limit
    // of 520. Dropping one leaves 15 * 34 + 3 = 513.
    vCompressed.pop_back();
    const UniValue large = Call("createmultisig", "[15," + KeyArray(vCompressed) + "]");
    // Two hex digits stand for each byte, so the text has 1026 characters.
    EXPECT_EQ(large["redeemScript"].get_str().size(), 2u * 513);
    ExpectError(Error("createmultisig", "[1," + KeyArray(vUncompressed) + "]"), -1,
                "redeemScript exceeds size limit: 1059 > 520");
}

TEST_F(AddressCommandsTest, CreateMultisigRefusals)
{
    const CPubKey pubkey = NewKey(true).GetPubKey();
    // One key past the limit of 16. The script would also be too big, at 17 * 34 + 3 = 581 bytes,
    // so the expected message shows that the count is checked before the size.
    std::vector<CPubKey> v17(17, pubkey);
    std::string strWrongLength = HexOf(NewKey(false).GetPubKey());
    // Index 1 is the low digit of the first byte, so the header 04 becomes 02, which calls for 33
    // bytes.
    strWrongLength[1] = '2'; // a compressed header on 65 bytes
    std::string strOffCurve = HexOf(pubkey);
    // Skips the two header digits and sets the 32-byte x coordinate to all ones, a value above the
    // curve's field prime. Length and header still match, so the key can be refused only by
    // decoding the point.
    strOffCurve.replace(2, 64, std::string(64, 'f'));

    // The last two cases have the right values in the wrong JSON type: a count given as a string,
    // and a bare key where an array is expected.
    const struct {
        std::string strParams;
        std::string strMessage;
    } cases[] = {
        {"[0," + KeyArray({pubkey}) + "]", "a multisignature address must require at least one key to redeem"},
        {"[2," + KeyArray({pubkey}) + "]", "not enough keys supplied (got 1 keys, but need at least 2 to redeem)"},
        {"[1," + KeyArray(v17) + "]",
         "Number of addresses involved in the multisignature address creation > 16\nReduce the number"},
        // Without a wallet an address is no key.
        {"[1,[" + Quoted(CBase58Address(pubkey.GetID()).ToString()) + "]]",
         " Invalid public key: " + CBase58Address(pubkey.GetID()).ToString()},
        {"[1,[\"zz\"]]", " Invalid public key: zz"},
        {"[1,[" + Quoted(strWrongLength) + "]]", " Invalid public key: " + strWrongLength},
        {"[1,[" + Quoted(strOffCurve) + "]]", " Invalid public key: " + strOffCurve},
        {"[\"1\"," + KeyArray({pubkey}) + "]", "JSON value is not an integer as expected"},
        {"[1," + Quoted(HexOf(pubkey)) + "]", "JSON value is not an array as expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strParams.substr(0, 80));
        ExpectError(Error("createmultisig", c.strParams), -1, c.strMessage);
    }
}

TEST_F(AddressCommandsTest, VerifyMessageOverTheMagicText)
{
    const std::string strMessage = "pay the bearer";
    // The signed digest, built here byte by byte: the lengths, the magic text, the message.
    const std::string strMagic = "Nelvoid Signed Message:\n";
    std::vector<unsigned char> vchPreimage;
    // One byte is enough for a length below 253 in the serialised string format. Here the two
    // lengths are 24 and 14; a message of 253 bytes or more would need a longer prefix.
    vchPreimage.push_back(static_cast<unsigned char>(strMagic.size()));
    vchPreimage.insert(vchPreimage.end(), strMagic.begin(), strMagic.end());
    vchPreimage.push_back(static_cast<unsigned char>(strMessage.size()));
    vchPreimage.insert(vchPreimage.end(), strMessage.begin(), strMessage.end());
    const uint256 hash = Hash(vchPreimage.begin(), vchPreimage.end());

    // The compact signature records whether the key was compressed. Verification recovers the
    // public key from it and compares the key's hash with the address, so both forms have to be
    // tried.
    for (const bool fCompressed : {true, false}) {
        SCOPED_TRACE(fCompressed);
        const CKey key = NewKey(fCompressed);
        std::vector<unsigned char> vchSig;
        // An ASSERT, because the code below reads 64 bytes starting at the second byte of vchSig.
        ASSERT_TRUE(key.SignCompact(hash, vchSig));
        const std::string strSig = BytesToBase64(vchSig.data(), vchSig.size());
        const std::string strAddr = Quoted(CBase58Address(key.GetPubKey().GetID()).ToString());

        EXPECT_TRUE(Call("verifymessage", "[" + strAddr + "," + Quoted(strSig) + "," + Quoted(strMessage) + "]").get_bool());
        // A changed message gives another digest, so the signer's key is not recovered. The answer
        // is false, not an error.
        EXPECT_FALSE(Call("verifymessage", "[" + strAddr + "," + Quoted(strSig) + ",\"pay the bearer!\"]").get_bool());
        // Here signature and message fit together, but the address belongs to another key.
        const std::string strOther = Quoted(CBase58Address(NewKey(fCompressed).GetPubKey().GetID()).ToString());
        EXPECT_FALSE(Call("verifymessage", "[" + strOther + "," + Quoted(strSig) + "," + Quoted(strMessage) + "]").get_bool());
        // 64 bytes cannot be a compact signature.
        const std::string strShort = BytesToBase64(vchSig.data() + 1, 64);
        // Dropping the header byte leaves well-formed base64 of the wrong length, which counts as
        // a failed verification and not as malformed input.
        EXPECT_FALSE(Call("verifymessage", "[" + strAddr + "," + Quoted(strShort) + "," + Quoted(strMessage) + "]").get_bool());
    }

    const CKey key = NewKey(true);
    const std::string strAddr = Quoted(CBase58Address(key.GetPubKey().GetID()).ToString());
    // Decodes as an address but holds a script hash, from which no key can be compared.
    const std::string strScriptAddr = Quoted(CBase58Address(CScriptID(CScript() << OP_TRUE)).ToString());
    // The signature is empty in the address cases, yet the address error is expected, so the
    // address must be judged first.
    ExpectError(Error("verifymessage", "[\"notanaddress\",\"\",\"m\"]"), -3, "Invalid address");
    ExpectError(Error("verifymessage", "[" + Quoted(std::string(1 << 20, '2')) + ",\"\",\"m\"]"), -3, "Invalid address");
    ExpectError(Error("verifymessage", "[" + strScriptAddr + ",\"\",\"m\"]"), -3, "Address does not refer to key");
    // A digit after the padding character breaks the base64 itself, which raises an error, unlike
    // a decodable signature that does not match.
    ExpectError(Error("verifymessage", "[" + strAddr + ",\"AAA=A\",\"m\"]"), -5, "Malformed base64 encoding");
    EXPECT_EQ(Error("verifymessage", "[" + strAddr + ",\"\"]")["code"].get_int(), -1);
}

TEST_F(AddressCommandsTest, HelpTexts)
{
    // The usage line, then the arguments, the result and the examples, in that order.
    struct Case {
        std::string strName;
        std::string strUsage;
    } cases[] = {
        {"validateaddress", "validateaddress \"zelquentaddress\""},
        {"createmultisig", "createmultisig nrequired [\"key\",...]"},
        {"verifymessage", "verifymessage \"zelquentaddress\" \"signature\" \"message\""},
        {"setmocktime", "setmocktime timestamp"},
    };
    for (const Case& c : cases) {
        const std::string strHelp = RPCLayerTable().HelpText(c.strName);
        // Without a newline, find returns npos and the whole text is compared.
        EXPECT_EQ(strHelp.substr(0, strHelp.find('\n')), c.strUsage);
        // The search for each part starts where the last one was found, so parts that are present
        // but out of order fail.
        size_t nPos = 0;
        const std::vector<std::string> vParts = {"\nArguments:\n", "\nResult:\n", "\nExamples:\n",
                                                 "> zelquent-cli " + c.strName + " ",
                                                 "\"method\": \"" + c.strName + "\""};
        for (const std::string& strPart : vParts) {
            const size_t nFound = strHelp.find(strPart, nPos);
            EXPECT_NE(nFound, std::string::npos) << c.strName << " lacks " << strPart;
            // After a miss the position stays at the last hit. Moving it to npos would make all
            // later parts fail as well.
            if (nFound != std::string::npos)
                nPos = nFound;
        }
    }
}

TEST_F(AddressCommandsTest, SetMockTimeOnlyWhereBlocksAreMinedOnDemand)
{
    Call("setmocktime", "[1000000000]");
    EXPECT_EQ(GetTimeOrMock(), 1000000000);
    // Success returns null. A negative time is accepted and used as it stands, since zero is the
    // value that switches mocking off.
    EXPECT_TRUE(Call("setmocktime", "[-5]").isNull());
    EXPECT_EQ(GetTimeOrMock(), -5);
    Call("setmocktime", "[0]");
    // A lower bound near the real time rules out both values mocked above; the 5 seconds allow for
    // small differences between the clocks.
    EXPECT_GE(GetTimeOrMock(), static_cast<int64_t>(std::time(nullptr)) - 5);
    ExpectError(Error("setmocktime", "[\"1\"]"), -3, "Expected type number, got string");

    // The command depends on the selected network, so the same call that worked above is refused
    // here.
    SelectParams(CBaseChainParams::MAIN);
    ExpectError(Error("setmocktime", "[1000000000]"), -1, "setmocktime for regression testing (-regtest mode) only");
    // The refused call must leave the time unmocked, so the real clock still shows.
    EXPECT_GE(GetTimeOrMock(), static_cast<int64_t>(std::time(nullptr)) - 5);
}

} // namespace
