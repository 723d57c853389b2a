#ifndef ZELQUENT_IMPORTTHREAD_H
#define ZELQUENT_IMPORTTHREAD_H

// The block import thread: at start-up it feeds block files into block processing, in
// this order: the node's own blk files when a reindex was asked for (blocks are recorded
// where they already lie), bootstrap.dat in the data directory (renamed to
// bootstrap.dat.old once read, so it is imported once), then each -loadblock file. It runs
// in start-up's thread group, beside the rest of start-up, and ends when done or when
// shutdown interrupts it.

#include <atomic>
#include <vector>

#include <boost/filesystem/path.hpp>

/**
 * Set by the import thread when it asks for the shutdown because of -stopafterblockimport
 * and no stop had been asked for before; start-up then counts that stop as the end the
 * operator asked for, not as a failed start. Only the tests between cases clear it.
 * Atomic: written by the import thread, read by the main thread.
 */
extern std::atomic<bool> fStopAfterBlockImport;

/**
 * The thread's body ("zelquent-loadblk", outside the naming wrapper). fImporting is set
 * around each reindex or file import and cleared when it is left, also by an
 * interruption; a file that cannot be opened is logged and skipped. A shutdown request
 * ends it before the next block, leaving the reindex marker and bootstrap.dat for the
 * next start. With -stopafterblockimport it requests the shutdown once all files are read.
 */
void ThreadLoadBlocks(std::vector<boost::filesystem::path> vImportFiles);

#endif // ZELQUENT_IMPORTTHREAD_H
