// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#include "script/standard.h"

#include "pubkey.h"
#include "script/script.h"
#include "test/util/options.h"
#include "util.h"
#include "utilstrencodings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Solver hands back its results as vectors of these byte strings, so keys, hashes and the multisig
// counts are all compared in this one form.
typedef std::vector<unsigned char> valtype;

// Key-shaped byte strings: only the header and the length matter to the templates.
valtype CompressedKeyBytes(unsigned char fill) { valtype v(33, fill); v[0] = 0x02; return v; }
valtype UncompressedKeyBytes(unsigned char fill) { valtype v(65, fill); v[0] = 0x04; return v; }

// Takes the script bytes exactly as spelled in hex. operator<< picks the push encoding itself and
// completes each push, so truncated pushes and a needless OP_PUSHDATA1 can only be written this
// way.
CScript Raw(const std::string& hex)
{
    const valtype v = HexToBytes(hex);
    return CScript(v.begin(), v.end());
}

// The counts m and n are independent of nKeys, so a script can claim more or fewer keys than it
// holds: MultisigScript(OP_1, 2, OP_3) pushes two keys and says three. Key i is filled with i + 1,
// which keeps the keys distinct.
CScript MultisigScript(opcodetype m, size_t nKeys, opcodetype n)
{
    CScript s;
    s << m;
    for (size_t i = 0; i < nKeys; i++)
        s << CompressedKeyBytes(static_cast<unsigned char>(i + 1));
    s << n << OP_CHECKMULTISIG;
    return s;
}

// The result has exactly nTotal bytes only while the data is 76 to 255 bytes long, the range for
// which operator<< uses OP_PUSHDATA1. For 83 the data is 80 bytes: 1 + 2 + 80 = 83. Shorter data
// gets a one-byte prefix and ends one byte short, and an nTotal below 3 would wrap around.
CScript NullDataOfSize(size_t nTotal)
{
    CScript s;
    s << OP_RETURN;
    // OP_RETURN, then one OP_PUSHDATA1 push (two prefix bytes) filling the rest.
    s << valtype(nTotal - 3, 0xab);
    return s;
}

// nTotal must be at least 1, because the first byte is overwritten with the opcode. The filler
// does not have to parse: read as an opcode, 0x33 pushes 51 bytes, so in a 150-byte mint the third
// such push runs past the end, and the template still has to match.
CScript MintOfSize(size_t nTotal)
{
    CScript s;
    s.assign(nTotal, 0x33);
    s[0] = OP_ZEROCOINMINT;
    return s;
}

const valtype HASH20(20, 0x5c);

TEST(Solver, StandardTemplates)
{
    // Both results are reused by the calls below, so each successful match must replace what the
    // one before it left.
    TxnOutType type;
    std::vector<valtype> vSolutions;

    const valtype key33 = CompressedKeyBytes(7);
    const valtype key65 = UncompressedKeyBytes(8);
    for (const valtype& key : {key33, key65}) {
        ASSERT_TRUE(Solver(CScript() << key << OP_CHECKSIG, type, vSolutions));
        EXPECT_EQ(type, TX_PUBKEY);
        EXPECT_EQ(vSolutions, std::vector<valtype>{key});
    }

    ASSERT_TRUE(Solver(CScript() << OP_DUP << OP_HASH160 << HASH20 << OP_EQUALVERIFY << OP_CHECKSIG, type, vSolutions));
    EXPECT_EQ(type, TX_PUBKEYHASH);
    EXPECT_EQ(vSolutions, std::vector<valtype>{HASH20});

    ASSERT_TRUE(Solver(CScript() << OP_HASH160 << HASH20 << OP_EQUAL, type, vSolutions));
    EXPECT_EQ(type, TX_SCRIPTHASH);
    EXPECT_EQ(vSolutions, std::vector<valtype>{HASH20});

    // The solutions come back in script order: m, the keys, then n. With three keys that makes 1 +
    // 3 + 1 = 5 entries, the last at index 4.
    const CScript multisig = CScript() << OP_2 << key33 << key65 << CompressedKeyBytes(9) << OP_3 << OP_CHECKMULTISIG;
    ASSERT_TRUE(Solver(multisig, type, vSolutions));
    EXPECT_EQ(type, TX_MULTISIG);
    // ASSERT stops the test here on a wrong size, so the indexing below stays in range.
    ASSERT_EQ(vSolutions.size(), 5u);
    // The count arrives as its number, a single byte 2, and not as the byte of the opcode OP_2,
    // which is 0x52.
    EXPECT_EQ(vSolutions[0], valtype{2});
    EXPECT_EQ(vSolutions[1], key33);
    EXPECT_EQ(vSolutions[2], key65);
    EXPECT_EQ(vSolutions[4], valtype{3});

    vSolutions.assign(3, valtype{1}); // stale content is dropped
    ASSERT_TRUE(Solver(CScript() << OP_RETURN << valtype{1, 2, 3}, type, vSolutions));
    EXPECT_EQ(type, TX_NULL_DATA);
    EXPECT_TRUE(vSolutions.empty());

    ASSERT_TRUE(Solver(MintOfSize(150), type, vSolutions));
    EXPECT_EQ(type, TX_ZEROCOINMINT);
    ASSERT_EQ(vSolutions.size(), 1u);
    // The solution is two bytes shorter than the script: 150 - 2 = 148.
    EXPECT_EQ(vSolutions[0].size(), 148u);
}

// The return value and the type are expected separately because a failed match can still name a
// type: a multisig with wrong counts or an oversized mint gives false together with its own type.
struct SolverCase {
    const char* name;
    CScript script;
    bool fSolved;
    TxnOutType type;
};

TEST(Solver, NearMisses)
{
    const valtype key = CompressedKeyBytes(3);
    // These bytes are OP_DUP, OP_HASH160, OP_PUSHDATA1 and the length 20. operator<< would push 20
    // bytes with the single byte 0x14, so the longer prefix is written by hand and the hash
    // appended unprefixed.
    CScript p2pkhPushData1 = Raw("76a94c14");
    p2pkhPushData1.insert(p2pkhPushData1.end(), HASH20.begin(), HASH20.end());
    p2pkhPushData1 << OP_EQUALVERIFY << OP_CHECKSIG;
    // The same detour through OP_PUSHDATA1 makes 1 + 2 + 20 + 1 = 24 bytes instead of 23. The
    // pubkeyhash form above still matches because its template compares the pushed data, while the
    // scripthash form depends on the exact bytes.
    CScript p2shPushData1 = Raw("a94c14"); // 24 bytes: not the exact P2SH form
    p2shPushData1.insert(p2shPushData1.end(), HASH20.begin(), HASH20.end());
    p2shPushData1 << OP_EQUAL;

    // Neighbouring rows fix both sides of a limit, such as keys of 32 and 66 bytes failing where
    // 34 passes. In "21020304ac" the prefix 0x21 announces 33 bytes but four follow, so the final
    // 0xac is part of the unfinished push and not an OP_CHECKSIG. In the multisig row with
    // OP_PUSHDATA1, 0x22 is 34, matching the 68 hex digits. Wrong counts keep TX_MULTISIG, while a
    // wrong shape gives TX_NONSTANDARD.
    const SolverCase cases[] = {
        {"empty", CScript(), false, TX_NONSTANDARD},
        {"only OP_CHECKSIG", CScript() << OP_CHECKSIG, false, TX_NONSTANDARD},
        {"key without OP_CHECKSIG", CScript() << key, false, TX_NONSTANDARD},
        {"32-byte key", CScript() << valtype(32, 2) << OP_CHECKSIG, false, TX_NONSTANDARD},
        {"66-byte key", CScript() << valtype(66, 4) << OP_CHECKSIG, false, TX_NONSTANDARD},
        {"34-byte key still matches", CScript() << valtype(34, 2) << OP_CHECKSIG, true, TX_PUBKEY},
        {"pubkey with trailing OP_NOP", CScript() << key << OP_CHECKSIG << OP_NOP, false, TX_NONSTANDARD},
        {"truncated push", Raw("4c"), false, TX_NONSTANDARD},
        {"truncated key push", Raw("21020304ac"), false, TX_NONSTANDARD},
        {"19-byte hash", CScript() << OP_DUP << OP_HASH160 << valtype(19, 1) << OP_EQUALVERIFY << OP_CHECKSIG, false,
         TX_NONSTANDARD},
        {"21-byte hash", CScript() << OP_DUP << OP_HASH160 << valtype(21, 1) << OP_EQUALVERIFY << OP_CHECKSIG, false,
         TX_NONSTANDARD},
        {"hash with OP_EQUAL", CScript() << OP_DUP << OP_HASH160 << HASH20 << OP_EQUAL << OP_CHECKSIG, false,
         TX_NONSTANDARD},
        {"pubkeyhash with OP_PUSHDATA1", p2pkhPushData1, true, TX_PUBKEYHASH},
        {"scripthash with OP_EQUALVERIFY", CScript() << OP_HASH160 << HASH20 << OP_EQUALVERIFY, false, TX_NONSTANDARD},
        {"scripthash with OP_PUSHDATA1", p2shPushData1, false, TX_NONSTANDARD},
        {"OP_RETURN alone", CScript() << OP_RETURN, true, TX_NULL_DATA},
        {"OP_RETURN then OP_NOP", CScript() << OP_RETURN << OP_NOP, false, TX_NONSTANDARD},
        {"OP_RETURN then truncated push", Raw("6a4c"), false, TX_NONSTANDARD},
        {"1-of-4 passes", MultisigScript(OP_1, 4, OP_4), true, TX_MULTISIG},
        {"16-of-16 passes", MultisigScript(OP_16, 16, OP_16), true, TX_MULTISIG},
        {"2-of-1", MultisigScript(OP_2, 1, OP_1), false, TX_MULTISIG},
        {"0-of-1", MultisigScript(OP_0, 1, OP_1), false, TX_MULTISIG},
        {"n says 3, two keys", MultisigScript(OP_1, 2, OP_3), false, TX_MULTISIG},
        {"17 keys, n 16", MultisigScript(OP_1, 17, OP_16), false, TX_MULTISIG},
        {"no keys", MultisigScript(OP_1, 0, OP_1), false, TX_MULTISIG},
        {"count as data push", CScript() << valtype{1} << key << OP_1 << OP_CHECKMULTISIG, false, TX_NONSTANDARD},
        {"non-key item among keys", CScript() << OP_1 << key << valtype(20, 1) << OP_2 << OP_CHECKMULTISIG, false,
         TX_NONSTANDARD},
        {"multisig with OP_CHECKMULTISIGVERIFY", CScript() << OP_1 << key << OP_1 << OP_CHECKMULTISIGVERIFY, false,
         TX_NONSTANDARD},
        // Only the length of a key push counts, not its header or the push opcode.
        {"34-byte key by OP_PUSHDATA1", Raw("514c22" + std::string(68, '0') + "51ae"), true, TX_MULTISIG},
        // The placeholder bytes are wildcards only on the template side.
        {"placeholder for the key", Raw("feac"), false, TX_NONSTANDARD},
        {"placeholder for the hash", Raw("76a9fd88ac"), false, TX_NONSTANDARD},
        {"placeholders for the counts", CScript() << static_cast<opcodetype>(0xfa) << key
                                                  << static_cast<opcodetype>(0xfa) << OP_CHECKMULTISIG,
         false, TX_NONSTANDARD},
        {"placeholder for the keys", Raw("51fb51ae"), false, TX_NONSTANDARD},
        {"mint of 151 bytes", MintOfSize(151), false, TX_ZEROCOINMINT},
        {"mint of one byte", MintOfSize(1), true, TX_ZEROCOINMINT},
    };

    for (const SolverCase& c : cases) {
        // All rows share the checks below, so a failure message needs the row's name to tell which
        // script it was.
        SCOPED_TRACE(c.name);
        // Starting from a type other than TX_NONSTANDARD means that the rows expecting
        // TX_NONSTANDARD pass only if Solver writes it.
        TxnOutType type = TX_NULL_DATA;
        std::vector<valtype> vSolutions;
        EXPECT_EQ(Solver(c.script, type, vSolutions), c.fSolved);
        EXPECT_EQ(type, c.type);
        // Multisig is left out because its failures keep the solutions. The oversized mint stays
        // in: it reports its type but must leave nothing behind.
        if (!c.fSolved && c.type != TX_MULTISIG) {
            EXPECT_TRUE(vSolutions.empty());
        }
    }

    // A failed multisig keeps its solutions for the callers that show the type.
    TxnOutType type;
    std::vector<valtype> vSolutions;
    EXPECT_FALSE(Solver(MultisigScript(OP_2, 1, OP_1), type, vSolutions));
    // The three entries are m, the single key and n, so front() is 2 and back() is 1 although
    // 2-of-1 is rejected.
    ASSERT_EQ(vSolutions.size(), 3u);
    EXPECT_EQ(vSolutions.front(), valtype{2});
    EXPECT_EQ(vSolutions.back(), valtype{1});

    // The one-byte mint yields an empty solution rather than reading past the script.
    ASSERT_TRUE(Solver(MintOfSize(1), type, vSolutions));
    ASSERT_EQ(vSolutions.size(), 1u);
    EXPECT_TRUE(vSolutions[0].empty());
}

// IsStandard is narrower than Solver: the 1-of-4 multisig that Solver accepts is refused here, and
// null data has a size limit on top of its template.
TEST(Standard, OutputStandardness)
{
    struct {
        const char* name;
        CScript script;
        bool fStandard;
    } cases[] = {
        {"empty", CScript(), false},
        {"OP_RETURN alone", CScript() << OP_RETURN, true},
        {"null data of 83 bytes", NullDataOfSize(83), true},
        {"null data of 84 bytes", NullDataOfSize(84), false},
        {"1-of-3", MultisigScript(OP_1, 3, OP_3), true},
        {"3-of-3", MultisigScript(OP_3, 3, OP_3), true},
        {"1-of-4", MultisigScript(OP_1, 4, OP_4), false},
        {"2-of-1", MultisigScript(OP_2, 1, OP_1), false},
        {"pubkeyhash", GetScriptForDestination(CKeyID(uint160(HASH20))), true},
        {"mint", MintOfSize(40), true},
        {"oversized mint", MintOfSize(151), false},
    };
    // The two null data rows sit on either side of the limit, so the helper's size arithmetic is
    // checked before they are relied on.
    ASSERT_EQ(NullDataOfSize(83).size(), 83u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TxnOutType type;
        EXPECT_EQ(IsStandard(c.script, type), c.fStandard);
    }

    TxnOutType type;
    ParseArgs({"-datacarrier=0"});
    // The bare OP_RETURN passed in the table above, so the option alone makes the difference. The
    // type is still reported along with the refusal.
    EXPECT_FALSE(IsStandard(CScript() << OP_RETURN, type));
    EXPECT_EQ(type, TX_NULL_DATA);
    // An empty argument list drops the option again. The check with the raised limit below needs
    // null data to be allowed.
    ParseArgs({});

    // The limit is a global that other tests read too, so it is put back at the end. EXPECT_TRUE
    // does not leave the function on failure, so the restoring line is still reached.
    const unsigned nSaved = nDatacarrierSizeLimit;
    nDatacarrierSizeLimit = 84;
    EXPECT_TRUE(IsStandard(NullDataOfSize(84), type));
    nDatacarrierSizeLimit = nSaved;
}

TEST(Standard, ExtractDestination)
{
    const valtype key = CompressedKeyBytes(5);
    // A script that pays to a bare key gives the key's hash as its destination, the same kind of
    // destination a pubkeyhash script has.
    const CKeyID keyID = CPubKey(key).GetID();
    CDestination dest;

    ASSERT_TRUE(ExtractDestination(CScript() << key << OP_CHECKSIG, dest));
    EXPECT_TRUE(dest == CDestination(keyID));

    // 34 bytes fit the template but are no key encoding; the destination is untouched.
    EXPECT_FALSE(ExtractDestination(CScript() << valtype(34, 2) << OP_CHECKSIG, dest));
    EXPECT_TRUE(dest == CDestination(keyID));

    ASSERT_TRUE(ExtractDestination(GetScriptForDestination(CScriptID(uint160(HASH20))), dest));
    EXPECT_TRUE(dest == CDestination(CScriptID(uint160(HASH20))));

    // Even a 1-of-1 multisig has no single destination; its keys are listed by ExtractDestinations
    // instead.
    EXPECT_FALSE(ExtractDestination(MultisigScript(OP_1, 1, OP_1), dest));
    EXPECT_FALSE(ExtractDestination(CScript() << OP_RETURN, dest));
    EXPECT_FALSE(ExtractDestination(MintOfSize(10), dest));
    // After three failures dest still holds the script hash from the last success, so callers must
    // go by the return value and not by dest.
    EXPECT_TRUE(dest == CDestination(CScriptID(uint160(HASH20))));
}

TEST(Standard, ExtractDestinations)
{
    TxnOutType type;
    std::vector<CDestination> dests;
    // No script can require -1 signatures, so the first call has to set the value itself.
    int nRequired = -1;

    // The 65-byte item with header 0x05 is key-sized but no valid encoding: skipped.
    valtype badKey(65, 1);
    badKey[0] = 0x05;
    const valtype key1 = CompressedKeyBytes(1);
    const valtype key2 = UncompressedKeyBytes(2);
    const CScript multisig = CScript() << OP_2 << key1 << badKey << key2 << OP_3 << OP_CHECKMULTISIG;
    ASSERT_TRUE(ExtractDestinations(multisig, type, dests, nRequired));
    EXPECT_EQ(type, TX_MULTISIG);
    // The requirement comes from the script's own count and is not lowered for the skipped key:
    // two of three keys are listed and two signatures are still needed.
    EXPECT_EQ(nRequired, 2);
    ASSERT_EQ(dests.size(), 2u);
    EXPECT_TRUE(dests[0] == CDestination(CPubKey(key1).GetID()));
    EXPECT_TRUE(dests[1] == CDestination(CPubKey(key2).GetID()));

    ASSERT_TRUE(ExtractDestinations(GetScriptForDestination(CKeyID(uint160(HASH20))), type, dests, nRequired));
    EXPECT_EQ(type, TX_PUBKEYHASH);
    EXPECT_EQ(nRequired, 1);
    // The vector held two entries from the multisig, so a size of one shows that it is cleared and
    // not appended to.
    ASSERT_EQ(dests.size(), 1u);

    // Failures still report how far the match got.
    EXPECT_FALSE(ExtractDestinations(MultisigScript(OP_2, 1, OP_1), type, dests, nRequired));
    EXPECT_EQ(type, TX_MULTISIG);
    EXPECT_TRUE(dests.empty());
    EXPECT_FALSE(ExtractDestinations(MintOfSize(151), type, dests, nRequired));
    EXPECT_EQ(type, TX_ZEROCOINMINT);
    EXPECT_FALSE(ExtractDestinations(CScript() << OP_RETURN, type, dests, nRequired));
    EXPECT_EQ(type, TX_NULL_DATA);
    EXPECT_FALSE(ExtractDestinations(CScript() << OP_NOP, type, dests, nRequired));
    EXPECT_EQ(type, TX_NONSTANDARD);

    // Multisig with no valid key at all finds nothing.
    EXPECT_FALSE(ExtractDestinations(CScript() << OP_1 << badKey << OP_1 << OP_CHECKMULTISIG, type, dests, nRequired));
    // The template matches because the item has the length of a key, so the type is set before the
    // lack of usable keys makes the call fail.
    EXPECT_EQ(type, TX_MULTISIG);
}

TEST(Standard, ScriptsForDestinations)
{
    const std::string strId = BytesToHex(HASH20);
    const CScript p2pkh = GetScriptForDestination(CKeyID(uint160(HASH20)));
    const CScript p2sh = GetScriptForDestination(CScriptID(uint160(HASH20)));
    // 0x14 is the direct push of the 20 hash bytes, between OP_DUP OP_HASH160 and OP_EQUALVERIFY
    // OP_CHECKSIG.
    EXPECT_EQ(BytesToHex(p2pkh), "76a914" + strId + "88ac");
    EXPECT_EQ(BytesToHex(p2sh), "a914" + strId + "87");
    EXPECT_TRUE(GetScriptForDestination(CNoDestination()).empty());

    TxnOutType type;
    std::vector<valtype> vSolutions;
    // The built scripts go back through Solver, so the builder and the templates cannot drift
    // apart unnoticed.
    ASSERT_TRUE(Solver(p2pkh, type, vSolutions));
    EXPECT_EQ(type, TX_PUBKEYHASH);
    EXPECT_EQ(vSolutions[0], HASH20);
    ASSERT_TRUE(Solver(p2sh, type, vSolutions));
    EXPECT_EQ(type, TX_SCRIPTHASH);
    EXPECT_EQ(vSolutions[0], HASH20);

    // Each key as one push in order; an invalid key as empty data.
    const valtype key1 = CompressedKeyBytes(1);
    const valtype key2 = UncompressedKeyBytes(2);
    const CScript multisig = GetScriptForMultisig(2, {CPubKey(key1), CPubKey(key2), CPubKey()});
    // The prefixes 0x21 and 0x41 push 33 and 65 bytes. The invalid key becomes the single byte 00
    // but still counts, so n is 0x53, OP_3.
    EXPECT_EQ(BytesToHex(multisig), "5221" + BytesToHex(key1) + "41" + BytesToHex(key2) + "0053ae");
    // With no keys both counts are OP_0, byte 00, followed by OP_CHECKMULTISIG.
    EXPECT_EQ(BytesToHex(GetScriptForMultisig(0, {})), "0000ae");
}

// Destinations compare by kind first and by value only within one kind, which is the order they
// take as keys of a sorted container.
TEST(Standard, DestinationOrder)
{
    const CDestination none;
    const CDestination keyLow = CKeyID(uint160(1));
    const CDestination keyHigh = CKeyID(uint160(2));
    const CDestination script = CScriptID(uint160(0));
    EXPECT_EQ(none.which(), 0);
    EXPECT_TRUE(none < keyLow);
    EXPECT_TRUE(keyLow < keyHigh);
    // The script hash is 0 and the key hash 2, yet the key sorts first, so the kind outweighs the
    // value.
    EXPECT_TRUE(keyHigh < script);
    EXPECT_FALSE(none < CDestination());
}

TEST(Standard, NamesAndCounts)
{
    // The names stand in the order of the enum's values, since the loop uses the type as the
    // index.
    const char* names[] = {"nonstandard", "pubkey", "pubkeyhash", "scripthash", "multisig", "nulldata", "zerocoinmint"};
    for (int t = 0; t <= TX_ZEROCOINMINT; t++)
        EXPECT_STREQ(GetTxnOutputType(static_cast<TxnOutType>(t)), names[t]);
    // The types run from 0 to 6; a value past the end gives a null pointer, not a text.
    EXPECT_EQ(GetTxnOutputType(static_cast<TxnOutType>(7)), nullptr);

    // Laid out as Solver returns a multisig: m, the keys, n.
    const std::vector<valtype> multisig{valtype{2}, CompressedKeyBytes(1), valtype{1}};
    EXPECT_EQ(CountExpectedSigArgs(TX_PUBKEY, {}), 1);
    EXPECT_EQ(CountExpectedSigArgs(TX_SCRIPTHASH, {}), 1);
    EXPECT_EQ(CountExpectedSigArgs(TX_PUBKEYHASH, {}), 2);
    // Two signatures plus the extra item that OP_CHECKMULTISIG takes off the stack: 2 + 1 = 3.
    EXPECT_EQ(CountExpectedSigArgs(TX_MULTISIG, multisig), 3);
    EXPECT_EQ(CountExpectedSigArgs(TX_MULTISIG, {}), -1);
    // The count is read from the first solution, so a missing or empty one gives -1 instead of a
    // read out of bounds.
    EXPECT_EQ(CountExpectedSigArgs(TX_MULTISIG, {valtype()}), -1);
    EXPECT_EQ(CountExpectedSigArgs(TX_NULL_DATA, {}), -1);
    EXPECT_EQ(CountExpectedSigArgs(TX_NONSTANDARD, {}), -1);

    EXPECT_STREQ(ScriptErrorString(SCRIPT_ERR_UNKNOWN), "unknown error");
    EXPECT_STREQ(ScriptErrorString(static_cast<ScriptError>(30)), "unknown error");
    EXPECT_STREQ(ScriptErrorString(static_cast<ScriptError>(1000)), "unknown error");
}

} // namespace
