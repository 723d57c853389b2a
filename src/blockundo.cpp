/*
 * Appends a block's undo data to an undo file and reads it back, with a checksum that both
 * directions compute through one helper. Writing puts the message start and length first and hands
 * back the offset just after them; reading starts at that offset and so skips both.
 */
#include "blockundo.h"

#include "blockfiles.h"
#include "chainparams.h"
#include "clientversion.h"
#include "hashwriter.h"
#include "logging.h"
#include "streams.h"
#include "version.h"

namespace {

// The parent hash goes in before the data; this order is part of the file format, and changing it
// would make existing records fail.
uint256 UndoChecksum(const CBlockUndo& blockundo, const uint256& hashBlock)
{
    CHashWriter hasher(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    hasher << hashBlock;
    hasher << blockundo;
    return hasher.GetHash();
}

} // namespace

bool CBlockUndo::WriteToDisk(CDiskBlockPos& pos, const uint256& hashBlock) const
{
    CAutoFile fileout(OpenUndoFile(pos), SER_TYPE_DISK, nClientVersionNumber);
    if (fileout.IsNull())
        return LogError("CBlockUndo::WriteToDisk : OpenUndoFile failed");

    // A failed write must reach the caller's fatal-error path as a false result, never
    // be lost: the stream's buffer is handed to the system here, not by the close,
    // whose failure nobody would see.
    try {
        const unsigned int nSize = static_cast<unsigned int>(GetSerializeSize(fileout, *this));
        fileout << FLATDATA(Params().MessageStart()) << nSize;

        const long fileOutPos = ftell(fileout.Get());
        if (fileOutPos < 0)
            return LogError("CBlockUndo::WriteToDisk : ftell failed");
        // For a record that begins at offset 100 this gives 108, past two four-byte fields. It is
        // set before the data is written, so a later failure leaves pos changed.
        pos.nPos = static_cast<unsigned int>(fileOutPos);
        fileout << *this;
        fileout << UndoChecksum(*this, hashBlock);
    } catch (const std::exception& e) {
        return LogError("CBlockUndo::WriteToDisk : write failed: %s", e.what());
    }
    if (fflush(fileout.Get()) != 0)
        return LogError("CBlockUndo::WriteToDisk : write failed: %s", "fflush failed");
    return true;
}

bool CBlockUndo::ReadFromDisk(const CDiskBlockPos& pos, const uint256& hashBlock)
{
    CAutoFile filein(OpenUndoFile(pos, true), SER_TYPE_DISK, nClientVersionNumber);
    if (filein.IsNull())
        return LogError("CBlockUndo::ReadFromDisk : OpenBlockFile failed");

    uint256 hashChecksum;
    try {
        filein >> *this;
        filein >> hashChecksum;
    } catch (const std::exception& e) {
        return LogError("%s : Deserialize or I/O error - %s", "ReadFromDisk", e.what());
    }

    // The object was already overwritten by the read above, so after a false result its contents
    // must not be used.
    if (hashChecksum != UndoChecksum(*this, hashBlock))
        return LogError("CBlockUndo::ReadFromDisk : Checksum mismatch");
    return true;
}
