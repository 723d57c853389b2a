#ifndef ZELQUENT_BENCH_SIGNATUREFLOOR_H
#define ZELQUENT_BENCH_SIGNATUREFLOOR_H

// The floor under every benchmark that checks signatures: each input's signature hash
// image double-hashed with the crypto library, and each signature (inputs' and
// proof-of-stake blocks') parsed and verified with libsecp256k1, with everything
// serialized beforehand. Defined in a source of its own, so that an instruction count can
// single out Verify (valgrind --tool=callgrind --toggle-collect='*SignatureFloor::Verify*').

#include "primitives/block.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "uint256.h"

#include <secp256k1.h>

#include <cstddef>
#include <vector>

/** The crypto library's double SHA-256. */
void FloorDoubleSha256(const unsigned char* data, size_t len, unsigned char out[32]);

class SignatureFloor
{
    struct Signature {
        std::vector<unsigned char> vchSig;    // DER, without the hash-type byte
        std::vector<unsigned char> vchPubKey;
        std::vector<unsigned char> vchImage;  // what the signature hash hashes; empty: hash given
        uint256 hash;                         // the hash signed when there is no image
    };
    std::vector<Signature> vSignatures;

public:
    /** Adds input nIn of tx, a pay-to-key-hash or pay-to-public-key spend of scriptCode
     *  (its signature hash image checked against the node's hash). */
    void Add(const CTransaction& tx, unsigned int nIn, const CScript& scriptCode);
    /** Adds the block signature of a proof-of-stake block (over its hash, by the key its
     *  coin-stake pays); nothing for a proof-of-work block. */
    void AddBlock(const CBlock& block);
    /** Hashes every signature image, without verifying. */
    void HashImages(unsigned char out[32]) const;
    /** Verifies every signature against its image's hash; false if one fails. */
    bool Verify(const secp256k1_context* ctx) const;

    size_t Signatures() const { return vSignatures.size(); }
};

#endif // ZELQUENT_BENCH_SIGNATUREFLOOR_H
