// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#include "script/sign.h"

#include "key.h"
#include "keystore.h"
#include "logging.h"
#include "primitives/transaction.h"

#include <cassert>
#include <set>

typedef std::vector<unsigned char> valtype;

namespace {

// The standard checks the signer holds its own result to.
const unsigned int SIGNING_VERIFY_FLAGS = SCRIPT_FLAG_P2SH | SCRIPT_FLAG_STRICT_ENCODING | SCRIPT_FLAG_STRICT_DER |
                                          SCRIPT_FLAG_NULL_DUMMY | SCRIPT_FLAG_MINIMAL_DATA |
                                          SCRIPT_FLAG_DISCOURAGE_UPGRADABLE_NOPS;

// Each nonce gives a fixed-size signature with odds of about one half: the bound is never
// reached, it only keeps a fault from looping.
const uint32_t MAX_FIXED_SIZE_NONCES = 256;

/** The hash the signatures of input nIn sign; placeholders sign none. */
uint256 HashToSign(const CScript& scriptCode, const CMutableTransaction& txTo, unsigned int nIn, int nHashType,
                   SignatureForm form)
{
    return form == SignatureForm::SizingPlaceholder ? uint256() : ComputeSignatureHash(scriptCode, txTo, nIn, nHashType);
}

} // namespace

bool Sign1(const CKeyID& address, const CKeyStore& keystore, const uint256& hash, int nHashType,
           CScript& scriptSigRet, SignatureForm form)
{
    std::vector<unsigned char> vchSig;
    if (form == SignatureForm::SizingPlaceholder) {
        if (!keystore.HaveKey(address))
            return false;
        vchSig.assign(FIXED_SIGNATURE_SIZE - 1, 0);
    } else {
        // The secret stays in locked memory only for this one signature.
        CKey key;
        if (!keystore.GetKey(address, key))
            return false;
        if (!key.Sign(hash, vchSig))
            return false;
        for (uint32_t nNonce = 1; form == SignatureForm::FixedSize && vchSig.size() != FIXED_SIGNATURE_SIZE - 1;
             nNonce++) {
            if (nNonce == MAX_FIXED_SIZE_NONCES || !key.Sign(hash, vchSig, nNonce))
                return false;
        }
    }
    vchSig.push_back(static_cast<unsigned char>(nHashType));
    scriptSigRet << vchSig;
    return true;
}

bool SignMultisig(const std::vector<valtype>& multisigdata, const CKeyStore& keystore, const uint256& hash,
                  int nHashType, CScript& scriptSigRet, SignatureForm form)
{
    const int nRequired = multisigdata.front()[0];
    int nSigned = 0;
    for (size_t i = 1; i + 1 < multisigdata.size() && nSigned < nRequired; i++) {
        // Bytes that are no valid key give the id of an empty key, which no store holds.
        const CKeyID keyID = CPubKey(multisigdata[i]).GetID();
        if (Sign1(keyID, keystore, hash, nHashType, scriptSigRet, form))
            ++nSigned;
    }
    return nSigned == nRequired;
}

bool SolveAndSign(const CKeyStore& keystore, const CScript& scriptPubKey, const uint256& hash, int nHashType,
                  CScript& scriptSigRet, TxnOutType& whichTypeRet, SignatureForm form)
{
    scriptSigRet.clear();

    std::vector<valtype> vSolutions;
    if (!Solver(scriptPubKey, whichTypeRet, vSolutions)) {
        LogFormatted("*** solver solver failed \n");
        return false;
    }

    switch (whichTypeRet) {
    case TX_NONSTANDARD:
    case TX_ZEROCOINMINT:
        return false;
    case TX_NULL_DATA:
        LogFormatted("*** null data \n");
        return false;
    case TX_PUBKEY: {
        const CKeyID keyID = CPubKey(vSolutions[0]).GetID();
        if (!Sign1(keyID, keystore, hash, nHashType, scriptSigRet, form)) {
            LogFormatted("*** Sign1 failed \n");
            return false;
        }
        return true;
    }
    case TX_PUBKEYHASH: {
        const CKeyID keyID = CKeyID(uint160(vSolutions[0]));
        if (!Sign1(keyID, keystore, hash, nHashType, scriptSigRet, form)) {
            LogFormatted("*** solver failed to sign \n");
            return false;
        }
        CPubKey vch;
        if (keystore.GetPubKey(keyID, vch))
            scriptSigRet << valtype(vch.begin(), vch.end());
        else
            scriptSigRet << valtype();
        return true;
    }
    case TX_SCRIPTHASH:
        return keystore.GetCScript(CScriptID(uint160(vSolutions[0])), scriptSigRet);
    case TX_MULTISIG:
        scriptSigRet << OP_0; // the extra item OP_CHECKMULTISIG consumes
        return SignMultisig(vSolutions, keystore, hash, nHashType, scriptSigRet, form);
    }
    return false;
}

bool SignSignature(const CKeyStore& keystore, const CScript& fromPubKey, CMutableTransaction& txTo, unsigned int nIn,
                   int nHashType, SignatureForm form)
{
    assert(nIn < txTo.vin.size());
    CTxIn& txin = txTo.vin[nIn];

    const uint256 hash = HashToSign(fromPubKey, txTo, nIn, nHashType, form);

    TxnOutType whichType;
    if (!SolveAndSign(keystore, fromPubKey, hash, nHashType, txin.scriptSig, whichType, form))
        return false;

    if (whichType == TX_SCRIPTHASH) {
        // The signature script holds the redeem script: sign that, then append it.
        const CScript subscript = txin.scriptSig;
        const uint256 hash2 = HashToSign(subscript, txTo, nIn, nHashType, form);

        TxnOutType subType;
        const bool fSolved = SolveAndSign(keystore, subscript, hash2, nHashType, txin.scriptSig, subType, form) &&
                             subType != TX_SCRIPTHASH;
        txin.scriptSig << valtype(subscript.begin(), subscript.end());
        if (!fSolved)
            return false;
    }

    if (form == SignatureForm::SizingPlaceholder)
        return true;
    return VerifyScript(txin.scriptSig, fromPubKey, SIGNING_VERIFY_FLAGS,
                        MutableTransactionSignatureChecker(&txTo, nIn), nullptr);
}

bool SignSignature(const CKeyStore& keystore, const CTransaction& txFrom, CMutableTransaction& txTo, unsigned int nIn,
                   int nHashType, SignatureForm form)
{
    assert(nIn < txTo.vin.size());
    const CTxIn& txin = txTo.vin[nIn];
    assert(txin.prevout.n < txFrom.vout.size());
    const CTxOut& txout = txFrom.vout[txin.prevout.n];

    return SignSignature(keystore, txout.scriptPubKey, txTo, nIn, nHashType, form);
}

CScript ScriptFromStack(const std::vector<valtype>& stack)
{
    CScript result;
    for (const valtype& element : stack)
        result << element;
    return result;
}

namespace {

CScript CombineMultisig(const CScript& scriptPubKey, const CTransaction& txTo, unsigned int nIn,
                        const std::vector<valtype>& vSolutions, const std::vector<valtype>& sigs1,
                        const std::vector<valtype>& sigs2)
{
    assert(vSolutions.size() > 1);
    const unsigned int nSigsRequired = vSolutions.front().empty() ? 0 : vSolutions.front()[0];
    const size_t nPubKeys = vSolutions.size() - 2;

    // Distinct candidate signatures from both scripts, in byte order.
    std::set<valtype> allsigs;
    for (const valtype& v : sigs1)
        if (!v.empty())
            allsigs.insert(v);
    for (const valtype& v : sigs2)
        if (!v.empty())
            allsigs.insert(v);

    // Give each signature to the first key (in script order) still without one it verifies for.
    const TransactionSignatureChecker checker(&txTo, nIn);
    std::vector<const valtype*> vSigForKey(nPubKeys, nullptr);
    for (const valtype& sig : allsigs) {
        for (size_t i = 0; i < nPubKeys; i++) {
            if (vSigForKey[i] != nullptr)
                continue;
            if (checker.CheckSig(sig, vSolutions[i + 1], scriptPubKey)) {
                vSigForKey[i] = &sig;
                break;
            }
        }
    }

    CScript result;
    result << OP_0;
    unsigned int nSigsHave = 0;
    for (size_t i = 0; i < nPubKeys && nSigsHave < nSigsRequired; i++) {
        if (vSigForKey[i] != nullptr) {
            result << *vSigForKey[i];
            ++nSigsHave;
        }
    }
    // Placeholders for the signatures still missing.
    for (unsigned int l = nSigsHave; l < nSigsRequired; l++)
        result << OP_0;
    return result;
}

} // namespace

CScript CombineStacks(const CScript& scriptPubKey, const CTransaction& txTo, unsigned int nIn, TxnOutType txType,
                      const std::vector<valtype>& vSolutions, std::vector<valtype> sigs1, std::vector<valtype> sigs2)
{
    switch (txType) {
    case TX_NONSTANDARD:
    case TX_NULL_DATA:
    case TX_ZEROCOINMINT:
        // Nothing to merge by template: keep the fuller one, the first on a tie.
        return ScriptFromStack(sigs1.size() >= sigs2.size() ? sigs1 : sigs2);
    case TX_PUBKEY:
    case TX_PUBKEYHASH:
        if (sigs1.empty() || sigs1.front().empty())
            return ScriptFromStack(sigs2);
        return ScriptFromStack(sigs1);
    case TX_SCRIPTHASH: {
        if (sigs1.empty() || sigs1.back().empty())
            return ScriptFromStack(sigs2);
        if (sigs2.empty() || sigs2.back().empty())
            return ScriptFromStack(sigs1);

        // Both carry a redeem script on top: merge what lies below it by the redeem
        // script's own template.
        const valtype spk = sigs1.back();
        const CScript pubKey2(spk.begin(), spk.end());
        TxnOutType txType2;
        std::vector<valtype> vSolutions2;
        Solver(pubKey2, txType2, vSolutions2);
        sigs1.pop_back();
        sigs2.pop_back();
        CScript result = CombineStacks(pubKey2, txTo, nIn, txType2, vSolutions2, sigs1, sigs2);
        result << spk;
        return result;
    }
    case TX_MULTISIG:
        return CombineMultisig(scriptPubKey, txTo, nIn, vSolutions, sigs1, sigs2);
    }
    return CScript();
}

CScript CombineSignatures(const CScript& scriptPubKey, const CTransaction& txTo, unsigned int nIn,
                          const CScript& scriptSig1, const CScript& scriptSig2)
{
    TxnOutType txType;
    std::vector<valtype> vSolutions;
    // A failed match keeps whatever type Solver got to (nonstandard, multisig, mint).
    Solver(scriptPubKey, txType, vSolutions);

    // The stacks are used whatever the evaluation says: a partial signature fails it.
    const BaseSignatureChecker checker;
    std::vector<valtype> stack1;
    EvaluateScript(stack1, scriptSig1, SCRIPT_FLAG_STRICT_ENCODING, checker, nullptr);
    std::vector<valtype> stack2;
    EvaluateScript(stack2, scriptSig2, SCRIPT_FLAG_STRICT_ENCODING, checker, nullptr);

    return CombineStacks(scriptPubKey, txTo, nIn, txType, vSolutions, stack1, stack2);
}
