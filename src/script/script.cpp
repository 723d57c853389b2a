/*
 * Encodes, decodes, measures and prints scripts held as raw bytes. Appending methods turn numbers,
 * byte vectors and opcodes into the push forms that the ReadOp overloads later take apart.
 * Signature-operation counting, template checks, pattern deletion and printing mostly walk the
 * bytes one operation at a time. Such a walk must start on an operation boundary, because a byte
 * inside pushed data can have the same value as an opcode. The walks stop at a push that cannot be
 * read, and each method decides for itself what that means for its result.
 */
#include "script/script.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "utilstrencodings.h"

// The result is little-endian magnitude with the sign in the top bit of the last byte, and zero is
// the empty vector. For example 127 gives 7f, -127 gives ff, 255 gives ff 00 and -255 gives ff 80.
// This is the shortest form, so the constructor accepts it under fRequireMinimal if the size limit
// allows.
std::vector<unsigned char> CScriptNum::Serialize(const int64_t& value)
{
    std::vector<unsigned char> vch;
    if (value == 0) return vch;
    const bool fNeg = value < 0;
    // Unsigned negation keeps INT64_MIN well defined.
    uint64_t nAbs = fNeg ? (~static_cast<uint64_t>(value) + 1) : static_cast<uint64_t>(value);
    while (nAbs) {
        vch.push_back(static_cast<unsigned char>(nAbs & 0xff));
        nAbs >>= 8;
    }
    // The top bit of the last byte is the sign: make room for it when the magnitude
    // already uses it.
    if (vch.back() & 0x80)
        vch.push_back(fNeg ? 0x80 : 0x00);
    else if (fNeg)
        vch.back() |= 0x80;
    return vch;
}

// Reverses Serialize, and throws scriptnum_error instead of returning a status. The size limit
// binds operands, not results: 2147483647 fits in 4 bytes, but twice that serializes to fe ff ff
// ff 00, which a limit of 4 refuses to read back.
CScriptNum::CScriptNum(const std::vector<unsigned char>& vch, bool fRequireMinimal, const size_t nMaxNumSize)
{
    if (vch.size() > nMaxNumSize) throw scriptnum_error("script number overflow");
    if (fRequireMinimal && !vch.empty()) {
        // A last byte of 0x00 or 0x80 is only needed when the byte before it has its
        // top bit set (otherwise that bit could carry the sign).
        if ((vch.back() & 0x7f) == 0) {
            // A lone 00 or 80 is zero, whose shortest form is empty, so size 1 is refused
            // outright. Of the longer ones, ff 00 passes because without the 00 it would read as
            // negative, while 7f 00 fails because 7f alone already means 127.
            if (vch.size() <= 1 || (vch[vch.size() - 2] & 0x80) == 0)
                throw scriptnum_error("non-minimally encoded script number");
        }
    }
    m_value = 0;
    if (vch.empty()) return;
    // At most 8 bytes here in practice (callers pass 4 or 5); the shift stays in range.
    uint64_t nMag = 0;
    for (size_t i = 0; i < vch.size() && i < 8; ++i)
        nMag |= static_cast<uint64_t>(vch[i]) << (8 * i);
    // The sign bit has to be cleared from the magnitude before negating. The bytes ff 80 load as
    // 0x80ff, become 0xff once 0x8000 is removed, and yield -255. A lone 80 ends as plain 0.
    if (vch.back() & 0x80) {
        nMag &= ~(static_cast<uint64_t>(0x80) << (8 * (vch.size() - 1)));
        m_value = -static_cast<int64_t>(nMag);
    } else {
        m_value = static_cast<int64_t>(nMag);
    }
}


// Small-number opcodes are named by their value, as ToString prints short pushes. Direct pushes of
// 1 to 75 bytes have no case here and come out as OP_UNKNOWN, so a caller has to handle pushes
// first. The returned strings are literals and need no freeing.
const char* GetOpcodeName(opcodetype opcode)
{
    switch (opcode) {
    case OP_0: return "0";
    case OP_PUSHDATA1: return "OP_PUSHDATA1";
    case OP_PUSHDATA2: return "OP_PUSHDATA2";
    case OP_PUSHDATA4: return "OP_PUSHDATA4";
    case OP_1NEGATE: return "-1";
    case OP_RESERVED: return "OP_RESERVED";
    case OP_1: return "1";
    case OP_2: return "2";
    case OP_3: return "3";
    case OP_4: return "4";
    case OP_5: return "5";
    case OP_6: return "6";
    case OP_7: return "7";
    case OP_8: return "8";
    case OP_9: return "9";
    case OP_10: return "10";
    case OP_11: return "11";
    case OP_12: return "12";
    case OP_13: return "13";
    case OP_14: return "14";
    case OP_15: return "15";
    case OP_16: return "16";
    case OP_NOP: return "OP_NOP";
    case OP_VER: return "OP_VER";
    case OP_IF: return "OP_IF";
    case OP_NOTIF: return "OP_NOTIF";
    case OP_VERIF: return "OP_VERIF";
    case OP_VERNOTIF: return "OP_VERNOTIF";
    case OP_ELSE: return "OP_ELSE";
    case OP_ENDIF: return "OP_ENDIF";
    case OP_VERIFY: return "OP_VERIFY";
    case OP_RETURN: return "OP_RETURN";
    case OP_TOALTSTACK: return "OP_TOALTSTACK";
    case OP_FROMALTSTACK: return "OP_FROMALTSTACK";
    case OP_2DROP: return "OP_2DROP";
    case OP_2DUP: return "OP_2DUP";
    case OP_3DUP: return "OP_3DUP";
    case OP_2OVER: return "OP_2OVER";
    case OP_2ROT: return "OP_2ROT";
    case OP_2SWAP: return "OP_2SWAP";
    case OP_IFDUP: return "OP_IFDUP";
    case OP_DEPTH: return "OP_DEPTH";
    case OP_DROP: return "OP_DROP";
    case OP_DUP: return "OP_DUP";
    case OP_NIP: return "OP_NIP";
    case OP_OVER: return "OP_OVER";
    case OP_PICK: return "OP_PICK";
    case OP_ROLL: return "OP_ROLL";
    case OP_ROT: return "OP_ROT";
    case OP_SWAP: return "OP_SWAP";
    case OP_TUCK: return "OP_TUCK";
    case OP_CAT: return "OP_CAT";
    case OP_SUBSTR: return "OP_SUBSTR";
    case OP_LEFT: return "OP_LEFT";
    case OP_RIGHT: return "OP_RIGHT";
    case OP_SIZE: return "OP_SIZE";
    case OP_INVERT: return "OP_INVERT";
    case OP_AND: return "OP_AND";
    case OP_OR: return "OP_OR";
    case OP_XOR: return "OP_XOR";
    case OP_EQUAL: return "OP_EQUAL";
    case OP_EQUALVERIFY: return "OP_EQUALVERIFY";
    case OP_RESERVED1: return "OP_RESERVED1";
    case OP_RESERVED2: return "OP_RESERVED2";
    case OP_1ADD: return "OP_1ADD";
    case OP_1SUB: return "OP_1SUB";
    case OP_2MUL: return "OP_2MUL";
    case OP_2DIV: return "OP_2DIV";
    case OP_NEGATE: return "OP_NEGATE";
    case OP_ABS: return "OP_ABS";
    case OP_NOT: return "OP_NOT";
    case OP_0NOTEQUAL: return "OP_0NOTEQUAL";
    case OP_ADD: return "OP_ADD";
    case OP_SUB: return "OP_SUB";
    case OP_MUL: return "OP_MUL";
    case OP_DIV: return "OP_DIV";
    case OP_MOD: return "OP_MOD";
    case OP_LSHIFT: return "OP_LSHIFT";
    case OP_RSHIFT: return "OP_RSHIFT";
    case OP_BOOLAND: return "OP_BOOLAND";
    case OP_BOOLOR: return "OP_BOOLOR";
    case OP_NUMEQUAL: return "OP_NUMEQUAL";
    case OP_NUMEQUALVERIFY: return "OP_NUMEQUALVERIFY";
    case OP_NUMNOTEQUAL: return "OP_NUMNOTEQUAL";
    case OP_LESSTHAN: return "OP_LESSTHAN";
    case OP_GREATERTHAN: return "OP_GREATERTHAN";
    case OP_LESSTHANOREQUAL: return "OP_LESSTHANOREQUAL";
    case OP_GREATERTHANOREQUAL: return "OP_GREATERTHANOREQUAL";
    case OP_MIN: return "OP_MIN";
    case OP_MAX: return "OP_MAX";
    case OP_WITHIN: return "OP_WITHIN";
    case OP_RIPEMD160: return "OP_RIPEMD160";
    case OP_SHA1: return "OP_SHA1";
    case OP_SHA256: return "OP_SHA256";
    case OP_HASH160: return "OP_HASH160";
    case OP_HASH256: return "OP_HASH256";
    case OP_CODESEPARATOR: return "OP_CODESEPARATOR";
    case OP_CHECKSIG: return "OP_CHECKSIG";
    case OP_CHECKSIGVERIFY: return "OP_CHECKSIGVERIFY";
    case OP_CHECKMULTISIG: return "OP_CHECKMULTISIG";
    case OP_CHECKMULTISIGVERIFY: return "OP_CHECKMULTISIGVERIFY";
    case OP_NOP1: return "OP_NOP1";
    case OP_NOP2: return "OP_NOP2";
    case OP_NOP3: return "OP_NOP3";
    case OP_NOP4: return "OP_NOP4";
    case OP_NOP5: return "OP_NOP5";
    case OP_NOP6: return "OP_NOP6";
    case OP_NOP7: return "OP_NOP7";
    case OP_NOP8: return "OP_NOP8";
    case OP_NOP9: return "OP_NOP9";
    case OP_NOP10: return "OP_NOP10";
    case OP_ZEROCOINMINT: return "OP_ZEROCOINMINT";
    case OP_ZEROCOINSPEND: return "OP_ZEROCOINSPEND";
    case OP_ZEROCOINPUBLICSPEND: return "OP_ZEROCOINPUBLICSPEND";
    case OP_INVALIDOPCODE: return "OP_INVALIDOPCODE";
    default: return "OP_UNKNOWN";
    }
}

// Writes the opcode byte alone. An opcode that announces data, such as OP_PUSHDATA1, would take
// whatever is appended next as its length and data; the vector overload writes a complete push.
CScript& CScript::operator<<(opcodetype opcode)
{
    if (opcode < 0 || opcode > 0xff) throw std::runtime_error("CScript::operator<<() : invalid opcode");
    push_back(static_cast<unsigned char>(opcode));
    return *this;
}

// Picks the shortest length prefix: up to 75 bytes the length itself is the opcode, 76 bytes start
// with 4c 4c, and 256 bytes start with 4d 00 01. Only the length is considered, not the content,
// so the single byte 05 is written as 01 05 and not as OP_5. An empty vector becomes the one byte
// OP_0.
CScript& CScript::operator<<(const std::vector<unsigned char>& vch)
{
    const size_t n = vch.size();
    if (n < OP_PUSHDATA1) {
        push_back(static_cast<unsigned char>(n));
    } else if (n <= 0xff) {
        push_back(OP_PUSHDATA1);
        push_back(static_cast<unsigned char>(n));
    } else if (n <= 0xffff) {
        push_back(OP_PUSHDATA2);
        push_back(static_cast<unsigned char>(n & 0xff));
        push_back(static_cast<unsigned char>(n >> 8));
    } else {
        push_back(OP_PUSHDATA4);
        for (int i = 0; i < 4; ++i)
            push_back(static_cast<unsigned char>((n >> (8 * i)) & 0xff));
    }
    insert(end(), vch.begin(), vch.end());
    return *this;
}

CScript& CScript::PushInt64(int64_t n)
{
    // The number opcodes lie in sequence, with OP_1 at 0x51, so adding 0x50 maps 1 to 0x51, 16 to
    // 0x60 and -1 to 0x4f, which is OP_1NEGATE. Zero needs its own branch because 0x50 is
    // OP_RESERVED. From 17 on, the value is pushed as data: 01 11.
    if (n == -1 || (n >= 1 && n <= 16))
        push_back(static_cast<unsigned char>(n + (OP_1 - 1)));
    else if (n == 0)
        push_back(OP_0);
    else
        *this << CScriptNum::Serialize(n);
    return *this;
}

bool CScript::ReadOp(const_iterator& pc, opcodetype& opcodeRet, std::vector<unsigned char>& vchRet) const
{
    const_iterator pushBegin;
    uint32_t nPushSize;
    const bool fRead = ReadOp(pc, opcodeRet, pushBegin, nPushSize);
    // Runs whether or not the read succeeded, so the overload called above must leave a valid
    // range, possibly empty, on failure too.
    vchRet.assign(pushBegin, pushBegin + nPushSize);
    return fRead;
}

bool CScript::ReadOp(const_iterator& pc, opcodetype& opcodeRet) const
{
    const_iterator pushBegin;
    uint32_t nPushSize;
    return ReadOp(pc, opcodeRet, pushBegin, nPushSize);
}

namespace {

/** Neither a push nor a signature operation: such an opcode only counts as the one before a multisig. */
inline bool IsPlainOpcode(unsigned char ch)
{
    // Pushes are excluded because data may follow them. A plain opcode is exactly one byte, which
    // is what allows a run of them to be skipped without parsing. Masking with 0xfc maps 0xac to
    // 0xaf onto 0xac, so one comparison covers the four signature operations.
    return ch > OP_PUSHDATA4 && (ch & 0xfc) != OP_CHECKSIG;
}

/** The first byte from pc on that is not a plain opcode, or end. */
CScript::const_iterator SkipPlainOpcodes(CScript::const_iterator pc, CScript::const_iterator end)
{
#if defined(__SSE2__)
    // Sixteen bytes at a time: padding scripts of 100 KB are runs of plain opcodes.
    const __m128i maxPush = _mm_set1_epi8(OP_PUSHDATA4);
    const __m128i sigopMask = _mm_set1_epi8(static_cast<char>(0xfc));
    const __m128i sigop = _mm_set1_epi8(static_cast<char>(OP_CHECKSIG));
    while (end - pc >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&*pc));
        // SSE2 has no unsigned "less or equal" for bytes, so a byte counts as a push when the
        // minimum of it and OP_PUSHDATA4 is the byte itself.
        const __m128i push = _mm_cmpeq_epi8(_mm_min_epu8(v, maxPush), v);
        const __m128i sig = _mm_cmpeq_epi8(_mm_and_si128(v, sigopMask), sigop);
        const int mask = _mm_movemask_epi8(_mm_or_si128(push, sig));
        // Bit i of the mask stands for byte pc + i, so the lowest set bit is the first byte that
        // needs parsing. Both this path and the byte loop below must agree with IsPlainOpcode, or
        // the count would depend on the build.
        if (mask != 0) return pc + __builtin_ctz(static_cast<unsigned int>(mask));
        pc += 16;
    }
#endif
    while (pc < end && IsPlainOpcode(*pc)) ++pc;
    return pc;
}

} // namespace

// With fAccurate, a multisig directly preceded by OP_1 to OP_16 counts that many keys: OP_2, three
// key pushes, OP_3, OP_CHECKMULTISIG counts 3. Without it, or after anything else, even OP_0 or a
// no-op, it counts MAX_PUBKEYS_PER_MULTISIG. An unreadable push ends the count but keeps what was
// found before it.
unsigned int CScript::GetSigOpCount(bool fAccurate) const
{
    static_assert(OP_CHECKSIG == 0xac && OP_CHECKSIGVERIFY == 0xad && OP_CHECKMULTISIG == 0xae &&
                      OP_CHECKMULTISIGVERIFY == 0xaf,
                  "the four signature operations are the opcodes 0xac to 0xaf");
    unsigned int n = 0;
    const_iterator pc = begin();
    opcodetype lastOpcode = OP_INVALIDOPCODE;
    opcodetype opcode;
    const_iterator pushBegin;
    uint32_t nPushSize;
    while (pc < end()) {
        // A run of plain opcodes reads as such, one by one; only its last is remembered.
        const const_iterator next = SkipPlainOpcodes(pc, end());
        if (next != pc) {
            // The step back is within the script, since next lies past pc. Remembering this byte
            // matters when the run ends in a number opcode and a multisig follows.
            lastOpcode = static_cast<opcodetype>(next[-1]);
            pc = next;
            if (pc == end()) break;
        }
        if (!ReadOp(pc, opcode, pushBegin, nPushSize)) break;
        if (opcode == OP_CHECKSIG || opcode == OP_CHECKSIGVERIFY) {
            n++;
        } else if (opcode == OP_CHECKMULTISIG || opcode == OP_CHECKMULTISIGVERIFY) {
            if (fAccurate && lastOpcode >= OP_1 && lastOpcode <= OP_16)
                n += DecodeOpN(lastOpcode);
            else
                n += MAX_PUBKEYS_PER_MULTISIG;
        }
        lastOpcode = opcode;
    }
    return n;
}

// For a pay-to-script-hash output, counts the operations of the redeem script carried in
// scriptSig; for other outputs, those of this script itself.
unsigned int CScript::GetSigOpCount(const CScript& scriptSig) const
{
    if (!IsPayToScriptHash()) return GetSigOpCount(true);

    // The redeem script is the last push of the signature script; anything but pushes
    // there means the spend is invalid and counts nothing.
    const_iterator pc = scriptSig.begin();
    const_iterator lastPush = pc;
    uint32_t nLastPushSize = 0;
    while (pc < scriptSig.end()) {
        opcodetype opcode;
        if (!scriptSig.ReadOp(pc, opcode, lastPush, nLastPushSize)) return 0;
        if (opcode > OP_16) return 0;
    }
    // Every read overwrites lastPush and its size, so the final operation's data is what remains.
    // An empty scriptSig leaves the size at 0, giving an empty script that counts 0.
    const CScript subscript(lastPush, lastPush + nLastPushSize);
    return subscript.GetSigOpCount(true);
}

bool CScript::IsPayToScriptHash() const
{
    // An exact byte match: opcode, length byte 0x14, 20 hash bytes and OP_EQUAL make 23. The same
    // hash pushed through OP_PUSHDATA1 does not match. Testing the size first keeps the indexing
    // in range.
    return size() == 23 && (*this)[0] == OP_HASH160 && (*this)[1] == 0x14 && (*this)[22] == OP_EQUAL;
}

bool CScript::IsPayToPublicKeyHash() const
{
    if (size() != 25) return false;
    // Loose by design: peers accept any 25-byte script that reads as a leading part of
    // the template, the hash push included in any form.
    static const opcodetype expected[] = {OP_DUP, OP_HASH160, OP_INVALIDOPCODE, OP_EQUALVERIFY, OP_CHECKSIG};
    const_iterator pc = begin();
    int i = 0;
    opcodetype opcode;
    while (pc < end()) {
        // Keeps the index inside expected, and refuses a script with a sixth operation.
        if (i > 4) return false;
        const bool fRead = ReadOp(pc, opcode);
        // Position 2 is the hash push, where neither the opcode nor the read result is tested; its
        // table entry only fills the slot. OP_DUP, OP_HASH160 and a 22-byte push total 25 bytes
        // and return true, so the result does not promise a 20-byte hash at offset 3.
        if (i != 2 && (!fRead || opcode != expected[i])) return false;
        ++i;
    }
    return true;
}

// Judges only the part from pc to the end, so pc must point into this script at an operation
// boundary. An empty remainder is push-only; a truncated push is not.
bool CScript::IsPushOnly(const_iterator pc) const
{
    opcodetype opcode;
    while (pc < end()) {
        if (!ReadOp(pc, opcode)) return false;
        // OP_RESERVED counts as a push here; the evaluator still refuses it.
        if (opcode > OP_16) return false;
    }
    return true;
}

// Removes the pattern where it starts at an operation boundary and returns how often. Deleting 51
// from 51 51 52 leaves 52 and returns 2, while 02 51 52 stays whole because its 51 is pushed data.
int CScript::DeleteMatches(const CScript& pattern)
{
    int nFound = 0;
    // An empty pattern would match everywhere and erase nothing, so the inner loop would never
    // end.
    if (pattern.empty()) return nFound;
    size_t nPos = 0;
    opcodetype opcode;
    do {
        // After an erase the following bytes move up to nPos, so the same position is tested again
        // before stepping on. The position is kept as an offset because erasing invalidates
        // iterators; it never exceeds size(), so the subtraction cannot wrap.
        while (size() - nPos >= pattern.size() &&
               std::equal(pattern.begin(), pattern.end(), begin() + nPos)) {
            erase(begin() + nPos, begin() + nPos + pattern.size());
            ++nFound;
        }
        const_iterator pc = begin() + nPos;
        // This is the loop's only exit: the read fails at the end of the script or at a truncated
        // push, whose bytes then stay as they are.
        if (!ReadOp(pc, opcode)) break;
        nPos = pc - begin();
    } while (true);
    return nFound;
}

// Meant for reading, not for parsing back: the push 01 05 and the opcode OP_5 both print as 5.
std::string CScript::ToString() const
{
    std::string str;
    opcodetype opcode;
    std::vector<unsigned char> vch;
    const_iterator pc = begin();
    while (pc < end()) {
        if (!str.empty()) str += " ";
        if (!ReadOp(pc, opcode, vch)) {
            str += "[error]";
            return str;
        }
        if (opcode <= OP_PUSHDATA4) {
            // Short pushes print as decimal numbers, an empty one as 0, and longer ones as hex.
            // Minimal encoding is not required here, so a push such as 05 00 prints as 5 instead
            // of throwing.
            if (vch.size() <= 4)
                str += std::to_string(CScriptNum(vch, false).GetInt());
            else
                str += BytesToHex(vch);
        } else {
            str += GetOpcodeName(opcode);
            // What follows a zerocoin spend marker is not script.
            if (opcode == OP_ZEROCOINSPEND) break;
        }
    }
    return str;
}
