#ifndef ZELQUENT_MASTERNODE_LEGACYANNOUNCE_H
#define ZELQUENT_MASTERNODE_LEGACYANNOUNCE_H

// The announcements ("mxee") and pings ("mxeep") of masternodes of older protocol
// versions, from before signed broadcasts and pings: applied and relayed while spork 10
// (SPORK_10_MASTERNODE_PAY_UPDATED_NODES) is off, ignored while it is on. They reach us
// through the masternode list's hand-off.
//
// "mxee" wire form: vin, addr, vchSig, sigTime (int64), pubKeyCollateralAddress,
// pubKeyMasternode (a key of 66 bytes or more is read past and left invalid; a key is
// written with the length its first byte implies), nCount (int32; -1 may update a listed
// entry), nCurrent (int32), nLastUpdated (int64), nProtocolVersion (int32),
// donationAddress (script), nDonationPercentage (int32). Signed with the collateral key
// over: address text with port, sigTime, both keys' raw bytes, nProtocolVersion, the
// donation script's text, nDonationPercentage; no separators.
//
// "mxeep" wire form: vin, vchSig, sigTime (int64), the stop flag (1 byte, written 1 or 0).
// Signed with the listed entry's operating key over: the entry's address text with port,
// sigTime, "1" or "0".

#include "masternode/seenmap.h"
#include "net.h"
#include "netbase.h"
#include "primitives/transaction.h"
#include "pubkey.h"
#include "script/script.h"
#include "serialize.h"
#include "streams.h"
#include "sync.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CLegacyAnnounce
{
public:
    CTxIn vin;
    CService addr;
    std::vector<unsigned char> vchSig;
    int64_t sigTime = 0;
    CPubKey pubKeyCollateralAddress;
    CPubKey pubKeyMasternode;
    int32_t nCount = -1;
    int32_t nCurrent = -1;
    int64_t nLastUpdated = 0;
    int32_t nProtocolVersion = 0;
    CScript donationAddress;
    int32_t nDonationPercentage = 0;

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(vin, addr, vchSig, sigTime, pubKeyCollateralAddress, pubKeyMasternode, nCount, nCurrent,
                  nLastUpdated, nProtocolVersion, donationAddress, nDonationPercentage);
    }

    std::string GetSignedText() const;
};

class CLegacyPing
{
public:
    CTxIn vin;
    std::vector<unsigned char> vchSig;
    int64_t sigTime = 0;
    bool fStop = false;

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        s << vin << vchSig << sigTime << uint8_t(fStop ? 1 : 0);
    }
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        uint8_t nStop = 0;
        s >> vin >> vchSig >> sigTime >> nStop;
        fStop = nStop != 0;
    }

    /** The text signed for an entry listed at that address. */
    std::string GetSignedText(const CService& addrEntry) const;
};

class CLegacyAnnounces
{
public:
    /** Outpoints of unlisted masternodes whose "mxee" was examined: a repeat with the
     *  same collateral key costs no check. Peers name them, so they are capped (oldest
     *  out) and forgotten after this long. */
    static constexpr size_t MAX_SEEN = 20000;
    static constexpr int64_t SEEN_EXPIRY_SECONDS = 15600;

    /** "mxee" and "mxeep"; every other command is not ours. */
    void ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv);
    size_t SeenCount() const;
    void Clear();

private:
    void ProcessAnnounce(CNode* pfrom, const CLegacyAnnounce& mxee);
    void ProcessPing(CNode* pfrom, const CLegacyPing& mxeep);
    /** True when the outpoint was examined with this key; else records it (an outpoint
     *  recorded with another key keeps that one) and answers false. */
    bool SeenOrRecord(const COutPoint& outpoint, const CPubKey& pubKeyCollateral);

    /** A leaf lock, see doc/lockorder.md. */
    mutable CMutex cs_seen;
    CSeenMap<CPubKey> mapSeenLegacyAnnounce GUARDED_BY(cs_seen){MAX_SEEN};
};

/**
 * The legacy announcements' seen outpoints. Guard: its own cs_seen. Owner: the masternode
 * list's hand-off feeds it on the message thread; the tests between cases clear it.
 */
extern CLegacyAnnounces legacyAnnounces;

#endif // ZELQUENT_MASTERNODE_LEGACYANNOUNCE_H
