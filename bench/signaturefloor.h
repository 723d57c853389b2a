#ifndef ZELQUENT_BENCH_SIGNATUREFLOOR_H
#define ZELQUENT_BENCH_SIGNATUREFLOOR_H

// The floor under every benchmark that checks signatures: each input's signature hash
// image double-hashed with the crypto library, and each signature (inputs' and
// proof-of-stake blocks') parsed and verified with libsecp256k1, with everything
// serialized beforehand.

#include "primitives/block.h"
#include "primitives/transaction.h"
#include "script/interpreter.h"
#include "script/script.h"
#include "streams.h"
#include "uint256.h"

#include <openssl/evp.h>
#include <secp256k1.h>

#include <cstdlib>
#include <vector>

/** The crypto library's double SHA-256. */
inline void FloorDoubleSha256(const unsigned char* data, size_t len, unsigned char out[32])
{
    unsigned char first[32];
    EVP_Digest(data, len, first, nullptr, EVP_sha256(), nullptr);
    EVP_Digest(first, 32, out, nullptr, EVP_sha256(), nullptr);
}

class SignatureFloor
{
    struct Signature {
        std::vector<unsigned char> vchSig;    // DER, without the hash-type byte
        std::vector<unsigned char> vchPubKey;
        std::vector<unsigned char> vchImage;  // what the signature hash hashes; empty: hash given
        uint256 hash;                         // the hash signed when there is no image
    };

    /** The key of a pay-to-public-key script (its first push). */
    static std::vector<unsigned char> PushedKey(const CScript& script)
    {
        CScript::const_iterator pc = script.begin();
        opcodetype opcode;
        std::vector<unsigned char> vch;
        if (!script.ReadOp(pc, opcode, vch) || vch.empty()) std::abort();
        return vch;
    }
    std::vector<Signature> vSignatures;

public:
    /** Adds input nIn of tx, a pay-to-key-hash or pay-to-public-key spend of scriptCode
     *  (its signature hash image checked against the node's hash). */
    void Add(const CTransaction& tx, unsigned int nIn, const CScript& scriptCode)
    {
        std::vector<std::vector<unsigned char>> vPushes;
        CScript::const_iterator pc = tx.vin[nIn].scriptSig.begin();
        opcodetype opcode;
        std::vector<unsigned char> vch;
        while (tx.vin[nIn].scriptSig.ReadOp(pc, opcode, vch))
            vPushes.push_back(vch);
        if (vPushes.empty() || vPushes.size() > 2 || vPushes[0].empty()) std::abort();
        Signature sig;
        const int nHashType = vPushes[0].back();
        sig.vchSig.assign(vPushes[0].begin(), vPushes[0].end() - 1);
        sig.vchPubKey = vPushes.size() == 2 ? vPushes[1] : PushedKey(scriptCode);
        CMutableTransaction mtx(tx);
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

    /** Adds the block signature of a proof-of-stake block (over its hash, by the key its
     *  coin-stake pays); nothing for a proof-of-work block. */
    void AddBlock(const CBlock& block)
    {
        if (!block.IsProofOfStake()) return;
        Signature sig;
        sig.vchSig = block.vchBlockSig;
        sig.vchPubKey = PushedKey(block.vtx[1].vout[1].scriptPubKey);
        sig.hash = block.GetHash();
        vSignatures.push_back(std::move(sig));
    }

    /** Hashes every signature image, without verifying. */
    void HashImages(unsigned char out[32]) const
    {
        for (const Signature& sig : vSignatures) FloorDoubleSha256(sig.vchImage.data(), sig.vchImage.size(), out);
    }

    /** Verifies every signature against its image's hash; false if one fails. */
    bool Verify(const secp256k1_context* ctx) const
    {
        bool fOk = true;
        for (const Signature& sig : vSignatures) {
            uint256 hash = sig.hash;
            if (!sig.vchImage.empty()) FloorDoubleSha256(sig.vchImage.data(), sig.vchImage.size(), hash.begin());
            secp256k1_pubkey pubkey;
            secp256k1_ecdsa_signature signature;
            fOk &= secp256k1_ec_pubkey_parse(ctx, &pubkey, sig.vchPubKey.data(), sig.vchPubKey.size()) == 1 &&
                   secp256k1_ecdsa_signature_parse_der(ctx, &signature, sig.vchSig.data(), sig.vchSig.size()) == 1;
            secp256k1_ecdsa_signature_normalize(ctx, &signature, &signature);
            fOk &= secp256k1_ecdsa_verify(ctx, &signature, hash.begin(), &pubkey) == 1;
        }
        return fOk;
    }

    size_t Signatures() const { return vSignatures.size(); }
};

#endif // ZELQUENT_BENCH_SIGNATUREFLOOR_H
