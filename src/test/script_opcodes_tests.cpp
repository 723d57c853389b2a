/*
 * Pins down how scripts and script numbers are written, read, counted and matched. Tests mostly
 * run a table of byte strings through one loop; the signature operation counter and the reader
 * that does not copy are also compared with a second way of getting the same result. FromHex takes
 * raw bytes, while AssembleScript takes opcode names, with brackets around pushed data and 0x
 * before raw bytes. Both are used to build truncated scripts, since the behaviour at a failed read
 * is part of what is tested.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "hash.h"
#include "script/script.h"
#include "test/util/script_asm.h"
#include "utilstrencodings.h"

namespace {

// The bytes are taken as they are, with no check that they form whole operations, which lets the
// tables hold cut-off pushes.
CScript FromHex(const std::string& hex)
{
    const std::vector<unsigned char> v = HexToBytes(hex);
    return CScript(v.begin(), v.end());
}

std::string Repeat(const std::string& hexByte, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += hexByte;
    return s;
}

} // namespace

TEST(ScriptNum, ByteFormExamplesRoundTrip)
{
    // Numbers are stored with the lowest byte first, and the top bit of the last byte is the sign.
    // So 127 is 7f, but 128 needs a further byte, 8000, because 80 alone would carry the sign bit;
    // -128 is 8080. Zero has no bytes at all.
    const struct {
        int64_t n;
        const char* hex;
    } cases[] = {
        {0, ""},          {1, "01"},         {-1, "81"},          {127, "7f"},       {128, "8000"},
        {-128, "8080"},   {255, "ff00"},     {256, "0001"},       {-255, "ff80"},    {32767, "ff7f"},
        {32768, "008000"}, {2147483647, "ffffff7f"}, {-2147483647, "ffffffff"}, {2147483648LL, "0000008000"},
        {-2147483648LL, "0000008080"}, {4294967295LL, "ffffffff00"},
        {INT64_MAX, "ffffffffffffff7f"}, {INT64_MIN + 1, "ffffffffffffffff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BytesToHex(CScriptNum::Serialize(c.n)), c.hex) << c.n;
        EXPECT_EQ(BytesToHex(CScriptNum(c.n).getvch()), c.hex) << c.n;
        const std::vector<unsigned char> vch = HexToBytes(c.hex);
        if (vch.size() <= 8) {
            // Read with the minimal check on and a limit of 8 bytes, so the table also shows that
            // each form is the shortest for its value.
            EXPECT_EQ(CScriptNum(vch, true, 8).GetInt64(), c.n) << c.hex;
        }
    }
    // The most negative value needs a ninth byte for its sign.
    EXPECT_EQ(BytesToHex(CScriptNum::Serialize(INT64_MIN)), "000000000000008080");
}

TEST(ScriptNum, ReadingEnforcesSizeAndMinimalForm)
{
    // A last byte that holds nothing but the sign is minimal only if the byte before it uses its
    // top bit. 0100 could be 01 and 0580 could be 85, so both are refused, while 8000 needs its
    // final 00. The size limit applies whether or not the minimal check is on.
    const struct {
        const char* hex;
        bool fMinimal;
        size_t nMax;
        const char* error; // nullptr: accepted
    } cases[] = {
        {"00", true, 4, "non-minimally encoded script number"},
        {"80", true, 4, "non-minimally encoded script number"},
        {"0100", true, 4, "non-minimally encoded script number"},
        {"0580", true, 4, "non-minimally encoded script number"},
        {"ff0000", true, 4, "non-minimally encoded script number"},
        {"8000", true, 4, nullptr},
        {"8080", true, 4, nullptr},
        {"00", false, 4, nullptr},
        {"0100", false, 4, nullptr},
        {"", true, 4, nullptr},
        {"0102030405", true, 4, "script number overflow"},
        {"0102030405", false, 4, "script number overflow"},
        {"0102030405", true, 5, nullptr},
        {"010203040506", true, 5, "script number overflow"},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> vch = HexToBytes(c.hex);
        if (c.error) {
            try {
                // A try block is used because the message is compared too, which tells a size
                // error from a form error.
                CScriptNum n(vch, c.fMinimal, c.nMax);
                ADD_FAILURE() << c.hex << " was accepted as " << n.GetInt64();
            } catch (const scriptnum_error& e) {
                EXPECT_STREQ(e.what(), c.error) << c.hex;
            }
        } else {
            EXPECT_NO_THROW(CScriptNum(vch, c.fMinimal, c.nMax)) << c.hex;
        }
    }
    // Non-minimal forms still read their value.
    EXPECT_EQ(CScriptNum(HexToBytes("0100"), false).GetInt64(), 1);
    EXPECT_EQ(CScriptNum(HexToBytes("80"), false).GetInt64(), 0);
    // 05 is the magnitude and the 80 after it holds just the sign, which gives -5.
    EXPECT_EQ(CScriptNum(HexToBytes("0580"), false).GetInt64(), -5);
    EXPECT_EQ(CScriptNum(HexToBytes("0102030405"), true, 5).GetInt64(), 0x0504030201LL);
}

TEST(ScriptNum, GetIntClampsAndArithmeticIsExact)
{
    // GetInt stops at the ends of int instead of cutting off bits; GetInt64 returns the exact
    // value.
    EXPECT_EQ(CScriptNum(2147483648LL).GetInt(), INT_MAX);
    EXPECT_EQ(CScriptNum(-2147483649LL).GetInt(), INT_MIN);
    EXPECT_EQ(CScriptNum(-2147483648LL).GetInt(), INT_MIN);
    EXPECT_EQ(CScriptNum(-7).GetInt(), -7);

    // Sums of two maximal 4-byte operands need five bytes and must not wrap.
    const CScriptNum a(2147483647), b(-2147483647);
    EXPECT_EQ((a + a).GetInt64(), 4294967294LL);
    // 4294967294 is fffffffe, so the bytes are fe ff ff ff; the top bit of the last one is set,
    // and a 00 follows to keep the number positive.
    EXPECT_EQ(BytesToHex((a + a).getvch()), "feffffff00");
    EXPECT_EQ((b - a).GetInt64(), -4294967294LL);
    EXPECT_EQ((-b).GetInt64(), 2147483647);
    CScriptNum c(5);
    c += 3;
    c -= CScriptNum(10);
    EXPECT_TRUE(c == -2);
    EXPECT_TRUE(c < CScriptNum(0));
    EXPECT_TRUE(c >= -2);
    EXPECT_FALSE(c > -2);
}

TEST(Script, OpcodeNames)
{
    // The opcodes for small numbers print as the number itself. Direct pushes such as 0x05 and
    // 0x4b have no name, nor do the bytes tested between OP_NOP10 and OP_ZEROCOINMINT.
    const struct {
        int op;
        const char* name;
    } cases[] = {
        {0x00, "0"},           {0x05, "OP_UNKNOWN"},    {0x4b, "OP_UNKNOWN"},   {0x4c, "OP_PUSHDATA1"},
        {0x4f, "-1"},          {0x50, "OP_RESERVED"},   {0x51, "1"},            {0x60, "16"},
        {0x61, "OP_NOP"},      {0x65, "OP_VERIF"},      {0x7e, "OP_CAT"},       {0x8a, "OP_RESERVED2"},
        {0xa5, "OP_WITHIN"},   {0xaf, "OP_CHECKMULTISIGVERIFY"}, {0xb0, "OP_NOP1"}, {0xb1, "OP_NOP2"},
        {0xb9, "OP_NOP10"},    {0xba, "OP_UNKNOWN"},    {0xc0, "OP_UNKNOWN"},   {0xc1, "OP_ZEROCOINMINT"},
        {0xc2, "OP_ZEROCOINSPEND"}, {0xc3, "OP_ZEROCOINPUBLICSPEND"}, {0xc4, "OP_UNKNOWN"},
        {0xfe, "OP_UNKNOWN"},  {0xff, "OP_INVALIDOPCODE"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GetOpcodeName(static_cast<opcodetype>(c.op)), c.name) << std::hex << c.op;
}

TEST(Script, BuildingOpcodesAndSmallNumbers)
{
    // An opcode has to fit in one byte; 0x100 and -1 lie just outside at either end.
    EXPECT_THROW(CScript() << static_cast<opcodetype>(0x100), std::runtime_error);
    EXPECT_THROW(CScript() << static_cast<opcodetype>(-1), std::runtime_error);
    for (int n = 0; n <= 16; ++n) {
        EXPECT_EQ(DecodeOpN(EncodeOpN(n)), n);
        CScript s;
        // Numbers from 0 to 16 are written as their single opcode and not as a data push.
        s.PushInt64(n);
        EXPECT_EQ(s[0], EncodeOpN(n));
    }
    EXPECT_EQ(EncodeOpN(0), OP_0);
    EXPECT_EQ(EncodeOpN(16), OP_16);
    // A CScriptNum goes in as pushed data: the length 02, then the two bytes of -128. Zero has no
    // bytes, so its push is the single byte 00.
    EXPECT_EQ(BytesToHex(CScript() << CScriptNum(-128)), "028080");
    EXPECT_EQ(BytesToHex(CScript() << CScriptNum(0)), "00");
}

TEST(Script, SigOpCounts)
{
    const std::string key33 = "[" + Repeat("02", 33) + "]";
    // The accurate count takes an OP_1 to OP_16 right before a multisig as its number of keys and
    // falls back to 20 otherwise; the other count uses 20 for each multisig. "OP_1
    // OP_CHECKMULTISIG OP_CHECKSIG" thus gives 1 + 1 = 2 against 20 + 1 = 21. The raw bytes 4c05
    // announce five bytes of data that do not follow, which ends the counting.
    const struct {
        std::string asmText;
        unsigned int nAccurate;
        unsigned int nInaccurate;
    } cases[] = {
        {"OP_2 " + key33 + " " + key33 + " OP_2 OP_CHECKMULTISIG", 2, 20},
        {"OP_CHECKMULTISIG", 20, 20},
        {"OP_16 OP_CHECKMULTISIGVERIFY", 16, 20},
        {"OP_0 OP_CHECKMULTISIG", 20, 20}, // OP_0 is not a key count here
        {"OP_CHECKSIG OP_CHECKSIGVERIFY OP_DUP OP_CHECKSIG", 3, 3},
        {"OP_1 OP_CHECKMULTISIG OP_CHECKSIG", 2, 21},
        {"OP_CHECKSIG 0x4c05", 1, 1},     // counting stops at the truncated push
        {"0x4c05 OP_CHECKSIG", 0, 0},     // a truncated push hides what follows
        {"[ac] OP_NOP", 0, 0},            // pushed bytes are not opcodes
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        const CScript s = AssembleScript(c.asmText);
        EXPECT_EQ(s.GetSigOpCount(true), c.nAccurate) << c.asmText;
        EXPECT_EQ(s.GetSigOpCount(false), c.nInaccurate) << c.asmText;
    }
}

/** The counting rule read straight off one operation after another: the model for the counter. */
unsigned int ModelSigOpCount(const CScript& s, bool fAccurate)
{
    unsigned int n = 0;
    // The start value lies outside OP_1 to OP_16, so a multisig at the very start counts as 20.
    opcodetype last = OP_INVALIDOPCODE, op;
    std::vector<unsigned char> vch;
    // ReadOp advances the position itself, and a failed read ends the loop. The previous opcode is
    // updated in the loop's step, after the body has used it.
    for (CScript::const_iterator pc = s.begin(); pc < s.end() && s.ReadOp(pc, op, vch); last = op) {
        if (op == OP_CHECKSIG || op == OP_CHECKSIGVERIFY) n++;
        if (op == OP_CHECKMULTISIG || op == OP_CHECKMULTISIGVERIFY)
            n += fAccurate && last >= OP_1 && last <= OP_16 ? DecodeOpN(last) : 20;
    }
    return n;
}

TEST(Script, SigOpCountMatchesTheModelOnRandomScripts)
{
    // Runs of plain opcodes of every length around the 16-byte steps, with key counts,
    // signature operations and pushes (some truncated) mixed in.
    const unsigned char interesting[] = {OP_CHECKSIG, OP_CHECKSIGVERIFY, OP_CHECKMULTISIG, OP_CHECKMULTISIGVERIFY,
                                         OP_1, OP_3, OP_16, OP_0, 0x02, OP_PUSHDATA1, OP_PUSHDATA2, OP_PUSHDATA4,
                                         OP_1NEGATE, OP_RETURN, 0xab, 0xb0, 0x4f, 0x50};
    // A fixed start value gives the same scripts on each run, so a failure can be repeated. It
    // must not be 0, since shifts and exclusive-ors would then return 0 for ever.
    uint64_t x = 12345;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (int nScript = 0; nScript < 20000; ++nScript) {
        std::vector<unsigned char> v;
        const size_t nLen = next() % 120;
        while (v.size() < nLen) {
            // One draw serves several choices through different bits: the low two pick the kind of
            // step, those from bit 8 the index or the run length, and those from bit 16 the
            // repeated byte.
            const uint64_t r = next();
            if (r % 4 == 0)
                v.push_back(interesting[(r >> 8) % sizeof(interesting)]);
            else {
                // A run of one plain opcode: above OP_PUSHDATA4 and none of 0xac to 0xaf.
                unsigned char ch = static_cast<unsigned char>(0x4f + (r >> 16) % 0xb1);
                // The byte was drawn from 0x4f to 0xff. The mask matches exactly 0xac to 0xaf, the
                // four signature operations, and swaps them for a byte that is not counted, so
                // they come only from the list above.
                if ((ch & 0xfc) == 0xac) ch = 0xb0;
                v.insert(v.end(), (r >> 8) % 40, ch);
            }
        }
        const CScript s(v.begin(), v.end());
        for (bool fAccurate : {false, true})
            ASSERT_EQ(s.GetSigOpCount(fAccurate), ModelSigOpCount(s, fAccurate)) << BytesToHex(v) << " accurate " << fAccurate;
    }
}

TEST(Script, PayToScriptHashSigOpCount)
{
    const CScript redeem = AssembleScript("OP_2 [" + Repeat("02", 33) + "] [" + Repeat("03", 33) + "] [" +
                                          Repeat("02", 33) + "] OP_3 OP_CHECKMULTISIG");
    const CScript p2sh = CScript() << OP_HASH160 << std::vector<unsigned char>(20, 0x11) << OP_EQUAL;
    ASSERT_TRUE(p2sh.IsPayToScriptHash());

    CScript scriptSig;
    // The redeem script has to be the last push, because that is the one the hash output counts.
    // Its OP_3 before the multisig gives the 3.
    scriptSig << OP_0 << std::vector<unsigned char>(72, 0x30) << std::vector<unsigned char>(redeem.begin(), redeem.end());
    EXPECT_EQ(p2sh.GetSigOpCount(scriptSig), 3u);

    // A plain output script counts itself accurately, whatever the signature script.
    EXPECT_EQ(redeem.GetSigOpCount(scriptSig), 3u);

    EXPECT_EQ(p2sh.GetSigOpCount(CScript()), 0u);
    EXPECT_EQ(p2sh.GetSigOpCount(AssembleScript("[ac] OP_1")), 0u);        // last push is OP_1: empty data
    EXPECT_EQ(p2sh.GetSigOpCount(AssembleScript("[ac] OP_NOP")), 0u);      // not push-only
    EXPECT_EQ(p2sh.GetSigOpCount(AssembleScript("[ac] 0x4c05")), 0u);      // truncated
    // The last push is the single byte ac, one OP_CHECKSIG; the two in the earlier push are
    // ignored.
    EXPECT_EQ(p2sh.GetSigOpCount(AssembleScript("[acac] [ac]")), 1u);      // only the last push counts

    // A redeem script of more than 255 bytes arrives behind OP_PUSHDATA2.
    const std::vector<unsigned char> vBig(300, OP_CHECKSIG);
    const CScript big(vBig.begin(), vBig.end());
    const CScript scriptSigBig = CScript() << OP_0 << std::vector<unsigned char>(big.begin(), big.end());
    // Index 0 is the OP_0, so index 1 is the opcode of the large push. 300 does not fit in a
    // one-byte length.
    ASSERT_EQ(scriptSigBig[1], OP_PUSHDATA2);
    EXPECT_EQ(p2sh.GetSigOpCount(scriptSigBig), 300u);
}

TEST(Script, ReadOpWithoutCopyMatchesTheCopyingReader)
{
    // The string pieces mark the operations: 4b is the longest direct push with 75 bytes, and 4c,
    // 4d and 4e carry lengths of one, two and four bytes, lowest byte first. The later rows break
    // off inside a length or inside the data.
    const struct {
        std::string hex;
        std::string what;
    } cases[] = {
        {"00" "01aa" "4b" + Repeat("bb", 75) + "ac", "direct pushes and an opcode"},
        {"4c02cccc" "4d0300dddddd" "4e01000000ee" "51", "the three length forms"},
        {"4c", "OP_PUSHDATA1 without its length"},
        {"4d01", "OP_PUSHDATA2 with half its length"},
        {"4e010000", "OP_PUSHDATA4 with three of its four length bytes"},
        {"4c05aabb", "a push longer than the script"},
        {"ac" "03aabb", "an opcode, then a truncated push"},
        {"", "empty"},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> bytes = HexToBytes(c.hex);
        const CScript script(bytes.begin(), bytes.end());
        CScript::const_iterator pcCopy = script.begin(), pcView = script.begin();
        // Stops at the first failed read, which includes reaching the end of the script. The bound
        // keeps a reader that never fails from looping for ever.
        for (int nOps = 0; nOps <= 10; ++nOps) {
            opcodetype opCopy, opView;
            // The 0x42 here and the 99 below are leftovers that both readers must replace, even
            // for an opcode without data and for a failed read, since the results are compared
            // before the loop ends.
            std::vector<unsigned char> vch{0x42};
            CScript::const_iterator pushBegin;
            uint32_t nPushSize = 99;
            const bool fCopy = script.ReadOp(pcCopy, opCopy, vch);
            const bool fView = script.ReadOp(pcView, opView, pushBegin, nPushSize);
            ASSERT_EQ(fView, fCopy) << c.what << ", operation " << nOps;
            EXPECT_EQ(opView, opCopy) << c.what << ", operation " << nOps;
            // Positions are compared as offsets after failures too, so both readers have to stop
            // at the same byte.
            EXPECT_EQ(pcView - script.begin(), pcCopy - script.begin()) << c.what << ", operation " << nOps;
            EXPECT_EQ(std::vector<unsigned char>(pushBegin, pushBegin + nPushSize), vch) << c.what << ", operation " << nOps;
            if (!fCopy) break;
        }
    }
}

TEST(Script, StructuralTests)
{
    const std::string h20 = Repeat("11", 20);
    // A pay-to-public-key-hash script has to be 25 bytes long: 3 + 20 + 2 in the first row. The
    // script hash form is a9, 14, 20 bytes and 87, which makes 23; another length byte, another
    // last opcode or an extra byte rules it out.
    const struct {
        std::string hex;
        bool fP2PKH;
        bool fP2SH;
    } cases[] = {
        {"76a914" + h20 + "88ac", true, false},
        {"76a94c13" + Repeat("11", 19) + "88ac", true, false},
        {"76a916" + Repeat("11", 22), true, false},
        {"76a914" + h20 + "88ac00", false, false},           // 26 bytes
        {"76a914" + h20 + "88ad", false, false},            // OP_CHECKSIGVERIFY
        {"a9a914" + h20 + "88ac", false, false},            // first op not OP_DUP
        {"14" + h20 + "88ac88ac", false, false},            // push at position 0
        {"76a94d" + Repeat("ff", 22), false, false},        // resumes after the length field: op 3 is 0xff
        {"a914" + h20 + "87", false, true},
        {"a914" + h20 + "88", false, false},
        {"a914" + h20 + "8700", false, false},
        {"a913" + Repeat("11", 20) + "87", false, false},
    };
    for (const auto& c : cases) {
        const CScript s = FromHex(c.hex);
        EXPECT_EQ(s.IsPayToPublicKeyHash(), c.fP2PKH) << c.hex;
        EXPECT_EQ(s.IsPayToScriptHash(), c.fP2SH) << c.hex;
    }

    // Opcodes up to 0x60, OP_16, count as pushes, 0x50 among them, while 0x61 does not. An empty
    // script passes, but a push cut off within its length does not.
    const struct {
        const char* hex;
        bool fPushOnly;
    } pushCases[] = {
        {"", true}, {"50", true}, {"4f5160", true}, {"0100" "4c0101" "4d0100ff", true},
        {"61", false}, {"4d01", false}, {"5161", false}, {"00ac", false},
    };
    for (const auto& c : pushCases)
        EXPECT_EQ(FromHex(c.hex).IsPushOnly(), c.fPushOnly) << c.hex;
    const CScript nullData = FromHex("6a0401020304");
    EXPECT_FALSE(nullData.IsPushOnly());
    // Starting after the leading OP_RETURN, the rest is a single push and qualifies.
    EXPECT_TRUE(nullData.IsPushOnly(nullData.begin() + 1));

    EXPECT_TRUE(nullData.IsUnspendable());
    // OP_RETURN makes a script unspendable only as its first byte; here an OP_1 comes before it.
    EXPECT_FALSE(FromHex("516a").IsUnspendable());
    EXPECT_FALSE(CScript().IsUnspendable());
    EXPECT_TRUE(FromHex("c2").IsZerocoinSpend());
    // The zerocoin tests look at the first byte, so the ff after it does not matter.
    EXPECT_TRUE(FromHex("c3ff").IsZerocoinPublicSpend());
    EXPECT_FALSE(FromHex("c2").IsZerocoinPublicSpend());
    EXPECT_FALSE(CScript().IsZerocoinMint());
}

TEST(Script, DeleteMatchesOnlyAtOperationStarts)
{
    // In the second row the bytes are 03, a push of three, then 01 02 ab as its data, then 51.
    // Operations start at offsets 0 and 4 only, so the pattern sitting at offset 1 is left alone.
    // After a deletion the search goes on at the same place, which is how adjacent matches are
    // both removed.
    const struct {
        const char* script;
        const char* pattern;
        const char* result;
        int nDeleted;
    } cases[] = {
        {"0102ab0102ab51", "0102ab", "51", 2},
        {"030102ab51", "0102ab", "030102ab51", 0},       // inside pushed data: kept
        {"51ab51ab", "ab", "5151", 2},
        {"abab51", "ab", "51", 2},                       // consecutive matches
        {"5152", "", "5152", 0},                         // empty pattern
        {"51", "5152", "51", 0},                         // pattern longer than the rest
        {"ab4c", "4c", "ab", 1},                         // a match at a truncated push
        {"4c05ab", "ab", "4c05ab", 0},                   // reading stops at the failure
        {"00ab00", "00ab", "00", 1},
    };
    for (const auto& c : cases) {
        // The script is changed in place and the call returns the number of matches removed, so
        // both the count and the remaining bytes are compared.
        CScript s = FromHex(c.script);
        EXPECT_EQ(s.DeleteMatches(FromHex(c.pattern)), c.nDeleted) << c.script << " - " << c.pattern;
        EXPECT_EQ(BytesToHex(s), c.result) << c.script << " - " << c.pattern;
    }
}

TEST(Script, TextFormOfNumbersAndZerocoinMarkers)
{
    // Short pushes print as script numbers: 020001 pushes 00 01, which is 256, and 01aa pushes aa,
    // a sign bit with 0x2a, which is -42. In 0480808080 the last byte gives up its top bit as the
    // sign, leaving 0x808080, or 8421504. After OP_ZEROCOINSPEND the remaining bytes are not
    // printed, while after OP_ZEROCOINPUBLICSPEND they are.
    const struct {
        const char* hex;
        const char* text;
    } cases[] = {
        {"020001", "256"},
        {"0100", "0"},               // no minimal check in the text form
        {"0480808080", "-8421504"},
        {"0400000080", "0"},        // negative zero
        {"4f5060", "-1 OP_RESERVED 16"},
        {"c101aa51", "OP_ZEROCOINMINT -42 1"},
        {"c2ffff", "OP_ZEROCOINSPEND"},
        {"c351", "OP_ZEROCOINPUBLICSPEND 1"},
        {"4c0401020304", "67305985"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FromHex(c.hex).ToString(), c.text) << c.hex;
}

TEST(Script, ScriptIdIsHash160OfTheBytes)
{
    const CScript s = FromHex("5187");
    EXPECT_EQ(CScriptID(s), CScriptID(Hash160(s.begin(), s.end())));
    // RIPEMD-160(SHA-256("")), a published value.
    const CScriptID idEmpty(CScript{});
    // The bytes are printed in the order in which the hash produces them, not reversed.
    EXPECT_EQ(BytesToHex(idEmpty.begin(), idEmpty.end()), "b472a266d0bd89c13706a4132ccfb16f7c3b9fcb");
}
