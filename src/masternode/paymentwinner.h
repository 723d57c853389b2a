#ifndef ZELQUENT_MASTERNODE_PAYMENTWINNER_H
#define ZELQUENT_MASTERNODE_PAYMENTWINNER_H

// One masternode payment vote ("mnw"): a ranked masternode names the script the block of
// a height is to pay. Wire and cache form: vin (outpoint, script, sequence), nBlockHeight
// (int32), payee (compact size and bytes), vchSig (compact size and bytes).

#include "chainlocks.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "serialize.h"
#include "uint256.h"

#include <cstdint>
#include <string>
#include <vector>

class CKey;
class CNode;
class CPubKey;

/** Payment votes come from the masternodes of the ten best ranks. */
const int PAYMENT_VOTING_RANKS = 10;

/** What a vote's signature check found. */
enum class VoteSignature {
    Valid,
    UnknownMasternode, // no entry for the collateral: nothing to check against
    NotRecovered,      // the signature recovers no key at all
    OtherKey,          // a well-formed signature by a key other than the entry's
};

class CMasternodePaymentWinner
{
public:
    CTxIn vin; // the voter's collateral input
    int32_t nBlockHeight = 0;
    CScript payee;
    std::vector<unsigned char> vchSig;

    CMasternodePaymentWinner() : vin(COutPoint(uint256(), 0xffffffff)) {}
    explicit CMasternodePaymentWinner(const CTxIn& vinIn) : vin(vinIn) {}

    ADD_SERIALIZE_METHODS;
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(vin, nBlockHeight, payee, vchSig);
    }

    /** Over payee, height and the collateral outpoint; the signature, the input's script
     *  and sequence are not covered. */
    uint256 GetHash() const;
    /** The signed text: outpoint hash "-" index, the height, the payee script's text. */
    std::string SignedText() const;
    /** Signs with the masternode key and checks the result against its public key. */
    bool Sign(const CKey& keyMasternode, const CPubKey& pubKeyMasternode);
    VoteSignature CheckSignature() const;
    bool SignatureValid() const { return CheckSignature() == VoteSignature::Valid; }
    /**
     * The voter is listed, speaks the active protocol and ranks 1 to 10 at nBlockHeight -
     * 100 among the enabled entries. An unlisted voter is asked of pnode (when not null).
     * An unranked voter (rank -1) does not count. strError: the refusal's reason, empty
     * for ranks 11 to 20.
     */
    bool IsValid(CNode* pnode, std::string& strError) const EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** Announces the vote to the connected peers. */
    void Relay() const;
};

#endif // ZELQUENT_MASTERNODE_PAYMENTWINNER_H
