#ifndef ZELQUENT_BLOCKFILES_H
#define ZELQUENT_BLOCKFILES_H

// Block files blk%05u.dat and undo files rev%05u.dat in the "blocks" directory of the
// network's data directory: where a new record goes, pre-allocation, committing and
// finalising. Records are appended; block file n and undo file n belong together.
//
// No file stays open between operations: every read, write, pre-allocation and commit
// opens the file by name and closes it again.

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "blockfileinfo.h"
#include "chainlocks.h"
#include "diskblockpos.h"
#include "sync.h"

class CValidationState;

/** A blk file is left as soon as its used size plus the new record would reach this. */
static const unsigned int MAX_BLOCK_FILE_SIZE = 0x8000000; // 128 MiB
/** blk files grow on disk in steps of this size. */
static const unsigned int BLOCK_FILE_CHUNK_SIZE = 0x1000000; // 16 MiB
/** rev files grow on disk in steps of this size. */
static const unsigned int UNDO_FILE_CHUNK_SIZE = 0x100000; // 1 MiB

/**
 * The block-file bookkeeping, guarded by cs_LastBlockFile (chainlocks.h; lock order:
 * doc/lockorder.md). Owner: the block-index load fills it at start-up, FindBlockPos and
 * FindUndoPos change it, the chain-state flush writes it and clears the dirty set, and
 * UnloadBlockFileInfo (an unload step of UnloadBlockIndex) resets it.
 */
/** Index = file number; grown with zeroed records when a new number is used. */
extern std::vector<CBlockFileInfo> vBlockFileInfo GUARDED_BY(cs_LastBlockFile);
/** The blk file that receives new blocks; only moves forward while running. */
extern int nLastBlockFile GUARDED_BY(cs_LastBlockFile);
/** File numbers whose CBlockFileInfo changed since the last flush. */
extern std::set<int> setDirtyFileInfo GUARDED_BY(cs_LastBlockFile);

/** The data directory's "blocks" / (prefix + nFile as at least five digits + ".dat"). */
boost::filesystem::path GetBlockPosFilename(const CDiskBlockPos& pos, const char* prefix);

/**
 * Opens the file of pos ("rb+"; when that fails and not fReadOnly, created with "wb+")
 * positioned at pos.nPos. Null, logged, when it cannot be opened or positioned; null
 * without a log line for a null position. The caller closes the stream.
 */
FILE* OpenDiskFile(const CDiskBlockPos& pos, const char* prefix, bool fReadOnly);
FILE* OpenBlockFile(const CDiskBlockPos& pos, bool fReadOnly = false);
FILE* OpenUndoFile(const CDiskBlockPos& pos, bool fReadOnly = false);

/**
 * Chooses the place of a block record of nAddSize bytes (its 8-byte header included)
 * and counts the block in its file; pre-allocates the file in whole chunks. With fKnown
 * the block already lies at pos (import of our own files): only the bookkeeping is done.
 * False with the state in error mode when the record cannot be placed or disk space is
 * short.
 */
bool FindBlockPos(CValidationState& state, CDiskBlockPos& pos, unsigned int nAddSize, unsigned int nHeight,
                  uint64_t nTime, bool fKnown = false);

/** The same for an undo record of nAddSize bytes (header and checksum included) in rev file nFile. */
bool FindUndoPos(CValidationState& state, int nFile, CDiskBlockPos& pos, unsigned int nAddSize);

/**
 * Commits the blk and rev files of nLastBlockFile to disk; fFinalize first cuts them to
 * their used sizes. False (logged) when a file cannot be opened, cut or committed.
 */
bool FlushBlockFile(bool fFinalize = false);

/**
 * Commits the rev file of every file in setDirtyFileInfo other than nLastBlockFile that
 * holds undo data: a block connected after its blk file was left still adds its undo data
 * to that file's rev file, which FlushBlockFile does not commit. False (logged) when one
 * cannot be opened or committed.
 */
bool CommitEarlierUndoFiles();

/**
 * Empties vBlockFileInfo and setDirtyFileInfo and sets nLastBlockFile to 0. Opening a
 * CBlockTreeDB adds it as an unload step of UnloadBlockIndex (AddUnloadBlockIndexStep).
 */
void UnloadBlockFileInfo();

#endif // ZELQUENT_BLOCKFILES_H
