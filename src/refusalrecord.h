#ifndef ZELQUENT_REFUSALRECORD_H
#define ZELQUENT_REFUSALRECORD_H

// A block refused for its payee or its value, as the block index database keeps it across
// a restart (record 'r' + block hash, blocktreedb.h). Older files have no such records, and
// older software never reads them.
//
// Byte format (integers little endian):
//   reason     1 byte: 0 payee, 1 value (another value: a record of a later version, skipped)
//   order      8 bytes: the place in the order of first refusals
//   value      1 byte 0, or 1 followed by 8 bytes allowed and 8 bytes created (signed)
//   variant    1 byte 0, or 1 followed by the staked outpoint (32-byte hash, 4-byte index)

#include "amount.h"
#include "primitives/transaction.h"
#include "serialize.h"
#include "uint256.h"

#include <cstdint>

struct CRefusalRecord {
    static const uint8_t REASON_PAYEE = 0;
    static const uint8_t REASON_VALUE = 1;

    uint8_t nReason = REASON_PAYEE;
    uint64_t nOrder = 0;
    bool fValue = false;
    CAmount nExpected = 0;
    CAmount nMinted = 0;
    bool fVariant = false;
    COutPoint stake;

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(nReason, nOrder, fValue);
        if (fValue)
            READWRITE(nExpected, nMinted);
        READWRITE(fVariant);
        if (fVariant)
            READWRITE(stake);
    }
};

#endif // ZELQUENT_REFUSALRECORD_H
