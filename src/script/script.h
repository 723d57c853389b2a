#ifndef ZELQUENT_SCRIPT_SCRIPT_H
#define ZELQUENT_SCRIPT_SCRIPT_H

// Scripts: the byte strings of opcodes and pushes that lock outputs and unlock inputs.
// The script type with its opcodes, reading one operation, building pushes, the numbers
// of the evaluation stack, the structural tests, signature-operation counts and the
// text form. Evaluation lives in script/interpreter.h.

#include <cassert>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "hash.h"
#include "serialize.h"
#include "uint256.h"

// Limits the evaluator applies; they bound the work of any one script.
static const unsigned int MAX_SCRIPT_ELEMENT_SIZE = 520; // bytes per push
static const int MAX_OPS_PER_SCRIPT = 201;               // counted (non-push) operations
static const int MAX_PUBKEYS_PER_MULTISIG = 20;
static const unsigned int MAX_SCRIPT_SIZE = 10000;       // bytes per script
static const unsigned int MAX_STACK_SIZE = 1000;         // main plus alternate stack

// Lock times below this are block heights, at or above it Unix times.
static const unsigned int LOCK_TIME_THRESHOLD = 500000000;

// A fixed underlying type keeps casts of any int (a byte read, a bad value) defined.
enum opcodetype : int {
    // pushes
    OP_0 = 0x00,
    OP_FALSE = OP_0,
    OP_PUSHDATA1 = 0x4c,
    OP_PUSHDATA2 = 0x4d,
    OP_PUSHDATA4 = 0x4e,
    OP_1NEGATE = 0x4f,
    OP_RESERVED = 0x50,
    OP_1 = 0x51,
    OP_TRUE = OP_1,
    OP_2 = 0x52,
    OP_3 = 0x53,
    OP_4 = 0x54,
    OP_5 = 0x55,
    OP_6 = 0x56,
    OP_7 = 0x57,
    OP_8 = 0x58,
    OP_9 = 0x59,
    OP_10 = 0x5a,
    OP_11 = 0x5b,
    OP_12 = 0x5c,
    OP_13 = 0x5d,
    OP_14 = 0x5e,
    OP_15 = 0x5f,
    OP_16 = 0x60,

    // flow
    OP_NOP = 0x61,
    OP_VER = 0x62,
    OP_IF = 0x63,
    OP_NOTIF = 0x64,
    OP_VERIF = 0x65,
    OP_VERNOTIF = 0x66,
    OP_ELSE = 0x67,
    OP_ENDIF = 0x68,
    OP_VERIFY = 0x69,
    OP_RETURN = 0x6a,

    // stack
    OP_TOALTSTACK = 0x6b,
    OP_FROMALTSTACK = 0x6c,
    OP_2DROP = 0x6d,
    OP_2DUP = 0x6e,
    OP_3DUP = 0x6f,
    OP_2OVER = 0x70,
    OP_2ROT = 0x71,
    OP_2SWAP = 0x72,
    OP_IFDUP = 0x73,
    OP_DEPTH = 0x74,
    OP_DROP = 0x75,
    OP_DUP = 0x76,
    OP_NIP = 0x77,
    OP_OVER = 0x78,
    OP_PICK = 0x79,
    OP_ROLL = 0x7a,
    OP_ROT = 0x7b,
    OP_SWAP = 0x7c,
    OP_TUCK = 0x7d,

    // splice
    OP_CAT = 0x7e,
    OP_SUBSTR = 0x7f,
    OP_LEFT = 0x80,
    OP_RIGHT = 0x81,
    OP_SIZE = 0x82,

    // bit logic
    OP_INVERT = 0x83,
    OP_AND = 0x84,
    OP_OR = 0x85,
    OP_XOR = 0x86,
    OP_EQUAL = 0x87,
    OP_EQUALVERIFY = 0x88,
    OP_RESERVED1 = 0x89,
    OP_RESERVED2 = 0x8a,

    // arithmetic
    OP_1ADD = 0x8b,
    OP_1SUB = 0x8c,
    OP_2MUL = 0x8d,
    OP_2DIV = 0x8e,
    OP_NEGATE = 0x8f,
    OP_ABS = 0x90,
    OP_NOT = 0x91,
    OP_0NOTEQUAL = 0x92,
    OP_ADD = 0x93,
    OP_SUB = 0x94,
    OP_MUL = 0x95,
    OP_DIV = 0x96,
    OP_MOD = 0x97,
    OP_LSHIFT = 0x98,
    OP_RSHIFT = 0x99,
    OP_BOOLAND = 0x9a,
    OP_BOOLOR = 0x9b,
    OP_NUMEQUAL = 0x9c,
    OP_NUMEQUALVERIFY = 0x9d,
    OP_NUMNOTEQUAL = 0x9e,
    OP_LESSTHAN = 0x9f,
    OP_GREATERTHAN = 0xa0,
    OP_LESSTHANOREQUAL = 0xa1,
    OP_GREATERTHANOREQUAL = 0xa2,
    OP_MIN = 0xa3,
    OP_MAX = 0xa4,
    OP_WITHIN = 0xa5,

    // crypto
    OP_RIPEMD160 = 0xa6,
    OP_SHA1 = 0xa7,
    OP_SHA256 = 0xa8,
    OP_HASH160 = 0xa9,
    OP_HASH256 = 0xaa,
    OP_CODESEPARATOR = 0xab,
    OP_CHECKSIG = 0xac,
    OP_CHECKSIGVERIFY = 0xad,
    OP_CHECKMULTISIG = 0xae,
    OP_CHECKMULTISIGVERIFY = 0xaf,

    // expansion
    OP_NOP1 = 0xb0,
    OP_NOP2 = 0xb1,
    OP_CHECKLOCKTIMEVERIFY = OP_NOP2,
    OP_NOP3 = 0xb2,
    OP_NOP4 = 0xb3,
    OP_NOP5 = 0xb4,
    OP_NOP6 = 0xb5,
    OP_NOP7 = 0xb6,
    OP_NOP8 = 0xb7,
    OP_NOP9 = 0xb8,
    OP_NOP10 = 0xb9,

    // zerocoin
    OP_ZEROCOINMINT = 0xc1,
    OP_ZEROCOINSPEND = 0xc2,
    OP_ZEROCOINPUBLICSPEND = 0xc3,

    OP_INVALIDOPCODE = 0xff,
};

// The text name of an opcode; "OP_UNKNOWN" for values without one.
const char* GetOpcodeName(opcodetype opcode);

// Thrown when stack bytes cannot be read as a script number.
class scriptnum_error : public std::runtime_error
{
public:
    explicit scriptnum_error(const std::string& str) : std::runtime_error(str) {}
};

/**
 * A number on the evaluation stack. Operands read from the stack have at most 4 bytes
 * (5 for the lock-time operand), so the 64-bit arithmetic below cannot overflow; results
 * of up to 5 bytes may be pushed back.
 */
class CScriptNum
{
public:
    static const size_t nDefaultMaxNumSize = 4;

    explicit CScriptNum(const int64_t& n) : m_value(n) {}

    // Throws scriptnum_error "script number overflow" when vch is longer than
    // nMaxNumSize, and "non-minimally encoded script number" when fRequireMinimal is set
    // and vch carries a needless top byte.
    CScriptNum(const std::vector<unsigned char>& vch, bool fRequireMinimal,
               const size_t nMaxNumSize = nDefaultMaxNumSize);

    bool operator==(const int64_t& rhs) const { return m_value == rhs; }
    bool operator!=(const int64_t& rhs) const { return m_value != rhs; }
    bool operator<=(const int64_t& rhs) const { return m_value <= rhs; }
    bool operator<(const int64_t& rhs) const { return m_value < rhs; }
    bool operator>=(const int64_t& rhs) const { return m_value >= rhs; }
    bool operator>(const int64_t& rhs) const { return m_value > rhs; }

    bool operator==(const CScriptNum& rhs) const { return operator==(rhs.m_value); }
    bool operator!=(const CScriptNum& rhs) const { return operator!=(rhs.m_value); }
    bool operator<=(const CScriptNum& rhs) const { return operator<=(rhs.m_value); }
    bool operator<(const CScriptNum& rhs) const { return operator<(rhs.m_value); }
    bool operator>=(const CScriptNum& rhs) const { return operator>=(rhs.m_value); }
    bool operator>(const CScriptNum& rhs) const { return operator>(rhs.m_value); }

    CScriptNum operator+(const int64_t& rhs) const { return CScriptNum(m_value + rhs); }
    CScriptNum operator-(const int64_t& rhs) const { return CScriptNum(m_value - rhs); }
    CScriptNum operator+(const CScriptNum& rhs) const { return operator+(rhs.m_value); }
    CScriptNum operator-(const CScriptNum& rhs) const { return operator-(rhs.m_value); }
    CScriptNum& operator+=(const CScriptNum& rhs) { return operator+=(rhs.m_value); }
    CScriptNum& operator-=(const CScriptNum& rhs) { return operator-=(rhs.m_value); }
    CScriptNum& operator+=(const int64_t& rhs)
    {
        m_value += rhs;
        return *this;
    }
    CScriptNum& operator-=(const int64_t& rhs)
    {
        m_value -= rhs;
        return *this;
    }
    CScriptNum operator-() const { return CScriptNum(-m_value); }

    CScriptNum& operator=(const int64_t& rhs)
    {
        m_value = rhs;
        return *this;
    }

    // The value clamped to the signed 32-bit range.
    int GetInt() const
    {
        if (m_value > INT_MAX) return INT_MAX;
        if (m_value < INT_MIN) return INT_MIN;
        return static_cast<int>(m_value);
    }
    int64_t GetInt64() const { return m_value; }

    std::vector<unsigned char> getvch() const { return Serialize(m_value); }

    // Little-endian magnitude, sign in the top bit of the last byte; 0 is empty.
    static std::vector<unsigned char> Serialize(const int64_t& value);

private:
    int64_t m_value;
};

// OP_0 for 0, OP_1..OP_16 for 1..16; callers check the range first.
inline opcodetype EncodeOpN(int n)
{
    assert(n >= 0 && n <= 16);
    if (n == 0) return OP_0;
    return static_cast<opcodetype>(OP_1 + n - 1);
}

// 0 for OP_0, else the small number of OP_1..OP_16.
inline int DecodeOpN(opcodetype opcode)
{
    if (opcode == OP_0) return 0;
    return static_cast<int>(opcode) - static_cast<int>(OP_1 - 1);
}

class CScript : public std::vector<unsigned char>
{
public:
    CScript() {}
    CScript(const_iterator pbegin, const_iterator pend) : std::vector<unsigned char>(pbegin, pend) {}
    CScript(const unsigned char* pbegin, const unsigned char* pend) : std::vector<unsigned char>(pbegin, pend) {}

    template <typename Stream>
    void Serialize(Stream& s) const { SerializeByteVector(s, *this); }
    template <typename Stream>
    void Unserialize(Stream& s) { UnserializeByteVector(s, *this); }

    CScript& operator+=(const CScript& b)
    {
        insert(end(), b.begin(), b.end());
        return *this;
    }
    friend CScript operator+(const CScript& a, const CScript& b)
    {
        CScript ret = a;
        ret += b;
        return ret;
    }

    // Appends one opcode byte.
    CScript& operator<<(opcodetype opcode);
    // Appends a data push with the shortest length prefix.
    CScript& operator<<(const std::vector<unsigned char>& vch);
    // Appends the number's byte form as a data push.
    CScript& operator<<(const CScriptNum& b) { return *this << b.getvch(); }
    // OP_0, OP_1NEGATE and OP_1..OP_16 for the small values, else the script-number
    // bytes as a data push.
    CScript& PushInt64(int64_t n);

    // Reads the operation at pc and advances pc. On failure the opcode is OP_INVALIDOPCODE
    // and pc stays where reading stopped (after the opcode, or after a whole length field).
    bool ReadOp(const_iterator& pc, opcodetype& opcodeRet, std::vector<unsigned char>& vchRet) const;
    bool ReadOp(const_iterator& pc, opcodetype& opcodeRet) const;
    // The same without a copy: a push's data is the nPushSize bytes from pushBegin, inside
    // this script (none for other operations and on failure). Inline: signature-operation
    // counting runs it on every byte of scripts that may be 100 KB long.
    bool ReadOp(const_iterator& pc, opcodetype& opcodeRet, const_iterator& pushBegin, uint32_t& nPushSize) const
    {
        opcodeRet = OP_INVALIDOPCODE;
        pushBegin = pc;
        nPushSize = 0;
        if (pc >= end()) return false;

        const unsigned int opcode = *pc++;
        if (opcode <= OP_PUSHDATA4) {
            uint32_t nSize = 0;
            if (opcode < OP_PUSHDATA1) {
                nSize = opcode;
            } else if (opcode == OP_PUSHDATA1) {
                if (end() - pc < 1) return false;
                nSize = *pc++;
            } else if (opcode == OP_PUSHDATA2) {
                if (end() - pc < 2) return false;
                nSize = uint32_t(pc[0]) | (uint32_t(pc[1]) << 8);
                pc += 2;
            } else {
                if (end() - pc < 4) return false;
                nSize = uint32_t(pc[0]) | (uint32_t(pc[1]) << 8) | (uint32_t(pc[2]) << 16) | (uint32_t(pc[3]) << 24);
                pc += 4;
            }
            if (static_cast<uint64_t>(end() - pc) < nSize) return false;
            pushBegin = pc;
            nPushSize = nSize;
            pc += nSize;
        }
        opcodeRet = static_cast<opcodetype>(opcode);
        return true;
    }

    // Signature operations: OP_CHECKSIG(VERIFY) count 1, multisig counts 20 unless
    // fAccurate and the key count is a small-number opcode just before it.
    unsigned int GetSigOpCount(bool fAccurate) const;
    // Called on an output script: for pay-to-script-hash, the accurate count of the
    // redeem script that scriptSig pushes last; else this script's accurate count.
    unsigned int GetSigOpCount(const CScript& scriptSig) const;

    // OP_HASH160 <20 bytes> OP_EQUAL, exactly 23 bytes.
    bool IsPayToScriptHash() const;
    // A 25-byte script whose operations read as a leading part of
    // OP_DUP OP_HASH160 <any> OP_EQUALVERIFY OP_CHECKSIG.
    bool IsPayToPublicKeyHash() const;
    // Every operation from pc on reads and is at most OP_16.
    bool IsPushOnly(const_iterator pc) const;
    bool IsPushOnly() const { return IsPushOnly(begin()); }
    // Starts with OP_RETURN; such outputs never enter the coins.
    bool IsUnspendable() const { return !empty() && (*this)[0] == OP_RETURN; }

    // Removes every occurrence of pattern that starts where an operation starts;
    // returns how many were removed.
    int DeleteMatches(const CScript& pattern);

    bool IsZerocoinMint() const { return !empty() && (*this)[0] == OP_ZEROCOINMINT; }
    bool IsZerocoinSpend() const { return !empty() && (*this)[0] == OP_ZEROCOINSPEND; }
    bool IsZerocoinPublicSpend() const { return !empty() && (*this)[0] == OP_ZEROCOINPUBLICSPEND; }

    // Operations separated by blanks; short pushes as numbers, longer ones as hex.
    std::string ToString() const;
};

/** The id of a script: RIPEMD-160 of SHA-256 of its bytes. */
class CScriptID : public uint160
{
public:
    CScriptID() : uint160() {}
    CScriptID(const uint160& in) : uint160(in) {}
    explicit CScriptID(const CScript& in) : uint160(Hash160(in.begin(), in.end())) {}
};

#endif // ZELQUENT_SCRIPT_SCRIPT_H
