/*
 * Collects signatures with everything needed to check them, then hashes and verifies them with
 * OpenSSL and libsecp256k1 directly. Add and AddBlock do the script parsing and serializing up
 * front and append to one list, which HashImages and Verify only read. An entry with an image is
 * hashed during Verify; an entry without one carries its finished hash. Input that does not fit
 * the expected shape ends the process instead of distorting a measurement.
 */
#include "signaturefloor.h"

#include "script/interpreter.h"
#include "streams.h"

#include <openssl/evp.h>

#include <cstdlib>

namespace {

/** The key of a pay-to-public-key script (its first push). */
std::vector<unsigned char> PushedKey(const CScript& script)
{
    // An opcode that pushes no data leaves vch empty, so a script starting with OP_DUP, for
    // example, aborts here.
    CScript::const_iterator pc = script.begin();
    opcodetype opcode;
    std::vector<unsigned char> vch;
    if (!script.ReadOp(pc, opcode, vch) || vch.empty()) std::abort();
    return vch;
}

} // namespace

void FloorDoubleSha256(const unsigned char* data, size_t len, unsigned char out[32])
{
    unsigned char first[32];
    EVP_Digest(data, len, first, nullptr, EVP_sha256(), nullptr);
    EVP_Digest(first, 32, out, nullptr, EVP_sha256(), nullptr);
}

void SignatureFloor::Add(const CTransaction& tx, unsigned int nIn, const CScript& scriptCode)
{
    std::vector<std::vector<unsigned char>> vPushes;
    CScript::const_iterator pc = tx.vin[nIn].scriptSig.begin();
    opcodetype opcode;
    std::vector<unsigned char> vch;
    while (tx.vin[nIn].scriptSig.ReadOp(pc, opcode, vch))
        vPushes.push_back(vch);
    // Two pushes are a signature and a key, one push is a signature alone. The check for an empty
    // first push protects the back() and end() - 1 below.
    if (vPushes.empty() || vPushes.size() > 2 || vPushes[0].empty()) std::abort();
    Signature sig;
    // An int, so that it is serialized below as four bytes: a type byte of 0x01 becomes 01 00 00
    // 00.
    const int nHashType = vPushes[0].back();
    sig.vchSig.assign(vPushes[0].begin(), vPushes[0].end() - 1);
    sig.vchPubKey = vPushes.size() == 2 ? vPushes[1] : PushedKey(scriptCode);
    CMutableTransaction mtx(tx);
    // Builds the form that SIGHASH_ALL signs: scriptCode in the signed input, empty scripts in the
    // others. A type that needs another form fails the comparison below and aborts.
    for (unsigned int i = 0; i < mtx.vin.size(); i++)
        mtx.vin[i].scriptSig = i == nIn ? scriptCode : CScript();
    CDataStream ss(SER_TYPE_HASH, 0);
    ss << CTransaction(mtx) << nHashType;
    sig.vchImage.assign(ss.begin(), ss.end());
    uint256 hash;
    FloorDoubleSha256(sig.vchImage.data(), sig.vchImage.size(), hash.begin());
    if (hash != ComputeSignatureHash(scriptCode, tx, nIn, nHashType)) std::abort();
    vSignatures.push_back(std::move(sig));
}

void SignatureFloor::AddBlock(const CBlock& block)
{
    if (!block.IsProofOfStake()) return;
    Signature sig;
    sig.vchSig = block.vchBlockSig;
    sig.vchPubKey = PushedKey(block.vtx[1].vout[1].scriptPubKey);
    // The image stays empty, which tells Verify to use this hash as it is.
    sig.hash = block.GetHash();
    vSignatures.push_back(std::move(sig));
}

void SignatureFloor::HashImages(unsigned char out[32]) const
{
    // Each round overwrites out, so it ends up with the last digest; with no signatures it is left
    // untouched.
    for (const Signature& sig : vSignatures) FloorDoubleSha256(sig.vchImage.data(), sig.vchImage.size(), out);
}

bool SignatureFloor::Verify(const secp256k1_context* ctx) const
{
    bool fOk = true;
    for (const Signature& sig : vSignatures) {
        uint256 hash = sig.hash;
        if (!sig.vchImage.empty()) FloorDoubleSha256(sig.vchImage.data(), sig.vchImage.size(), hash.begin());
        secp256k1_pubkey pubkey;
        secp256k1_ecdsa_signature signature;
        // The &= does not stop at a failure, so the loop goes through the whole list in either
        // case.
        fOk &= secp256k1_ec_pubkey_parse(ctx, &pubkey, sig.vchPubKey.data(), sig.vchPubKey.size()) == 1 &&
               secp256k1_ecdsa_signature_parse_der(ctx, &signature, sig.vchSig.data(), sig.vchSig.size()) == 1;
        // libsecp256k1 verifies only signatures in low-S form, so a valid one with a high S would
        // be rejected without this step.
        secp256k1_ecdsa_signature_normalize(ctx, &signature, &signature);
        fOk &= secp256k1_ecdsa_verify(ctx, &signature, hash.begin(), &pubkey) == 1;
    }
    return fOk;
}
