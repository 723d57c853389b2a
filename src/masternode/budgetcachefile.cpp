/*
 * Saves the budget manager's eight maps to a checksummed file and loads them back at start-up. A
 * load takes the whole file into memory and tests checksum, magic text and network bytes, in that
 * order, before it touches the maps; an exception while parsing empties all eight. Writing and
 * parsing run under the manager's csBudgets, while the prune after a load starts only once that
 * lock is released. The shutdown dump first tries the old file on a scratch manager, then writes
 * the live one.
 */
#include "masternode/budgetcachefile.h"

#include "chainlocks.h"
#include "chainparams.h"
#include "clientversion.h"
#include "hash.h"
#include "logging.h"
#include "masternode/budgetmanager.h"
#include "streams.h"
#include "util.h"
#include "utiltime.h"

#include <cstring>
#include <exception>
#include <map>
#include <vector>

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace
{
const char* const SEP = " :";
// Above any real budget.dat: its maps grow with the proposals and their votes, which
// collateral and fees bound rather than a count (dozens of proposals with a vote from
// each of 5,000 masternodes stay far below it). A larger file is refused unread.
const uint64_t MAX_BUDGET_FILE_SIZE = 256 << 20;

// Must give the bytes of a serialized std::map, a count and then the pairs, because ReadSeenMap
// parses them as one.
template <typename Stream, typename T>
void WriteSeenMap(Stream& s, const CSeenMap<T>& map)
{
    WriteCompactSize(s, map.size());
    map.ForEach([&](const uint256& nHash, const T& value) { s << nHash << value; });
}

// The parse goes into a temporary map, so a stream that throws halfway leaves the target as it
// was. The saved form holds just hash and value, so each entry is inserted with the one nNow of
// the load.
template <typename Stream, typename T>
void ReadSeenMap(Stream& s, CSeenMap<T>& map, int64_t nNow)
{
    std::map<uint256, T> mapRead;
    s >> mapRead;
    map.Clear();
    for (const auto& entry : mapRead)
        map.Insert(entry.first, entry.second, nNow);
}

// The eight saved maps emptied; the manager's other state stays.
void ClearSavedMaps(CBudgetManager& manager) EXCLUSIVE_LOCKS_REQUIRED(manager.csBudgets)
{
    manager.mapSeenProposalBroadcasts.clear();
    manager.mapSeenProposalVotes.clear();
    manager.mapSeenFinalizedBroadcasts.clear();
    manager.mapSeenFinalizedVotes.clear();
    manager.mapOrphanProposalVotes.Clear();
    manager.mapOrphanFinalizedVotes.Clear();
    manager.mapProposals.clear();
    manager.mapFinalizedBudgets.clear();
}

void CleanUp(CBudgetManager& manager) NO_THREAD_SAFETY_ANALYSIS
{
    // cs_main comes before csBudgets, which the caller released.
    LOCK(cs_main);
    manager.CheckAndRemove();
}
} // namespace

CBudgetCacheFile::CBudgetCacheFile() : pathCache(GetDataDirectory() / "budget.dat") {}

bool CBudgetCacheFile::Write(CBudgetManager& manager, CFileReplaceSteps& steps)
{
    // Held until the commit, so the eight maps are saved as one consistent state; other users of
    // csBudgets wait for the disk meanwhile.
    LOCK(manager.csBudgets);
    const int64_t nStart = GetTimeMilliseconds();
    // Streamed to the temporary file: the image is never held whole in memory.
    CChecksumFileWriter file(pathCache, SEP, steps, SER_TYPE_DISK, nClientVersionNumber);
    if (!file.Open())
        return false;
    try {
        // The order of these writes is the file format. ReadBudgetCacheData takes the fields back
        // in the same sequence, so a change on one side alone makes existing files unreadable.
        file << strMagicText;
        file.write(reinterpret_cast<const char*>(Params().MessageStart()), sizeof(MessageStartChars));
        file << manager.mapSeenProposalBroadcasts << manager.mapSeenProposalVotes << manager.mapSeenFinalizedBroadcasts
             << manager.mapSeenFinalizedVotes;
        WriteSeenMap(file, manager.mapOrphanProposalVotes);
        WriteSeenMap(file, manager.mapOrphanFinalizedVotes);
        file << manager.mapProposals << manager.mapFinalizedBudgets;
    } catch (const std::exception& e) {
        return LogError("%s : Serialize or I/O error - %s", "Write", e.what());
    }
    // Up to this point the bytes are in the temporary file, so a return or exception above leaves
    // the previous budget.dat in place.
    if (!file.Commit())
        return false;
    LogIfCategory("mnbudget", "Written info to budget.dat  %dms\n", GetTimeMilliseconds() - nStart);
    return true;
}

BudgetCacheReadResult ReadBudgetCacheData(const std::vector<char>& vchFile, CBudgetManager& manager,
                                          const std::string& strMagicText) NO_THREAD_SAFETY_ANALYSIS
{
    AssertLockHeld(manager.csBudgets);
    // The last 32 bytes are the checksum; with fewer, the subtraction below would wrap around. The
    // 61 bytes of an empty manager give nData = 29: 1 length byte, 16 of magic text, 4 of network
    // and 8 zero counts.
    if (vchFile.size() < 32) {
        LogError("%s : Deserialize or I/O error - %s", "Read", "CAutoFile::read: end of file");
        return ReadIoFailed;
    }
    const size_t nData = vchFile.size() - 32;
    // Compared before anything is parsed, so damaged bytes end here and ReadFormatError is left
    // for intact bytes that do not parse.
    const uint256 hashComputed = Hash(vchFile.begin(), vchFile.begin() + nData);
    if (memcmp(hashComputed.begin(), &vchFile[nData], 32) != 0) {
        LogError("%s : Checksum mismatch, data corrupted", "Read");
        return ReadChecksumMismatch;
    }
    // The reader's span ends at nData, so the checksum bytes cannot be taken for map data.
    CSpanReader ss(vchFile.data(), vchFile.data() + nData, SER_TYPE_DISK, nClientVersionNumber);
    try {
        std::string strMagicRead;
        ss >> strMagicRead;
        if (strMagicRead != strMagicText) {
            LogError("%s : Invalid masternode cache magic message", "Read");
            return ReadMagicTextMismatch;
        }
        MessageStartChars pchMsgTmp;
        ss.read(reinterpret_cast<char*>(pchMsgTmp), sizeof(pchMsgTmp));
        // Keeps a file copied from another network's data directory from being loaded.
        if (memcmp(pchMsgTmp, Params().MessageStart(), sizeof(pchMsgTmp)) != 0) {
            LogError("%s : Invalid network magic number", "Read");
            return ReadNetworkMismatch;
        }
        const int64_t nNow = GetTimeOrMock();
        // From here the manager's own maps are overwritten one after another. An exception can
        // leave some new and some old, which is why the catch block empties them all instead of
        // keeping a mixture.
        ss >> manager.mapSeenProposalBroadcasts >> manager.mapSeenProposalVotes >> manager.mapSeenFinalizedBroadcasts >>
            manager.mapSeenFinalizedVotes;
        ReadSeenMap(ss, manager.mapOrphanProposalVotes, nNow);
        ReadSeenMap(ss, manager.mapOrphanFinalizedVotes, nNow);
        ss >> manager.mapProposals >> manager.mapFinalizedBudgets;
    } catch (const std::exception& e) {
        ClearSavedMaps(manager);
        LogFormatted("Budget object cleared\n");
        LogError("%s : Deserialize or I/O error - %s", "Read", e.what());
        return ReadFormatError;
    }
    return ReadOk;
}

BudgetCacheReadResult CBudgetCacheFile::Read(CBudgetManager& manager, bool fCheckOnly)
{
    const int64_t nStart = GetTimeMilliseconds();
    {
        LOCK(manager.csBudgets);
        std::vector<char> vchFile;
        const FileReadResult readFile = ReadFileBytes(pathCache, vchFile, SEP, MAX_BUDGET_FILE_SIZE);
        // A failed open has its own result because the callers treat it as a missing file; other
        // read failures become ReadIoFailed.
        if (readFile != FileReadResult::OK)
            return readFile == FileReadResult::OPEN_FAILED ? ReadOpenFailed : ReadIoFailed;
        const BudgetCacheReadResult result = ReadBudgetCacheData(vchFile, manager, strMagicText);
        if (result != ReadOk)
            return result;
        LogIfCategory("mnbudget", "Loaded info from budget.dat  %dms\n", GetTimeMilliseconds() - nStart);
    }
    LogIfCategory("mnbudget", "  %s\n", manager.ToString());
    // A check-only read ends without the prune, so it does not take cs_main.
    if (!fCheckOnly) {
        LogIfCategory("mnbudget", "Budget manager - cleaning....\n");
        CleanUp(manager);
        LogIfCategory("mnbudget", "Budget manager - result:\n");
        LogIfCategory("mnbudget", "  %s\n", manager.ToString());
    }
    return ReadOk;
}

void LoadBudgetCache()
{
    const BudgetCacheReadResult result = CBudgetCacheFile().Read(budgetManager);
    if (result == ReadOpenFailed) {
        LogFormatted("Missing budget cache - budget.dat, will try to recreate\n");
    } else if (result != ReadOk) {
        LogFormatted("Error reading budget.dat: ");
        LogFormatted(result == ReadFormatError ? "magic is ok but data has invalid format, will try to recreate\n"
                                               : "file format is unknown or invalid, please fix it manually\n");
    }
    // Reached whatever the result was: after a refused file these steps work on the maps as Read
    // left them.
    budgetManager.ResetSync();
    LOCK(budgetManager.csBudgets);
    // The two orphan vote maps stay filled, unlike these four that were loaded with them.
    budgetManager.mapSeenProposalBroadcasts.clear();
    budgetManager.mapSeenProposalVotes.clear();
    budgetManager.mapSeenFinalizedBroadcasts.clear();
    budgetManager.mapSeenFinalizedVotes.clear();
    // The first check of the votes read walks them all; done here, the per-block upkeep
    // that follows looks only at what changed since.
    budgetManager.RecheckAllVotes();
}

void DumpBudgetCache()
{
    const int64_t nStart = GetTimeMilliseconds();
    CBudgetCacheFile file;
    CBudgetManager scratch;
    LogIfCategory("mnbudget", "Verifying budget.dat format...\n");
    // The scratch manager takes whatever the file holds, so the live maps that are about to be
    // saved are not replaced by older ones.
    const BudgetCacheReadResult result = file.Read(scratch, true);
    if (result == ReadOpenFailed) {
        LogIfCategory("mnbudget", "Missing budgets file - budget.dat, will try to recreate\n");
    } else if (result == ReadFormatError) {
        LogIfCategory("mnbudget", "Error reading budget.dat: ");
        LogIfCategory("mnbudget", "magic is ok but data has invalid format, will try to recreate\n");
    } else if (result != ReadOk) {
        LogIfCategory("mnbudget", "Error reading budget.dat: ");
        LogIfCategory("mnbudget", "file format is unknown or invalid, please fix it manually\n");
        // Kept for the operator, once; the current state is saved all the same.
        const fs::path pathAside = file.pathCache.string() + ".bad";
        boost::system::error_code ec;
        // An existing .bad file is kept, so the first refused file survives later refusals. Errors
        // go to ec instead of being thrown, so a failed rename does not stop the write below.
        if (!fs::exists(pathAside, ec))
            fs::rename(file.pathCache, pathAside, ec);
    }
    LogIfCategory("mnbudget", "Writting info to budget.dat...\n");
    file.Write(budgetManager);
    LogIfCategory("mnbudget", "Budget dump finished  %dms\n", GetTimeMilliseconds() - nStart);
}
