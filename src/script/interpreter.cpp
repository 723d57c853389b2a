/*
 * Decides whether an input's script satisfies the output script it spends. VerifyScript runs the
 * two scripts, and for pay-to-script-hash a third one, through EvaluateScript on a shared stack of
 * byte strings. EvaluateScript handles one opcode at a time and asks the checker about signatures
 * and lock times; the transaction checker answers by hashing the transaction with
 * ComputeSignatureHash and verifying with the public key. Failures come back as false plus a
 * ScriptError, and exceptions inside the loop are turned into one. These results are consensus
 * rules, so even odd corner cases must keep their exact outcome.
 */
#include "script/interpreter.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "crypto/ripemd160.h"
#include "crypto/sha1.h"
#include "crypto/sha256.h"
#include "hash.h"
#include "hashwriter.h"
#include "pubkey.h"
#include "serialize.h"
#include "version.h"

namespace {

// The error pointer is optional in both helpers. Their fixed return values let a caller set the
// code and leave in one statement.
inline bool set_success(ScriptError* ret)
{
    if (ret) *ret = SCRIPT_ERR_OK;
    return true;
}

inline bool set_error(ScriptError* ret, const ScriptError serror)
{
    if (ret) *ret = serror;
    return false;
}

// Element counted from the top: -1 is the top.
#define stacktop(i) (stack.at(stack.size() + (i)))
// The index is negative, and adding it to size() wraps modulo size_t to the wanted element: size 3
// and -1 give element 2. An offset below the bottom becomes a huge index, for which at() throws
// instead of reading outside the vector.
#define altstacktop(i) (altstack.at(altstack.size() + (i)))

inline void swapstack(std::vector<valtype>& stack, int a, int b)
{
    std::swap(stacktop(a), stacktop(b));
}

// The ANYONECANPAY bit may accompany any base type, so it is masked off before the range test:
// 0x81 becomes 0x01 and passes, while 0x04 is refused. An empty signature has no hash type byte to
// read.
bool IsDefinedHashtypeSignature(const valtype& vchSig)
{
    if (vchSig.empty()) return false;
    const unsigned char nHashType = vchSig.back() & static_cast<unsigned char>(~SIGHASH_ANYONECANPAY);
    return nHashType >= SIGHASH_ALL && nHashType <= SIGHASH_SINGLE;
}

// The shortest push form for data: small numbers as OP_1NEGATE/OP_1..OP_16, then the
// direct push, then PUSHDATA1/2 by length.
bool CheckMinimalPush(const valtype& data, opcodetype opcode)
{
    // The caller passes only opcodes up to OP_PUSHDATA4, so a false result means that a shorter
    // form existed for this data.
    if (data.empty()) return opcode == OP_0;
    // The values 1 to 16 have opcodes of their own, so a push that spells out the byte cannot be
    // minimal, whichever push opcode was used.
    if (data.size() == 1 && data[0] >= 1 && data[0] <= 16) return false;
    // 0x81 is the script number -1, which OP_1NEGATE pushes without a data byte.
    if (data.size() == 1 && data[0] == 0x81) return false;
    // For direct pushes the opcode is the length itself: 75 bytes need opcode 75, and 76 bytes
    // already need OP_PUSHDATA1.
    if (data.size() <= 75) return opcode == static_cast<opcodetype>(data.size());
    if (data.size() <= 255) return opcode == OP_PUSHDATA1;
    if (data.size() <= 65535) return opcode == OP_PUSHDATA2;
    // EvaluateScript has applied MAX_SCRIPT_ELEMENT_SIZE before it asks, so the largest form needs
    // no test of its own.
    return true;
}

bool IsDisabledOpcode(opcodetype opcode)
{
    switch (opcode) {
    case OP_CAT:
    case OP_SUBSTR:
    case OP_LEFT:
    case OP_RIGHT:
    case OP_INVERT:
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_2MUL:
    case OP_2DIV:
    case OP_MUL:
    case OP_DIV:
    case OP_MOD:
    case OP_LSHIFT:
    case OP_RSHIFT:
        return true;
    default:
        return false;
    }
}

// Writes the script code of the signed input with its OP_CODESEPARATORs left out. The
// length prefix counts every byte but the separators, even bytes after a truncated
// operation that the segments below do not write: peers hash it exactly so.
template <typename Stream>
void WriteScriptCode(Stream& s, const CScript& scriptCode)
{
    // Two passes are needed because the length prefix goes out before the bytes, and it depends on
    // the number of separators. A 10-byte script with one separator at offset 4 gets prefix 9,
    // then 4 bytes from the loop and 5 from the final write.
    CScript::const_iterator it = scriptCode.begin();
    CScript::const_iterator itBegin = it;
    opcodetype opcode;
    unsigned int nCodeSeparators = 0;
    while (scriptCode.ReadOp(it, opcode)) {
        if (opcode == OP_CODESEPARATOR) nCodeSeparators++;
    }
    WriteCompactSize(s, scriptCode.size() - nCodeSeparators);
    it = itBegin;
    while (scriptCode.ReadOp(it, opcode)) {
        if (opcode == OP_CODESEPARATOR) {
            // ReadOp has already stepped past the one-byte separator, so the segment ends one byte
            // before it; in the example 5 - 0 - 1 = 4 bytes.
            s.write(reinterpret_cast<const char*>(&itBegin[0]), it - itBegin - 1);
            itBegin = it;
        }
    }
    // The test avoids taking the address of a byte at the end iterator when the script is empty or
    // its last opcode is a separator.
    if (itBegin != scriptCode.end()) s.write(reinterpret_cast<const char*>(&itBegin[0]), it - itBegin);
}

} // namespace

// Any nonzero byte makes the value true, except a sign bit alone in the last byte. The numbers are
// little-endian, so 00 80 is negative zero and false, but 80 00 is 128 and true. An empty value is
// false.
bool StackValueToBool(const valtype& vch)
{
    for (size_t i = 0; i < vch.size(); i++) {
        if (vch[i] != 0) {
            // Negative zero is false too.
            if (i == vch.size() - 1 && vch[i] == 0x80) return false;
            return true;
        }
    }
    return false;
}

// Throws instead of corrupting the vector; in EvaluateScript the catch block turns that into
// SCRIPT_ERR_UNKNOWN. The opcode cases test the depth first so that they can report a more exact
// error.
void popstack(std::vector<valtype>& stack)
{
    if (stack.empty()) throw std::runtime_error("popstack() : stack empty");
    stack.pop_back();
}

// Checks the layout by bytes alone, without any curve arithmetic. The length tests come first and
// in this order because each makes the next read stay within the vector; later tests may index by
// lenR freely.
bool IsStrictDerSignature(const valtype& sig)
{
    // 0x30 [total-length] 0x02 [R-length] [R] 0x02 [S-length] [S] [hash-type]
    const size_t n = sig.size();
    // The smallest form has one byte each for R and S plus seven others, 9 in all; the largest has
    // 33 bytes for each, 73 in all.
    if (n < 9 || n > 73) return false;
    if (sig[0] != 0x30) return false;
    // The total length leaves out the 0x30 byte, the length byte itself and the hash type, hence n
    // - 3.
    if (sig[1] != n - 3) return false;
    const unsigned int lenR = sig[3];
    // Guards the read of the S length at offset 5 + lenR on the next line, since lenR comes from
    // the signature and can be as large as 255.
    if (5 + lenR >= n) return false;
    const unsigned int lenS = sig[5 + lenR];
    // The seven bytes outside R and S are two type-and-length pairs, the outer pair and the hash
    // type. With 32 bytes each, 32 + 32 + 7 = 71 must equal n, so no stray bytes can hide in the
    // signature.
    if (lenR + lenS + 7 != n) return false;

    if (sig[2] != 0x02) return false;
    if (lenR == 0) return false;
    if (sig[4] & 0x80) return false; // R negative
    // A leading zero is allowed only where it keeps the number positive: 00 80 is accepted because
    // 80 alone would read as negative, and 00 7f is refused because 7f would do.
    if (lenR > 1 && sig[4] == 0x00 && !(sig[5] & 0x80)) return false; // R padded

    if (sig[lenR + 4] != 0x02) return false;
    if (lenS == 0) return false;
    if (sig[lenR + 6] & 0x80) return false; // S negative
    if (lenS > 1 && sig[lenR + 6] == 0x00 && !(sig[lenR + 7] & 0x80)) return false; // S padded
    return true;
}

// A false result aborts the whole script with an error, unlike a well-formed signature that does
// not verify, which merely yields a false value on the stack. With none of the three flags set,
// any bytes pass here.
bool CheckSignatureFormat(const valtype& vchSig, unsigned int flags, ScriptError* serror)
{
    // An empty signature is a valid way to fail a CHECK(MULTI)SIG without aborting.
    if (vchSig.empty()) return true;
    // Low S and the hash type test rely on the DER shape, so any of the three flags demands it
    // first.
    if ((flags & (SCRIPT_FLAG_STRICT_ENCODING | SCRIPT_FLAG_STRICT_DER | SCRIPT_FLAG_LOW_S)) != 0 &&
        !IsStrictDerSignature(vchSig))
        return set_error(serror, SCRIPT_ERR_BAD_DER);
    if ((flags & SCRIPT_FLAG_LOW_S) != 0) {
        // HasLowS takes the bare DER signature, so the trailing hash type byte is cut off; the
        // empty case has returned above, which keeps end() - 1 valid.
        const valtype vchSigNoHashType(vchSig.begin(), vchSig.end() - 1);
        if (!CPubKey::HasLowS(vchSigNoHashType)) return set_error(serror, SCRIPT_ERR_HIGH_S);
    }
    if ((flags & SCRIPT_FLAG_STRICT_ENCODING) != 0 && !IsDefinedHashtypeSignature(vchSig))
        return set_error(serror, SCRIPT_ERR_BAD_HASHTYPE);
    return true;
}

// The first byte announces the form and the length must agree with it: 04 goes with the
// uncompressed size, 02 and 03 with the compressed size.
bool CheckPublicKeyFormat(const valtype& vchPubKey, ScriptError* serror)
{
    // This test also guarantees that the first byte exists before it is read below.
    if (vchPubKey.size() < CPubKey::COMPRESSED_PUBLIC_KEY_SIZE) return set_error(serror, SCRIPT_ERR_BAD_PUBKEY_TYPE);
    if (vchPubKey[0] == 0x04) {
        if (vchPubKey.size() != CPubKey::PUBLIC_KEY_SIZE) return set_error(serror, SCRIPT_ERR_BAD_PUBKEY_TYPE);
    } else if (vchPubKey[0] == 0x02 || vchPubKey[0] == 0x03) {
        if (vchPubKey.size() != CPubKey::COMPRESSED_PUBLIC_KEY_SIZE)
            return set_error(serror, SCRIPT_ERR_BAD_PUBKEY_TYPE);
    } else {
        // Hybrid keys (06/07) are refused here although CPubKey parses them.
        return set_error(serror, SCRIPT_ERR_BAD_PUBKEY_TYPE);
    }
    return true;
}

// Runs one script on the caller's stack, which is both input and output. A true result says only
// that the script ran to its end without an error; whether the top value is true is for
// VerifyScript to judge. After a failure the stack holds whatever the script had reached, so
// callers must not use it.
bool EvaluateScript(std::vector<valtype>& stack, const CScript& script, unsigned int flags,
                    const BaseSignatureChecker& checker, ScriptError* serror)
{
    static const CScriptNum bnZero(0);
    static const CScriptNum bnOne(1);
    // The size constructor makes false an empty vector, the script encoding of 0, while true is a
    // single byte 1.
    static const valtype vchFalse(0);
    static const valtype vchTrue(1, 1);

    CScript::const_iterator pc = script.begin();
    CScript::const_iterator pend = script.end();
    // Start of the code that signatures cover; OP_CODESEPARATOR moves it forward.
    CScript::const_iterator pbegincodehash = script.begin();
    opcodetype opcode;
    valtype vchPushValue;
    // One entry per open OP_IF or OP_NOTIF, innermost last, telling whether its current branch is
    // taken.
    std::vector<bool> vfExec;
    // The alternate stack is local, so whatever a script leaves on it is gone before the next
    // script runs.
    std::vector<valtype> altstack;
    set_error(serror, SCRIPT_ERR_UNKNOWN);
    if (script.size() > MAX_SCRIPT_SIZE) return set_error(serror, SCRIPT_ERR_SCRIPT_TOO_BIG);
    int nOpCount = 0;
    const bool fRequireMinimal = (flags & SCRIPT_FLAG_MINIMAL_DATA) != 0;

    try {
        while (pc < pend) {
            // An opcode runs only if all enclosing branches are taken. With entries true, false
            // the inner block is skipped, and an entry of true inside a false one changes nothing.
            const bool fExec = std::find(vfExec.begin(), vfExec.end(), false) == vfExec.end();

            // The checks up to the disabled opcodes apply in unexecuted branches too.
            if (!script.ReadOp(pc, opcode, vchPushValue)) return set_error(serror, SCRIPT_ERR_BAD_OPCODE);
            if (vchPushValue.size() > MAX_SCRIPT_ELEMENT_SIZE) return set_error(serror, SCRIPT_ERR_PUSH_TOO_BIG);
            // Opcodes up to OP_16, which are the pushes, do not count towards the limit. Skipped
            // opcodes do count, and OP_CHECKMULTISIG adds its number of keys on top.
            if (opcode > OP_16 && ++nOpCount > MAX_OPS_PER_SCRIPT) return set_error(serror, SCRIPT_ERR_TOO_MANY_OPS);
            if (IsDisabledOpcode(opcode)) return set_error(serror, SCRIPT_ERR_DISABLED_OPCODE);

            // OP_0 belongs to this range too: it pushes the empty vector that ReadOp left in
            // vchPushValue. The minimal form is demanded only of pushes that are executed.
            if (fExec && opcode <= OP_PUSHDATA4) {
                if (fRequireMinimal && !CheckMinimalPush(vchPushValue, opcode))
                    return set_error(serror, SCRIPT_ERR_NON_MINIMAL_PUSH);
                stack.push_back(vchPushValue);
            } else if (fExec || (OP_IF <= opcode && opcode <= OP_ENDIF)) {
                // Conditionals come here even in a skipped branch, because their nesting must be
                // tracked to find the matching OP_ENDIF. An opcode numbered between OP_IF and
                // OP_ENDIF that has no case below fails through default even when it is skipped.
                switch (opcode) {
                // Push a small number.
                case OP_1NEGATE:
                case OP_1:
                case OP_2:
                case OP_3:
                case OP_4:
                case OP_5:
                case OP_6:
                case OP_7:
                case OP_8:
                case OP_9:
                case OP_10:
                case OP_11:
                case OP_12:
                case OP_13:
                case OP_14:
                case OP_15:
                case OP_16: {
                    // OP_1 - 1 is the zero point of the numbering: OP_1 gives 1 and OP_16 gives
                    // 16. OP_1NEGATE lies one below that point and gives -1.
                    const CScriptNum bn(static_cast<int>(opcode) - static_cast<int>(OP_1 - 1));
                    stack.push_back(bn.getvch());
                    break;
                }

                // Control.
                case OP_NOP:
                    break;

                case OP_CHECKLOCKTIMEVERIFY: {
                    // Without the flag this opcode is the plain no-op it was before it got a
                    // meaning, so old rules accept it, unless the caller asks to discourage such
                    // no-ops.
                    if (!(flags & SCRIPT_FLAG_CHECK_LOCK_TIME)) {
                        if (flags & SCRIPT_FLAG_DISCOURAGE_UPGRADABLE_NOPS)
                            return set_error(serror, SCRIPT_ERR_UPGRADABLE_NOP);
                        break;
                    }
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    // Five bytes: lock times reach 2^32 - 1, beyond the 4-byte range.
                    const CScriptNum nLockTime(stacktop(-1), fRequireMinimal, 5);
                    if (nLockTime < 0) return set_error(serror, SCRIPT_ERR_NEGATIVE_LOCKTIME);
                    // The operand is read but not popped: the stack must look the same to nodes
                    // that treat the opcode as a no-op, so a script has to drop the value itself.
                    if (!checker.CheckLockTime(nLockTime)) return set_error(serror, SCRIPT_ERR_LOCKTIME_NOT_MET);
                    break;
                }

                case OP_NOP1:
                case OP_NOP3:
                case OP_NOP4:
                case OP_NOP5:
                case OP_NOP6:
                case OP_NOP7:
                case OP_NOP8:
                case OP_NOP9:
                case OP_NOP10:
                    if (flags & SCRIPT_FLAG_DISCOURAGE_UPGRADABLE_NOPS)
                        return set_error(serror, SCRIPT_ERR_UPGRADABLE_NOP);
                    break;

                case OP_IF:
                case OP_NOTIF: {
                    // In a skipped branch the condition is not on the stack, so nothing is popped
                    // and a false entry is pushed as a placeholder. An OP_ELSE may flip it to
                    // true, but the outer false entry still keeps the block from running.
                    bool fValue = false;
                    if (fExec) {
                        if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_BAD_CONDITIONAL);
                        fValue = StackValueToBool(stacktop(-1));
                        if (opcode == OP_NOTIF) fValue = !fValue;
                        popstack(stack);
                    }
                    vfExec.push_back(fValue);
                    break;
                }

                case OP_ELSE:
                    if (vfExec.empty()) return set_error(serror, SCRIPT_ERR_BAD_CONDITIONAL);
                    // Flips only the innermost entry. Several OP_ELSE in one block are accepted
                    // and switch execution on and off in turn.
                    vfExec.back() = !vfExec.back();
                    break;

                case OP_ENDIF:
                    if (vfExec.empty()) return set_error(serror, SCRIPT_ERR_BAD_CONDITIONAL);
                    vfExec.pop_back();
                    break;

                case OP_VERIFY: {
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    // The value is popped only on success; on failure it stays on the stack while
                    // the script ends.
                    if (!StackValueToBool(stacktop(-1))) return set_error(serror, SCRIPT_ERR_VERIFY_FAILED);
                    popstack(stack);
                    break;
                }

                case OP_RETURN:
                    // Reached only in an executed branch; a skipped OP_RETURN does no harm to the
                    // script.
                    return set_error(serror, SCRIPT_ERR_OP_RETURN);

                // Stack operations.
                case OP_TOALTSTACK:
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    altstack.push_back(stacktop(-1));
                    popstack(stack);
                    break;

                case OP_FROMALTSTACK:
                    if (altstack.size() < 1) return set_error(serror, SCRIPT_ERR_ALTSTACK_UNDERFLOW);
                    stack.push_back(altstacktop(-1));
                    popstack(altstack);
                    break;

                case OP_2DROP:
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    popstack(stack);
                    popstack(stack);
                    break;

                case OP_2DUP: {
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    // Both values are copied before the first push, since each push shifts what
                    // the offsets refer to. The stack x1 x2 becomes x1 x2 x1 x2.
                    const valtype vch1 = stacktop(-2);
                    const valtype vch2 = stacktop(-1);
                    stack.push_back(vch1);
                    stack.push_back(vch2);
                    break;
                }

                case OP_3DUP: {
                    if (stack.size() < 3) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    const valtype vch1 = stacktop(-3);
                    const valtype vch2 = stacktop(-2);
                    const valtype vch3 = stacktop(-1);
                    stack.push_back(vch1);
                    stack.push_back(vch2);
                    stack.push_back(vch3);
                    break;
                }

                case OP_2OVER: {
                    if (stack.size() < 4) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    // The stack x1 x2 x3 x4 becomes x1 x2 x3 x4 x1 x2.
                    const valtype vch1 = stacktop(-4);
                    const valtype vch2 = stacktop(-3);
                    stack.push_back(vch1);
                    stack.push_back(vch2);
                    break;
                }

                case OP_2ROT: {
                    if (stack.size() < 6) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    const valtype vch1 = stacktop(-6);
                    const valtype vch2 = stacktop(-5);
                    // Removes the two deepest of the six, as the end of the range is exclusive: x1
                    // x2 x3 x4 x5 x6 becomes x3 x4 x5 x6 x1 x2 after the pushes.
                    stack.erase(stack.end() - 6, stack.end() - 4);
                    stack.push_back(vch1);
                    stack.push_back(vch2);
                    break;
                }

                case OP_2SWAP:
                    if (stack.size() < 4) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    // The first swap turns x1 x2 x3 x4 into x3 x2 x1 x4, the second into x3 x4 x1
                    // x2.
                    swapstack(stack, -4, -2);
                    swapstack(stack, -3, -1);
                    break;

                case OP_IFDUP: {
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    const valtype vch = stacktop(-1);
                    if (StackValueToBool(vch)) stack.push_back(vch);
                    break;
                }

                case OP_DEPTH: {
                    // The depth is taken before the push, so the new number does not count itself.
                    const CScriptNum bn(static_cast<int64_t>(stack.size()));
                    stack.push_back(bn.getvch());
                    break;
                }

                case OP_DROP:
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    popstack(stack);
                    break;

                case OP_DUP: {
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    const valtype vch = stacktop(-1);
                    stack.push_back(vch);
                    break;
                }

                case OP_NIP:
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    stack.erase(stack.end() - 2);
                    break;

                case OP_OVER: {
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    const valtype vch = stacktop(-2);
                    stack.push_back(vch);
                    break;
                }

                case OP_PICK:
                case OP_ROLL: {
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    // The index is popped before it is tested, so it counts from the item below
                    // it: 0 with OP_PICK copies the top as OP_DUP does, and 1 with OP_ROLL swaps
                    // the top two.
                    const int n = CScriptNum(stacktop(-1), fRequireMinimal).GetInt();
                    popstack(stack);
                    if (n < 0 || static_cast<size_t>(n) >= stack.size())
                        return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    // Copied rather than referenced, because OP_ROLL erases the element before the
                    // value is pushed again.
                    const valtype vch = stacktop(-n - 1);
                    if (opcode == OP_ROLL) stack.erase(stack.end() - n - 1);
                    stack.push_back(vch);
                    break;
                }

                case OP_ROT:
                    if (stack.size() < 3) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    // Two swaps bring the third item to the top: x1 x2 x3 becomes x2 x1 x3, then
                    // x2 x3 x1.
                    swapstack(stack, -3, -2);
                    swapstack(stack, -2, -1);
                    break;

                case OP_SWAP:
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    swapstack(stack, -2, -1);
                    break;

                case OP_TUCK: {
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    const valtype vch = stacktop(-1);
                    // Puts a copy of the top below the second item, so x1 x2 becomes x2 x1 x2.
                    stack.insert(stack.end() - 2, vch);
                    break;
                }

                case OP_SIZE: {
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    // The measured item stays on the stack and its length in bytes goes on top.
                    const CScriptNum bn(static_cast<int64_t>(stacktop(-1).size()));
                    stack.push_back(bn.getvch());
                    break;
                }

                // Bitwise logic.
                case OP_EQUAL:
                case OP_EQUALVERIFY: {
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    // Compares bytes, not numbers: 01 and 01 00 are both the number 1 but are not
                    // equal here. OP_NUMEQUAL compares the values.
                    const bool fEqual = stacktop(-2) == stacktop(-1);
                    popstack(stack);
                    popstack(stack);
                    stack.push_back(fEqual ? vchTrue : vchFalse);
                    if (opcode == OP_EQUALVERIFY) {
                        if (!fEqual) return set_error(serror, SCRIPT_ERR_EQUALVERIFY_FAILED);
                        popstack(stack);
                    }
                    break;
                }

                // Numeric.
                case OP_1ADD:
                case OP_1SUB:
                case OP_NEGATE:
                case OP_ABS:
                case OP_NOT:
                case OP_0NOTEQUAL: {
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    // Operands are limited to four bytes; a longer one makes the CScriptNum
                    // constructor throw, and the script fails with SCRIPT_ERR_UNKNOWN. The same
                    // holds for the two- and three-operand cases below.
                    CScriptNum bn(stacktop(-1), fRequireMinimal);
                    switch (opcode) {
                    case OP_1ADD: bn += bnOne; break;
                    case OP_1SUB: bn -= bnOne; break;
                    case OP_NEGATE: bn = -bn; break;
                    case OP_ABS:
                        if (bn < bnZero) bn = -bn;
                        break;
                    case OP_NOT: bn = (bn == bnZero); break;
                    case OP_0NOTEQUAL: bn = (bn != bnZero); break;
                    default: assert(!"invalid opcode"); break;
                    }
                    popstack(stack);
                    stack.push_back(bn.getvch());
                    break;
                }

                case OP_ADD:
                case OP_SUB:
                case OP_BOOLAND:
                case OP_BOOLOR:
                case OP_NUMEQUAL:
                case OP_NUMEQUALVERIFY:
                case OP_NUMNOTEQUAL:
                case OP_LESSTHAN:
                case OP_GREATERTHAN:
                case OP_LESSTHANOREQUAL:
                case OP_GREATERTHANOREQUAL:
                case OP_MIN:
                case OP_MAX: {
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    // The deeper item is the left operand, so 5 3 OP_SUB gives 2. A result may
                    // need a fifth byte; it can still be pushed and compared as bytes, but not
                    // used as an operand again.
                    const CScriptNum bn1(stacktop(-2), fRequireMinimal);
                    const CScriptNum bn2(stacktop(-1), fRequireMinimal);
                    CScriptNum bn(0);
                    switch (opcode) {
                    case OP_ADD: bn = bn1 + bn2; break;
                    case OP_SUB: bn = bn1 - bn2; break;
                    case OP_BOOLAND: bn = (bn1 != bnZero && bn2 != bnZero); break;
                    case OP_BOOLOR: bn = (bn1 != bnZero || bn2 != bnZero); break;
                    case OP_NUMEQUAL: bn = (bn1 == bn2); break;
                    case OP_NUMEQUALVERIFY: bn = (bn1 == bn2); break;
                    case OP_NUMNOTEQUAL: bn = (bn1 != bn2); break;
                    case OP_LESSTHAN: bn = (bn1 < bn2); break;
                    case OP_GREATERTHAN: bn = (bn1 > bn2); break;
                    case OP_LESSTHANOREQUAL: bn = (bn1 <= bn2); break;
                    case OP_GREATERTHANOREQUAL: bn = (bn1 >= bn2); break;
                    case OP_MIN: bn = (bn1 < bn2 ? bn1 : bn2); break;
                    case OP_MAX: bn = (bn1 > bn2 ? bn1 : bn2); break;
                    default: assert(!"invalid opcode"); break;
                    }
                    popstack(stack);
                    popstack(stack);
                    stack.push_back(bn.getvch());
                    if (opcode == OP_NUMEQUALVERIFY) {
                        if (!StackValueToBool(stacktop(-1))) return set_error(serror, SCRIPT_ERR_NUMEQUALVERIFY_FAILED);
                        popstack(stack);
                    }
                    break;
                }

                case OP_WITHIN: {
                    if (stack.size() < 3) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    const CScriptNum bn1(stacktop(-3), fRequireMinimal);
                    const CScriptNum bn2(stacktop(-2), fRequireMinimal);
                    const CScriptNum bn3(stacktop(-1), fRequireMinimal);
                    // The lower bound is included and the upper one is not: with bounds 5 and 10
                    // the value 5 is within and 10 is outside.
                    const bool fValue = (bn2 <= bn1 && bn1 < bn3);
                    popstack(stack);
                    popstack(stack);
                    popstack(stack);
                    stack.push_back(fValue ? vchTrue : vchFalse);
                    break;
                }

                // Crypto.
                case OP_RIPEMD160:
                case OP_SHA1:
                case OP_SHA256:
                case OP_HASH160:
                case OP_HASH256: {
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    // A reference into the stack, valid until popstack, so the digest must be
                    // finished before the input is popped.
                    const valtype& vch = stacktop(-1);
                    const unsigned char* pData = vch.empty() ? nullptr : vch.data();
                    // The buffer has the exact digest size: 20 bytes for the RIPEMD-160, SHA-1 and
                    // HASH160 results, 32 for the SHA-256 ones.
                    valtype vchHash((opcode == OP_RIPEMD160 || opcode == OP_SHA1 || opcode == OP_HASH160) ? 20 : 32);
                    if (opcode == OP_RIPEMD160) {
                        CRIPEMD160().Write(pData, vch.size()).Finalize(vchHash.data());
                    } else if (opcode == OP_SHA1) {
                        CSHA1().Write(pData, vch.size()).Finalize(vchHash.data());
                    } else if (opcode == OP_SHA256) {
                        CSHA256().Write(pData, vch.size()).Finalize(vchHash.data());
                    } else if (opcode == OP_HASH160) {
                        const uint160 h = Hash160(vch.begin(), vch.end());
                        std::copy(h.begin(), h.end(), vchHash.begin());
                    } else {
                        const uint256 h = Hash(vch.begin(), vch.end());
                        std::copy(h.begin(), h.end(), vchHash.begin());
                    }
                    popstack(stack);
                    stack.push_back(vchHash);
                    break;
                }

                case OP_CODESEPARATOR:
                    // Signatures commit only to the code after the last executed separator.
                    pbegincodehash = pc;
                    break;

                case OP_CHECKSIG:
                case OP_CHECKSIGVERIFY: {
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    // Both references point into the stack, so they must not be used after the two
                    // pops below.
                    const valtype& vchSig = stacktop(-2);
                    const valtype& vchPubKey = stacktop(-1);

                    // A signature cannot sign itself: drop it from the signed code.
                    CScript scriptCode(pbegincodehash, pend);
                    scriptCode.DeleteMatches(CScript() << vchSig);

                    // A malformed signature or key ends the script at once, with the error already
                    // set by the helper, whereas a failed CheckSig only pushes false and lets the
                    // script go on.
                    if (!CheckSignatureFormat(vchSig, flags, serror)) return false;
                    if ((flags & SCRIPT_FLAG_STRICT_ENCODING) && !CheckPublicKeyFormat(vchPubKey, serror))
                        return false;
                    const bool fSuccess = checker.CheckSig(vchSig, vchPubKey, scriptCode);

                    popstack(stack);
                    popstack(stack);
                    stack.push_back(fSuccess ? vchTrue : vchFalse);
                    if (opcode == OP_CHECKSIGVERIFY) {
                        if (!fSuccess) return set_error(serror, SCRIPT_ERR_CHECKSIGVERIFY_FAILED);
                        popstack(stack);
                    }
                    break;
                }

                case OP_CHECKMULTISIG:
                case OP_CHECKMULTISIGVERIFY: {
                    // ([extra] [sig ...] sigcount [pubkey ...] keycount -- bool)
                    int i = 1;
                    if (static_cast<int>(stack.size()) < i) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);

                    // From here i is the distance from the top of the item being read. For a
                    // 2-of-3 stack, extra s1 s2 2 k1 k2 k3 3, the key count is at 1, the keys
                    // start at 2, the signature count is at 5, the signatures start at 6 and the
                    // extra item is at 8.
                    int nKeysCount = CScriptNum(stacktop(-i), fRequireMinimal).GetInt();
                    if (nKeysCount < 0 || nKeysCount > MAX_PUBKEYS_PER_MULTISIG)
                        return set_error(serror, SCRIPT_ERR_BAD_PUBKEY_COUNT);
                    // Each listed key counts as an operation, since it may cost a signature check:
                    // a call with 3 keys uses 4 operations in all.
                    nOpCount += nKeysCount;
                    if (nOpCount > MAX_OPS_PER_SCRIPT) return set_error(serror, SCRIPT_ERR_TOO_MANY_OPS);
                    // Marks the topmost key, k3 in the example; adding the key count then moves i
                    // from 2 to 5, the signature count.
                    int ikey = ++i;
                    i += nKeysCount;
                    // The depth is tested again after each count is read, because the counts come
                    // from the script itself.
                    if (static_cast<int>(stack.size()) < i) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);

                    int nSigsCount = CScriptNum(stacktop(-i), fRequireMinimal).GetInt();
                    if (nSigsCount < 0 || nSigsCount > nKeysCount) return set_error(serror, SCRIPT_ERR_BAD_SIG_COUNT);
                    int isig = ++i;
                    i += nSigsCount;
                    if (static_cast<int>(stack.size()) < i) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);

                    CScript scriptCode(pbegincodehash, pend);
                    // All signatures are removed before the first one is checked, so that each is
                    // verified against the same code.
                    for (int k = 0; k < nSigsCount; k++) {
                        const valtype& vchSig = stacktop(-isig - k);
                        scriptCode.DeleteMatches(CScript() << vchSig);
                    }

                    // Signatures must come in the order of their keys; a key that
                    // matches no signature is skipped.
                    bool fSuccess = true;
                    // Both lists are walked from the top, last signature and last key first. If s1
                    // belongs to k1 and s2 to k3, then s2 matches k3, s1 fails on k2 and matches
                    // k1. A signature count of 0 succeeds without looking at a key.
                    while (fSuccess && nSigsCount > 0) {
                        const valtype& vchSig = stacktop(-isig);
                        const valtype& vchPubKey = stacktop(-ikey);
                        if (!CheckSignatureFormat(vchSig, flags, serror)) return false;
                        if ((flags & SCRIPT_FLAG_STRICT_ENCODING) && !CheckPublicKeyFormat(vchPubKey, serror))
                            return false;
                        if (checker.CheckSig(vchSig, vchPubKey, scriptCode)) {
                            isig++;
                            nSigsCount--;
                        }
                        ikey++;
                        nKeysCount--;
                        // Each key is tried once, so with fewer keys than signatures left the
                        // result cannot become true any more. Keys beyond that point are not even
                        // checked for their format.
                        if (nSigsCount > nKeysCount) fSuccess = false;
                    }

                    // Pops i - 1 items, 7 in the example, which leaves the extra item on top for
                    // the test below.
                    while (i-- > 1)
                        popstack(stack);
                    // The extra item, consumed since the first version of this opcode.
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_STACK_UNDERFLOW);
                    // The extra item takes no part in the check, so without this flag it may hold
                    // anything; the flag demands an empty value.
                    if ((flags & SCRIPT_FLAG_NULL_DUMMY) && !stacktop(-1).empty())
                        return set_error(serror, SCRIPT_ERR_NONZERO_DUMMY);
                    popstack(stack);

                    stack.push_back(fSuccess ? vchTrue : vchFalse);
                    if (opcode == OP_CHECKMULTISIGVERIFY) {
                        if (!fSuccess) return set_error(serror, SCRIPT_ERR_CHECKMULTISIGVERIFY_FAILED);
                        popstack(stack);
                    }
                    break;
                }

                default:
                    return set_error(serror, SCRIPT_ERR_BAD_OPCODE);
                }
            }

            // The limit covers both stacks together and is tested after each opcode, so one
            // operation may exceed it for a moment.
            if (stack.size() + altstack.size() > MAX_STACK_SIZE) return set_error(serror, SCRIPT_ERR_STACK_TOO_BIG);
        }
    } catch (...) {
        // Covers malformed numbers from CScriptNum, stack access out of range and popstack, so
        // that bad script data ends as a failed script instead of an exception in the caller.
        return set_error(serror, SCRIPT_ERR_UNKNOWN);
    }

    // An entry left over means an OP_IF or OP_NOTIF without its OP_ENDIF.
    if (!vfExec.empty()) return set_error(serror, SCRIPT_ERR_BAD_CONDITIONAL);
    return set_success(serror);
}

// Hashes the transaction as the hash type says the signer saw it: the parts the signer left open
// are blanked while writing, and the transaction itself is not copied or changed. The field order
// is the transaction's own serialisation followed by the hash type, and a change to any byte would
// invalidate existing signatures.
template <class T>
uint256 ComputeSignatureHash(const CScript& scriptCode, const T& txTo, unsigned int nIn, int nHashType)
{
    static const uint256 one(1);
    // An index without an input yields the number 1 as the hash, not an error. Nodes have to agree
    // on this value, or they would judge the same signature differently.
    if (nIn >= txTo.vin.size()) return one;

    const bool fAnyoneCanPay = (nHashType & SIGHASH_ANYONECANPAY) != 0;
    // Keeps the low five bits: 0x83 gives 3, which is SINGLE, and the ANYONECANPAY bit is read
    // separately above. A base type that is neither SINGLE nor NONE is hashed like ALL.
    const int nBaseType = nHashType & 0x1f;
    const bool fHashSingle = nBaseType == SIGHASH_SINGLE;
    const bool fHashNone = nBaseType == SIGHASH_NONE;
    // SINGLE signs the output with the input's own index; where there is none, the result is again
    // the constant 1.
    if (fHashSingle && nIn >= txTo.vout.size()) return one;

    CHashWriter ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ss << txTo.nVersion;

    // With ANYONECANPAY only the signed input is written, as if it were the sole one, so others
    // can add inputs without breaking the signature.
    const unsigned int nInputs = fAnyoneCanPay ? 1 : txTo.vin.size();
    WriteCompactSize(ss, nInputs);
    for (unsigned int nInput = 0; nInput < nInputs; nInput++) {
        const unsigned int nReal = fAnyoneCanPay ? nIn : nInput;
        const CTxIn& txin = txTo.vin[nReal];
        ss << txin.prevout;
        // Only the signed input carries a script; the others get an empty one, since a signature
        // could not cover scripts that hold signatures still to be made.
        if (nReal == nIn)
            WriteScriptCode(ss, scriptCode);
        else
            ss << CScript();
        // NONE and SINGLE leave the sequence numbers of the other inputs open, so these are
        // written as 0. The signed input keeps its own in either case.
        if (nReal != nIn && (fHashSingle || fHashNone))
            ss << static_cast<uint32_t>(0);
        else
            ss << txin.nSequence;
    }

    // For SINGLE the list is cut after the matching output. With nIn = 2 three outputs are
    // written: 0 and 1 blank, 2 as it is.
    const unsigned int nOutputs = fHashNone ? 0 : (fHashSingle ? nIn + 1 : txTo.vout.size());
    WriteCompactSize(ss, nOutputs);
    for (unsigned int nOutput = 0; nOutput < nOutputs; nOutput++) {
        if (fHashSingle && nOutput != nIn)
            ss << CTxOut(); // value -1, empty script
        else
            ss << txTo.vout[nOutput];
    }

    ss << txTo.nLockTime;
    // The full hash type is written as four bytes, so a signature made for one type does not fit
    // another.
    ss << static_cast<int32_t>(nHashType);
    return ss.GetHash();
}

// The template body is defined here, so other source files can link only against the transaction
// types instantiated by name.
template uint256 ComputeSignatureHash(const CScript&, const CTransaction&, unsigned int, int);
template uint256 ComputeSignatureHash(const CScript&, const CMutableTransaction&, unsigned int, int);

template <class T>
bool GenericTransactionSignatureChecker<T>::VerifySignature(const valtype& vchSig, const CPubKey& pubkey,
                                                            const uint256& sighash) const
{
    return pubkey.Verify(sighash, vchSig);
}

// An unusable key or an empty signature gives false, not an error; the format rules with error
// codes belong to EvaluateScript, which applies them first when the flags ask for it.
template <class T>
bool GenericTransactionSignatureChecker<T>::CheckSig(const valtype& vchSigIn, const valtype& vchPubKey,
                                                     const CScript& scriptCode) const
{
    const CPubKey pubkey(vchPubKey);
    if (!pubkey.IsValid()) return false;

    // The hash type is the last byte; the signature proper is what comes before it.
    if (vchSigIn.empty()) return false;
    const valtype vchSig(vchSigIn.begin(), vchSigIn.end() - 1);
    // The byte is taken as it stands, undefined types included, because it is itself part of what
    // gets hashed.
    const int nHashType = vchSigIn.back();

    const uint256 sighash = ComputeSignatureHash(scriptCode, *txTo, nIn, nHashType);
    return VerifySignature(vchSig, pubkey, sighash);
}

// Compares the script's value with the transaction's own lock time, not with the chain. The chain
// rule that a transaction cannot enter a block before its lock time then gives the script its
// effect.
template <class T>
bool GenericTransactionSignatureChecker<T>::CheckLockTime(const CScriptNum& nLockTime) const
{
    // Heights and times cannot be compared with each other.
    if (!((txTo->nLockTime < LOCK_TIME_THRESHOLD && nLockTime < LOCK_TIME_THRESHOLD) ||
          (txTo->nLockTime >= LOCK_TIME_THRESHOLD && nLockTime >= LOCK_TIME_THRESHOLD)))
        return false;
    // The transaction must be locked at least as long as the script asks: with a script height of
    // 400000, a transaction lock time of 400000 passes and 399999 does not.
    if (nLockTime > static_cast<int64_t>(txTo->nLockTime)) return false;
    // A checker bound to an input the transaction lacks proves nothing.
    if (nIn >= txTo->vin.size()) return false;
    // A final input would let the lock time be bypassed.
    if (txTo->vin[nIn].nSequence == 0xffffffff) return false;
    return true;
}

// Needed for the same reason as the instantiations of ComputeSignatureHash above.
template class GenericTransactionSignatureChecker<CTransaction>;
template class GenericTransactionSignatureChecker<CMutableTransaction>;

// The input script runs first and the output script continues on the stack it left. They are
// evaluated separately rather than joined, so an open OP_IF or an OP_RETURN in the input script
// cannot affect how the output script is read.
bool VerifyScript(const CScript& scriptSig, const CScript& scriptPubKey, unsigned int flags,
                  const BaseSignatureChecker& checker, ScriptError* serror)
{
    set_error(serror, SCRIPT_ERR_UNKNOWN);

    if ((flags & SCRIPT_FLAG_SIG_PUSH_ONLY) != 0 && !scriptSig.IsPushOnly())
        return set_error(serror, SCRIPT_ERR_SIG_NOT_PUSH_ONLY);

    std::vector<valtype> stack, stackCopy;
    if (!EvaluateScript(stack, scriptSig, flags, checker, serror)) return false;
    // The output script consumes its operands, so the stack for the redeem script has to be saved
    // before that run.
    if (flags & SCRIPT_FLAG_P2SH) stackCopy = stack;
    if (!EvaluateScript(stack, scriptPubKey, flags, checker, serror)) return false;
    // Only the top value decides; further items below it are accepted.
    if (stack.empty() || !StackValueToBool(stack.back())) return set_error(serror, SCRIPT_ERR_FALSE_RESULT);

    if ((flags & SCRIPT_FLAG_P2SH) && scriptPubKey.IsPayToScriptHash()) {
        // The redeem script must come from pushes only, or it could be computed.
        if (!scriptSig.IsPushOnly()) return set_error(serror, SCRIPT_ERR_SIG_NOT_PUSH_ONLY);

        // OP_HASH160 of the output script consumed an element of this same stack.
        assert(!stackCopy.empty());

        // The last item pushed by the input script is the serialised redeem script, whose hash the
        // output script has just checked.
        const valtype& pubKeySerialized = stackCopy.back();
        // The bytes are copied into the new script before popstack, which destroys the element the
        // reference points to.
        const CScript pubKey2(pubKeySerialized.begin(), pubKeySerialized.end());
        popstack(stackCopy);

        // What remains on the saved stack are the arguments of the redeem script. It runs under
        // the same flags and gets its own operation count, and its result replaces the earlier one
        // as the verdict.
        if (!EvaluateScript(stackCopy, pubKey2, flags, checker, serror)) return false;
        if (stackCopy.empty() || !StackValueToBool(stackCopy.back()))
            return set_error(serror, SCRIPT_ERR_FALSE_RESULT);
    }

    return set_success(serror);
}
