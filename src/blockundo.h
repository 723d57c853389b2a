#ifndef ZELQUENT_BLOCKUNDO_H
#define ZELQUENT_BLOCKUNDO_H

// The undo data of one block, and its record in the undo file of the block's file number.
//
// Serialized: compact-size count of vtxundo, then each CTxUndo (see undo.h).
//
// Record in rev%05u.dat:
//   offset 0      4 bytes   the network's message start
//   offset 4      4 bytes   N, the length of the serialized CBlockUndo, little endian
//   offset 8      N bytes   the serialized CBlockUndo   <- stored positions point here
//   offset 8 + N  32 bytes  checksum: double SHA-256 (hashing type) of the parent block's
//                           hash followed by the N bytes
// The checksum ties the data to its place in the chain: read with any other parent it fails.

#include <vector>

#include "diskblockpos.h"
#include "serialize.h"
#include "uint256.h"
#include "undo.h"

class CBlockUndo
{
public:
    // One per transaction of the block after the coinbase, in block order.
    std::vector<CTxUndo> vtxundo;

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(vtxundo);
    }

    /**
     * Appends the record at pos (chosen by FindUndoPos); on return pos.nPos is the offset
     * of the data. hashBlock is the parent block's hash. Nothing is committed to disk
     * here. False (logged) when the file cannot be opened or written.
     */
    bool WriteToDisk(CDiskBlockPos& pos, const uint256& hashBlock) const;
    /** Reads the record whose data starts at pos; false (logged) on any failure or a checksum mismatch. */
    bool ReadFromDisk(const CDiskBlockPos& pos, const uint256& hashBlock);
};

#endif // ZELQUENT_BLOCKUNDO_H
