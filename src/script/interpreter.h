#ifndef ZELQUENT_SCRIPT_INTERPRETER_H
#define ZELQUENT_SCRIPT_INTERPRETER_H

// The script engine: evaluating one script over a stack, verifying an input against the
// output it spends, the signature hash, and the checkers that answer signature and
// lock-time questions for the engine. Whether a script passes is a consensus rule.

#include <cstdint>
#include <vector>

#include "primitives/transaction.h"
#include "script/script.h"
#include "script/script_error.h"
#include "uint256.h"

class CPubKey;

// Signature hash types: the last byte of every signature.
enum {
    SIGHASH_ALL = 1,
    SIGHASH_NONE = 2,
    SIGHASH_SINGLE = 3,
    SIGHASH_ANYONECANPAY = 0x80,
};

// Verification flags chosen by the caller.
enum {
    SCRIPT_FLAG_NONE = 0,
    // After a pay-to-script-hash output script succeeds, evaluate the redeem script.
    SCRIPT_FLAG_P2SH = (1U << 0),
    // Strict DER with a defined hash type; public keys compressed or uncompressed.
    SCRIPT_FLAG_STRICT_ENCODING = (1U << 1),
    SCRIPT_FLAG_STRICT_DER = (1U << 2),
    // Strict DER with S in the lower half of the order.
    SCRIPT_FLAG_LOW_S = (1U << 3),
    // The extra item the multisig opcodes consume must be empty.
    SCRIPT_FLAG_NULL_DUMMY = (1U << 4),
    SCRIPT_FLAG_SIG_PUSH_ONLY = (1U << 5),
    // Executed pushes and number operands in their shortest form.
    SCRIPT_FLAG_MINIMAL_DATA = (1U << 6),
    // Executing a reserved no-op fails, so it can gain a meaning later.
    SCRIPT_FLAG_DISCOURAGE_UPGRADABLE_NOPS = (1U << 7),
    // OP_NOP2 checks the spending transaction's lock time.
    SCRIPT_FLAG_CHECK_LOCK_TIME = (1U << 9),
};

typedef std::vector<unsigned char> valtype;

// False for all-zero bytes and for negative zero (zeros with a final 0x80).
bool StackValueToBool(const valtype& vch);

// Strict DER including the trailing hash-type byte.
bool IsStrictDerSignature(const valtype& vchSig);
// The signature-format rules the flags ask for; an empty signature passes.
bool CheckSignatureFormat(const valtype& vchSig, unsigned int flags, ScriptError* serror);
// Compressed (33 bytes, 02/03) or uncompressed (65 bytes, 04) only.
bool CheckPublicKeyFormat(const valtype& vchPubKey, ScriptError* serror);

// Removes the top element; throws std::runtime_error on an empty stack.
void popstack(std::vector<valtype>& stack);

/**
 * The hash a signature of input nIn commits to. An input index out of range, or
 * SIGHASH_SINGLE without a matching output, yields the value 1 (no error): signatures
 * over it exist in the chain and verify like any other. T is CTransaction or
 * CMutableTransaction: a transaction being signed is hashed where it is, not copied.
 */
template <class T>
uint256 ComputeSignatureHash(const CScript& scriptCode, const T& txTo, unsigned int nIn, int nHashType);

// Answers the engine's signature and lock-time questions; this base answers no.
class BaseSignatureChecker
{
public:
    virtual bool CheckSig(const valtype& vchSigIn, const valtype& vchPubKey, const CScript& scriptCode) const
    {
        (void)vchSigIn;
        (void)vchPubKey;
        (void)scriptCode;
        return false;
    }
    virtual bool CheckLockTime(const CScriptNum& nLockTime) const
    {
        (void)nLockTime;
        return false;
    }
    virtual ~BaseSignatureChecker() {}
};

// Checks against one input of a transaction (T: CTransaction, or CMutableTransaction for
// one still being built) that the caller keeps alive and unchanged meanwhile.
template <class T>
class GenericTransactionSignatureChecker : public BaseSignatureChecker
{
private:
    const T* txTo;
    unsigned int nIn;

public:
    // The elliptic-curve check of a signature without its hash-type byte.
    virtual bool VerifySignature(const valtype& vchSig, const CPubKey& vchPubKey, const uint256& sighash) const;

    GenericTransactionSignatureChecker(const T* txToIn, unsigned int nInIn) : txTo(txToIn), nIn(nInIn) {}
    bool CheckSig(const valtype& vchSigIn, const valtype& vchPubKey, const CScript& scriptCode) const override;
    bool CheckLockTime(const CScriptNum& nLockTime) const override;
};

using TransactionSignatureChecker = GenericTransactionSignatureChecker<CTransaction>;
using MutableTransactionSignatureChecker = GenericTransactionSignatureChecker<CMutableTransaction>;

// Runs one script over stack (which it changes). Never throws; sets *serror when given.
bool EvaluateScript(std::vector<valtype>& stack, const CScript& script, unsigned int flags,
                    const BaseSignatureChecker& checker, ScriptError* serror);

// Whether scriptSig unlocks scriptPubKey (and its redeem script under SCRIPT_FLAG_P2SH).
bool VerifyScript(const CScript& scriptSig, const CScript& scriptPubKey, unsigned int flags,
                  const BaseSignatureChecker& checker, ScriptError* serror);

#endif // ZELQUENT_SCRIPT_INTERPRETER_H
