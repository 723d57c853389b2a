/*
 * Checks script evaluation, signature encoding, signature hashes and lock times by comparing the
 * exact error code of each spend. The first group of tests passes rows of script text to RunCases,
 * which assembles both scripts and verifies them with a checker that accepts no signature, so rows
 * with a signature can expect just a refusal or an encoding error. The later group makes real
 * spends: SpendingTx builds a transaction around a script, SignInput signs it, and Verify puts the
 * signature script in place and runs the transaction checker. A transaction must have its final
 * outputs, sequences and lock time before it is signed, as most hash types cover them. SplitDer,
 * HighS and JoinDer reshape such signatures to test the encoding rules.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hash.h"
#include "key.h"
#include "primitives/transaction.h"
#include "pubkey.h"
#include "script/interpreter.h"
#include "script/script.h"
#include "script/script_error.h"
#include "test/util/eccenvironment.h"
#include "test/util/script_asm.h"
#include "utilstrencodings.h"

namespace {


// Short names keep the table rows on one line. Each row names just the flags it needs, so that an
// expected error can be traced to one rule.
const unsigned int NONE = SCRIPT_FLAG_NONE;
const unsigned int P2SH = SCRIPT_FLAG_P2SH;
const unsigned int SE = SCRIPT_FLAG_STRICT_ENCODING;
const unsigned int DER = SCRIPT_FLAG_STRICT_DER;
const unsigned int LOWS = SCRIPT_FLAG_LOW_S;
const unsigned int NULLDUMMY = SCRIPT_FLAG_NULL_DUMMY;
const unsigned int PUSHONLY = SCRIPT_FLAG_SIG_PUSH_ONLY;
const unsigned int MINIMAL = SCRIPT_FLAG_MINIMAL_DATA;
const unsigned int DISC = SCRIPT_FLAG_DISCOURAGE_UPGRADABLE_NOPS;
const unsigned int CLTV = SCRIPT_FLAG_CHECK_LOCK_TIME;
const unsigned int ALL = P2SH | SE | DER | LOWS | NULLDUMMY | PUSHONLY | MINIMAL | DISC | CLTV;
// Unlike ALL, this is a plain number, so it does not follow along if the value of a flag constant
// changes. The signature tests rely on it running redeem scripts and on it accepting a high S.
const unsigned int MEMPOOL = 0xd7;

// Puts a space after each token, the last one included, so callers append the next token directly:
// Rep("1", 2) + "0" gives "1 1 0". With n = 0 the result is empty.
std::string Rep(const std::string& tok, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += tok + " ";
    return s;
}

// Adds no separators, so the result can sit inside a single token: "0x4c4b" + HexRep("11", 75) is
// one run of 77 raw bytes. n counts bytes as long as hexByte holds two digits.
std::string HexRep(const std::string& hexByte, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += hexByte;
    return s;
}

// One spend as script text. The script in sig runs first and pub runs on the stack it leaves. In
// this notation a number or quoted text is pushed, [..] pushes the bytes inside, and 0x.. places
// raw bytes in the script, push opcode included.
struct ScriptCase {
    std::string sig;
    std::string pub;
    unsigned int flags;
    ScriptError err; // SCRIPT_ERR_OK: the spend is valid
};

// Runs each case with the checker that answers no, as the standardness and merge code do.
void RunCases(const std::vector<ScriptCase>& cases)
{
    // Because this checker refuses signatures, rows that want a spend to get past the encoding
    // checks end in OP_NOT, which turns the expected false into a valid result.
    const BaseSignatureChecker checker;
    for (const ScriptCase& c : cases) {
        ScriptError err = SCRIPT_ERR_OK;
        const bool fOk = VerifyScript(AssembleScript(c.sig), AssembleScript(c.pub), c.flags, checker, &err);
        // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it. The message
        // carries the row's text, since the line number is the same for all of them.
        EXPECT_EQ(err, c.err) << "sig: " << c.sig << "\npub: " << c.pub << "\nflags: " << c.flags << "\ngot: "
                              << ScriptErrorString(err);
        // The return value is a second output next to the error code. Comparing it as well catches
        // a run that returns false while reporting no error, or the reverse.
        EXPECT_EQ(fOk, c.err == SCRIPT_ERR_OK) << c.sig << " | " << c.pub;
    }
}

} // namespace

// A spend is valid when the scripts end without error and the top element is true. An empty stack
// and a false top give the same error. An element is false if its bytes are all zero, with a last
// byte of 80 also allowed, so [000080] is false but [8000] is true because its 80 is not last.
TEST(Interpreter, ResultAndConditionals)
{
    // Conditions are popped from the top. In the nested row the stack is 1 below 0: the outer
    // OP_IF takes the 0 and goes to its OP_ELSE, where the inner OP_IF takes the 1. In the double
    // OP_ELSE row the first branch pushes 1, the second is skipped, and the third runs again and
    // pushes 0, which is the result.
    RunCases({
        {"", "1", NONE, SCRIPT_ERR_OK},
        {"", "0", NONE, SCRIPT_ERR_FALSE_RESULT},
        {"", "", NONE, SCRIPT_ERR_FALSE_RESULT},
        {"1 0", "", NONE, SCRIPT_ERR_FALSE_RESULT},
        {"0 1", "", ALL, SCRIPT_ERR_OK}, // elements below a true top are accepted
        {"[80]", "", NONE, SCRIPT_ERR_FALSE_RESULT}, // negative zero
        {"[0000]", "", NONE, SCRIPT_ERR_FALSE_RESULT},
        {"[000080]", "", NONE, SCRIPT_ERR_FALSE_RESULT},
        {"[8000]", "", NONE, SCRIPT_ERR_OK},
        {"1", "OP_IF 1 OP_ELSE 0 OP_ENDIF", NONE, SCRIPT_ERR_OK},
        {"0", "OP_IF 0 OP_ELSE 1 OP_ENDIF", NONE, SCRIPT_ERR_OK},
        {"0", "OP_NOTIF 1 OP_ELSE 0 OP_ENDIF", NONE, SCRIPT_ERR_OK},
        {"1 0", "OP_IF OP_IF 0 OP_ELSE 0 OP_ENDIF OP_ELSE OP_IF 1 OP_ENDIF OP_ENDIF", NONE, SCRIPT_ERR_OK},
        {"1", "OP_IF 1 OP_ELSE 0 OP_ELSE 0 OP_ENDIF", NONE, SCRIPT_ERR_FALSE_RESULT}, // ELSE toggles again
        {"", "OP_IF 1 OP_ENDIF", NONE, SCRIPT_ERR_BAD_CONDITIONAL}, // not a stack underflow
        {"", "OP_NOTIF 1 OP_ENDIF", NONE, SCRIPT_ERR_BAD_CONDITIONAL},
        {"", "1 OP_ELSE", NONE, SCRIPT_ERR_BAD_CONDITIONAL},
        {"", "1 OP_ENDIF", NONE, SCRIPT_ERR_BAD_CONDITIONAL},
        {"1", "OP_IF 1", NONE, SCRIPT_ERR_BAD_CONDITIONAL},
        {"1 OP_IF", "1 OP_ENDIF", NONE, SCRIPT_ERR_BAD_CONDITIONAL}, // conditions do not span scripts
        {"0", "OP_IF OP_RETURN OP_ENDIF 1", NONE, SCRIPT_ERR_OK},
        {"", "1 OP_RETURN", NONE, SCRIPT_ERR_OP_RETURN},
        {"1", "OP_VERIFY 1", NONE, SCRIPT_ERR_OK},
        {"0", "OP_VERIFY 1", NONE, SCRIPT_ERR_VERIFY_FAILED},
        {"", "OP_VERIFY", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
    });
}

// Separates opcodes that fail when executed, such as OP_VER, from those that fail by merely being
// present, such as OP_VERIF. The skipped branch "0 OP_IF ... OP_ENDIF 1" tells them apart, as it
// ends true unless the mere presence of an opcode is an error.
TEST(Interpreter, BadReservedAndUpgradableOpcodes)
{
    // A truncated push fails in a skipped branch too, since the position of the next opcode cannot
    // be found: 0x4c05 promises five bytes and has none, and 0x4d05 lacks its second length byte.
    // With DISC, an upgradable no-op is refused when it is executed, in either script, while plain
    // OP_NOP stays allowed.
    RunCases({
        {"", "0 OP_IF OP_VER OP_ENDIF 1", NONE, SCRIPT_ERR_OK},
        {"", "1 OP_VER", NONE, SCRIPT_ERR_BAD_OPCODE},
        {"", "0 OP_IF OP_VERIF OP_ENDIF 1", NONE, SCRIPT_ERR_BAD_OPCODE}, // fails even unexecuted
        {"", "0 OP_IF OP_VERNOTIF OP_ENDIF 1", NONE, SCRIPT_ERR_BAD_OPCODE},
        {"", "0 OP_IF OP_RESERVED OP_RESERVED1 OP_RESERVED2 0xba 0xff OP_ZEROCOINMINT OP_ENDIF 1", NONE,
         SCRIPT_ERR_OK},
        {"", "1 OP_RESERVED", NONE, SCRIPT_ERR_BAD_OPCODE},
        {"", "1 OP_RESERVED1", NONE, SCRIPT_ERR_BAD_OPCODE},
        {"", "1 OP_RESERVED2", NONE, SCRIPT_ERR_BAD_OPCODE},
        {"", "1 0xba", NONE, SCRIPT_ERR_BAD_OPCODE},
        {"", "1 0xfe", NONE, SCRIPT_ERR_BAD_OPCODE},
        {"", "1 OP_INVALIDOPCODE", NONE, SCRIPT_ERR_BAD_OPCODE},
        {"", "1 OP_ZEROCOINMINT", NONE, SCRIPT_ERR_BAD_OPCODE},
        {"", "1 OP_ZEROCOINSPEND", NONE, SCRIPT_ERR_BAD_OPCODE},
        {"", "1 OP_ZEROCOINPUBLICSPEND", NONE, SCRIPT_ERR_BAD_OPCODE},
        {"", "1 0x4c05", NONE, SCRIPT_ERR_BAD_OPCODE},         // truncated push
        {"", "0 OP_IF 0x4d05", NONE, SCRIPT_ERR_BAD_OPCODE},            // truncated, unexecuted
        {"", "OP_NOP OP_NOP1 OP_NOP2 OP_NOP3 OP_NOP4 OP_NOP5 OP_NOP6 OP_NOP7 OP_NOP8 OP_NOP9 OP_NOP10 1", NONE,
         SCRIPT_ERR_OK},
        {"", "OP_NOP 1", DISC, SCRIPT_ERR_OK},
        {"", "OP_NOP1 1", DISC, SCRIPT_ERR_UPGRADABLE_NOP},
        {"", "OP_NOP2 1", DISC, SCRIPT_ERR_UPGRADABLE_NOP}, // lock-time flag clear
        {"", "OP_NOP3 1", DISC, SCRIPT_ERR_UPGRADABLE_NOP},
        {"", "OP_NOP10 1", DISC, SCRIPT_ERR_UPGRADABLE_NOP},
        {"", "0 OP_IF OP_NOP1 OP_NOP10 OP_ENDIF 1", DISC, SCRIPT_ERR_OK},
        {"OP_NOP1", "1", DISC, SCRIPT_ERR_UPGRADABLE_NOP},
    });
}

// Tries each of the 15 opcodes in three places, 45 rows in all, so that being disabled is seen to
// be independent of execution and of which script holds the opcode.
TEST(Interpreter, DisabledOpcodesFailEvenUnexecuted)
{
    const char* disabled[] = {"OP_CAT", "OP_SUBSTR", "OP_LEFT", "OP_RIGHT", "OP_INVERT", "OP_AND", "OP_OR", "OP_XOR",
                              "OP_2MUL", "OP_2DIV", "OP_MUL", "OP_DIV", "OP_MOD", "OP_LSHIFT", "OP_RSHIFT"};
    std::vector<ScriptCase> cases;
    for (const char* op : disabled) {
        cases.push_back({"", std::string("0 OP_IF ") + op + " OP_ENDIF 1", NONE, SCRIPT_ERR_DISABLED_OPCODE});
        // Three elements are pushed first, enough operands even for OP_SUBSTR, so a stack
        // underflow cannot be the reason this row fails.
        cases.push_back({"", std::string("'ab' 1 1 ") + op, NONE, SCRIPT_ERR_DISABLED_OPCODE});
        // Here the opcode is in the signature script. Its error must end the verification although
        // the second script alone would succeed.
        cases.push_back({std::string("0 OP_IF ") + op + " OP_ENDIF", "1", NONE, SCRIPT_ERR_DISABLED_OPCODE});
    }
    RunCases(cases);
}

// Each successful row checks the new stack from the top down, with OP_EQUALVERIFY removing one
// element at a time and the last comparison left as the result. For OP_ROT, 1 2 3 becomes 2 3 1,
// so the row expects 1, then 3, then 2. OP_DEPTH is used where leftover or missing elements would
// otherwise go unnoticed.
TEST(Interpreter, StackOperations)
{
    // For OP_PICK and OP_ROLL index 0 is the top, so with 5 6 7 index 2 reaches the 5. PICK copies
    // it, leaving three elements after the comparison; ROLL moves it, leaving two. An index of 3
    // equals the stack size and is an underflow, as is -1. OP_SIZE leaves the measured element in
    // place, so the 'abc' row can compare it afterwards.
    RunCases({
        {"1 2", "OP_SWAP 1 OP_EQUALVERIFY 2 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"1 2 3", "OP_ROT 1 OP_EQUALVERIFY 3 OP_EQUALVERIFY 2 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"1 2 3 4 5 6",
         "OP_2ROT 2 OP_EQUALVERIFY 1 OP_EQUALVERIFY 6 OP_EQUALVERIFY 5 OP_EQUALVERIFY 4 OP_EQUALVERIFY 3 OP_EQUAL",
         NONE, SCRIPT_ERR_OK},
        {"1 2 3 4", "OP_2SWAP 2 OP_EQUALVERIFY 1 OP_EQUALVERIFY 4 OP_EQUALVERIFY 3 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"1 2 3 4", "OP_2OVER 2 OP_EQUALVERIFY 1 OP_EQUALVERIFY OP_DEPTH 4 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"1 2", "OP_TUCK 2 OP_EQUALVERIFY 1 OP_EQUALVERIFY 2 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"1 2 3", "OP_3DUP OP_DEPTH 6 OP_EQUALVERIFY 3 OP_EQUALVERIFY 2 OP_EQUALVERIFY 1 OP_EQUAL", NONE,
         SCRIPT_ERR_OK},
        {"1 2", "OP_2DUP 2 OP_EQUALVERIFY 1 OP_EQUALVERIFY OP_2DROP OP_DEPTH 0 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"1 2", "OP_NIP 2 OP_EQUALVERIFY OP_DEPTH 0 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"1 2", "OP_OVER 1 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"5 6 7", "2 OP_PICK 5 OP_EQUALVERIFY OP_DEPTH 3 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"5 6 7", "2 OP_ROLL 5 OP_EQUALVERIFY OP_DEPTH 2 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"5", "0 OP_PICK 5 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"5 6 7", "3 OP_PICK", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
        {"5 6 7", "3 OP_ROLL", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
        {"5", "-1 OP_PICK", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
        {"", "0 OP_PICK", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
        {"0", "OP_IFDUP OP_DEPTH 1 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"2", "OP_IFDUP OP_DEPTH 2 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"", "OP_DEPTH 0 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"1", "OP_TOALTSTACK OP_DEPTH OP_NOT OP_VERIFY OP_FROMALTSTACK", NONE, SCRIPT_ERR_OK},
        {"", "OP_FROMALTSTACK", NONE, SCRIPT_ERR_ALTSTACK_UNDERFLOW},
        {"1 OP_TOALTSTACK", "OP_FROMALTSTACK", NONE, SCRIPT_ERR_ALTSTACK_UNDERFLOW}, // not kept between scripts
        {"'abc'", "OP_SIZE 3 OP_EQUALVERIFY 'abc' OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"0", "OP_SIZE 0 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"", "OP_DUP", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
        {"1", "OP_2DUP", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
        {"1 1", "OP_3DUP", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
        {"1 1 1", "OP_2OVER", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
        {"1 1 1 1 1", "OP_2ROT", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
        {"1", "OP_SWAP", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
        {"", "OP_TOALTSTACK 1", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
        {"", "OP_SIZE", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
        {"1", "OP_EQUAL", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
        {"'a'", "'a' OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"[01]", "[0100] OP_EQUAL OP_NOT", NONE, SCRIPT_ERR_OK}, // bytes, not numbers
        {"", "1 2 OP_EQUALVERIFY 1", NONE, SCRIPT_ERR_EQUALVERIFY_FAILED},
    });
}

// Script numbers are little-endian with the sign in the top bit of the last byte, and zero is the
// empty vector. That is why 1 - 1 can be compared with 0 by OP_EQUAL, which looks at bytes, and
// why [80] counts as zero for OP_NOT.
TEST(Interpreter, Arithmetic)
{
    // The size rows work at the edge of four bytes. [ffffff7f] is 2147483647; doubled it is
    // 4294967294, which needs a fifth byte 00 because the top bit of fe ff ff ff would read as a
    // sign. That result may stay on the stack, but using it as an operand is an error. Likewise
    // [ffffffff] is -2147483647, and one less is written 0000008080.
    RunCases({
        {"", "1 1 OP_ADD 2 OP_NUMEQUAL", NONE, SCRIPT_ERR_OK},
        {"", "1 1 OP_SUB", NONE, SCRIPT_ERR_FALSE_RESULT}, // pushes the empty vector
        {"", "1 1 OP_SUB 0 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"", "3 OP_1ADD 4 OP_NUMEQUAL", NONE, SCRIPT_ERR_OK},
        {"", "3 OP_1SUB 2 OP_NUMEQUAL", NONE, SCRIPT_ERR_OK},
        {"", "5 OP_NEGATE -5 OP_NUMEQUAL", NONE, SCRIPT_ERR_OK},
        {"", "-5 OP_ABS 5 OP_NUMEQUAL", NONE, SCRIPT_ERR_OK},
        {"", "0 OP_NOT", NONE, SCRIPT_ERR_OK},
        {"", "[80] OP_NOT", NONE, SCRIPT_ERR_OK}, // negative zero is zero
        {"", "7 OP_0NOTEQUAL 1 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"", "1 0 OP_BOOLAND OP_NOT", NONE, SCRIPT_ERR_OK},
        {"", "0 7 OP_BOOLOR", NONE, SCRIPT_ERR_OK},
        {"", "2 3 OP_LESSTHAN", NONE, SCRIPT_ERR_OK},
        {"", "3 2 OP_GREATERTHAN", NONE, SCRIPT_ERR_OK},
        {"", "2 2 OP_LESSTHANOREQUAL", NONE, SCRIPT_ERR_OK},
        {"", "2 2 OP_GREATERTHANOREQUAL", NONE, SCRIPT_ERR_OK},
        {"", "-2 3 OP_MIN -2 OP_NUMEQUAL", NONE, SCRIPT_ERR_OK},
        {"", "-2 3 OP_MAX 3 OP_NUMEQUAL", NONE, SCRIPT_ERR_OK},
        {"", "1 2 OP_NUMNOTEQUAL", NONE, SCRIPT_ERR_OK},
        {"", "2 2 OP_NUMEQUALVERIFY 1", NONE, SCRIPT_ERR_OK},
        {"", "2 3 OP_NUMEQUALVERIFY 1", NONE, SCRIPT_ERR_NUMEQUALVERIFY_FAILED},
        {"", "0 0 1 OP_WITHIN", NONE, SCRIPT_ERR_OK},
        {"", "1 0 1 OP_WITHIN OP_NOT", NONE, SCRIPT_ERR_OK}, // the upper bound is excluded
        {"", "-1 0 1 OP_WITHIN OP_NOT", NONE, SCRIPT_ERR_OK},
        {"", "1 1 OP_WITHIN", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
        {"", "1 OP_ADD", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
        {"", "OP_1ADD", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
        // Operands are at most four bytes; results may be five.
        {"", "[ffffff7f] OP_DUP OP_ADD [feffffff00] OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"", "[ffffff7f] OP_DUP OP_ADD 1 OP_ADD", NONE, SCRIPT_ERR_UNKNOWN},
        {"", "0x050000000001 OP_1ADD", NONE, SCRIPT_ERR_UNKNOWN},
        {"", "[ffffffff] OP_1SUB [0000008080] OP_EQUAL", NONE, SCRIPT_ERR_OK},
        // Non-minimal operands: accepted without the flag, an exception (unknown error) with it.
        {"", "[0100] 1 OP_NUMEQUAL", NONE, SCRIPT_ERR_OK},
        {"", "[0100] 1 OP_NUMEQUAL", MINIMAL, SCRIPT_ERR_UNKNOWN},
        {"", "1 [0080] OP_PICK", MINIMAL, SCRIPT_ERR_UNKNOWN},
    });
}

// Compares each hash opcode with a fixed digest of a short message, so a mistake in the hash code
// cannot cancel itself out. In the rows that start with 0 the message is empty, because 0 pushes
// an empty vector. OP_HASH256 is SHA-256 twice and OP_HASH160 is RIPEMD-160 over SHA-256.
TEST(Interpreter, HashOpcodesMatchPublishedDigests)
{
    RunCases({
        {"'abc'", "OP_SHA256 [ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad] OP_EQUAL", NONE,
         SCRIPT_ERR_OK},
        {"0", "OP_SHA256 [e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855] OP_EQUAL", NONE,
         SCRIPT_ERR_OK},
        {"'abc'", "OP_SHA1 [a9993e364706816aba3e25717850c26c9cd0d89d] OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"'abc'", "OP_RIPEMD160 [8eb208f7e05d987a9b044a8e98c6b087f15a0bfc] OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"'abc'", "OP_HASH256 [4f8b42c22dd3729b519ba6f68d2da7cc5b2d606d05daed5ad5128cc03e6c6358] OP_EQUAL", NONE,
         SCRIPT_ERR_OK},
        {"0", "OP_HASH160 [b472a266d0bd89c13706a4132ccfb16f7c3b9fcb] OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"", "OP_HASH160", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
    });
}

// The pushes are given as raw bytes because the choice of push opcode is the thing tested: 0x0105
// is a one-byte push of 05, which OP_5 does in a single byte. The trailing "OP_DROP 1" removes the
// value, so the result depends on the form of the push and not on what was pushed.
TEST(Interpreter, MinimalPushes)
{
    // The long rows sit on either side of each change of form. 75 bytes still fit a direct push,
    // so 4c is refused there and accepted at 76; 255 bytes fit 4c, so 4d is refused there and
    // accepted at 256. The two length bytes after 4d are little-endian: ff00 is 255 and 0001 is
    // 256.
    RunCases({
        {"", "0x0105 OP_DROP 1", MINIMAL, SCRIPT_ERR_NON_MINIMAL_PUSH}, // should be OP_5
        {"", "0x0105 OP_DROP 1", NONE, SCRIPT_ERR_OK},
        {"", "0x4c0107 OP_DROP 1", MINIMAL, SCRIPT_ERR_NON_MINIMAL_PUSH},
        {"", "0x0111 OP_DROP 1", MINIMAL, SCRIPT_ERR_OK},
        {"", "0x0181 OP_DROP 1", MINIMAL, SCRIPT_ERR_NON_MINIMAL_PUSH}, // should be OP_1NEGATE
        {"", "0x0100 OP_DROP 1", MINIMAL, SCRIPT_ERR_OK},               // 00 is one byte, not empty
        {"", "0x4c00 OP_DROP 1", MINIMAL, SCRIPT_ERR_NON_MINIMAL_PUSH}, // should be OP_0
        {"", "0x4c4b" + HexRep("11", 75) + " OP_DROP 1", MINIMAL, SCRIPT_ERR_NON_MINIMAL_PUSH},
        {"", "0x4c4c" + HexRep("11", 76) + " OP_DROP 1", MINIMAL, SCRIPT_ERR_OK},
        {"", "0x4dff00" + HexRep("11", 255) + " OP_DROP 1", MINIMAL, SCRIPT_ERR_NON_MINIMAL_PUSH},
        {"", "0x4d0001" + HexRep("11", 256) + " OP_DROP 1", MINIMAL, SCRIPT_ERR_OK},
        {"", "0x4e01000000 0x11 OP_DROP 1", MINIMAL, SCRIPT_ERR_NON_MINIMAL_PUSH},
        {"", "0 OP_IF 0x0105 OP_ENDIF 1", MINIMAL, SCRIPT_ERR_OK}, // only executed pushes are checked
        {"0x0105", "OP_DROP 1", MINIMAL, SCRIPT_ERR_NON_MINIMAL_PUSH},
    });
}

// Tests each limit with the largest value allowed and the next one: 520 bytes in a push, 201
// counted operations, 1000 stack elements and 10,000 bytes of script. An oversized push is refused
// in a skipped branch as well.
TEST(Interpreter, SizeAndCountLimits)
{
    const std::string push520 = "[" + HexRep("11", 520) + "]";
    const std::string push521 = "[" + HexRep("11", 521) + "]";
    // In the skipped-branch rows 199 no-ops plus OP_IF and OP_ENDIF make 201 operations. In the
    // multisig rows 180 no-ops, the OP_CHECKMULTISIG itself and its 20 keys make 201, and one more
    // no-op tips it over. The keys there are just [02]; with no signatures to check, their form
    // does not matter.
    std::vector<ScriptCase> cases = {
        {"", push520 + " OP_DROP 1", NONE, SCRIPT_ERR_OK},
        {"", push521 + " OP_DROP 1", NONE, SCRIPT_ERR_PUSH_TOO_BIG},
        {"", "0 OP_IF " + push521 + " OP_ENDIF 1", NONE, SCRIPT_ERR_PUSH_TOO_BIG},
        {"", Rep("OP_NOP", 201) + "1", NONE, SCRIPT_ERR_OK},
        {"", Rep("OP_NOP", 202) + "1", NONE, SCRIPT_ERR_TOO_MANY_OPS},
        {"", Rep("16", 300) + "1", NONE, SCRIPT_ERR_OK}, // small numbers are not counted
        {"", "0 OP_IF " + Rep("OP_NOP", 199) + "OP_ENDIF 1", NONE, SCRIPT_ERR_OK}, // IF and ENDIF count too
        {"", "0 OP_IF " + Rep("OP_NOP", 200) + "OP_ENDIF 1", NONE, SCRIPT_ERR_TOO_MANY_OPS},
        {Rep("OP_NOP", 201), Rep("OP_NOP", 201) + "1", NONE, SCRIPT_ERR_OK}, // counted per script
        // Multisig key counts join the operation count.
        {"", Rep("OP_NOP", 180) + "0 0 " + Rep("[02]", 20) + "20 OP_CHECKMULTISIG", NONE, SCRIPT_ERR_OK},
        {"", Rep("OP_NOP", 181) + "0 0 " + Rep("[02]", 20) + "20 OP_CHECKMULTISIG", NONE, SCRIPT_ERR_TOO_MANY_OPS},
        {"", Rep("1", 1000), NONE, SCRIPT_ERR_OK},
        {"", Rep("1", 1001), NONE, SCRIPT_ERR_STACK_TOO_BIG},
        {"", Rep("1", 999) + "1 OP_TOALTSTACK", NONE, SCRIPT_ERR_OK},
        {"", Rep("1", 999) + "1 OP_TOALTSTACK 1", NONE, SCRIPT_ERR_STACK_TOO_BIG}, // main and alternate together
        {Rep("1", 600), Rep("1", 400), NONE, SCRIPT_ERR_OK},
        {Rep("1", 600), Rep("1", 401), NONE, SCRIPT_ERR_STACK_TOO_BIG}, // the stack carries over
    };
    RunCases(cases);

    // 10,000 bytes evaluate; one more fails before anything runs.
    CScript big;
    // Each round adds 524 bytes: a three-byte push header, 520 bytes of data and OP_DROP. Nineteen
    // rounds give 9956 bytes, and the dropped values keep the stack small.
    while (big.size() + 524 <= MAX_SCRIPT_SIZE)
        big << std::vector<unsigned char>(520, 0x11) << OP_DROP;
    // Fills the last 44 bytes one at a time. OP_1 is not a counted operation and leaves a true
    // top, so the script can succeed at exactly the size limit.
    while (big.size() < MAX_SCRIPT_SIZE)
        big << OP_1;
    // Fatal on purpose: if the size were off, the two checks that follow would no longer test the
    // limit.
    ASSERT_EQ(big.size(), 10000u);
    ScriptError err;
    EXPECT_TRUE(VerifyScript(CScript(), big, NONE, BaseSignatureChecker(), &err)) << ScriptErrorString(err);
    CScript tooBig = big;
    tooBig << OP_1;
    // EvaluateScript is called directly here because it works on a stack the test can look at
    // afterwards. An empty stack shows that not even the first push was carried out.
    std::vector<valtype> stack;
    EXPECT_FALSE(EvaluateScript(stack, tooBig, NONE, BaseSignatureChecker(), &err));
    EXPECT_EQ(err, SCRIPT_ERR_SCRIPT_TOO_BIG);
    EXPECT_TRUE(stack.empty());
}

namespace {
// A strict-DER signature shape (r = s = 1) with hash type 01; no key verifies it.
const std::string DER_SIG = "[30060201010201010" "1]";
// These keys have the length and first byte of their form, which is all the encoding check looks
// at: 02 with 33 bytes is compressed, 04 with 65 is uncompressed, and 06 with 65 is the hybrid
// form. The filler is not meant to be a usable point.
const std::string KEY33 = "[02" + std::string(64, '1') + "]";
const std::string KEY65 = "[04" + std::string(128, '1') + "]";
const std::string KEY_HYBRID = "[06" + std::string(128, '1') + "]";
} // namespace

// The opcode expects, from bottom to top, one extra item, the signatures, their count, the keys
// and the key count, and reads them from the top. The key count must be 0 to 20 and the signature
// count 0 to the number of keys. With no signatures required the result is true whatever the keys
// hold.
TEST(Interpreter, MultisigCountsAndTheExtraItem)
{
    // The underflow rows run out at different points. In "0 0 OP_CHECKMULTISIG" both zeros are
    // used up as counts and the extra item is missing. In the row "0 1 key 1" the 0 is taken as
    // the one signature, which again leaves nothing for the extra item.
    RunCases({
        {"", "0 0 0 OP_CHECKMULTISIG", NONE, SCRIPT_ERR_OK}, // no keys, no signatures: true
        {"", "0 0 0 OP_CHECKMULTISIG", ALL, SCRIPT_ERR_OK},
        {"", "0 0 0 OP_CHECKMULTISIGVERIFY OP_DEPTH 0 OP_EQUAL", NONE, SCRIPT_ERR_OK},
        {"", "0 0 OP_CHECKMULTISIG", NONE, SCRIPT_ERR_STACK_UNDERFLOW}, // no extra item
        {"", "OP_CHECKMULTISIG", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
        {"", "0 0 " + KEY33 + " " + KEY33 + " 2 OP_CHECKMULTISIG", NONE, SCRIPT_ERR_OK},
        {"", "0 " + Rep("[02]", 21) + "21 OP_CHECKMULTISIG", NONE, SCRIPT_ERR_BAD_PUBKEY_COUNT},
        {"", "0 0 -1 OP_CHECKMULTISIG", NONE, SCRIPT_ERR_BAD_PUBKEY_COUNT},
        {"", "0 2 " + KEY33 + " 1 OP_CHECKMULTISIG", NONE, SCRIPT_ERR_BAD_SIG_COUNT},
        {"", "0 -1 0 OP_CHECKMULTISIG", NONE, SCRIPT_ERR_BAD_SIG_COUNT},
        {"", KEY33 + " 1 OP_CHECKMULTISIG", NONE, SCRIPT_ERR_STACK_UNDERFLOW},       // no signature count
        {"", "0 1 " + KEY33 + " 1 OP_CHECKMULTISIG", NONE, SCRIPT_ERR_STACK_UNDERFLOW}, // too few elements
        {"", "1 0 0 OP_CHECKMULTISIG", NONE, SCRIPT_ERR_OK},
        {"", "1 0 0 OP_CHECKMULTISIG", NULLDUMMY, SCRIPT_ERR_NONZERO_DUMMY},
        {"", "0 " + DER_SIG + " 1 " + KEY33 + " 1 OP_CHECKMULTISIG OP_NOT", ALL, SCRIPT_ERR_OK},
        {"", "0 " + DER_SIG + " 1 " + KEY33 + " 1 OP_CHECKMULTISIGVERIFY 1", NONE,
         SCRIPT_ERR_CHECKMULTISIGVERIFY_FAILED},
        {"", DER_SIG + " " + KEY33 + " OP_CHECKSIGVERIFY 1", NONE, SCRIPT_ERR_CHECKSIGVERIFY_FAILED},
        {"", KEY33 + " OP_CHECKSIG", NONE, SCRIPT_ERR_STACK_UNDERFLOW},
    });
}

// An encoding error ends the script, whereas a well-formed signature that does not verify pushes
// false. The OP_NOT at the end of the rows makes the two easy to tell apart: a signature that
// passes the encoding checks gives a valid spend here.
TEST(Interpreter, SignatureAndKeyEncodingChecks)
{
    const std::string badDer = "[300702010102010101]"; // sequence length off by one
    // The strict rule sets the 80 bit aside before judging the hash type: 81 leaves 1, which is
    // defined, while 84 leaves 4, which is not, just like plain 04.
    const std::string hashType04 = "[300602010102010104]";
    const std::string hashType84 = "[300602010102010184]";
    const std::string hashType81 = "[300602010102010181]";
    // DER, SE and LOWS each bring in the strict DER check on their own, but just SE looks at the
    // hash type and the key. For keys the first byte and the length must agree, so 02 with 65
    // bytes, 04 with 33 bytes and an empty key are all refused.
    RunCases({
        // An empty signature only fails to verify, whatever the flags.
        {"0 " + KEY33, "OP_CHECKSIG OP_NOT", ALL, SCRIPT_ERR_OK},
        {"0 0 1 " + KEY33 + " 1", "OP_CHECKMULTISIG OP_NOT", ALL, SCRIPT_ERR_OK},
        {badDer + " " + KEY33, "OP_CHECKSIG OP_NOT", NONE, SCRIPT_ERR_OK},
        {badDer + " " + KEY33, "OP_CHECKSIG OP_NOT", DER, SCRIPT_ERR_BAD_DER},
        {badDer + " " + KEY33, "OP_CHECKSIG OP_NOT", SE, SCRIPT_ERR_BAD_DER},
        {badDer + " " + KEY33, "OP_CHECKSIG OP_NOT", LOWS, SCRIPT_ERR_BAD_DER},
        {"0 " + badDer + " 1 " + KEY33 + " 1", "OP_CHECKMULTISIG OP_NOT", DER, SCRIPT_ERR_BAD_DER},
        {hashType04 + " " + KEY33, "OP_CHECKSIG OP_NOT", DER, SCRIPT_ERR_OK},
        {hashType04 + " " + KEY33, "OP_CHECKSIG OP_NOT", SE, SCRIPT_ERR_BAD_HASHTYPE},
        {hashType84 + " " + KEY33, "OP_CHECKSIG OP_NOT", SE, SCRIPT_ERR_BAD_HASHTYPE},
        {hashType81 + " " + KEY33, "OP_CHECKSIG OP_NOT", SE, SCRIPT_ERR_OK},
        {DER_SIG + " " + KEY65, "OP_CHECKSIG OP_NOT", SE, SCRIPT_ERR_OK},
        {DER_SIG + " " + KEY_HYBRID, "OP_CHECKSIG OP_NOT", NONE, SCRIPT_ERR_OK},
        {DER_SIG + " " + KEY_HYBRID, "OP_CHECKSIG OP_NOT", SE, SCRIPT_ERR_BAD_PUBKEY_TYPE},
        {DER_SIG + " [02" + std::string(128, '1') + "]", "OP_CHECKSIG OP_NOT", SE, SCRIPT_ERR_BAD_PUBKEY_TYPE},
        {DER_SIG + " [04" + std::string(64, '1') + "]", "OP_CHECKSIG OP_NOT", SE, SCRIPT_ERR_BAD_PUBKEY_TYPE},
        {DER_SIG + " 0", "OP_CHECKSIG OP_NOT", SE, SCRIPT_ERR_BAD_PUBKEY_TYPE},
        {"0 " + DER_SIG + " 1 " + KEY_HYBRID + " 1", "OP_CHECKMULTISIG OP_NOT", SE, SCRIPT_ERR_BAD_PUBKEY_TYPE},
        // Keys are not checked when no signature is: an empty signature never reaches them.
        {"0 " + KEY_HYBRID, "OP_CHECKSIG OP_NOT", NONE, SCRIPT_ERR_OK},
    });
}

// The layout is 30, total length, 02, length of R, R, 02, length of S, S, hash type. The total
// length leaves out the first two bytes and the hash type, so the shortest accepted form has 9
// bytes and the length 06. Each refused row departs from this layout or from the rules for the
// integers.
TEST(Interpreter, StrictDerRules)
{
    // R and S are signed big-endian integers. A first byte of 80 or more would read as negative
    // and needs a 00 in front, so 0080 is accepted; in front of 01 the same 00 is needless and is
    // refused.
    const struct {
        const char* hex;
        bool fStrict;
    } cases[] = {
        {"300602010102010101", true},
        {"3006020101020101", false},                 // 8 bytes: too short
        {"300702010102020001" "01", false},          // S padded without need
        {"30070201010202008001", true},              // S padding needed for 0x80
        {"30070202000102010101", false},             // R padded without need
        {"30070202008002010101", true},
        {"300602018102010101", false},               // R negative
        {"300602010102018101", false},               // S negative
        {"3005020002010101", false},                 // R empty (and too short)
        {"31060201010201010" "1", false},            // not a sequence
        {"300602010103010101", false},               // S not an integer
        {"300603010102010101", false},               // R not an integer
        {"300602050102010101", false},               // R runs past the end
        {"300602010102020101", false},               // lengths do not add up
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsStrictDerSignature(HexToBytes(c.hex)), c.fStrict) << c.hex;

    // Size bounds: 9..73 bytes including the hash type.
    auto MakeSig = [](size_t lenR, size_t lenS) {
        // The signature has 7 + lenR + lenS bytes, so 33 and 33 give 73, and 1 and 1 give the
        // minimum of 9. The length byte counts both tags, both inner lengths and the two values,
        // hence the 4.
        std::vector<unsigned char> v = {0x30, static_cast<unsigned char>(4 + lenR + lenS), 0x02,
                                        static_cast<unsigned char>(lenR)};
        // The filler 11 is neither zero nor negative as a first byte, so the padding and sign
        // rules have nothing to object to and the size alone decides.
        v.insert(v.end(), lenR, 0x11);
        v.push_back(0x02);
        v.push_back(static_cast<unsigned char>(lenS));
        v.insert(v.end(), lenS, 0x11);
        v.push_back(0x01);
        return v;
    };
    EXPECT_TRUE(IsStrictDerSignature(MakeSig(33, 33)));  // 73 bytes
    EXPECT_FALSE(IsStrictDerSignature(MakeSig(34, 33))); // 74 bytes
    EXPECT_TRUE(IsStrictDerSignature(MakeSig(1, 1)));
}

// With the P2SH flag, a matching hash is not enough: the last element pushed by the signature
// script is then run as a script on the elements below it. The rows pair Push and P2sh over the
// same text to get a match, and over different text to get a mismatch.
TEST(Interpreter, PayToScriptHash)
{
    // Builds the output script for a redeem script. The hash covers the assembled bytes, not the
    // text, so it matches what Push places on the stack.
    auto P2sh = [](const std::string& redeemAsm) {
        const CScript redeem = AssembleScript(redeemAsm);
        const uint160 h = Hash160(redeem.begin(), redeem.end());
        return "OP_HASH160 [" + BytesToHex(h.begin(), h.end()) + "] OP_EQUAL";
    };
    // Wraps the assembled redeem script in one push. It has to come last in the signature script,
    // as the element on top is the one that is hashed and then run.
    auto Push = [](const std::string& redeemAsm) {
        const CScript redeem = AssembleScript(redeemAsm);
        return "[" + BytesToHex(redeem) + "]";
    };
    // The redeem script is held to the ordinary rules: its own result must be true, its
    // conditionals must be closed and its operations are limited. With "1" pushed against the hash
    // of "2", the hash comparison fails and the redeem script's own true result does not count.
    // The signature script must be push-only under P2SH, and for any output under PUSHONLY.
    RunCases({
        {Push("1"), P2sh("1"), P2SH, SCRIPT_ERR_OK},
        {Push("0"), P2sh("0"), P2SH, SCRIPT_ERR_FALSE_RESULT},
        {Push("0"), P2sh("0"), NONE, SCRIPT_ERR_OK}, // only the hash is compared
        {Push("OP_RETURN"), P2sh("OP_RETURN"), P2SH, SCRIPT_ERR_OP_RETURN},
        {"5 " + Push("5 OP_EQUAL"), P2sh("5 OP_EQUAL"), P2SH, SCRIPT_ERR_OK},
        {"4 " + Push("5 OP_EQUAL"), P2sh("5 OP_EQUAL"), P2SH, SCRIPT_ERR_FALSE_RESULT},
        {"OP_NOP " + Push("1"), P2sh("1"), P2SH, SCRIPT_ERR_SIG_NOT_PUSH_ONLY},
        {"OP_NOP " + Push("1"), P2sh("1"), NONE, SCRIPT_ERR_OK},
        {Push("1"), P2sh("2"), P2SH, SCRIPT_ERR_FALSE_RESULT},
        {Push("0 OP_IF"), P2sh("0 OP_IF"), P2SH, SCRIPT_ERR_BAD_CONDITIONAL},
        {Push(Rep("OP_NOP", 202) + "1"), P2sh(Rep("OP_NOP", 202) + "1"), P2SH, SCRIPT_ERR_TOO_MANY_OPS},
        {"1 OP_NOP", "1", PUSHONLY, SCRIPT_ERR_SIG_NOT_PUSH_ONLY},
        {"1 OP_NOP", "1", NONE, SCRIPT_ERR_OK},
        {"1 OP_RESERVED", "1", PUSHONLY, SCRIPT_ERR_BAD_OPCODE}, // push-only by the test, refused when run
    });
}

// Checks the truth rule directly on bytes, including the cases a script row cannot show on its
// own, and two small helpers at their edges.
TEST(Interpreter, StackValueToBoolAndPopstack)
{
    const struct {
        const char* hex;
        bool f;
    } cases[] = {{"", false}, {"00", false}, {"80", false}, {"0080", false}, {"000000", false},
                 {"01", true},  {"8000", true}, {"0001", true}, {"81", true}, {"008001", true}};
    for (const auto& c : cases)
        EXPECT_EQ(StackValueToBool(HexToBytes(c.hex)), c.f) << c.hex;

    // The stack starts with one element, so the first popstack succeeds and the second meets an
    // empty stack, which must throw rather than be undefined behaviour.
    std::vector<valtype> stack(1);
    popstack(stack);
    EXPECT_THROW(popstack(stack), std::runtime_error);
    EXPECT_STREQ(ScriptErrorString(SCRIPT_ERR_OK), "No error");
    EXPECT_STREQ(ScriptErrorString(SCRIPT_ERR_UPGRADABLE_NOP), "NOPx reserved for soft-fork upgrades");
    // 30 has to stay outside the named error codes for this line to reach the fallback text.
    EXPECT_STREQ(ScriptErrorString(static_cast<ScriptError>(30)), "unknown error");
}

namespace {

// Repeats one byte 32 times as the secret, so the keys are the same on every run. b must not be
// 0x00 or 0xff, since 32 such bytes lie outside the range of valid secp256k1 secrets. fCompressed
// decides whether the public key has 33 or 65 bytes.
CKey KeyFromByte(unsigned char b, bool fCompressed)
{
    const std::vector<unsigned char> secret(32, b);
    CKey key;
    key.Set(secret.begin(), secret.end(), fCompressed);
    return key;
}

// Gives the key as plain bytes, so that streaming it into a CScript writes an ordinary data push
// and a test can edit single bytes first.
valtype ToBytes(const CPubKey& pub)
{
    return valtype(pub.begin(), pub.end());
}

// The output being spent and a one-input, one-output spend of it.
CMutableTransaction CreditingTx(const CScript& scriptPubKey)
{
    // Just the hash of this transaction reaches the tests, as the prevout in SpendingTx. Since
    // scriptPubKey is part of it, a different script gives a different outpoint and so a different
    // signature hash.
    CMutableTransaction tx;
    tx.nVersion = 1;
    tx.nLockTime = 0;
    tx.vin.resize(1);
    tx.vin[0].prevout.SetNull();
    tx.vin[0].scriptSig = CScript() << OP_0 << OP_0;
    tx.vout.resize(1);
    tx.vout[0].nValue = 1;
    tx.vout[0].scriptPubKey = scriptPubKey;
    return tx;
}

CMutableTransaction SpendingTx(const CScript& scriptPubKey)
{
    const CTransaction credit(CreditingTx(scriptPubKey));
    CMutableTransaction tx;
    tx.nVersion = 1;
    tx.nLockTime = 0;
    tx.vin.resize(1);
    // Index 0 is the one output CreditingTx makes. Signatures cover this outpoint, so one made for
    // a spend of another script does not carry over.
    tx.vin[0].prevout = COutPoint(credit.GetHash(), 0);
    // The highest sequence marks the input as final. Lock-time tests have to lower it, because a
    // final input does not meet a lock time.
    tx.vin[0].nSequence = 0xffffffff;
    tx.vout.resize(1);
    tx.vout[0].nValue = 1;
    return tx;
}

// Returns the DER signature followed by the hash type byte, the form the signature opcodes expect.
// scriptCode must be what the interpreter will hash at that point: the redeem script for
// pay-to-script-hash, or just the part after the last executed separator.
valtype SignInput(const CKey& key, const CScript& scriptCode, const CMutableTransaction& tx, unsigned int nIn,
                  int nHashType)
{
    const uint256 hash = ComputeSignatureHash(scriptCode, CTransaction(tx), nIn, nHashType);
    valtype sig;
    // A non-fatal check, because ASSERT macros can be used only in functions that return void.
    EXPECT_TRUE(key.Sign(hash, sig));
    // One byte is appended while the whole int goes into the hash, so a hash type above 0xff would
    // give a signature that cannot verify.
    sig.push_back(static_cast<unsigned char>(nHashType));
    return sig;
}

// Takes the transaction by value, so the caller's copy keeps its empty signature script and can be
// reused for the next check. nIn must be an existing input. Signature scripts are not covered by
// the hash, so filling this one in after signing does no harm.
ScriptError Verify(const CScript& scriptSig, const CScript& scriptPubKey, unsigned int flags,
                   CMutableTransaction tx, unsigned int nIn = 0)
{
    tx.vin[nIn].scriptSig = scriptSig;
    const CTransaction txFinal(tx);
    // Starts at an error value, so a run that returned true without setting the code would fail
    // the comparison further down.
    ScriptError err = SCRIPT_ERR_UNKNOWN;
    // The checker is given the address of txFinal, which therefore has to live until the
    // verification is over.
    const bool fOk = VerifyScript(scriptSig, scriptPubKey, flags, TransactionSignatureChecker(&txFinal, nIn), &err);
    EXPECT_EQ(fOk, err == SCRIPT_ERR_OK);
    return err;
}

// The secp256k1 group order, big-endian.
const unsigned char ORDER[32] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                 0xff, 0xff, 0xff, 0xff, 0xfe, 0xba, 0xae, 0xdc, 0xe6, 0xaf, 0x48,
                                 0xa0, 0x3b, 0xbf, 0xd2, 0x5e, 0x8c, 0xd0, 0x36, 0x41, 0x41};

// r and s hold the integer bytes as they stand in the signature, including any leading 00. Tags
// and lengths are left out, and JoinDer works them out again.
struct DerParts {
    valtype r, s;
    unsigned char nHashType;
};

// Finds the parts through the two inner length bytes: with R of 33 bytes, the length of S is at
// index 38 and S starts at 39. The indexes are used as read, so the input must be a well-formed
// signature with its hash type, such as SignInput returns.
DerParts SplitDer(const valtype& sig)
{
    DerParts p;
    const size_t lenR = sig[3];
    p.r.assign(sig.begin() + 4, sig.begin() + 4 + lenR);
    const size_t lenS = sig[5 + lenR];
    p.s.assign(sig.begin() + 6 + lenR, sig.begin() + 6 + lenR + lenS);
    p.nHashType = sig.back();
    return p;
}

// The inverse of SplitDer. The lengths always fit the parts, but the parts are written unchanged,
// so a test can put needless padding in r and get a signature that is wrong in that one respect.
valtype JoinDer(const DerParts& p)
{
    valtype v;
    // Seven bytes besides R and S: the outer tag and length, a tag and a length for each integer,
    // and the hash type.
    v.reserve(7 + p.r.size() + p.s.size());
    v.push_back(0x30);
    v.push_back(static_cast<unsigned char>(4 + p.r.size() + p.s.size()));
    v.push_back(0x02);
    v.push_back(static_cast<unsigned char>(p.r.size()));
    v.insert(v.end(), p.r.begin(), p.r.end());
    v.push_back(0x02);
    v.push_back(static_cast<unsigned char>(p.s.size()));
    v.insert(v.end(), p.s.begin(), p.s.end());
    v.push_back(p.nHashType);
    return v;
}

// The same signature with S replaced by order - S: still valid, but high.
valtype HighS(const valtype& sig)
{
    DerParts p = SplitDer(sig);
    valtype s32(32, 0);
    // Aligns S to the right in 32 bytes. A 33-byte S loses its leading 00, and a shorter one keeps
    // zeros on the left, so that its bytes line up with those of ORDER.
    std::copy(p.s.end() - std::min<size_t>(p.s.size(), 32), p.s.end(), s32.end() - std::min<size_t>(p.s.size(), 32));
    valtype out(32);
    int borrow = 0;
    // Long subtraction from the last byte to the first. If the last byte of S is 0x50, then 0x41 -
    // 0x50 is -15, which stores 241 and borrows 1 from the next byte.
    for (int i = 31; i >= 0; --i) {
        int d = ORDER[i] - s32[i] - borrow;
        borrow = d < 0;
        out[i] = static_cast<unsigned char>(d + (borrow ? 256 : 0));
    }
    // A first byte of 80 or more would make the integer negative and break strict DER. The extra
    // 00 keeps the encoding valid, so the low-S rule is the one left to refuse the result.
    if (out[0] & 0x80) out.insert(out.begin(), 0x00);
    p.s = out;
    return JoinDer(p);
}

} // namespace

// Signs for the two plain output types and then breaks one thing at a time: the signature, the
// key, the transaction or the stack. The failures are checked mostly with no flags set, so that
// they come from verification and not from encoding rules.
TEST(InterpreterSignatures, PayToPublicKeyAndKeyHash)
{
    const CKey key = KeyFromByte(0x01, true);
    const CKey other = KeyFromByte(0x02, true);
    const valtype pub = ToBytes(key.GetPubKey());

    const CScript p2pk = CScript() << pub << OP_CHECKSIG;
    CMutableTransaction tx = SpendingTx(p2pk);
    const valtype sig = SignInput(key, p2pk, tx, 0, SIGHASH_ALL);
    EXPECT_EQ(Verify(CScript() << sig, p2pk, ALL, tx), SCRIPT_ERR_OK);
    EXPECT_EQ(Verify(CScript() << sig, p2pk, MEMPOOL, tx), SCRIPT_ERR_OK);

    valtype bad = sig;
    // Index 10 lies inside R, which starts at index 4, so tags and lengths stay intact and just
    // the number changes.
    bad[10] ^= 0x01;
    EXPECT_EQ(Verify(CScript() << bad, p2pk, NONE, tx), SCRIPT_ERR_FALSE_RESULT);
    const valtype sigOther = SignInput(other, p2pk, tx, 0, SIGHASH_ALL);
    EXPECT_EQ(Verify(CScript() << sigOther, p2pk, NONE, tx), SCRIPT_ERR_FALSE_RESULT);

    // Another transaction (a changed output) invalidates the signature.
    CMutableTransaction tx2 = tx;
    tx2.vout[0].nValue = 2;
    EXPECT_EQ(Verify(CScript() << sig, p2pk, NONE, tx2), SCRIPT_ERR_FALSE_RESULT);

    const uint160 keyId = key.GetPubKey().GetID();
    const CScript p2pkh = CScript() << OP_DUP << OP_HASH160 << valtype(keyId.begin(), keyId.end()) << OP_EQUALVERIFY
                                    << OP_CHECKSIG;
    // The output script is another one, so the spend is rebuilt and signed afresh; the earlier
    // signature covers a different outpoint and script.
    tx = SpendingTx(p2pkh);
    const valtype sigH = SignInput(key, p2pkh, tx, 0, SIGHASH_ALL);
    EXPECT_EQ(Verify(CScript() << sigH << pub, p2pkh, ALL, tx), SCRIPT_ERR_OK);
    // The wrong key is caught by the hash comparison, before the signature is looked at.
    EXPECT_EQ(Verify(CScript() << sigH << ToBytes(other.GetPubKey()), p2pkh, ALL, tx), SCRIPT_ERR_EQUALVERIFY_FAILED);
    // The key alone passes the hash comparison, and then OP_CHECKSIG finds one element where it
    // needs two.
    EXPECT_EQ(Verify(CScript() << pub, p2pkh, ALL, tx), SCRIPT_ERR_STACK_UNDERFLOW);

    // An uncompressed key signs just as well.
    const CKey keyU = KeyFromByte(0x03, false);
    const CScript p2pkU = CScript() << ToBytes(keyU.GetPubKey()) << OP_CHECKSIG;
    tx = SpendingTx(p2pkU);
    EXPECT_EQ(Verify(CScript() << SignInput(keyU, p2pkU, tx, 0, SIGHASH_ALL), p2pkU, ALL, tx), SCRIPT_ERR_OK);
}

// Starts from one good signature and varies its encoding without changing what it proves, so that
// each refusal comes from the flag and not from the cryptography.
TEST(InterpreterSignatures, EncodingRulesOnRealSignatures)
{
    const CKey key = KeyFromByte(0x05, true);
    const CScript p2pk = CScript() << ToBytes(key.GetPubKey()) << OP_CHECKSIG;
    const CMutableTransaction tx = SpendingTx(p2pk);
    const valtype sig = SignInput(key, p2pk, tx, 0, SIGHASH_ALL);

    // High S verifies (the verifier normalises it) unless the low-S rule refuses it first.
    const valtype high = HighS(sig);
    // If HighS returned its input unchanged, the next two checks would say nothing about high S,
    // so the test stops here.
    ASSERT_NE(high, sig);
    EXPECT_EQ(Verify(CScript() << high, p2pk, MEMPOOL, tx), SCRIPT_ERR_OK);
    EXPECT_EQ(Verify(CScript() << high, p2pk, LOWS, tx), SCRIPT_ERR_HIGH_S);
    EXPECT_EQ(Verify(CScript() << sig, p2pk, LOWS, tx), SCRIPT_ERR_OK);

    // Needless padding of R: readable by the lax parser, not strict DER.
    DerParts padded = SplitDer(sig);
    // Needless whatever R is: before a byte below 80 the 00 is not required, and if R already
    // began with 00 there are now two. The value is the same, so the signature still verifies.
    padded.r.insert(padded.r.begin(), 0x00);
    const valtype sigPadded = JoinDer(padded);
    EXPECT_EQ(Verify(CScript() << sigPadded, p2pk, NONE, tx), SCRIPT_ERR_OK);
    EXPECT_EQ(Verify(CScript() << sigPadded, p2pk, DER, tx), SCRIPT_ERR_BAD_DER);
    EXPECT_EQ(Verify(CScript() << sigPadded, p2pk, SE, tx), SCRIPT_ERR_BAD_DER);
    // A byte between S and the hash type breaks the strict lengths.
    valtype sigLong = sig;
    // JoinDer is avoided on purpose, as it would write lengths that fit. Here the length byte
    // still has its old value while the signature is one byte longer.
    sigLong.insert(sigLong.end() - 1, 0x00);
    EXPECT_EQ(Verify(CScript() << sigLong, p2pk, DER, tx), SCRIPT_ERR_BAD_DER);

    // An undefined hash type (4) signs like SIGHASH_ALL; only strict encoding refuses it.
    const valtype sig04 = SignInput(key, p2pk, tx, 0, 0x04);
    EXPECT_EQ(Verify(CScript() << sig04, p2pk, DER | P2SH | NULLDUMMY | MINIMAL, tx), SCRIPT_ERR_OK);
    EXPECT_EQ(Verify(CScript() << sig04, p2pk, SE, tx), SCRIPT_ERR_BAD_HASHTYPE);
    // The hash type itself is hashed, so the two differ.
    EXPECT_NE(ComputeSignatureHash(p2pk, CTransaction(tx), 0, 0x04), ComputeSignatureHash(p2pk, CTransaction(tx), 0, 1));

    // A hybrid key (06/07) reaches the checker without strict encoding.
    const CKey keyU = KeyFromByte(0x06, false);
    valtype hybrid = ToBytes(keyU.GetPubKey());
    // The first byte of a hybrid key tells whether Y is even (06) or odd (07). Y is in the last 32
    // bytes, so the lowest bit of byte 64 decides; the wrong prefix would make the key invalid.
    hybrid[0] = (hybrid[64] & 1) ? 0x07 : 0x06;
    const CScript p2pkHybrid = CScript() << hybrid << OP_CHECKSIG;
    // The key bytes are part of the output script, so the hybrid form needs its own spend and its
    // own signature, though the secret is the same.
    const CMutableTransaction txH = SpendingTx(p2pkHybrid);
    const valtype sigH = SignInput(keyU, p2pkHybrid, txH, 0, SIGHASH_ALL);
    EXPECT_EQ(Verify(CScript() << sigH, p2pkHybrid, DER, txH), SCRIPT_ERR_OK);
    EXPECT_EQ(Verify(CScript() << sigH, p2pkHybrid, SE, txH), SCRIPT_ERR_BAD_PUBKEY_TYPE);
}

TEST(InterpreterSignatures, MultisigOrderAndDummy)
{
    // One key is uncompressed, so both forms take part in the same script.
    const CKey k1 = KeyFromByte(0x11, true), k2 = KeyFromByte(0x12, true), k3 = KeyFromByte(0x13, false);
    const CScript ms = CScript() << OP_2 << ToBytes(k1.GetPubKey()) << ToBytes(k2.GetPubKey())
                                 << ToBytes(k3.GetPubKey()) << OP_3 << OP_CHECKMULTISIG;
    const CMutableTransaction tx = SpendingTx(ms);
    const valtype s1 = SignInput(k1, ms, tx, 0, SIGHASH_ALL);
    const valtype s2 = SignInput(k2, ms, tx, 0, SIGHASH_ALL);
    const valtype s3 = SignInput(k3, ms, tx, 0, SIGHASH_ALL);

    // Signatures are matched to keys in one pass in which a key that was passed over or used is
    // not tried again. s1 and s3 succeed by skipping the second key, while s2 before s1 and s1
    // twice both run out of keys.
    EXPECT_EQ(Verify(CScript() << OP_0 << s1 << s2, ms, ALL, tx), SCRIPT_ERR_OK);
    EXPECT_EQ(Verify(CScript() << OP_0 << s1 << s3, ms, ALL, tx), SCRIPT_ERR_OK);
    EXPECT_EQ(Verify(CScript() << OP_0 << s2 << s3, ms, ALL, tx), SCRIPT_ERR_OK);
    EXPECT_EQ(Verify(CScript() << OP_0 << s2 << s1, ms, ALL, tx), SCRIPT_ERR_FALSE_RESULT); // out of key order
    EXPECT_EQ(Verify(CScript() << OP_0 << s1 << s1, ms, ALL, tx), SCRIPT_ERR_FALSE_RESULT); // one key, twice
    // The script asks for two signatures, so OP_0 is taken as one of them and nothing remains for
    // the extra item.
    EXPECT_EQ(Verify(CScript() << OP_0 << s1, ms, ALL, tx), SCRIPT_ERR_STACK_UNDERFLOW);
    // An empty signature is well formed even under ALL but matches no key, so the result is false
    // rather than an error.
    EXPECT_EQ(Verify(CScript() << OP_0 << OP_0 << s2, ms, ALL, tx), SCRIPT_ERR_FALSE_RESULT);
    // The extra item: anything without the null-dummy rule, empty with it, and required.
    EXPECT_EQ(Verify(CScript() << OP_1 << s1 << s2, ms, NONE, tx), SCRIPT_ERR_OK);
    EXPECT_EQ(Verify(CScript() << OP_1 << s1 << s2, ms, NULLDUMMY, tx), SCRIPT_ERR_NONZERO_DUMMY);
    EXPECT_EQ(Verify(CScript() << s1 << s2, ms, NONE, tx), SCRIPT_ERR_STACK_UNDERFLOW);

    // The same as pay-to-script-hash.
    const uint160 h = Hash160(ms.begin(), ms.end());
    const CScript p2sh = CScript() << OP_HASH160 << valtype(h.begin(), h.end()) << OP_EQUAL;
    const CMutableTransaction txS = SpendingTx(p2sh);
    // Signed over the redeem script, not over the hash script in the output, but with the
    // transaction that spends the hash script's output.
    const valtype t1 = SignInput(k1, ms, txS, 0, SIGHASH_ALL);
    const valtype t3 = SignInput(k3, ms, txS, 0, SIGHASH_ALL);
    const valtype redeem(ms.begin(), ms.end());
    EXPECT_EQ(Verify(CScript() << OP_0 << t1 << t3 << redeem, p2sh, MEMPOOL, txS), SCRIPT_ERR_OK);
    EXPECT_EQ(Verify(CScript() << OP_0 << t3 << t1 << redeem, p2sh, MEMPOOL, txS), SCRIPT_ERR_FALSE_RESULT);
    // Without the P2SH flag the redeem script is not run, so the wrong order of the signatures has
    // no effect.
    EXPECT_EQ(Verify(CScript() << OP_0 << t3 << t1 << redeem, p2sh, NONE, txS), SCRIPT_ERR_OK); // hash only
    EXPECT_EQ(Verify(CScript() << OP_0 << t1 << t3 << OP_NOP << redeem, p2sh, MEMPOOL, txS),
              SCRIPT_ERR_SIG_NOT_PUSH_ONLY);
}

TEST(InterpreterSignatures, CodeSeparatorAndSignatureRemoval)
{
    const CKey key = KeyFromByte(0x21, true);
    const valtype pub = ToBytes(key.GetPubKey());

    // Only the code after the last executed separator is signed.
    const CScript spk = CScript() << pub << OP_CODESEPARATOR << OP_CHECKSIG;
    const CMutableTransaction tx = SpendingTx(spk);
    // The key push comes before the separator, so the signed script is a single OP_CHECKSIG.
    EXPECT_EQ(Verify(CScript() << SignInput(key, CScript() << OP_CHECKSIG, tx, 0, SIGHASH_ALL), spk, ALL, tx),
              SCRIPT_ERR_OK);
    // Signing the whole script gives another hash, because it still includes the key push that the
    // interpreter leaves out.
    EXPECT_EQ(Verify(CScript() << SignInput(key, spk, tx, 0, SIGHASH_ALL), spk, ALL, tx), SCRIPT_ERR_FALSE_RESULT);

    // A separator in an unexecuted branch moves nothing; separators are left out of the hash.
    const CScript spk2 = CScript() << OP_0 << OP_IF << OP_CODESEPARATOR << OP_ENDIF << pub << OP_CHECKSIG;
    const CMutableTransaction tx2 = SpendingTx(spk2);
    // spk2 can be signed as it stands, as ComputeSignatureHash drops the separator on both sides.
    EXPECT_EQ(Verify(CScript() << SignInput(key, spk2, tx2, 0, SIGHASH_ALL), spk2, ALL, tx2), SCRIPT_ERR_OK);

    // A copy of the signature inside the signed script is removed before hashing.
    CMutableTransaction tx3 = SpendingTx(CScript() << OP_1);
    // A signature cannot cover itself, so it is made first, over the script as it will be once the
    // signature is removed. For the same reason tx3 spends an unrelated script: its outpoint could
    // not depend on spk3, which contains this signature.
    const valtype sigOverStripped = SignInput(key, CScript() << OP_DROP << pub << OP_CHECKSIG, tx3, 0, SIGHASH_ALL);
    const CScript spk3 = CScript() << sigOverStripped << OP_DROP << pub << OP_CHECKSIG;
    // The interpreter takes the pushed copy out of spk3, which leaves OP_DROP, the key and
    // OP_CHECKSIG, the bytes that were signed.
    EXPECT_EQ(Verify(CScript() << sigOverStripped, spk3, NONE, tx3), SCRIPT_ERR_OK);
}

// Finds out what each hash type covers by changing one part of the transaction at a time and
// seeing whether the hash changes.
TEST(InterpreterSignatures, HashTypesCommitToWhatTheySay)
{
    const CKey key = KeyFromByte(0x31, true);
    const CScript spk = CScript() << ToBytes(key.GetPubKey()) << OP_CHECKSIG;
    CMutableTransaction tx = SpendingTx(spk);
    // Three inputs and two outputs, so that input 2 has no output with its index. The table signs
    // inputs 0 and 1, which makes a change to input 2 a change to another input in each row.
    tx.vin.resize(3);
    tx.vin[1].prevout = COutPoint(uint256(7), 1);
    tx.vin[2].prevout = COutPoint(uint256(8), 2);
    tx.vout.resize(2);
    tx.vout[1].nValue = 5;

    auto Hash = [&](const CMutableTransaction& t, unsigned int nIn, int nHashType) {
        return ComputeSignatureHash(spk, CTransaction(t), nIn, nHashType);
    };
    CMutableTransaction outChanged = tx, out1Changed = tx, seqChanged = tx, inputAdded = tx, inputScript = tx;
    outChanged.vout[0].nValue = 99;
    out1Changed.vout[1].nValue = 99;
    seqChanged.vin[2].nSequence = 7;
    inputAdded.vin.push_back(CTxIn(COutPoint(uint256(9), 0)));
    inputScript.vin[2].scriptSig = CScript() << OP_1; // signature scripts are never signed

    // Each bool says whether the hash must change with that variant. A false matters as much as a
    // true: it shows that the part is left out. For 0x22, 0x22 & 0x1f is 2, so the row behaves
    // like SIGHASH_NONE.
    const struct {
        int nHashType;
        unsigned int nIn;
        bool fOutput0, fOutput1, fOtherSequence, fOtherInputs;
    } cases[] = {
        {SIGHASH_ALL, 0, true, true, true, true},
        {SIGHASH_NONE, 0, false, false, false, true},
        {SIGHASH_SINGLE, 0, true, false, false, true},
        {SIGHASH_SINGLE, 1, false, true, false, true},
        {SIGHASH_ALL | SIGHASH_ANYONECANPAY, 0, true, true, false, false},
        {SIGHASH_NONE | SIGHASH_ANYONECANPAY, 0, false, false, false, false},
        {SIGHASH_SINGLE | SIGHASH_ANYONECANPAY, 0, true, false, false, false},
        {0x04, 0, true, true, true, true},  // undefined base types act like SIGHASH_ALL
        {0x22, 0, false, false, false, true}, // only the low five bits pick the base type
    };
    for (const auto& c : cases) {
        const uint256 h = Hash(tx, c.nIn, c.nHashType);
        EXPECT_EQ(Hash(outChanged, c.nIn, c.nHashType) != h, c.fOutput0) << c.nHashType;
        EXPECT_EQ(Hash(out1Changed, c.nIn, c.nHashType) != h, c.fOutput1) << c.nHashType;
        EXPECT_EQ(Hash(seqChanged, c.nIn, c.nHashType) != h, c.fOtherSequence) << c.nHashType;
        EXPECT_EQ(Hash(inputAdded, c.nIn, c.nHashType) != h, c.fOtherInputs) << c.nHashType;
        EXPECT_EQ(Hash(inputScript, c.nIn, c.nHashType), h) << c.nHashType;
        // And each of them signs and verifies.
        const valtype sig = SignInput(key, spk, tx, c.nIn, c.nHashType);
        // DER is used here instead of strict encoding, which would refuse the rows with hash types
        // 0x04 and 0x22.
        EXPECT_EQ(Verify(CScript() << sig, spk, DER, tx, c.nIn), SCRIPT_ERR_OK) << c.nHashType;
    }

    // The "one" cases: no such input, or SIGHASH_SINGLE without a matching output.
    const uint256 one(1);
    // There are three inputs, so index 3 is the first one that does not exist.
    EXPECT_EQ(Hash(tx, 3, SIGHASH_ALL), one);
    EXPECT_EQ(Hash(tx, 2, SIGHASH_SINGLE), one);
    EXPECT_EQ(Hash(tx, 2, SIGHASH_SINGLE | SIGHASH_ANYONECANPAY), one);
    EXPECT_NE(Hash(tx, 2, SIGHASH_ALL), one);
    // A signature over that value verifies for any such input.
    valtype sigOne;
    // The number one is signed directly, with no transaction involved. Any input whose hash falls
    // back to one accepts this signature.
    ASSERT_TRUE(key.Sign(one, sigOne));
    sigOne.push_back(SIGHASH_SINGLE);
    EXPECT_EQ(Verify(CScript() << sigOne, spk, MEMPOOL, tx, 2), SCRIPT_ERR_OK);
    // Input 1 has a matching output, so its hash is a real one and the signature does not fit.
    EXPECT_EQ(Verify(CScript() << sigOne, spk, MEMPOOL, tx, 1), SCRIPT_ERR_FALSE_RESULT);
}

// Compares the signature hash with the hash of bytes spelled out field by field, which pins down
// the serialisation itself and not just its agreement with the signing code.
TEST(InterpreterSignatures, SignatureHashPreimage)
{
    // The exact bytes hashed, written out by hand.
    CMutableTransaction tx;
    tx.nVersion = 1;
    tx.nLockTime = 0x11223344;
    tx.vin.resize(2);
    tx.vin[0].prevout = COutPoint(uint256(0xaa), 1);
    tx.vin[0].nSequence = 0xfffffffe;
    tx.vin[1].prevout = COutPoint(uint256(0xbb), 2);
    tx.vin[1].nSequence = 5;
    tx.vout.resize(1);
    tx.vout[0].nValue = 0x0102;
    tx.vout[0].scriptPubKey = CScript() << OP_1;

    // A uint256 is serialised with its lowest byte first, so 0xaa becomes aa followed by 31 zero
    // bytes.
    const std::string hashA = "aa" + std::string(62, '0');
    const std::string hashB = "bb" + std::string(62, '0');
    // The strings are split by field: version, input count, then outpoint, script and sequence for
    // each input, then outputs, lock time and a four-byte hash type, with integers little-endian.
    // The signed input carries the script code and the other an empty script, written 00. In the
    // truncated row, the five code bytes less one separator give the length 04, but just 51 4c 05
    // follow.
    const struct {
        const char* scriptCodeHex;
        int nHashType;
        std::string preimage;
    } cases[] = {
        // Separators are dropped from the script code.
        {"51ab52", SIGHASH_ALL,
         "01000000" "02" + hashA + "01000000" "025152" "feffffff" + hashB + "02000000" "00" "05000000"
         "01" "0201000000000000" "0151" "44332211" "01000000"},
        // After a truncated operation the length still counts bytes that are not written.
        {"51ab4c0501", SIGHASH_ALL | SIGHASH_ANYONECANPAY,
         "01000000" "01" + hashA + "01000000" "04514c05" "feffffff"
         "01" "0201000000000000" "0151" "44332211" "81000000"},
        // Other inputs' sequences become 0; SIGHASH_SINGLE blanks earlier outputs (none here).
        {"", SIGHASH_NONE,
         "01000000" "02" + hashA + "01000000" "00" "feffffff" + hashB + "02000000" "00" "00000000"
         "00" "44332211" "02000000"},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> code = HexToBytes(c.scriptCodeHex);
        const std::vector<unsigned char> pre = HexToBytes(c.preimage);
        EXPECT_EQ(ComputeSignatureHash(CScript(code.begin(), code.end()), CTransaction(tx), 0, c.nHashType),
                  Hash(pre.begin(), pre.end()))
            << c.scriptCodeHex;
    }

    // SIGHASH_SINGLE for input 1 writes output 0 as value -1 with an empty script.
    tx.vout.resize(2);
    tx.vout[1].nValue = 3;
    // The output count is 2, the signed index plus one. Output 0 loses its value and script,
    // output 1 keeps its value of 3, and the sequence of the other input is written as 0.
    const std::string preSingle = "01000000" "02" + hashA + "01000000" "00" "00000000" + hashB + "02000000" "0151"
                                  "05000000" "02" "ffffffffffffffff" "00" "0300000000000000" "00" "44332211" "03000000";
    const std::vector<unsigned char> pre = HexToBytes(preSingle);
    EXPECT_EQ(ComputeSignatureHash(CScript() << OP_1, CTransaction(tx), 1, SIGHASH_SINGLE), Hash(pre.begin(), pre.end()));
}

// A lock time is met when the operand is not negative, is of the same kind as nLockTime (heights
// lie below 500000000, times from there up), is not greater than it, and the input is not final.
// The rows break one condition at a time.
TEST(InterpreterSignatures, CheckLockTimeVerify)
{
    // Operands may have five bytes, since nLockTime uses all 32 bits and a four-byte script number
    // stops at 2147483647. [ffffffff00] is 4294967295 and can just be met, while 0x050000000001
    // pushes 4294967296, which no nLockTime reaches. A sixth byte makes the number unreadable. The
    // operand also serves as the final result, which is why the row with 0 pushes a 1 afterwards.
    const struct {
        std::string spk;
        uint32_t nLockTime;
        uint32_t nSequence;
        unsigned int flags;
        ScriptError err;
    } cases[] = {
        {"-1 OP_CHECKLOCKTIMEVERIFY", 100, 0, CLTV, SCRIPT_ERR_NEGATIVE_LOCKTIME},
        {"100 OP_CHECKLOCKTIMEVERIFY", 600000000, 0, CLTV, SCRIPT_ERR_LOCKTIME_NOT_MET}, // height vs time
        {"100 OP_CHECKLOCKTIMEVERIFY", 200, 0xffffffff, CLTV, SCRIPT_ERR_LOCKTIME_NOT_MET}, // final input
        {"100 OP_CHECKLOCKTIMEVERIFY", 200, 0, CLTV, SCRIPT_ERR_OK}, // the operand stays on the stack
        {"100 OP_CHECKLOCKTIMEVERIFY", 100, 0xfffffffe, CLTV, SCRIPT_ERR_OK},
        {"101 OP_CHECKLOCKTIMEVERIFY", 100, 0, CLTV, SCRIPT_ERR_LOCKTIME_NOT_MET},
        {"0 OP_CHECKLOCKTIMEVERIFY 1", 0, 0, CLTV, SCRIPT_ERR_OK},
        {"500000000 OP_CHECKLOCKTIMEVERIFY", 499999999, 0, CLTV, SCRIPT_ERR_LOCKTIME_NOT_MET},
        {"500000000 OP_CHECKLOCKTIMEVERIFY", 600000000, 0, CLTV, SCRIPT_ERR_OK},
        {"[ffffffff00] OP_CHECKLOCKTIMEVERIFY", 0xffffffff, 0, CLTV | MINIMAL, SCRIPT_ERR_OK}, // five bytes
        {"0x050000000001 OP_CHECKLOCKTIMEVERIFY", 0xffffffff, 0, CLTV, SCRIPT_ERR_LOCKTIME_NOT_MET},
        {"[000000000001] OP_CHECKLOCKTIMEVERIFY", 0xffffffff, 0, CLTV, SCRIPT_ERR_UNKNOWN}, // six bytes
        {"[6400] OP_CHECKLOCKTIMEVERIFY", 200, 0, CLTV | MINIMAL, SCRIPT_ERR_UNKNOWN},     // non-minimal
        {"OP_CHECKLOCKTIMEVERIFY", 200, 0, CLTV, SCRIPT_ERR_STACK_UNDERFLOW},
        {"1000 OP_CHECKLOCKTIMEVERIFY", 200, 0, NONE, SCRIPT_ERR_OK}, // a no-op without the flag
        {"1000 OP_CHECKLOCKTIMEVERIFY", 200, 0, DISC, SCRIPT_ERR_UPGRADABLE_NOP},
        {"100 OP_CHECKLOCKTIMEVERIFY", 200, 0, CLTV | DISC, SCRIPT_ERR_OK},
        {"0 OP_IF OP_CHECKLOCKTIMEVERIFY OP_ENDIF 1", 0, 0xffffffff, CLTV, SCRIPT_ERR_OK},
    };
    for (const auto& c : cases) {
        const CScript spk = AssembleScript(c.spk);
        CMutableTransaction tx = SpendingTx(spk);
        // There is no signature in these spends, so the lock time and sequence can be set after
        // the transaction is built.
        tx.nLockTime = c.nLockTime;
        tx.vin[0].nSequence = c.nSequence;
        EXPECT_EQ(Verify(CScript(), spk, c.flags, tx), c.err) << c.spk << " lock " << c.nLockTime;
    }

    // A checker bound to an input the transaction lacks never satisfies a lock time.
    CMutableTransaction tx = SpendingTx(CScript());
    tx.nLockTime = 200;
    tx.vin[0].nSequence = 0;
    const CTransaction txFinal(tx);
    EXPECT_TRUE(TransactionSignatureChecker(&txFinal, 0).CheckLockTime(CScriptNum(100)));
    // The transaction has one input, so index 1 must be refused and not used to look up a
    // sequence.
    EXPECT_FALSE(TransactionSignatureChecker(&txFinal, 1).CheckLockTime(CScriptNum(100)));
    // The base checker refuses even a lock time of 0, which a real transaction could meet.
    EXPECT_FALSE(BaseSignatureChecker().CheckLockTime(CScriptNum(0)));
}

// Checks the checker that works on a mutable transaction: it must give the same hash as a frozen
// copy and must follow later changes.
TEST(InterpreterSignatures, MutableCheckerReadsTheTransactionWhereItIs)
{
    const CKey key = KeyFromByte(0x41, true);
    const CScript spk = CScript() << ToBytes(key.GetPubKey()) << OP_CHECKSIG;
    CMutableTransaction tx = SpendingTx(spk);
    const valtype sig = SignInput(key, spk, tx, 0, SIGHASH_ALL);
    // The checker keeps referring to tx, so tx has to outlive it. The signature script goes
    // straight to VerifyScript and need not be stored in the input, as the hash leaves it out.
    const MutableTransactionSignatureChecker checker(&tx, 0);
    ScriptError err;
    EXPECT_TRUE(VerifyScript(CScript() << sig, spk, ALL, checker, &err)) << ScriptErrorString(err);
    // No copy: a change is seen, and the signature no longer covers the transaction.
    tx.vout[0].nValue = 12345;
    EXPECT_FALSE(VerifyScript(CScript() << sig, spk, ALL, checker, &err));
    // Hashed in place, the same as a frozen copy is.
    EXPECT_EQ(ComputeSignatureHash(spk, tx, 0, SIGHASH_ALL), ComputeSignatureHash(spk, CTransaction(tx), 0, SIGHASH_ALL));
}
