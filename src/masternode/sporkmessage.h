#ifndef ZELQUENT_MASTERNODE_SPORKMESSAGE_H
#define ZELQUENT_MASTERNODE_SPORKMESSAGE_H

// One spork value as signed, relayed and stored.
//
// Serialized (the "spork" payload and the spork database's value alike), little endian:
// nSporkId int32, nValue int64, nSignedTime int64, then vchSignature with its
// compact-size length.
//
// Signed text: the decimal texts of nSporkId, nValue and nSignedTime, concatenated.
// Hash (inventory type 6): the chained 512-bit hash of 24 bytes, nSporkId (4 bytes LE),
// four zero bytes, nValue and nSignedTime (8 bytes LE each); the signature is not hashed,
// so a message and a forgery of it share one hash.

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/chainedhash512.h"
#include "crypto/byteorder.h"
#include "serialize.h"
#include "uint256.h"

class CSporkMessage
{
public:
    int32_t nSporkId = 0;
    int64_t nValue = 0;
    int64_t nSignedTime = 0;
    std::vector<unsigned char> vchSignature;

    std::string GetSignedText() const
    {
        return std::to_string(nSporkId) + std::to_string(nValue) + std::to_string(nSignedTime);
    }

    uint256 GetHash() const
    {
        unsigned char data[24] = {};
        WriteLE32(data, static_cast<uint32_t>(nSporkId));
        WriteLE64(data + 8, static_cast<uint64_t>(nValue));
        WriteLE64(data + 16, static_cast<uint64_t>(nSignedTime));
        return ChainedHash512(data, data + sizeof(data));
    }

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(nSporkId, nValue, nSignedTime, vchSignature);
    }
};

#endif // ZELQUENT_MASTERNODE_SPORKMESSAGE_H
