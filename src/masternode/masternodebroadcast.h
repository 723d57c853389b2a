#ifndef ZELQUENT_MASTERNODE_MASTERNODEBROADCAST_H
#define ZELQUENT_MASTERNODE_MASTERNODEBROADCAST_H

// A masternode's signed announcement ("mnb", inventory type 14): its address, operating
// key and protocol version, signed by the key of the collateral address, with its first
// ping.
//
// Wire form (also the seen broadcasts of mncache.dat): vin, addr, pubKeyCollateralAddress,
// pubKeyMasternode, vchSig, sigTime (int64), nProtocolVersion (int32), lastPing, nLastMxq
// (int64). Hash: double SHA-256 of sigTime and pubKeyCollateralAddress's encoding; neither
// the input nor the address is covered. Two signed texts, both accepted: address text,
// sigTime, then either the two keys' raw bytes (RawKeySignText, signed below the zerocoin
// version-2 height) or their key ids as 40 hex digits (KeyIdSignText), then
// nProtocolVersion.

#include "chainlocks.h"
#include "key.h"
#include "masternode/masternode.h"

#include <string>

class CValidationState;

class CMasternodeBroadcast : public CMasternode
{
public:
    CMasternodeBroadcast() = default;
    /** Signed now, with an empty signature and the empty ping. */
    CMasternodeBroadcast(const CService& addrIn, const CTxIn& vinIn, const CPubKey& pubKeyCollateralAddressIn,
                         const CPubKey& pubKeyMasternodeIn, int nProtocolVersionIn);
    /** Every field of the entry; its check time and legacy times are 0. */
    explicit CMasternodeBroadcast(const CMasternode& mn);

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(vin, addr, pubKeyCollateralAddress, pubKeyMasternode, vchSig, sigTime, nProtocolVersion, lastPing,
                  nLastMxq);
    }

    uint256 GetHash() const;
    std::string RawKeySignText() const;
    std::string KeyIdSignText() const;

    /** Signs now with the collateral key (the raw-key text below the zerocoin version-2
     *  height); false, logged, when signing or the check fails. */
    bool Sign(const CKey& keyCollateralAddress);
    /** Whether the collateral key signed either text. */
    bool VerifySignature() const;
    /** Checks a received broadcast: time, ping, version, empty collateral script, both
     *  signatures (65 bytes each), port; a listed ENABLED entry with the same collateral
     *  key takes it when its own broadcast is 300 s old. False for a refusal, the state
     *  holding the sender's score and its reason. */
    bool CheckAndUpdate(CValidationState& state) const;
    /** For a masternode not listed (or not ENABLED): the collateral test (under cs_main,
     *  which it takes), 20 confirmations with the 20th block not after sigTime; then the entry is
     *  added and the broadcast relayed. Refusals that are not the sender's fault forget
     *  the hash in the seen broadcasts, so it is examined again. */
    bool CheckCollateralAndAdd(CValidationState& state) const;
    /** Announces it to every peer as inventory type 14. */
    void Relay() const;

    /** Whether the service text's port is the network's default; else the error text. */
    static bool RequireDefaultPort(const std::string& strService, std::string& strErrorRet,
                                   const std::string& strContext);
    /** The rule a received broadcast's port must pass: 37020 on the main network, anything
     *  but 37020 elsewhere. */
    static bool IsPortAllowed(const CService& addrIn);

    /** Confirmations the collateral needs before its masternode is listed. */
    static constexpr int MIN_CONFIRMATIONS = 20;

private:
    /** The broadcast's ping: present, of a time within the window, signed by this
     *  broadcast's operating key (never a listed entry's older one). */
    bool CheckPing(CValidationState& state) const;
};

enum class CollateralCheck { OK, REFUSED, TOO_YOUNG, BAD_SIGTIME };

/** A public key as the signed texts of older announcements write it: its raw bytes. */
std::string RawKeyText(const CPubKey& pubkey);

/** The collateral test of a masternode announced at sigTime: vin's test transaction
 *  acceptable to the pool and chain (REFUSED otherwise, with the test's state), at least
 *  MIN_CONFIRMATIONS deep (TOO_YOUNG), the block of its 20th confirmation not after sigTime
 *  (BAD_SIGTIME; none in the active chain: REFUSED). Waits for cs_main. */
CollateralCheck CheckMasternodeCollateral(const CTxIn& vin, int64_t sigTime, CValidationState& state)
    LOCKS_EXCLUDED(cs_main);

#endif // ZELQUENT_MASTERNODE_MASTERNODEBROADCAST_H
