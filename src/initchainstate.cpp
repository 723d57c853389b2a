#include "initchainstate.h"

#include "abortnode.h"
#include "blockdbinit.h"
#include "blockreward.h"
#include "blocktree.h"
#include "blocktreedb.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "coins.h"
#include "coinserrorcatcher.h"
#include "coinsviewdb.h"
#include "databasefailure.h"
#include "feeestimatesfile.h"
#include "fileutil.h"
#include "leveldbwrapper.h"
#include "loadblockindex.h"
#include "logging.h"
#include "masternode/sporkmanager.h"
#include "networkclock.h"
#include "reorg.h"
#include "rpc/blockchange.h"
#include "shutdown.h"
#include "sporkdb.h"
#include "startupreport.h"
#include "textformat.h"
#include "txmempool.h"
#include "ui_interface.h"
#include "util.h"
#include "utiltime.h"
#include "validationstate.h"
#include "verifydb.h"
#include "zerocoindb.h"
#include "zzelq/zerocoinblockstate.h"
#include "zzelq/accumulatorvalues.h"
#include "zzelq/zerocoinreindex.h"
#include "zzelq/zerocoinstartup.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <list>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = boost::filesystem;

bool fFeeEstimatesLoaded = false;

namespace {

/*
 * The coins views below pcoinsTip. Guarded by cs_main; owner: the load creates them (again
 * on every attempt), CloseChainStateDatabases deletes them.
 */
CCoinsViewDB* pcoinsdbview GUARDED_BY(cs_main) = nullptr;
CCoinsViewErrorCatcher* pcoinscatcher GUARDED_BY(cs_main) = nullptr;

const uint64_t MIN_DB_CACHE = 4 << 20;                    // 4 MiB
const uint64_t MAX_DB_CACHE = uint64_t(4) << 30;          // 4 GiB
const uint64_t MIN_BLOCK_TREE_CACHE = 512 << 10;          // with the smallest budget
const uint64_t MAX_BLOCK_TREE_CACHE_NO_TXINDEX = 2 << 20; // 2 MiB
const uint64_t COIN_CACHE_BYTES_PER_ENTRY = 300;
// The start-up verification is always this thorough; -checklevel is refused.
const int START_UP_CHECK_LEVEL = 4;
// A tip further ahead of the adjusted time than this means a wrong clock or a bad database.
const int64_t MAX_TIP_FUTURE_SECONDS = 7200;

/** What one attempt of the load came to. */
enum class LoadResult {
    LOADED,
    FAILED, // the load error says why; the rebuild question follows
    ENDED,  // start-up ends at once with the load error, without the question
};

/**
 * Block files of the old layout (blk0001.dat, ... in the data directory itself) are linked
 * into a new "blocks" folder as blk00000.dat, ...; true when at least one was linked, so
 * the block index must be rebuilt from them.
 */
bool LinkOldBlockFiles()
{
    const fs::path pathBlocks = GetDataDirectory() / "blocks";
    if (fs::exists(pathBlocks))
        return false;
    fs::create_directories(pathBlocks);
    bool fLinked = false;
    for (unsigned int i = 1; i < 10000; i++) {
        const fs::path pathSource = GetDataDirectory() / FormatToString("blk%04u.dat", i);
        if (!fs::exists(pathSource))
            break;
        try {
            const fs::path pathDest = pathBlocks / FormatToString("blk%05u.dat", i - 1);
            fs::create_hard_link(pathSource, pathDest);
            LogFormatted("Hardlinked %s -> %s\n", pathSource, pathDest);
            fLinked = true;
        } catch (const fs::filesystem_error& e) {
            LogFormatted("Error hardlinking blk%04u.dat : %s\n", i, e.what());
            break;
        }
    }
    return fLinked;
}

/**
 * Empties the block index and closes the databases in one hold of cs_main: a command
 * that finds a tip under cs_main also finds the coins cache and the databases under it.
 */
void UnloadChainState()
{
    LOCK(cs_main);
    UnloadBlockIndex();
    CloseChainStateDatabases();
}

/** A failure that ends start-up with its text, no rebuild offered: it would not mend it. */
class LoadEnded : public std::runtime_error
{
public:
    explicit LoadEnded(const std::string& strText) : std::runtime_error(strText) {}
};

/** Numbered names tried for a spork database moved aside once its own name is taken. */
const int MAX_ASIDE_NAME_TRIES = 1000;

/**
 * Sporks are learned again from the peers: a damaged spork database is moved aside (or,
 * where that fails, wiped) and started empty. Otherwise it would stop every start, a
 * reindex's too, which never rebuilds it. One the file system keeps the node from using
 * is no damage: the failure goes on to start-up, which names the obstacle.
 */
void ReplaceDamagedSporkDatabase(const leveldb_error& e) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    delete pSporkDB;
    pSporkDB = nullptr;
    const fs::path path = GetDataDirectory() / "sporks";
    FileSystemObstacle obstacle;
    if (FindDatabaseObstacle(path, obstacle))
        throw e;
    boost::system::error_code ec;
    fs::path pathAside;
    for (int n = 0; n <= MAX_ASIDE_NAME_TRIES; n++) {
        pathAside = GetDataDirectory() / (n == 0 ? FormatToString("sporks.%d.bak", GetTimeOrMock())
                                                 : FormatToString("sporks.%d.%d.bak", GetTimeOrMock(), n));
        if (fs::exists(pathAside, ec))
            continue;
        fs::rename(path, pathAside, ec);
        break;
    }
    if (ec)
        LogFormatted("The spork database %s cannot be read (%s) nor moved aside (%s): starting it empty; the "
                     "sporks are learned again from the peers\n",
                     path.string(), e.what(), ec.message());
    else
        LogFormatted("The spork database %s cannot be read (%s): moved to %s and started empty; the sporks are "
                     "learned again from the peers\n",
                     path.string(), e.what(), pathAside.string());
    try {
        pSporkDB = new CSporkDB(0, false, bool(ec));
    } catch (const leveldb_error& eWipe) {
        throw LoadEnded(FormatToString(
            TranslateText("The spork database %s cannot be read (%s), moved aside (%s) nor emptied (%s): move it "
                          "away and start again; the sporks are learned again from the peers"),
            path.string(), e.what(), ec.message(), eWipe.Status()));
    }
}

void LoadSporks()
{
    try {
        LoadSporksFromDB();
    } catch (const leveldb_error& e) {
        LOCK(cs_main);
        ReplaceDamagedSporkDatabase(e);
    }
}

/** Opens the databases and the coins cache anew, wiped when reindexing; false (with the
 *  load error) when the zerocoin database cannot be opened. */
bool OpenChainStateDatabases(const CacheBudget& budget, std::string& strLoadError)
{
    LOCK(cs_main);
    UnloadChainState();
    try {
        zerocoinDB = new CZerocoinDB(0, false, fReindex);
    } catch (const leveldb_error& e) {
        strLoadError = fReindex ? FormatToString(TranslateText("Error opening the zerocoin database %s: %s"),
                                                 (GetDataDirectory() / "zerocoin").string(), e.what())
                                : DatabaseFailureText(e);
        return false;
    }
    try {
        pSporkDB = new CSporkDB(0, false, false);
    } catch (const leveldb_error& e) {
        ReplaceDamagedSporkDatabase(e);
    }
    pblocktree = new CBlockTreeDB(budget.nBlockTreeDBCache, false, fReindex);
    pcoinsdbview = new CCoinsViewDB(budget.nCoinDBCache, false, fReindex);
    pcoinscatcher = new CCoinsViewErrorCatcher(pcoinsdbview);
    pcoinsTip = new CCoinsViewCache(pcoinscatcher);
    // The marker survives a restart in the middle of the rebuild.
    if (fReindex)
        pblocktree->WriteReindexing(true);
    return true;
}

/** The supply at the wrapped-serial height's successor and what it must be (main network only). */
bool WrappedSerialSupplyDiffers(CAmount& nSupply, CAmount& nCheckpoint) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    const CChainParams& params = Params();
    const int nHeight = params.FakeSerialEndHeight();
    if (params.NetworkID() != CBaseChainParams::MAIN || chainActive.Height() <= nHeight)
        return false;
    nCheckpoint = params.SupplyBeforeFakeSerial() + GetWrapSerialInflationTotal();
    nSupply = chainActive[nHeight + 1]->GetZerocoinSupply();
    return nSupply != nCheckpoint;
}

/** The zerocoin and money-supply repairs that options ask for, and the supply check. */
LoadResult RepairSupply(std::string& strLoadError)
{
    const CChainParams& params = Params();
    LOCK(cs_main);
    const int nHeight = chainActive.Height();

    // A rebuild that a crash cut short runs again, asked for or not.
    if ((GetArgBool("-reindexzerocoin", false) || zzelq::IsZerocoinReindexPending()) &&
        nHeight > params.ZerocoinStartHeight()) {
        uiSignals.StartupProgressText(TranslateText("Reindexing zerocoin database..."));
        strLoadError = ReindexZerocoinDB();
        if (!strLoadError.empty())
            return LoadResult::FAILED;
    } else if (nHeight >= params.ZerocoinStartHeight()) {
        strLoadError = zzelq::RewriteRecentZerocoinRecords(
            static_cast<int>(GetArgInt64("-maxreorg", params.MaxReorganizationDepth())));
        if (!strLoadError.empty())
            return LoadResult::FAILED;
    }

    bool fForceRecount = false;
    CAmount nSupply = 0;
    CAmount nCheckpoint = 0;
    if (WrappedSerialSupplyDiffers(nSupply, nCheckpoint)) {
        LogFormatted("Current GetZerocoinSupply: %d vs %d\n", nSupply / COIN, nCheckpoint / COIN);
        if (nSupply < nCheckpoint)
            AddWrappedSerialsInflation();
        else
            fForceRecount = true;
    }
    if (GetArgBool("-reindexmoneysupply", false) || fForceRecount) {
        if (nHeight > params.ZerocoinStartHeight()) {
            RecalculateZZELQMinted();
            RecalculateZZELQSpent();
        }
        RecalculateZELQSupply(fForceRecount ? params.ZerocoinStartHeight() : 1);
    }
    if (WrappedSerialSupplyDiffers(nSupply, nCheckpoint)) {
        strLoadError = FormatToString("ZerocoinSupply Recalculation failed: %d vs %d", nSupply / COIN,
                                      nCheckpoint / COIN);
        return LoadResult::ENDED;
    }

    // The block-index load queued the checkpoints whose values are missing; without them
    // the next checkpoint could not be computed and the node would stop there.
    std::list<uint256>& listMissing = zzelq::listMissingCheckpoints;
    if (GetArgBool("-reindexaccumulators", false) && nHeight > params.ZerocoinV2Height()) {
        for (CBlockIndex* pindex = chainActive[params.ZerocoinV2Height()]; pindex != chainActive.Tip();
             pindex = chainActive.Next(pindex))
            zzelq::QueueMissingCheckpoint(pindex->nAccumulatorCheckpoint);
    }
    if (!listMissing.empty() && nHeight > params.ZerocoinV2Height()) {
        uiSignals.StartupProgressText(TranslateText("Calculating missing accumulators..."));
        LogFormatted("%s : finding missing checkpoints\n", "AppInit2");
        if (!ReindexAccumulators(listMissing, strLoadError))
            return LoadResult::ENDED;
    }
    return LoadResult::LOADED;
}

/** The start-up verification of the last blocks (not while reindexing). */
LoadResult VerifyChainState(std::string& strLoadError)
{
    uiSignals.StartupProgressText(TranslateText("Verifying blocks..."));
    fVerifyingBlocks = true;
    CCoinsView* pcoinsview;
    {
        LOCK(cs_main);
        const CBlockIndex* pindexTip = chainActive.Tip();
        RPCNotifyBlockChange(pindexTip->GetBlockHash());
        const int64_t nTipTime = pindexTip->GetBlockTime();
        if (nTipTime > GetAdjustedTime() + MAX_TIP_FUTURE_SECONDS) {
            // Said without the rebuild question: a rebuild finds the same tip again (regtest has
            // no future-time rule) or drops the blocks ahead; the clock catching up loads them.
            strLoadError = TranslateText(
                "The block database contains a block which appears to be from the future. This may be due to "
                "your computer's date and time being set incorrectly. Only rebuild the block database if you "
                "are sure that your computer's date and time are correct");
            const char* const pszTimeFormat = "%Y-%m-%d %H:%M:%S";
            strLoadError += ". " + FormatToString(TranslateText("Its tip was made at %s UTC; the node starts on "
                                                                "this chain once the clock is past %s UTC"),
                                                  FormatDateTime(pszTimeFormat, nTipTime),
                                                  FormatDateTime(pszTimeFormat, nTipTime - MAX_TIP_FUTURE_SECONDS));
            return LoadResult::ENDED;
        }
        pcoinsview = pcoinsdbview;
    }
    CVerifyDB verify;
    if (!verify.VerifyDB(pcoinsview, START_UP_CHECK_LEVEL, static_cast<int>(GetArgInt64("-checkblocks", 100)))) {
        strLoadError = TranslateText("Corrupted block database detected");
        return LoadResult::FAILED;
    }
    return LoadResult::LOADED;
}

/** One attempt of the load, over databases opened anew. */
LoadResult LoadChainStateOnce(const CacheBudget& budget, std::string& strLoadError)
{
    if (!OpenChainStateDatabases(budget, strLoadError))
        return LoadResult::FAILED;
    uiSignals.StartupProgressText(TranslateText("Loading sporks..."));
    LoadSporks();

    uiSignals.StartupProgressText(TranslateText("Loading block index..."));
    {
        LOCK(cs_main);
        std::string strError;
        if (!LoadBlockIndexUnlessReindex(strError)) {
            // The loader logs what it could not read; what the user can do about it is said.
            strLoadError = TranslateText("Error loading block database");
            if (!strError.empty())
                strLoadError = FormatToString("%s : %s", strLoadError, strError);
            return LoadResult::FAILED;
        }
        if (!mapBlockIndex.empty() && mapBlockIndex.count(Params().HashGenesisBlock()) == 0) {
            strLoadError = TranslateText("Incorrect or no genesis block found. Wrong datadir for network?");
            return LoadResult::ENDED;
        }
        // A stop in the middle of an invalidation leaves failed blocks in the active chain.
        CValidationState state;
        if (!ResumeInvalidation(state)) {
            LogError("%s: %s", "ResumeInvalidation", state.GetRejectReason());
            strLoadError = TranslateText("Error loading block database");
            return LoadResult::FAILED;
        }
    }

    // A new data directory gets its genesis block.
    if (!LoadBlockIndex()) {
        strLoadError = TranslateText("Error initializing block database");
        return LoadResult::FAILED;
    }
    if (fTxIndex != GetArgBool("-txindex", DEFAULT_TXINDEX)) {
        strLoadError = TranslateText("You need to rebuild the database using -reindex to change -txindex");
        return LoadResult::FAILED;
    }

    const LoadResult result = RepairSupply(strLoadError);
    if (result != LoadResult::LOADED)
        return result;

    // A reindex rebuilds everything in the import thread; there is nothing to verify yet.
    if (!fReindex)
        return VerifyChainState(strLoadError);
    return LoadResult::LOADED;
}

/** The first obstacle of the file system in the block files and the databases, which a
 *  rebuild would meet as the load did; empty when there is none. */
std::string ChainStateObstacleText()
{
    const fs::path pathData = GetDataDirectory();
    FileSystemObstacle obstacle;
    if (FindBlockFilesObstacle(pathData / "blocks", obstacle))
        return FileSystemObstacleText(obstacle, TranslateText("block files"));
    for (const fs::path& path : {pathData / "blocks" / "index", pathData / "chainstate", pathData / "zerocoin",
                                 pathData / "sporks"}) {
        if (FindDatabaseObstacle(path, obstacle))
            return FileSystemObstacleText(obstacle, DatabaseTitle(path));
    }
    return std::string();
}

/** The rebuild question; a front end that can ask the user answers it, the console declines. */
bool AskToRebuildBlockDatabase(const std::string& strLoadError)
{
    // One line, so a console that cannot ask shows the reason plainly.
    return uiSignals.MessageBoxRequest(strLoadError + ". " + TranslateText("Do you want to rebuild the block database now?"),
                                       TranslateText("Error"), STYLE_ERROR | STYLE_ABORT_BUTTON);
}

} // namespace

CacheBudget CalculateCacheBudget(int64_t nDbCacheMiB, bool fTxIndex)
{
    CacheBudget budget;
    uint64_t nTotal = static_cast<uint64_t>(nDbCacheMiB) << 20;
    if (nTotal < MIN_DB_CACHE) {
        nTotal = MIN_DB_CACHE;
        budget.nBlockTreeDBCache = MIN_BLOCK_TREE_CACHE;
    } else {
        nTotal = std::min(nTotal, MAX_DB_CACHE);
        budget.nBlockTreeDBCache = nTotal / 8;
    }
    if (budget.nBlockTreeDBCache > MAX_BLOCK_TREE_CACHE_NO_TXINDEX && !fTxIndex)
        budget.nBlockTreeDBCache = MAX_BLOCK_TREE_CACHE_NO_TXINDEX;
    nTotal -= budget.nBlockTreeDBCache;
    budget.nCoinDBCache = nTotal / 2;
    nTotal -= budget.nCoinDBCache;
    budget.nCoinCacheEntries = nTotal / COIN_CACHE_BYTES_PER_ENTRY;
    return budget;
}

void CloseChainStateDatabases()
{
    LOCK(cs_main);
    delete pcoinsTip;
    pcoinsTip = nullptr;
    delete pcoinscatcher;
    pcoinscatcher = nullptr;
    delete pcoinsdbview;
    pcoinsdbview = nullptr;
    delete pblocktree;
    pblocktree = nullptr;
    delete zerocoinDB;
    zerocoinDB = nullptr;
    delete pSporkDB;
    pSporkDB = nullptr;
}

bool AppInitChainState()
{
    // The table is part of the program: failing to read it is an internal error.
    if (!AccumulatorCheckpoints::LoadCheckpoints(Params().NetworkIDString()))
        throw std::runtime_error("cannot load the accumulator checkpoints of network " + Params().NetworkIDString());

    // Loading writes to the databases; on a full disk it would fail for no reason it can tell.
    if (!CheckDiskSpace(0))
        return false;

    fReindex = GetArgBool("-reindex", false);
    if (LinkOldBlockFiles())
        fReindex = true;

    const CacheBudget budget = CalculateCacheBudget(GetArgInt64("-dbcache", 100), GetArgBool("-txindex", DEFAULT_TXINDEX));
    nCoinCacheSize = static_cast<unsigned int>(
        std::min<uint64_t>(budget.nCoinCacheEntries, std::numeric_limits<unsigned int>::max()));

    int64_t nStart = 0;
    for (;;) {
        const bool fReindexAtStart = fReindex;
        std::string strLoadError;
        uiSignals.StartupProgressText(TranslateText("Loading block index..."));
        nStart = GetTimeMilliseconds();

        LoadResult result;
        try {
            result = LoadChainStateOnce(budget, strLoadError);
        } catch (const LoadEnded& e) {
            strLoadError = e.what();
            result = LoadResult::ENDED;
        } catch (const std::bad_alloc&) {
            // No damage: a rebuild would wipe what more memory would load.
            strLoadError = OutOfMemoryText("an allocation failed");
            result = LoadResult::ENDED;
        } catch (const leveldb_error& e) {
            // The database is named where it is first read, with the step that mends it.
            strLoadError = DatabaseFailureText(e);
            result = LoadResult::FAILED;
        } catch (const std::exception& e) {
            if (fDebugCategoriesOn)
                LogFormatted("%s\n", e.what());
            strLoadError = TranslateText("Error opening block database");
            result = LoadResult::FAILED;
            // A thread of a database that could not be started: as little damage.
            const std::system_error* pSystemError = dynamic_cast<const std::system_error*>(&e);
            if (pSystemError != nullptr && IsResourceShortage(pSystemError->code())) {
                strLoadError = OutOfMemoryText(e.what());
                result = LoadResult::ENDED;
            }
        }
        fVerifyingBlocks = false;
        if (result == LoadResult::LOADED)
            break;

        // Nothing of a failed attempt is written back: the next start finds the files as they were.
        UnloadChainState();
        // What a rebuild cannot mend is said instead of offering one. A fatal storage error
        // of the attempt (a write that found too little space) has said so already.
        if (fStopForcedByFatalError || !CheckDiskSpace(0))
            return false;
        const std::string strObstacle = ChainStateObstacleText();
        if (!strObstacle.empty())
            return StartupError(strObstacle);
        if (result == LoadResult::ENDED || fReindexAtStart)
            return StartupError(strLoadError);
        if (!AskToRebuildBlockDatabase(strLoadError)) {
            LogFormatted("Aborted block database rebuild. Exiting.\n");
            return false;
        }
        fReindex = true;
        fStopRequested = false;
    }

    if (fStopRequested) {
        LogFormatted("Shutdown requested. Exiting.\n");
        return false;
    }
    LogFormatted(" block index %15dms\n", GetTimeMilliseconds() - nStart);

    // A damaged file is reported by the reader and is not fatal.
    ReadFeeEstimatesFile(mempool, GetFeeEstimatesPath());
    fFeeEstimatesLoaded = true;
    return true;
}
