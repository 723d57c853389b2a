#ifndef ZELQUENT_BLOCKTREEDB_H
#define ZELQUENT_BLOCKTREEDB_H

// The persistent half of the block index, in the directory "blocks/index" of the
// network's data directory.
//
// Records (integers little endian):
//   'b' + block hash (33 bytes)   -> CDiskBlockIndex (see chain.h); the hash is not stored
//                                    but rebuilt from the record's header fields
//   'f' + file number (5 bytes)   -> CBlockFileInfo of that block file
//   'l' (1 byte)                  -> number of the last block file in use (int32)
//   'R' (1 byte)                  -> '1'; present only while a reindex is unfinished
//   'F' + name (compact size, bytes) -> '1' or '0' (flags "txindex" and "shutdown")
//   't' + txid (33 bytes)         -> CDiskTxPos of the transaction
//   'r' + block hash (33 bytes)   -> CRefusalRecord of a block refused for its payee or
//                                    value (refusalrecord.h)
// All single writes commit without sync; the chain-state flush writes its records in one
// synchronous batch.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "blockfileinfo.h"
#include "chainlocks.h"
#include "disktxpos.h"
#include "leveldbwrapper.h"
#include "refusalrecord.h"
#include "uint256.h"

class CBlockIndex;
class CDiskBlockIndex;

class CBlockTreeDB : public CLevelDBWrapper
{
public:
    CBlockTreeDB(size_t nCacheSize, bool fMemory = false, bool fWipe = false);

    /** Under 'b' + the hash rebuilt from the record. */
    bool WriteBlockIndex(const CDiskBlockIndex& blockindex);
    bool WriteBlockFileInfo(int nFile, const CBlockFileInfo& info);
    /**
     * A flush's records in one synchronous batch, so that a crash leaves all of them or
     * none (a child's entry without its parent's would leave an index that cannot load):
     * the block files' information, the last block file's number when any file is given,
     * and the entries.
     */
    bool WriteBatchSync(const std::vector<std::pair<int, const CBlockFileInfo*>>& vFileInfo, int nLastFile,
                        const std::vector<const CBlockIndex*>& vBlockIndex);
    bool ReadBlockFileInfo(int nFile, CBlockFileInfo& info) const;
    bool WriteLastBlockFile(int nFile);
    bool ReadLastBlockFile(int& nFile) const;
    /** true writes the marker, false erases it. */
    bool WriteReindexing(bool fReindexing);
    /** Sets fReindexing to whether the marker exists; always true. */
    bool ReadReindexing(bool& fReindexing) const;
    bool WriteFlag(const std::string& name, bool fValue);
    /** False, fValue untouched, when the flag was never written. */
    bool ReadFlag(const std::string& name, bool& fValue) const;
    /** One batch for all pairs. */
    bool WriteTxIndex(const std::vector<std::pair<uint256, CDiskTxPos>>& list);
    bool ReadTxIndex(const uint256& txid, CDiskTxPos& pos) const;
    bool WriteRefusal(const uint256& hashBlock, const CRefusalRecord& record);
    bool EraseRefusal(const uint256& hashBlock);
    /** Every refusal record that decodes, in hash order; false on a read error. */
    bool ReadRefusals(std::vector<std::pair<uint256, CRefusalRecord>>& vRecords) const;

    /**
     * Rebuilds mapBlockIndex from the 'b' records: entries are created on first mention
     * (records come in hash order, so a child may come before its parent) and filled from
     * their own record. False (logged) for a record that does not decode, a stored
     * proof-of-work block whose hash misses its target, zerocoin counts that cannot be real
     * (negative, or worth more than all money; a missing denomination reads as 0), or a
     * read error during the scan.
     * Chain work, skip pointers and the best chain are left to the caller.
     */
    bool LoadBlockIndexGuts() EXCLUSIVE_LOCKS_REQUIRED(cs_main);
};

/**
 * The block tree database. Owner: start-up's chain-state load creates it before the block
 * index is loaded (anew when a failed load is retried) and shutdown deletes it after the
 * last flush, both under cs_main, so code that may run during start-up (RPC commands)
 * tests it for null under that lock. Once the load is done the pointer is constant until
 * shutdown. Its writers run under cs_main.
 */
extern CBlockTreeDB* pblocktree;

#endif // ZELQUENT_BLOCKTREEDB_H
