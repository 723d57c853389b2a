#ifndef ZELQUENT_MASTERNODE_BUDGETCACHEFILE_H
#define ZELQUENT_MASTERNODE_BUDGETCACHEFILE_H

// budget.dat in the network's data directory: the budget manager across restarts.
//
// Layout: the magic text "MasternodeBudget" (compact size 16 and its bytes), the active
// network's 4-byte message start, then the manager's eight maps in this order, each a
// compact-size count and its entries in key order (32-byte key, value): seen proposal
// broadcasts, seen proposal votes, seen finalized broadcasts, seen finalized votes, orphan
// proposal votes, orphan finalized votes, proposals (full records), finalized budgets
// (full records); then the 32-byte double SHA-256 of everything before it. Disk type,
// client version 1000000. An empty manager gives 61 bytes.
//
// The file is replaced through a temporary file flushed to the device and renamed over
// it (checksumfile.h). A file the read refuses is renamed aside once, to budget.dat.bad,
// before a fresh one is written at shutdown.

#include "checksumfile.h"

#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

class CBudgetManager;

enum BudgetCacheReadResult {
    ReadOk = 0,
    ReadOpenFailed = 1,
    ReadIoFailed = 2,
    ReadChecksumMismatch = 3,
    ReadMagicTextMismatch = 4,
    ReadNetworkMismatch = 5,
    ReadFormatError = 6,
};

class CBudgetCacheFile
{
public:
    /** "budget.dat" in the network's data directory. */
    CBudgetCacheFile();
    explicit CBudgetCacheFile(const boost::filesystem::path& pathIn) : pathCache(pathIn) {}

    boost::filesystem::path pathCache;
    std::string strMagicText = "MasternodeBudget";

    bool Write(CBudgetManager& manager, CFileReplaceSteps& steps = SystemFileSteps());
    /** Loads the file into the manager; results 1 to 5 leave it as it was, 6 empty. Unless
     *  fCheckOnly, a load is followed by the manager's prune (which takes cs_main). */
    BudgetCacheReadResult Read(CBudgetManager& manager, bool fCheckOnly = false);
};

/** The checks and the parse of Read over a whole file's bytes, without the prune; the
 *  caller holds the manager's lock. */
BudgetCacheReadResult ReadBudgetCacheData(const std::vector<char>& vchFile, CBudgetManager& manager,
                                          const std::string& strMagicText = "MasternodeBudget");

/** Start-up: loads budget.dat into the live manager, logs a refusal, then marks every
 *  vote unsynced and empties the seen maps. */
void LoadBudgetCache();
/** Shutdown: checks the existing file with a scratch manager and writes the live one;
 *  a refused file is renamed aside first. */
void DumpBudgetCache();

#endif // ZELQUENT_MASTERNODE_BUDGETCACHEFILE_H
