// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#ifndef ZELQUENT_PROTOCOL_H
#define ZELQUENT_PROTOCOL_H

#include "netbase.h"
#include "serialize.h"
#include "uint256.h"

#include <cstdint>
#include <string>

/** The inventory types: the number an item carries on the wire names the kind of object.
 *  0 is no object; MSG_SPORK and above belong to the masternode layer (relay rule). */
enum InventoryType : int {
    MSG_TX = 1,
    MSG_BLOCK = 2,
    MSG_FILTERED_BLOCK = 3,
    MSG_TXLOCK_REQUEST = 4,
    MSG_TXLOCK_VOTE = 5,
    MSG_SPORK = 6,
    MSG_MASTERNODE_WINNER = 7,
    MSG_MASTERNODE_SCANNING_ERROR = 8,
    MSG_BUDGET_VOTE = 9,
    MSG_BUDGET_PROPOSAL = 10,
    MSG_BUDGET_FINALIZED = 11,
    MSG_BUDGET_FINALIZED_VOTE = 12,
    MSG_MASTERNODE_QUORUM = 13,
    MSG_MASTERNODE_ANNOUNCE = 14,
    MSG_MASTERNODE_PING = 15,
    MSG_MASTERNODE_SIGNED_TX = 16,
    MSG_PUBCOINS = 17,
    MSG_GENWIT = 18,
    MSG_ACC_VALUE = 19,
};

/** An inventory item: names one object (transaction, block, masternode-layer or
 *  zerocoin light-client object) by type and hash. */
class CInv
{
public:
    CInv();
    CInv(int typeIn, const uint256& hashIn);
    /** The type whose name equals strType exactly; an unknown name logs and gives type 0. */
    CInv(const std::string& strType, const uint256& hashIn);

    // 36 bytes on the wire: the type, 4 bytes little endian, then the hash.
    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(type, hash);
    }

    friend bool operator<(const CInv& a, const CInv& b)
    {
        return a.type < b.type || (a.type == b.type && a.hash < b.hash);
    }

    /** Types 1 to 19. */
    bool IsKnownType() const;
    /** Types 6 and above are relayed only to peers that serve the masternode layer. */
    bool IsMasternodeLayerType() const;
    /** The type's name; "UNKNOWN" (and a "net" log line) outside 1 to 19. */
    std::string GetCommand() const;
    /** "<name> <hash hex>". */
    std::string ToString() const;

    int type;
    uint256 hash;
};

/** Service flag of a peer that serves the full block chain. */
static const uint64_t NODE_NETWORK = 1;
/** Service flag of a peer that serves bloom-filtered blocks and transactions (-peerbloomfilters). */
static const uint64_t NODE_BLOOM = 4;
/** Service flag of a peer that serves the zerocoin light-client protocol (-peerbloomfilterszc). */
static const uint64_t NODE_BLOOM_LIGHT_ZC = 0x20;

/** The first protocol version whose "addr" entries carry the last-seen time. */
static const int CADDR_TIME_VERSION = 31402;

/**
 * A peer address record: a service with its service flags and last-seen time.
 *
 * Serialised form, fields in order:
 * - disk streams only: the stream's version, int32 (read and dropped);
 * - nTime, uint32: on disk, and on the wire from version 31402 on; never in a hash;
 * - nServices, uint64;
 * - the CService: 16 address bytes, the port big endian.
 * So an "addr" entry is 30 bytes, a peers.dat address 34 and a hashed record 26. Reading
 * starts from Init, so omitted fields keep its values.
 */
class CAddress : public CService
{
public:
    CAddress() : CService() { Init(); }
    CAddress(const CService& ipIn, uint64_t nServicesIn) : CService(ipIn)
    {
        Init();
        nServices = nServicesIn;
    }

    // 100000000 (1973) stands for an address never seen.
    void Init()
    {
        nServices = NODE_NETWORK;
        nTime = 100000000;
    }

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        if (ser_action.ForRead())
            Init();
        const bool fDisk = (s.GetType() & SER_TYPE_DISK) != 0;
        int32_t nStreamVersion = s.GetVersion();
        if (fDisk)
            READWRITE(nStreamVersion);
        if (fDisk || (s.GetVersion() >= CADDR_TIME_VERSION && (s.GetType() & SER_TYPE_HASH) == 0))
            READWRITE(nTime);
        READWRITE(nServices);
        READWRITE(*static_cast<CService*>(this));
    }

    uint64_t nServices;
    uint32_t nTime;
};

#endif // ZELQUENT_PROTOCOL_H
