// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#include "base58.h"
#include "chainparams.h"
#include "core_io.h"
#include "hash.h"
#include "key.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "script/standard.h"
#include "serialize.h"
#include "streams.h"
#include "uint256.h"
#include "utilstrencodings.h"
#include "version.h"

#include "test/util/eccenvironment.h"
#include "test/util/hex.h"

#include <univalue.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {


// Supplies the main network's parameters to the tests that turn script destinations into
// addresses. SetUp runs before each TEST_F on this fixture, so the address prefixes compared there
// come from a known network. The plain TEST cases get no network selection from here.
class CoreIoTest : public ::testing::Test
{
protected:
    void SetUp() override { SelectParams(CBaseChainParams::MAIN); }
};

std::string ScriptHex(const CScript& script) { return BytesToHex(script.begin(), script.end()); }

// Turns "throws, and with this text" into one string comparison. If f returns normally the result
// is "<no error>", which matches none of the expected messages. An exception that isn't a
// std::runtime_error isn't caught here and reaches the test framework as a failure.
std::string RuntimeErrorText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no error>";
}


// Builds the private key from 31 zero bytes and nSeed, so each run gets the same keys and
// addresses. nSeed must not be 0, because zero is not a valid secp256k1 private key. The
// compression flag changes the public key's bytes (33 or 65 of them) and with them its key ID.
CPubKey PubKeyOf(unsigned char nSeed, bool fCompressed = true)
{
    std::vector<unsigned char> vch(32, 0);
    vch[31] = nSeed;
    CKey key;
    key.Set(vch.begin(), vch.end(), fCompressed);
    return key.GetPubKey();
}

// Streaming a byte vector writes the push prefix as well as the data. A 33-byte public key becomes
// 0x21 followed by the key, whereas building the script straight from the bytes would leave them
// to be read as opcodes.
CScript PushOf(const std::vector<unsigned char>& vch)
{
    CScript s;
    s << vch;
    return s;
}

TEST(CoreRead, ParseHashText)
{
    EXPECT_EQ(RuntimeErrorText([] { ParseHashText("xyz", "txid"); }), "txid must be hexadecimal string (not 'xyz')");
    EXPECT_EQ(RuntimeErrorText([] { ParseHashText("", "txid"); }), "txid must be hexadecimal string (not '')");
    // Three valid digits still fail, because an odd count doesn't make whole bytes.
    EXPECT_EQ(RuntimeErrorText([] { ParseHashText("abc", "hash"); }), "hash must be hexadecimal string (not 'abc')");

    // Hash text has its most significant byte first, so the ff at the end is the lowest byte and
    // the value equals 0xff.
    const std::string h64 = "00000000000000000000000000000000000000000000000000000000000000ff";
    EXPECT_EQ(ParseHashText(h64, "x"), uint256(0xff));
    // Short text is aligned to the low end: 62 digits give 31 bytes, and the missing top byte
    // reads back as 00.
    const std::string h62(62, 'f');
    EXPECT_EQ(ParseHashText(h62, "x").GetHex(), "00" + h62);
    // Text that is too long loses digits at the front. Of these 66, the leading "12" is dropped
    // and the last 64 stay.
    const std::string h66 = "12" + std::string(64, 'e');
    EXPECT_EQ(ParseHashText(h66, "x").GetHex(), std::string(64, 'e'));
    EXPECT_EQ(ParseHashText(std::string(64, 'A'), "x").GetHex(), std::string(64, 'a'));
}

TEST(CoreRead, ParseJsonValues)
{
    EXPECT_EQ(ParseHashValue(UniValue(std::string(64, '1')), "blockhash").GetHex(), std::string(64, '1'));
    // A value that is not a string fails as empty text.
    EXPECT_EQ(RuntimeErrorText([] { ParseHashValue(UniValue(5), "blockhash"); }),
              "blockhash must be hexadecimal string (not '')");
    // Plain hex data keeps its written byte order, unlike hash text, which is read from the high
    // end.
    EXPECT_EQ(ParseHexValue(UniValue("00ff10"), "data"), (std::vector<unsigned char>{0x00, 0xff, 0x10}));
    EXPECT_EQ(RuntimeErrorText([] { ParseHexValue(UniValue("0g"), "data"); }),
              "data must be hexadecimal string (not '0g')");
    EXPECT_EQ(RuntimeErrorText([] { ParseHexValue(UniValue(UniValue::VNULL), "data"); }),
              "data must be hexadecimal string (not '')");
}

TEST(CoreRead, ParseScriptTextTable)
{
    const std::string strId(40, 'a');
    // A number up to 16 becomes an opcode, a larger one a little-endian push: 17 gives 01 11, and
    // 1000 (0x03e8) gives 02 e8 03. The sign is the top bit, so -2 is 82. Numbers beyond 64 bits
    // stop at the limit; the negative limit already uses its top bit, so it takes a ninth byte for
    // the sign. A 0x word is inserted raw without a push prefix, which is why the last row writes
    // the length 0x14 itself.
    const struct {
        std::string text;
        const char* hex; // null: a parse error
    } cases[] = {
        {"", ""},
        {" \t\n \n\t", ""},
        // numbers
        {"0", "00"},
        {"-1", "4f"},
        {"16", "60"},
        {"17", "0111"},
        {"-2", "0182"},
        {"1000", "02e803"},
        {"-", "00"},
        {"99999999999999999999", "08ffffffffffffff7f"},
        {"-99999999999999999999", "09000000000000008080"},
        // raw bytes
        {"0xab", "ab"},
        {"0xAB", "ab"},
        {"0x0102 0x03", "010203"},
        {"0x0", nullptr},
        {"0x", nullptr},
        {"0Xab", nullptr},
        {"0xzz", nullptr},
        // quoted data
        {"''", "00"},
        {"'abc'", "03616263"},
        {"'a b'", nullptr},
        {"'", nullptr},
        // opcode names
        {"ADD", "93"},
        {"OP_ADD", "93"},
        {"add", nullptr},
        {"RESERVED", "50"},
        {"NOP2", "b1"},
        {"OP_NOP2", "b1"},
        {"ZEROCOINSPEND", "c2"},
        {"OP_ZEROCOINMINT", "c1"},
        {"OP_ZEROCOINPUBLICSPEND", nullptr},
        {"OP_PUSHDATA1", nullptr},
        {"OP_0", nullptr},
        {"OP_1", nullptr},
        {"OP_INVALIDOPCODE", nullptr},
        {"ADD\r", nullptr},
        {"1 ADD bogus", nullptr},
        // a whole script
        {"DUP HASH160 0x14 0x" + strId + " EQUALVERIFY CHECKSIG", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        // The last row is found by its address, which works only because the loop takes c by
        // reference. Its null hex doesn't mean an error: the expected bytes contain strId and are
        // put together below. A row added after it would take over this special case.
        const bool fLast = &c == &cases[sizeof(cases) / sizeof(cases[0]) - 1];
        if (fLast) {
            EXPECT_EQ(ScriptHex(ParseScriptText(c.text)), "76a914" + strId + "88ac");
        } else if (c.hex == nullptr) {
            EXPECT_EQ(RuntimeErrorText([&] { ParseScriptText(c.text); }), "script parse error");
        } else {
            EXPECT_EQ(ScriptHex(ParseScriptText(c.text)), c.hex);
        }
    }
}

// Names are known exactly for OP_RESERVED and 0x61 to 0xb9, 0xc1 and 0xc2, with and
// without "OP_"; pushes, small numbers and the rest are not.
TEST(CoreRead, ParseScriptTextOpcodeNames)
{
    size_t nNamed = 0;
    // The counter is wider than a byte so that it can pass 0xff and end the loop.
    for (unsigned int op = 0; op <= 0xff; ++op) {
        const std::string strName = GetOpcodeName(static_cast<opcodetype>(op));
        SCOPED_TRACE(strName);
        const bool fNamed = op == 0x50 || (op >= 0x61 && op <= 0xb9) || op == 0xc1 || op == 0xc2;
        if (!fNamed) {
            // The small numbers are named by their digits, which parse as numbers.
            if (strName.compare(0, 3, "OP_") == 0) {
                EXPECT_EQ(RuntimeErrorText([&] { ParseScriptText(strName); }), "script parse error");
            }
            continue;
        }
        ++nNamed;
        const std::string strHex = BytesToHex(std::vector<unsigned char>{static_cast<unsigned char>(op)});
        // The calls below cut off three characters, so the test stops here if they are not the
        // prefix.
        ASSERT_EQ(strName.compare(0, 3, "OP_"), 0);
        EXPECT_EQ(ScriptHex(ParseScriptText(strName)), strHex);
        EXPECT_EQ(ScriptHex(ParseScriptText(strName.substr(3))), strHex);
    }
    // 0x61 to 0xb9 are 89 opcodes; with 0x50, 0xc1 and 0xc2 that makes 92.
    EXPECT_EQ(nNamed, 92u);
}

// One input with a real previous output, so it is not taken for a coinbase. The fields hold
// different values, so a mix-up between them shows in the decoded or printed result.
CMutableTransaction SpendingTx()
{
    CMutableTransaction tx;
    tx.nVersion = 1;
    tx.vin.push_back(CTxIn(uint256(7), 3, ScriptFromHex("0102"), 0xfffffffe));
    tx.vout.push_back(CTxOut(5000, ScriptFromHex("51")));
    tx.nLockTime = 42;
    return tx;
}

TEST(CoreRead, DecodeHexTx)
{
    const CTransaction txIn(SpendingTx());
    const std::string hex = SerializedHex(txIn);

    CTransaction tx;
    ASSERT_TRUE(DecodeHexTx(tx, hex));
    EXPECT_EQ(tx.GetHash(), txIn.GetHash());
    EXPECT_EQ(EncodeHexTx(tx), hex);

    // Extra bytes are ignored, and the hash covers only what was read.
    CTransaction txExtra;
    ASSERT_TRUE(DecodeHexTx(txExtra, hex + "deadbeef"));
    EXPECT_EQ(txExtra.GetHash(), txIn.GetHash());
    const std::vector<unsigned char> vch = HexToBytes(hex);
    // vch comes from the hex without the four added bytes, so equal hashes show that they had no
    // part in the decoded transaction.
    EXPECT_EQ(txExtra.GetHash(), Hash(vch.begin(), vch.end()));

    // The 20-digit case holds ten bytes: four of version, one input count and only five of the
    // 32-byte previous hash. In the last case fd0100 spells the count 1 in three bytes where one
    // would do.
    CTransaction txBad;
    EXPECT_FALSE(DecodeHexTx(txBad, hex.substr(0, hex.size() - 1))); // odd length
    EXPECT_FALSE(DecodeHexTx(txBad, hex.substr(0, 20)));               // ends inside the input
    EXPECT_FALSE(DecodeHexTx(txBad, ""));
    EXPECT_FALSE(DecodeHexTx(txBad, "zz"));
    // A non-canonical input count.
    EXPECT_FALSE(DecodeHexTx(txBad, "01000000fd0100"));
}

TEST(CoreRead, DecodeHexBlkReadsCheckpointFromVersion4)
{
    CMutableTransaction coinbase;
    coinbase.vin.push_back(CTxIn(COutPoint(), ScriptFromHex("0401")));
    coinbase.vout.push_back(CTxOut(50, ScriptFromHex("51")));

    // Versions 3 and 4 lie on either side of the change in header layout.
    for (int32_t nVersion : {3, 4}) {
        SCOPED_TRACE(nVersion);
        CBlock block;
        block.nVersion = nVersion;
        block.nTime = 1600000000;
        block.nNonce = 9;
        // Set for both versions, but version 3 doesn't serialize it, so the decoded block must
        // come back with a zero checkpoint there.
        block.nAccumulatorCheckpoint = uint256(0x1234);
        block.vtx.push_back(CTransaction(coinbase));
        const std::string hex = SerializedHex(block);
        // 80 header bytes below version 4, 112 from it on; then one transaction.
        EXPECT_EQ(hex.size() / 2, (nVersion > 3 ? 112u : 80u) + 1 + SerializedHex(block.vtx[0]).size() / 2);

        CBlock out;
        // The extra zero byte shows that trailing data is tolerated for blocks too.
        ASSERT_TRUE(DecodeHexBlk(out, hex + "00"));
        EXPECT_EQ(out.nVersion, nVersion);
        EXPECT_EQ(out.nNonce, 9u);
        ASSERT_EQ(out.vtx.size(), 1u);
        EXPECT_EQ(out.vtx[0].GetHash(), block.vtx[0].GetHash());
        EXPECT_EQ(out.nAccumulatorCheckpoint, nVersion > 3 ? uint256(0x1234) : uint256());
        // 150 digits are 75 bytes, which end inside the header in both layouts.
        EXPECT_FALSE(DecodeHexBlk(out, hex.substr(0, 150)));
    }
}

TEST_F(CoreIoTest, EmptyTransactionJson)
{
    CMutableTransaction mtx;
    // Version is signed and lock time unsigned. These extremes would print differently if either
    // were converted through the other kind.
    mtx.nVersion = -1;
    mtx.nLockTime = 0xffffffff;
    const CTransaction tx(mtx);
    UniValue entry(UniValue::VOBJ);
    // A null block hash leaves out the "blockhash" key, as the key list below shows.
    TxFieldsToJSON(tx, uint256(), entry);
    EXPECT_EQ(entry.getKeys(), (std::vector<std::string>{"txid", "version", "size", "locktime", "vin", "vout", "hex"}));
    // Four bytes of version, one for each of the two empty counts and four of lock time make 10.
    EXPECT_EQ(entry["size"].write(), "10");
    EXPECT_EQ(entry["hex"].get_str().size(), 20u);
    EXPECT_EQ(entry["hex"].get_str(), EncodeHexTx(tx));
    EXPECT_EQ(entry["version"].write(), "-1");
    EXPECT_EQ(entry["locktime"].write(), "4294967295");
    EXPECT_EQ(entry["vin"].write(), "[]");
    EXPECT_EQ(entry["vout"].write(), "[]");
    EXPECT_EQ(entry["txid"].get_str(), tx.GetHash().GetHex());

    // Keys go after those already there; a non-object gets nothing.
    UniValue pre(UniValue::VOBJ);
    pre.pushKV("confirmations", 3);
    TxFieldsToJSON(tx, uint256(1), pre);
    EXPECT_EQ(pre.getKeys().front(), "confirmations");
    EXPECT_EQ(pre["blockhash"].get_str(), uint256(1).GetHex());
    // "confirmations" is key 0 and "txid" to "vout" are 1 to 6, so the block hash comes at 7,
    // ahead of "hex".
    EXPECT_EQ(pre.getKeys()[7], "blockhash");
    UniValue arr(UniValue::VARR);
    TxFieldsToJSON(tx, uint256(1), arr);
    ScriptPubKeyFieldsToJSON(CScript(), arr, true);
    EXPECT_EQ(arr.write(), "[]");
}

TEST_F(CoreIoTest, InputForms)
{
    CMutableTransaction coinbase;
    coinbase.vin.push_back(CTxIn(COutPoint(), ScriptFromHex("03abcdef"), 0xffffffff));
    coinbase.vout.push_back(CTxOut(100000000, CScript()));
    UniValue entry(UniValue::VOBJ);
    TxFieldsToJSON(CTransaction(coinbase), uint256(), entry);
    EXPECT_EQ(entry["vin"].write(), "[{\"coinbase\":\"03abcdef\",\"sequence\":4294967295}]");

    // A null previous output with a zerocoin mint beside it is no coinbase.
    CMutableTransaction mint = coinbase;
    // Only the output changes; the input is still the coinbase's. It is now printed in the
    // ordinary form, with the null outpoint's index showing as 4294967295.
    mint.vout[0].scriptPubKey = ScriptFromHex("c1" + std::string(20, '0'));
    UniValue entryMint(UniValue::VOBJ);
    TxFieldsToJSON(CTransaction(mint), uint256(), entryMint);
    EXPECT_EQ(entryMint["vin"].write(), "[{\"txid\":\"" + std::string(64, '0') +
                                            "\",\"vout\":4294967295,\"scriptSig\":{\"asm\":\"" +
                                            ScriptFromHex("03abcdef").ToString() +
                                            "\",\"hex\":\"03abcdef\"},\"sequence\":4294967295}]");

    const CTransaction spend(SpendingTx());
    UniValue entrySpend(UniValue::VOBJ);
    TxFieldsToJSON(spend, uint256(), entrySpend);
    const UniValue& in = entrySpend["vin"][0];
    EXPECT_EQ(in.getKeys(), (std::vector<std::string>{"txid", "vout", "scriptSig", "sequence"}));
    EXPECT_EQ(in["txid"].get_str(), uint256(7).GetHex());
    EXPECT_EQ(in["vout"].write(), "3");
    EXPECT_EQ(in["sequence"].write(), "4294967294");
    EXPECT_EQ(entrySpend["size"].write(), std::to_string(entrySpend["hex"].get_str().size() / 2));
}

TEST_F(CoreIoTest, OutputValuesAndScriptTypes)
{
    // key3 is uncompressed, so the multisig row also checks that an address is derived from a key
    // in the form the script holds.
    const CPubKey key1 = PubKeyOf(1), key2 = PubKeyOf(2), key3 = PubKeyOf(3, false);
    const CKeyID keyID = key1.GetID();
    const CScript redeem = GetScriptForMultisig(2, {key1, key2, key3});
    const CScriptID scriptID(Hash160(redeem.begin(), redeem.end()));

    // A pay-to-pubkey script holds the key itself, yet its reported address is that of the key's
    // hash, so its row expects the same keyID as the pay-to-key-hash row.
    CScript p2pk = PushOf(std::vector<unsigned char>(key1.begin(), key1.end()));
    p2pk << OP_CHECKSIG;
    CScript nulldata;
    nulldata << OP_RETURN << std::vector<unsigned char>{0xde, 0xad};

    // Amounts are in units of 0.00000001 and print with at least two decimals: 150000000 gives
    // "1.50" and 5 gives "0.00000005". The order of the rows matters, since the first one's
    // address is decoded again after the loop.
    const struct {
        CAmount nValue;
        CScript script;
        const char* pszValue;
        const char* pszType;
        int nReqSigs; // 0: no "reqSigs" and no "addresses"
        std::vector<CDestination> addresses;
    } outs[] = {
        {100000000, GetScriptForDestination(keyID), "1.00", "pubkeyhash", 1, {keyID}},
        {1, GetScriptForDestination(scriptID), "0.00000001", "scripthash", 1, {scriptID}},
        {150000000, p2pk, "1.50", "pubkey", 1, {keyID}},
        {-1, redeem, "-0.00000001", "multisig", 2, {key1.GetID(), key2.GetID(), key3.GetID()}},
        {0, nulldata, "0.00", "nulldata", 0, {}},
        {5, ScriptFromHex("51"), "0.00000005", "nonstandard", 0, {}},
        {1000000000, ScriptFromHex("c1" + std::string(40, '1')), "10.00", "zerocoinmint", 0, {}},
    };

    CMutableTransaction mtx = SpendingTx();
    // Drops the helper's own output so that output i corresponds to outs[i].
    mtx.vout.clear();
    for (const auto& o : outs)
        mtx.vout.push_back(CTxOut(o.nValue, o.script));
    const CTransaction tx(mtx);
    UniValue entry(UniValue::VOBJ);
    TxFieldsToJSON(tx, uint256(), entry);
    // Stops the test on a mismatch, because the loop below uses the output index on outs.
    ASSERT_EQ(entry["vout"].size(), sizeof(outs) / sizeof(outs[0]));
    EXPECT_EQ(entry["size"].write(), std::to_string(entry["hex"].get_str().size() / 2));

    for (size_t i = 0; i < entry["vout"].size(); ++i) {
        const auto& o = outs[i];
        SCOPED_TRACE(o.pszType);
        const UniValue& out = entry["vout"][i];
        EXPECT_EQ(out.getKeys(), (std::vector<std::string>{"value", "n", "scriptPubKey"}));
        EXPECT_EQ(out["value"].write(), o.pszValue);
        EXPECT_EQ(out["n"].write(), std::to_string(i));
        const UniValue& spk = out["scriptPubKey"];
        EXPECT_EQ(spk["asm"].get_str(), o.script.ToString());
        EXPECT_EQ(spk["hex"].get_str(), ScriptHex(o.script));
        EXPECT_EQ(spk["type"].get_str(), o.pszType);
        if (o.nReqSigs == 0) {
            EXPECT_EQ(spk.getKeys(), (std::vector<std::string>{"asm", "hex", "type"}));
            continue;
        }
        EXPECT_EQ(spk.getKeys(), (std::vector<std::string>{"asm", "hex", "reqSigs", "type", "addresses"}));
        EXPECT_EQ(spk["reqSigs"].write(), std::to_string(o.nReqSigs));
        ASSERT_EQ(spk["addresses"].size(), o.addresses.size());
        for (size_t j = 0; j < o.addresses.size(); ++j)
            EXPECT_EQ(spk["addresses"][j].get_str(), CBase58Address(o.addresses[j]).ToString());
    }
    // The pay-to-key-hash address carries this network's key prefix.
    CBase58Address addr(entry["vout"][0]["scriptPubKey"]["addresses"][0].get_str());
    CKeyID idOut;
    // Reading a key ID succeeds only for an address with the key prefix, so this also tells it
    // from a script address.
    ASSERT_TRUE(addr.GetKeyID(idOut));
    EXPECT_EQ(idOut, keyID);

    // Without hex.
    UniValue spk(UniValue::VOBJ);
    ScriptPubKeyFieldsToJSON(nulldata, spk, false);
    EXPECT_EQ(spk.getKeys(), (std::vector<std::string>{"asm", "type"}));
}

TEST(CoreWrite, FormatScriptText)
{
    const std::string strId = "00112233445566778899aabbccddeeff00112233";
    // A complete push prints as two words, prefix and data: 4c02abcd gives 0x4c02 0xabcd. When the
    // data is cut short, as in 4c050102 with two of five bytes, the rest of the script becomes a
    // single raw word. Some opcodes print as hex although the parser knows a name for them, such
    // as 0x50 and 0xb0.
    const struct {
        std::string hex;
        std::string text;
    } cases[] = {
        {"", ""},
        {"76a914" + strId + "88ac", "DUP HASH160 0x14 0x" + strId + " EQUALVERIFY CHECKSIG"},
        {"0051604f", "0 1 16 -1"},
        {"50", "0x50"},
        {"4c00", "0x4c00"},
        {"4c050102", "0x4c050102"},
        {"4c0501", "0x4c0501"},
        {"4c02abcd", "0x4c02 0xabcd"},
        {"61b0b9c1ff", "NOP 0xb0 0xb9 0xc1 0xff"},
        {"93ae02", "ADD CHECKMULTISIG 0x02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(FormatScriptText(ScriptFromHex(c.hex)), c.text);
    }
    // Parsing the text gives the script back.
    const CScript p2pkh = ScriptFromHex("76a914" + strId + "88ac");
    // This works because the parser inserts 0x words unchanged: 0x14 and the 20 bytes after it
    // join up into the original push.
    EXPECT_EQ(ParseScriptText(FormatScriptText(p2pkh)), p2pkh);
}

} // namespace
