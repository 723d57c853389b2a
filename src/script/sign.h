// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#ifndef ZELQUENT_SCRIPT_SIGN_H
#define ZELQUENT_SCRIPT_SIGN_H

// Producing signature scripts from a key store for the standard templates, and merging
// two partly signed signature scripts of one input.

#include "script/interpreter.h"
#include "script/standard.h"

#include <vector>

class CKeyStore;
class CTransaction;
struct CMutableTransaction;

/**
 * The length of a fixed-size signature with its hash type: DER of 70 bytes (R and S 32
 * bytes each, or R of 33 and S of 31), which about every other nonce gives. A transaction
 * whose signatures all have it has a size known before it is signed.
 */
static const size_t FIXED_SIGNATURE_SIZE = 71;

/** How a signature script's signatures are made. */
enum class SignatureForm {
    /** The key's deterministic signature, of whatever length it has (70 to 72 bytes). */
    Deterministic,
    /** The first of the key's further deterministic signatures that has FIXED_SIGNATURE_SIZE. */
    FixedSize,
    /** Zero bytes and the hash type, FIXED_SIGNATURE_SIZE in all, wherever a held key would
     *  sign: sizes a transaction before it is signed. No hash is read, nothing is verified. */
    SizingPlaceholder,
};

/** Signs hash with the stored key of address and pushes signature + hash type. */
bool Sign1(const CKeyID& address, const CKeyStore& keystore, const uint256& hash, int nHashType,
           CScript& scriptSigRet, SignatureForm form = SignatureForm::Deterministic);

/** Pushes up to the required number of signatures for the keys of a multisig solution. */
bool SignMultisig(const std::vector<std::vector<unsigned char>>& multisigdata, const CKeyStore& keystore,
                  const uint256& hash, int nHashType, CScript& scriptSigRet,
                  SignatureForm form = SignatureForm::Deterministic);

/**
 * Builds the signature script for one output script. For pay-to-script-hash it only
 * puts the stored redeem script in place; the caller signs that in a second round.
 */
bool SolveAndSign(const CKeyStore& keystore, const CScript& scriptPubKey, const uint256& hash, int nHashType,
                  CScript& scriptSigRet, TxnOutType& whichTypeRet, SignatureForm form = SignatureForm::Deterministic);

/**
 * Signs input nIn of txTo that spends an output locked by fromPubKey; true when the
 * result verifies (placeholders: when every needed key is held). The signature script is
 * left in the input either way.
 */
bool SignSignature(const CKeyStore& keystore, const CScript& fromPubKey, CMutableTransaction& txTo,
                   unsigned int nIn, int nHashType = SIGHASH_ALL, SignatureForm form = SignatureForm::Deterministic);

/** The same for an input spending output prevout.n of txFrom. */
bool SignSignature(const CKeyStore& keystore, const CTransaction& txFrom, CMutableTransaction& txTo,
                   unsigned int nIn, int nHashType = SIGHASH_ALL, SignatureForm form = SignatureForm::Deterministic);

/** Each stack element pushed as data, bottom first. */
CScript ScriptFromStack(const std::vector<std::vector<unsigned char>>& stack);

/** The per-template merge of two evaluated signature-script stacks. */
CScript CombineStacks(const CScript& scriptPubKey, const CTransaction& txTo, unsigned int nIn, TxnOutType txType,
                      const std::vector<std::vector<unsigned char>>& vSolutions,
                      std::vector<std::vector<unsigned char>> sigs1, std::vector<std::vector<unsigned char>> sigs2);

/** Merges two signature scripts of input nIn of txTo into one. */
CScript CombineSignatures(const CScript& scriptPubKey, const CTransaction& txTo, unsigned int nIn,
                          const CScript& scriptSig1, const CScript& scriptSig2);

#endif // ZELQUENT_SCRIPT_SIGN_H
