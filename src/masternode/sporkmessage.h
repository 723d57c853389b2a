#ifndef ZELQUENT_MASTERNODE_SPORKMESSAGE_H
#define ZELQUENT_MASTERNODE_SPORKMESSAGE_H

// One spork value as signed, relayed and stored.
//
// Serialized (the "spork" payload and the spork database's value alike), little endian:
// nSporkId int32, nValue int64, nSignedTime int64, then vchSignature with its
// compact-size length.

#include <cstdint>
#include <vector>

#include "serialize.h"

class CSporkMessage
{
public:
    int32_t nSporkId = 0;
    int64_t nValue = 0;
    int64_t nSignedTime = 0;
    std::vector<unsigned char> vchSignature;

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(nSporkId, nValue, nSignedTime, vchSignature);
    }
};

#endif // ZELQUENT_MASTERNODE_SPORKMESSAGE_H
