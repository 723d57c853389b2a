#ifndef ZELQUENT_BLOCKFILEINFO_H
#define ZELQUENT_BLOCKFILEINFO_H

// The bookkeeping of one block file (and of the undo file with the same number).
//
// Stored as the 'f' record of the block tree database: the seven fields in declaration
// order, each a VarInt; no version, no checksum.

#include <cstdint>
#include <string>

#include "serialize.h"

class CBlockFileInfo
{
public:
    uint32_t nBlocks = 0;      // blocks stored in the blk file
    uint32_t nSize = 0;        // used bytes of the blk file
    uint32_t nUndoSize = 0;    // used bytes of the rev file
    uint32_t nHeightFirst = 0; // lowest height of a block in the file
    uint32_t nHeightLast = 0;  // highest height of a block in the file
    uint64_t nTimeFirst = 0;   // earliest block time in the file
    uint64_t nTimeLast = 0;    // latest block time in the file

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(VARINT(nBlocks), VARINT(nSize), VARINT(nUndoSize), VARINT(nHeightFirst), VARINT(nHeightLast),
                  VARINT(nTimeFirst), VARINT(nTimeLast));
    }

    void SetNull() { *this = CBlockFileInfo(); }

    std::string ToString() const;

    /** Counts one more block of the given height and time. */
    void AddBlock(uint32_t nHeightIn, uint64_t nTimeIn)
    {
        if (nBlocks == 0 || nHeightFirst > nHeightIn)
            nHeightFirst = nHeightIn;
        if (nBlocks == 0 || nTimeFirst > nTimeIn)
            nTimeFirst = nTimeIn;
        nBlocks++;
        if (nHeightIn > nHeightLast)
            nHeightLast = nHeightIn;
        if (nTimeIn > nTimeLast)
            nTimeLast = nTimeIn;
    }
};

#endif // ZELQUENT_BLOCKFILEINFO_H
