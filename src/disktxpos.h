#ifndef ZELQUENT_DISKTXPOS_H
#define ZELQUENT_DISKTXPOS_H

// Where one transaction lies: its block's position and its offset from the end of the
// block's header. The value of the transaction index ('t' records of the block tree
// database), stored as VarInt(nFile), VarInt(nPos), VarInt(nTxOffset).
//
// The first transaction of a block has nTxOffset equal to the length of the compact-size
// transaction count (1, 3, 5 or 9); each following one adds the size of the one before.

#include <cstdint>

#include "diskblockpos.h"
#include "serialize.h"

struct CDiskTxPos : public CDiskBlockPos {
    uint32_t nTxOffset;

    CDiskTxPos() { SetNull(); }
    CDiskTxPos(const CDiskBlockPos& blockIn, unsigned int nTxOffsetIn)
        : CDiskBlockPos(blockIn.nFile, blockIn.nPos), nTxOffset(nTxOffsetIn)
    {
    }

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(*static_cast<CDiskBlockPos*>(this));
        READWRITE(VARINT(nTxOffset));
    }

    void SetNull()
    {
        CDiskBlockPos::SetNull();
        nTxOffset = 0;
    }
};

#endif // ZELQUENT_DISKTXPOS_H
