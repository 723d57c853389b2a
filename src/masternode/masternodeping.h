#ifndef ZELQUENT_MASTERNODE_MASTERNODEPING_H
#define ZELQUENT_MASTERNODE_MASTERNODEPING_H

// A masternode's signed proof of life ("mnp", inventory type 15), signed with its
// operating key and naming a recent block of the active chain.
//
// Wire form (also inside a broadcast, an entry and mncache.dat): vin (outpoint, script,
// sequence), blockHash (32 bytes), sigTime (int64 LE), vchSig (compact size and bytes).
// Hash: double SHA-256 of vin's encoding and sigTime; neither the block nor the signature
// is covered. Signed text: vin's text, blockHash as 64 hex digits, sigTime in decimal.
// Two pings are equal when vin and blockHash are; the empty ping (null vin, zero block)
// stands for "no ping".

#include "key.h"
#include "primitives/transaction.h"
#include "pubkey.h"
#include "serialize.h"
#include "uint256.h"

#include <string>
#include <vector>

class CValidationState;

class CMasternodePing
{
public:
    CTxIn vin;
    uint256 blockHash;
    int64_t sigTime = 0;
    std::vector<unsigned char> vchSig;

    CMasternodePing() = default;
    /** For vin, naming the active-chain block 12 below the tip (the genesis block while the
     *  chain is shorter), signed now. Takes cs_main. */
    explicit CMasternodePing(const CTxIn& vinIn);

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(vin, blockHash, sigTime, vchSig);
    }

    uint256 GetHash() const;
    std::string GetSignedText() const;
    bool IsEmpty() const { return *this == CMasternodePing(); }

    /** Signs now with the operating key; false (logged) when signing or the check fails. */
    bool Sign(const CKey& keyMasternode, const CPubKey& pubKeyMasternode);
    /** Whether the operating key signed it; else the state scores 33, and the error is
     *  logged. */
    bool VerifySignature(const CPubKey& pubKeyMasternode, CValidationState& state) const;
    /** Whether sigTime lies within 3,600 s of adjusted now (a future time exactly 3,600 s
     *  ahead passes, a past one does not); else the state scores 1. */
    bool CheckSigTime(CValidationState& state) const;
    /** Checks the ping against the listed entry of its input (with fRequireEnabled, one
     *  that is ENABLED or PRE_ENABLED) and applies it: the entry takes it as its last
     *  ping, and so does the entry's seen broadcast, and is checked in full; true,
     *  relayed, when the entry is then ENABLED. Refused pings change nothing. A bad
     *  signature scores nothing (our copy of the key may be stale): it sets
     *  *pfAskForEntry instead. Takes cs_main for the block check. The state holds the
     *  sender's score and its reason. */
    bool CheckAndUpdate(CValidationState& state, bool fRequireEnabled = true, bool* pfAskForEntry = nullptr) const;
    /** Announces it to every peer as inventory type 15. */
    void Relay() const;

    friend bool operator==(const CMasternodePing& a, const CMasternodePing& b)
    {
        return a.vin == b.vin && a.blockHash == b.blockHash;
    }
    friend bool operator!=(const CMasternodePing& a, const CMasternodePing& b) { return !(a == b); }
};

#endif // ZELQUENT_MASTERNODE_MASTERNODEPING_H
