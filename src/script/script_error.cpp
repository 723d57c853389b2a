/*
 * Maps a script error code to a fixed English text through a single switch that keeps no state and
 * allocates nothing.
 */
#include "script/script_error.h"

// The result points to a string literal: it is never null, stays valid for the whole run and must
// not be freed or modified.
const char* ScriptErrorString(const ScriptError serror)
{
    // There is no default label, so compilers that check enum switches can warn when an enumerator
    // has no case here.
    switch (serror) {
    case SCRIPT_ERR_OK:
        return "No error";
    case SCRIPT_ERR_UNKNOWN:
        return "unknown error";
    case SCRIPT_ERR_FALSE_RESULT:
        return "Script evaluated without error but finished with a false/empty top stack element";
    case SCRIPT_ERR_OP_RETURN:
        return "OP_RETURN was encountered";
    case SCRIPT_ERR_SCRIPT_TOO_BIG:
        return "Script is too big";
    case SCRIPT_ERR_PUSH_TOO_BIG:
        return "Push value size limit exceeded";
    case SCRIPT_ERR_TOO_MANY_OPS:
        return "Operation limit exceeded";
    // MAX_STACK_SIZE covers the main and alternate stacks together, so 600 entries on one and 401
    // on the other exceed the 1000; the underflow texts below do tell the two apart.
    case SCRIPT_ERR_STACK_TOO_BIG:
        return "Stack size limit exceeded";
    case SCRIPT_ERR_BAD_SIG_COUNT:
        return "Signature count negative or greater than pubkey count";
    case SCRIPT_ERR_BAD_PUBKEY_COUNT:
        return "Pubkey count negative or limit exceeded";
    case SCRIPT_ERR_VERIFY_FAILED:
        return "Script failed an OP_VERIFY operation";
    case SCRIPT_ERR_EQUALVERIFY_FAILED:
        return "Script failed an OP_EQUALVERIFY operation";
    case SCRIPT_ERR_CHECKMULTISIGVERIFY_FAILED:
        return "Script failed an OP_CHECKMULTISIGVERIFY operation";
    case SCRIPT_ERR_CHECKSIGVERIFY_FAILED:
        return "Script failed an OP_CHECKSIGVERIFY operation";
    case SCRIPT_ERR_NUMEQUALVERIFY_FAILED:
        return "Script failed an OP_NUMEQUALVERIFY operation";
    case SCRIPT_ERR_BAD_OPCODE:
        return "Opcode missing or not understood";
    case SCRIPT_ERR_DISABLED_OPCODE:
        return "Attempted to use a disabled opcode";
    case SCRIPT_ERR_STACK_UNDERFLOW:
        return "Operation not valid with the current stack size";
    case SCRIPT_ERR_ALTSTACK_UNDERFLOW:
        return "Operation not valid with the current altstack size";
    case SCRIPT_ERR_BAD_CONDITIONAL:
        return "Invalid OP_IF construction";
    case SCRIPT_ERR_NEGATIVE_LOCKTIME:
        return "Negative locktime";
    case SCRIPT_ERR_LOCKTIME_NOT_MET:
        return "Locktime requirement not satisfied";
    case SCRIPT_ERR_BAD_HASHTYPE:
        return "Signature hash type missing or not understood";
    case SCRIPT_ERR_BAD_DER:
        return "Non-canonical DER signature";
    case SCRIPT_ERR_NON_MINIMAL_PUSH:
        return "Data push larger than necessary";
    case SCRIPT_ERR_SIG_NOT_PUSH_ONLY:
        return "Only non-push operators allowed in signatures";
    case SCRIPT_ERR_HIGH_S:
        return "Non-canonical signature: S value is unnecessarily high";
    case SCRIPT_ERR_NONZERO_DUMMY:
        return "Dummy CHECKMULTISIG argument must be zero";
    case SCRIPT_ERR_BAD_PUBKEY_TYPE:
        return "Public key is neither compressed or uncompressed";
    case SCRIPT_ERR_UPGRADABLE_NOP:
        return "NOPx reserved for soft-fork upgrades";
    // Named only to keep the switch complete; it leaves the switch and gets the fallback text.
    case SCRIPT_ERR_ERROR_COUNT:
        break;
    }
    // Also catches integers cast to ScriptError that match no case; without this return they would
    // run off the end of a non-void function, which is undefined behaviour. The text equals that
    // of SCRIPT_ERR_UNKNOWN, so the string alone cannot distinguish them.
    return "unknown error";
}
