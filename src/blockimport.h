#ifndef ZELQUENT_BLOCKIMPORT_H
#define ZELQUENT_BLOCKIMPORT_H

// Feeding a file in block-file format to block processing: the node's own blk files during
// a reindex (with their position, so blocks are registered where they lie), bootstrap.dat
// and -loadblock files (without). The file need not be clean: the reader scans for the
// network's message start, skips garbage and bad sizes, and takes blocks whose parent comes
// later.

#include "diskblockpos.h"
#include "chainlocks.h"
#include "sync.h"
#include "uint256.h"

#include <cstdio>
#include <map>

/**
 * Blocks stored in the node's own files whose parent was not known when they were read:
 * hash of the missing parent -> position of the child. Filled only by imports with a
 * position; survives from one file to the next, so a child in one blk file is processed
 * when its parent turns up in a later one. Built on first use, kept for the process; only
 * the import thread uses it, one file at a time. Guarded by cs_BlocksAwaitingParent, a
 * leaf lock (doc/lockorder.md).
 */
extern CMutex cs_BlocksAwaitingParent ACQUIRED_AFTER(cs_main);
std::multimap<uint256, CDiskBlockPos>& BlocksAwaitingParent() EXCLUSIVE_LOCKS_REQUIRED(cs_BlocksAwaitingParent);

/**
 * Empties the map of blocks awaiting their parent: their positions name blocks of a block
 * index that is gone. Start-up adds it as an unload step of UnloadBlockIndex.
 */
void ClearBlocksAwaitingParent();

/**
 * Reads the blocks of fileIn (taken over and closed) and hands each one not stored yet to
 * ProcessNewBlock; blocks that wait for a later parent are processed after it when dbp is
 * given (dbp->nFile names the blk file being read; dbp->nPos is overwritten with each
 * block's position), else dropped. An invalid block does not stop the import; a storage
 * or internal error stops it after that block. An interruption of the thread leaves at
 * once; a shutdown request stops it before the next block. True when at least one block
 * was accepted.
 */
bool LoadExternalBlockFile(FILE* fileIn, CDiskBlockPos* dbp = nullptr);

#endif // ZELQUENT_BLOCKIMPORT_H
