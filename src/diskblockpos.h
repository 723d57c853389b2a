#ifndef ZELQUENT_DISKBLOCKPOS_H
#define ZELQUENT_DISKBLOCKPOS_H

#include "serialize.h"

#include <cstdint>

/**
 * The position of one record in a block file (blk%05u.dat) or undo file (rev%05u.dat):
 * the file number and the byte offset of the record's payload, just after its 8-byte
 * header. A null position has nFile -1 and nPos 0.
 *
 * Stored form, wherever a position sits inside another record: VARINT(nFile) then
 * VARINT(nPos).
 */
struct CDiskBlockPos {
    int32_t nFile;
    uint32_t nPos;

    CDiskBlockPos() { SetNull(); }
    CDiskBlockPos(int32_t nFileIn, uint32_t nPosIn) : nFile(nFileIn), nPos(nPosIn) {}

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(VARINT(nFile), VARINT(nPos));
    }

    void SetNull()
    {
        nFile = -1;
        nPos = 0;
    }
    bool IsNull() const { return nFile == -1; }

    friend bool operator==(const CDiskBlockPos& a, const CDiskBlockPos& b)
    {
        return a.nFile == b.nFile && a.nPos == b.nPos;
    }
    friend bool operator!=(const CDiskBlockPos& a, const CDiskBlockPos& b) { return !(a == b); }
};

#endif // ZELQUENT_DISKBLOCKPOS_H
