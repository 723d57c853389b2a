#ifndef ZELQUENT_MASTERNODE_CONSENSUSVOTE_H
#define ZELQUENT_MASTERNODE_CONSENSUSVOTE_H

// One masternode's vote for an instant lock of a transaction ("txlvote", inventory type 5).
//
// Wire form: txHash, vinVoter (outpoint hash, outpoint index, script, sequence), vchSig,
// nBlockHeight. The signed text is txHash in hex followed by nBlockHeight in decimal.
// The vote's hash is not a digest: it is the sum, modulo 2^256, of the collateral's
// outpoint hash, its index and txHash, so a masternode's votes for one transaction share
// a hash whatever their height.

#include "primitives/transaction.h"
#include "serialize.h"
#include "uint256.h"

#include <cstdint>
#include <string>
#include <vector>

class CKey;
class CPubKey;

class CConsensusVote
{
public:
    CTxIn vinVoter;
    uint256 txHash;
    int nBlockHeight = 0;
    std::vector<unsigned char> vchSig;

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(txHash, vinVoter, vchSig, nBlockHeight);
    }

    uint256 GetHash() const;
    std::string SignedText() const;
    /** Signs with the masternode key and checks the result against its public key. */
    bool Sign(const CKey& keyMasternode, const CPubKey& pubKeyMasternode);
    /** Verified against the masternode key of the voter's current list entry; false for
     *  a voter not in the list. */
    bool SignatureValid() const;
};

#endif // ZELQUENT_MASTERNODE_CONSENSUSVOTE_H
