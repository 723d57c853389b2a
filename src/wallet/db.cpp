#include "wallet/db.h"

#include "logging.h"
#include "textformat.h"
#include "util.h"
#include "utiltime.h"
#include "wallet/dbfiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <streambuf>

#include <boost/filesystem/operations.hpp>
#include <boost/thread/thread.hpp>

#include <malloc.h>

namespace fs = boost::filesystem;

CDBEnv walletDbEnv;

namespace {

/**
 * The library's frees and reallocations wipe the memory they give back. Its cache pages,
 * log records and cursor buffers hold records (keys before their encryption), and a page
 * it hands out later, in this environment or in a private cache of its own, has only its
 * header cleared: without the wipe, freed memory would carry old records into new pages.
 */
void WipingFree(void* p)
{
    if (p == nullptr)
        return;
    WipeMemory(p, malloc_usable_size(p));
    std::free(p);
}

void* WipingRealloc(void* p, size_t nSize)
{
    if (nSize == 0)
        nSize = 1;
    void* pNew = std::malloc(nSize);
    if (pNew == nullptr || p == nullptr)
        return pNew;
    const size_t nOld = malloc_usable_size(p);
    std::memcpy(pNew, p, std::min(nOld, nSize));
    WipingFree(p);
    return pNew;
}

/** The first open installs the wiping frees for the process's life (a once flag: safe
 *  across threads; never reset, the tests between cases included). */
std::once_flag wipingAllocatorOnce;

/** Set by crash tests only, before any database work; read by every hook point. */
std::atomic<DbTestHook> dbTestHook{nullptr};

/** This thread's open CDBSyncScope objects (all, and those whose writes a rescan brings
 *  back), and whether a write made inside them must be synced when the outermost ends. */
thread_local int nSyncScopeDepth = 0;
thread_local int nRescannableDepth = 0;
thread_local bool fSyncPending = false;

/** When a handle's close next asks whether a checkpoint is due (steady clock, ms). */
std::atomic<int64_t> nNextCheckpointCheck{0};

/** Receives the library's salvage dump in memory that is wiped when it is freed. */
class CWipedDumpBuffer : public std::streambuf
{
public:
    explicit CWipedDumpBuffer(WipedByteVector& vchIn) : vch(vchIn) {}

protected:
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof())
            vch.push_back(static_cast<unsigned char>(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        vch.insert(vch.end(), s, s + n);
        return n;
    }

private:
    WipedByteVector& vch;
};

int DumpHexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/** Pairs of hexadecimal digits, blanks between pairs skipped; stops at anything else. */
WipedByteVector DecodeDumpLine(const unsigned char* p, const unsigned char* pend)
{
    WipedByteVector vch;
    vch.reserve((pend - p) / 2);
    while (p != pend) {
        while (p != pend && (*p == ' ' || *p == '\t' || *p == '\r'))
            ++p;
        if (p == pend || p + 1 == pend)
            break;
        const int hi = DumpHexValue(p[0]);
        const int lo = DumpHexValue(p[1]);
        if (hi < 0 || lo < 0)
            break;
        vch.push_back(static_cast<unsigned char>(hi * 16 + lo));
        p += 2;
    }
    return vch;
}

/** Gives a detached file a new id, in a private cache that only ever sees this file, and
 *  syncs it; the library's result. */
int GiveNewFileId(const std::string& strDir, const std::string& strFile)
{
    DbEnv env(DB_CXX_NO_EXCEPTIONS);
    env.set_cachesize(0, 0x100000, 1);
    int ret = env.open(strDir.c_str(), DB_CREATE | DB_INIT_MPOOL | DB_PRIVATE, 0600);
    if (ret == 0)
        ret = env.fileid_reset(strFile.c_str(), 0);
    if (ret == 0)
        ret = env.memp_sync(nullptr);
    const int retClose = env.close(0);
    return ret != 0 ? ret : retClose;
}

bool LineEquals(const unsigned char* p, const unsigned char* pend, const char* psz)
{
    const size_t n = std::strlen(psz);
    return static_cast<size_t>(pend - p) == n && std::memcmp(p, psz, n) == 0;
}

/** What the error file took from offset nStart on; empty when nStart is unknown. */
std::string ErrorTextsSince(FILE* file, const fs::path& path, long nStart)
{
    if (file == nullptr || nStart < 0)
        return std::string();
    std::fflush(file);
    std::ifstream in(path.string(), std::ios::binary);
    in.seekg(nStart);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

void SetDbTestHook(DbTestHook hook)
{
    dbTestHook = hook;
}

void RunDbTestHook(const char* pszPoint)
{
    DbTestHook hook = dbTestHook.load();
    if (hook != nullptr)
        hook(pszPoint);
}

std::string RewriteCopyName(const std::string& strFile)
{
    return strFile + ".rewrite";
}

std::string SalvageTempName(const std::string& strFile)
{
    return strFile + ".salvage";
}

std::string BerkeleyDBVersion()
{
    return DbEnv::version(nullptr, nullptr, nullptr);
}

void ParseSalvageDump(const WipedByteVector& vchDump, std::vector<SalvagedRecord>& vRecords)
{
    const unsigned char* p = vchDump.data();
    const unsigned char* const pend = p + vchDump.size();
    // Lines end at a newline; a last line without one still counts.
    auto nextLine = [&](const unsigned char*& pLine, const unsigned char*& pLineEnd) {
        if (p == pend)
            return false;
        pLine = p;
        pLineEnd = static_cast<const unsigned char*>(std::memchr(p, '\n', pend - p));
        if (pLineEnd == nullptr)
            pLineEnd = pend;
        p = pLineEnd == pend ? pend : pLineEnd + 1;
        return true;
    };
    const unsigned char* pLine = nullptr;
    const unsigned char* pLineEnd = nullptr;
    // The dump has one section per database of the file (the library adds one for pages
    // it cannot place); each is a header ending in HEADER=END and data ending in DATA=END.
    while (true) {
        bool fHeaderEnd = false;
        while (nextLine(pLine, pLineEnd)) {
            if (LineEquals(pLine, pLineEnd, "HEADER=END")) {
                fHeaderEnd = true;
                break;
            }
        }
        if (!fHeaderEnd)
            return;
        while (nextLine(pLine, pLineEnd)) {
            if (LineEquals(pLine, pLineEnd, "DATA=END"))
                break;
            WipedByteVector vchKey = DecodeDumpLine(pLine, pLineEnd);
            if (!nextLine(pLine, pLineEnd))
                return;
            // A key without a value line is dropped.
            if (LineEquals(pLine, pLineEnd, "DATA=END"))
                break;
            vRecords.emplace_back(std::move(vchKey), DecodeDumpLine(pLine, pLineEnd));
        }
    }
}

CDBEnv::CDBEnv()
    : fEnvOpen(false), fOpenRanOutOfMemory(false), pEnv(nullptr), pErrorFile(nullptr), fLogsNameUnknownFiles(false),
      nIdleWaitLimitMillis(60 * 1000)
{
}

CDBEnv::~CDBEnv()
{
    // At exit no other thread is left: the handles, then the environment, without locks
    // (the lock-order checker may already be gone).
    for (auto& entry : mapOpenDb) {
        if (entry.second != nullptr) {
            entry.second->close(0);
            delete entry.second;
            entry.second = nullptr;
        }
    }
    if (fEnvOpen) {
        fEnvOpen = false;
        pEnv->close(0);
    }
    delete pEnv;
    pEnv = nullptr;
    if (pErrorFile != nullptr)
        std::fclose(pErrorFile);
}

void CDBEnv::CloseErrorFile()
{
    if (pErrorFile != nullptr) {
        std::fclose(pErrorFile);
        pErrorFile = nullptr;
    }
}

void CDBEnv::ResetEnv()
{
    delete pEnv;
    pEnv = new DbEnv(DB_CXX_NO_EXCEPTIONS);
    fEnvOpen = false;
}

std::string CDBEnv::GetEnvDir() const
{
    LOCK(const_cast<CCriticalSection&>(cs_env));
    return strEnvDir;
}

bool CDBEnv::Open(const fs::path& pathIn)
{
    if (fEnvOpen)
        return true;
    boost::this_thread::interruption_point();

    LOCK(cs_env);
    // Before the library's first allocation that this process frees.
    std::call_once(wipingAllocatorOnce, []() {
        db_env_set_func_free(WipingFree);
        db_env_set_func_realloc(WipingRealloc);
    });
    strEnvDir = pathIn.string();
    const fs::path pathLogDir = pathIn / "database";
    // The logs hold every record written, keys included: the owner's alone.
    CreatePrivateDirectory(pathLogDir);
    const fs::path pathErrorFile = pathIn / "db.log";
    LogFormatted("CDBEnv::Open: LogDir=%s ErrorFile=%s\n", pathLogDir.string(), pathErrorFile.string());

    unsigned int nEnvFlags = 0;
    if (GetArgBool("-privdb", true))
        nEnvFlags |= DB_PRIVATE;

    ResetEnv();
    pEnv->set_lg_dir(pathLogDir.string().c_str());
    pEnv->set_cachesize(0, 0x100000, 1);
    pEnv->set_lg_bsize(0x10000);
    pEnv->set_lg_max(1048576);
    pEnv->set_lg_filemode(0600);
    pEnv->set_lk_max_locks(40000);
    pEnv->set_lk_max_objects(40000);
    CloseErrorFile();
    pErrorFile = OpenPrivateAppendFile(pathErrorFile);
    pEnv->set_errfile(pErrorFile);
    pEnv->set_flags(DB_AUTO_COMMIT, 1);
    pEnv->set_flags(DB_TXN_WRITE_NOSYNC, 1);
    // Where this open's error texts start: a shortage of memory shows only there (the
    // library reports it as a panic, then returns DB_RUNRECOVERY).
    long nErrorsStart = -1;
    if (pErrorFile != nullptr && std::fseek(pErrorFile, 0, SEEK_END) == 0)
        nErrorsStart = std::ftell(pErrorFile);
    RunDbTestHook("env-open");
    const int ret = pEnv->open(strEnvDir.c_str(),
                               DB_CREATE | DB_INIT_LOCK | DB_INIT_LOG | DB_INIT_MPOOL | DB_INIT_TXN | DB_THREAD |
                                   DB_RECOVER | nEnvFlags,
                               0600);
    if (ret != 0) {
        // A handle whose open failed can only be closed.
        pEnv->close(0);
        ResetEnv();
        fOpenRanOutOfMemory = ret == ENOMEM || ErrorTextsSince(pErrorFile, pathErrorFile, nErrorsStart)
                                                       .find(std::strerror(ENOMEM)) != std::string::npos;
        return LogError("CDBEnv::Open : Error %d opening database environment: %s", ret, DbEnv::strerror(ret));
    }
    fOpenRanOutOfMemory = false;
    fEnvOpen = true;
    // Recovery may have replayed records into files that no handle of this run opens: they
    // are noted before the automatic removal may drop the logs that name them.
    char** listp = nullptr;
    fLogsNameUnknownFiles = pEnv->log_archive(&listp, DB_ARCH_DATA) != 0;
    if (fLogsNameUnknownFiles)
        LogFormatted("CDBEnv::Open : cannot list the files the logs name; the logs will be kept\n");
    for (char** p = listp; p != nullptr && *p != nullptr; ++p)
        setFilesToReset.insert(*p);
    std::free(listp);
    pEnv->log_set_config(DB_LOG_AUTO_REMOVE, 1);
    return true;
}

void CDBEnv::EnvShutdown()
{
    if (!fEnvOpen)
        return;
    LOCK(cs_env);
    fEnvOpen = false;
    const int ret = pEnv->close(0);
    if (ret != 0)
        LogFormatted("CDBEnv::EnvShutdown : Error %d shutting down database environment: %s\n", ret,
                     DbEnv::strerror(ret));
    // The closed handle cannot be used again; the next open makes a new one.
    delete pEnv;
    pEnv = nullptr;
    // Removes the region files of a non-private environment.
    DbEnv envRemove(DB_CXX_NO_EXCEPTIONS);
    envRemove.remove(strEnvDir.c_str(), 0);
    CloseErrorFile();
    setWritesRefused.clear();
}

void CDBEnv::RefuseWrites(const std::string& strFile)
{
    LOCK(cs_env);
    setWritesRefused.insert(strFile);
}

bool CDBEnv::AreWritesRefused(const std::string& strFile)
{
    LOCK(cs_env);
    return setWritesRefused.count(strFile) != 0;
}

void CDBEnv::Close()
{
    EnvShutdown();
}

void CDBEnv::CloseFile(const std::string& strFile)
{
    LOCK(cs_env);
    auto it = mapOpenDb.find(strFile);
    if (it != mapOpenDb.end() && it->second != nullptr) {
        it->second->close(0);
        delete it->second;
        it->second = nullptr;
    }
}

bool CDBEnv::WriteChangesToFiles(const std::string& strFile, int* pnError)
{
    const int ret = pEnv->txn_checkpoint(0, 0, 0);
    if (ret != 0) {
        if (pnError != nullptr)
            *pnError = ret;
        LogFormatted("CDBEnv : Error %d writing the changes of %s from the logs (%s); they stay in the logs\n", ret,
                     strFile, DbEnv::strerror(ret));
    }
    return ret == 0;
}

bool CDBEnv::DetachFile(const std::string& strFile, int* pnError)
{
    boost::system::error_code ec;
    // A file renamed or removed since the logs named it (a salvage's new file) has none.
    if (fs::status(fs::path(strEnvDir) / strFile, ec).type() == fs::file_not_found) {
        setFilesToReset.erase(strFile);
        return true;
    }
    // A page the checkpoint could not write (a full disk) is only in the logs. Resetting the
    // others would make the next recovery apply logged changes again to pages that hold them
    // already, which it refuses (DB_RUNRECOVERY) or crashes on: the file stays tied to the
    // logs, which are kept, and the next start recovers it from them.
    if (!WriteChangesToFiles(strFile, pnError)) {
        setFilesToReset.insert(strFile);
        return false;
    }
    const int ret = pEnv->lsn_reset(strFile.c_str(), 0);
    // The reset pages go to the file now, not when the cache evicts them.
    pEnv->memp_sync(nullptr);
    if (ret != 0) {
        if (pnError != nullptr)
            *pnError = ret;
        setFilesToReset.insert(strFile);
        LogFormatted("CDBEnv : Error %d resetting the log sequence numbers of %s: %s\n", ret, strFile,
                     DbEnv::strerror(ret));
        return false;
    }
    setFilesToReset.erase(strFile);
    return true;
}

bool CDBEnv::ResetPendingFiles()
{
    if (!setFilesToReset.empty()) {
        const std::set<std::string> setPending = setFilesToReset;
        for (const std::string& strFile : setPending) {
            if (mapFileUseCount.count(strFile) == 0)
                DetachFile(strFile);
        }
    }
    return setFilesToReset.empty() && !fLogsNameUnknownFiles;
}

bool CDBEnv::ReplaceFile(const std::string& strFrom, const std::string& strTo)
{
    // The file takes a new id before it takes the name: the library writes the id page by
    // page (the file's own, then its database's), and a kill between the two leaves a file
    // whose logged writes recovery skips (it finds the first id, the logs name the second).
    // Not through the environment's cache: it knows files by id and would tie the new one
    // to the name the file is about to lose.
    const int ret = GiveNewFileId(strEnvDir, strFrom);
    if (ret != 0) {
        LogFormatted("CDBEnv::ReplaceFile : Error %d giving %s a new file id: %s\n", ret, strFrom,
                     DbEnv::strerror(ret));
        return false;
    }
    std::string strError;
    const fs::path pathDir = strEnvDir;
    if (!RenameDurably(pathDir / strFrom, pathDir / strTo, strError)) {
        LogFormatted("CDBEnv::ReplaceFile : %s to %s: %s\n", strFrom, strTo, strError);
        return false;
    }
    return true;
}

void CDBEnv::DetachAndForget(const std::string& strFile)
{
    CloseFile(strFile);
    if (mapFileUseCount.count(strFile)) {
        DetachFile(strFile);
        mapFileUseCount.erase(strFile);
    }
}

int CDBEnv::GetUseCountLocked(const std::string& strFile)
{
    auto it = mapFileUseCount.find(strFile);
    return it == mapFileUseCount.end() ? 0 : it->second;
}

bool CDBEnv::IsAttachedLocked(const std::string& strFile)
{
    return mapFileUseCount.count(strFile) != 0;
}

int CDBEnv::GetUseCount(const std::string& strFile)
{
    LOCK(cs_env);
    return GetUseCountLocked(strFile);
}

bool CDBEnv::IsAttached(const std::string& strFile)
{
    LOCK(cs_env);
    return IsAttachedLocked(strFile);
}

void CDBEnv::LogIdleWaitGivenUp(const std::string& strFile, const char* pszOperation)
{
    LogFormatted("%s : %s stayed in use; gave up waiting for it\n", pszOperation, strFile);
}

void CDBEnv::SleepForIdleWait()
{
    SleepMillis(100);
}

void CDBEnv::Flush(bool fShutdown)
{
    const int64_t nStart = GetTimeMilliseconds();
    const char* pszShutdown = fShutdown ? "true" : "false";
    const char* pszStarted = fEnvOpen ? "" : " database not started";
    LogIfCategory("db", "CDBEnv::Flush : Flush(%s)%s\n", pszShutdown, pszStarted);
    if (!fEnvOpen)
        return;
    LOCK(cs_env);
    for (auto it = mapFileUseCount.begin(); it != mapFileUseCount.end();) {
        const std::string strFile = it->first;
        const int nRefCount = it->second;
        LogIfCategory("db", "CDBEnv::Flush : Flushing %s (refcount = %d)...\n", strFile, nRefCount);
        if (nRefCount == 0) {
            CloseFile(strFile);
            LogIfCategory("db", "CDBEnv::Flush: %s checkpoint\n", strFile);
            LogIfCategory("db", "CDBEnv::Flush: %s detach\n", strFile);
            DetachFile(strFile);
            LogIfCategory("db", "CDBEnv::Flush: %s closed\n", strFile);
            it = mapFileUseCount.erase(it);
        } else {
            ++it;
        }
    }
    LogIfCategory("db", "CDBEnv::Flush : Flush(%s)%s took %15dms\n", pszShutdown, pszStarted,
                  GetTimeMilliseconds() - nStart);
    if (fShutdown && mapFileUseCount.empty()) {
        // A file that still points into the logs would point past the end of the next
        // environment's new log, and no longer verify: the logs go only after every reset.
        const bool fLogsUnneeded = ResetPendingFiles();
        char** listp = nullptr;
        pEnv->log_archive(&listp, DB_ARCH_REMOVE);
        const fs::path pathLogDir = fs::path(strEnvDir) / "database";
        Close();
        if (fLogsUnneeded) {
            boost::system::error_code ec;
            fs::remove_all(pathLogDir, ec);
        } else {
            LogFormatted("CDBEnv::Flush : %s is kept: a file still depends on it\n", pathLogDir.string());
        }
    }
}

bool IsSystemShortage(int nResult)
{
    // The library's own findings are negative (DB_VERIFY_BAD and the like); the system's
    // errors reach it as error numbers.
    return nResult > 0;
}

CDBEnv::VerifyOutcome CDBEnv::VerifyFile(const std::string& strFile, RecoverFunc recoverFunc, int* pnShortage)
{
    int nShortage = 0;
    if (pnShortage == nullptr)
        pnShortage = &nShortage;
    *pnShortage = 0;
    LOCK(cs_env);
    if (!fEnvOpen)
        return SALVAGE_FAILED;
    if (mapFileUseCount.count(strFile) != 0)
        CDB::DbAssertFailed("mapFileUseCount.count(strFile) == 0");
    Db db(pEnv, DB_CXX_NO_EXCEPTIONS);
    const int result = db.verify(strFile.c_str(), nullptr, nullptr, 0);
    if (result == 0)
        return FILE_OK;
    // An intact file that a shortage kept from its check must not be salvaged in its place.
    if (IsSystemShortage(result)) {
        LogFormatted("CDBEnv::VerifyFile : %s could not be checked: %s\n", strFile, DbEnv::strerror(result));
        *pnShortage = result;
        return NOT_VERIFIED;
    }
    if (recoverFunc == nullptr)
        return SALVAGE_FAILED;
    return recoverFunc(*this, strFile, pnShortage) ? SALVAGED : SALVAGE_FAILED;
}

int CDBEnv::SalvageDump(const std::string& strFile, SalvageMode mode, std::vector<SalvagedRecord>& vRecords)
{
    LOCK(cs_env);
    if (!fEnvOpen)
        return EINVAL;
    if (mapFileUseCount.count(strFile) != 0)
        CDB::DbAssertFailed("mapFileUseCount.count(strFile) == 0");
    WipedByteVector vchDump;
    int result;
    {
        CWipedDumpBuffer dumpBuffer(vchDump);
        std::ostream dumpStream(&dumpBuffer);
        Db db(pEnv, DB_CXX_NO_EXCEPTIONS);
        const unsigned int nFlags = DB_SALVAGE | (mode == SalvageMode::AGGRESSIVE ? DB_AGGRESSIVE : 0);
        result = db.verify(strFile.c_str(), nullptr, &dumpStream, nFlags);
    }
    if (result == 0 || result == DB_VERIFY_BAD)
        ParseSalvageDump(vchDump, vRecords);
    return result;
}

bool CDBEnv::Salvage(const std::string& strFile, bool fAggressive, std::vector<SalvagedRecord>& vRecords)
{
    LOCK(cs_env);
    if (!fEnvOpen)
        return false;
    if (mapFileUseCount.count(strFile) != 0)
        CDB::DbAssertFailed("mapFileUseCount.count(strFile) == 0");
    // The library's ordinary salvage answers 0 for some damaged files, and its aggressive
    // one answers 0 with pseudo-records; only a plain verification tells damage apart.
    int nVerify;
    {
        Db db(pEnv, DB_CXX_NO_EXCEPTIONS);
        nVerify = db.verify(strFile.c_str(), nullptr, nullptr, 0);
    }
    if (nVerify != 0 && nVerify != DB_VERIFY_BAD) {
        LogFormatted("CDBEnv::Salvage : Database salvage failed with result %d.\n", nVerify);
        return false;
    }
    if (nVerify == DB_VERIFY_BAD) {
        LogFormatted("CDBEnv::Salvage : Database salvage found errors, all data may not be recoverable.\n");
        if (!fAggressive) {
            LogFormatted("CDBEnv::Salvage : Rerun with aggressive mode to ignore errors and continue.\n");
            return false;
        }
    }
    const int result = SalvageDump(strFile, fAggressive ? SalvageMode::AGGRESSIVE : SalvageMode::ORDINARY, vRecords);
    if (result != 0 && result != DB_VERIFY_BAD) {
        LogFormatted("CDBEnv::Salvage : Database salvage failed with result %d.\n", result);
        return false;
    }
    return nVerify == 0 && result == 0;
}

DbTxn* CDBEnv::BeginTxn()
{
    DbTxn* ptxn = nullptr;
    const int ret = pEnv->txn_begin(nullptr, &ptxn, DB_TXN_WRITE_NOSYNC);
    if (ptxn == nullptr || ret != 0)
        return nullptr;
    return ptxn;
}

void CDBEnv::FlushLogToDisk()
{
    LOCK(cs_env);
    if (fEnvOpen)
        pEnv->log_flush(nullptr);
}

void CDBEnv::RemoveUnneededLogs()
{
    LOCK(cs_env);
    if (!fEnvOpen)
        return;
    pEnv->txn_checkpoint(0, 0, 0);
    char** listp = nullptr;
    pEnv->log_archive(&listp, DB_ARCH_REMOVE);
}

bool CDBEnv::RestartWithoutLogs()
{
    LOCK(cs_env);
    if (!fEnvOpen)
        return true;
    for (const auto& entry : mapFileUseCount) {
        if (entry.second != 0)
            return false;
    }
    const std::set<std::string> setRefused = setWritesRefused;
    Flush(true);
    setWritesRefused = setRefused;
    boost::system::error_code ec;
    return !fEnvOpen && !fs::exists(fs::path(strEnvDir) / "database", ec);
}

void CDB::DbAssertFailed(const char* pszExpr)
{
    std::fprintf(stderr, "Assertion `%s' failed.\n", pszExpr);
    std::fflush(stderr);
    std::abort();
}

void CDB::FreeDbt(Dbt& dbt)
{
    if (dbt.get_data() != nullptr) {
        WipeMemory(dbt.get_data(), dbt.get_size());
        std::free(dbt.get_data());
        dbt.set_data(nullptr);
    }
}

CDBSyncScope::CDBSyncScope(DbSync syncIn) : sync(syncIn)
{
    nSyncScopeDepth++;
    if (sync == DbSync::RESCANNABLE)
        nRescannableDepth++;
}

CDBSyncScope::~CDBSyncScope()
{
    if (sync == DbSync::RESCANNABLE)
        nRescannableDepth--;
    if (--nSyncScopeDepth > 0 || !fSyncPending)
        return;
    fSyncPending = false;
    walletDbEnv.FlushLogToDisk();
}

void CDBSyncScope::SyncNow()
{
    if (nSyncScopeDepth == 0 || !fSyncPending)
        return;
    fSyncPending = false;
    walletDbEnv.FlushLogToDisk();
}

CDB::CDB(const std::string& strFilename, const char* pszMode)
    : pdb(nullptr), activeTxn(nullptr), fWritesRefused(false), fWrote(false)
{
    fReadOnlyMode = std::strchr(pszMode, '+') == nullptr && std::strchr(pszMode, 'w') == nullptr;
    if (strFilename.empty())
        return;
    const bool fCreate = std::strchr(pszMode, 'c') != nullptr;
    unsigned int nFlags = DB_THREAD;
    if (fCreate)
        nFlags |= DB_CREATE;

    LOCK(walletDbEnv.cs_env);
    if (!walletDbEnv.Open(GetDataDirectory()))
        throw std::runtime_error("CDB : Failed to open database environment.");
    strFile = strFilename;
    fWritesRefused = walletDbEnv.setWritesRefused.count(strFile) != 0;
    ++walletDbEnv.mapFileUseCount[strFile];
    walletDbEnv.setFilesToReset.insert(strFile);
    pdb = walletDbEnv.mapOpenDb[strFile];
    if (pdb != nullptr)
        return;
    pdb = new Db(walletDbEnv.pEnv, DB_CXX_NO_EXCEPTIONS);
    // Files of the owner alone: the library's mode 0 would leave them group-readable.
    const int ret = pdb->open(nullptr, strFile.c_str(), "main", DB_BTREE, nFlags, 0600);
    if (ret != 0) {
        pdb->close(0);
        delete pdb;
        pdb = nullptr;
        --walletDbEnv.mapFileUseCount[strFile];
        strFile.clear();
        throw std::runtime_error(FormatToString("CDB : Error %d, can't open database %s", ret, strFilename));
    }
    if (fCreate && !fWritesRefused && !Exists(std::string("version"))) {
        const bool fTmp = fReadOnlyMode;
        fReadOnlyMode = false;
        Write(std::string("version"), nClientVersionNumber);
        fReadOnlyMode = fTmp;
    }
    walletDbEnv.mapOpenDb[strFile] = pdb;
}

void CDB::FlushLog()
{
    if (activeTxn != nullptr)
        return;
    // Every commit is in the log files already (written, not synced): a killed process
    // loses none, and recovery replays them. Syncing the log makes them survive a power
    // loss too; a write that a rescan brings back skips it, and the writes of a sync scope
    // share one at its end. The log on disk is always a prefix of what was written, so a
    // later sync covers every unsynced write before it.
    if (fWrote && nRescannableDepth == 0) {
        if (nSyncScopeDepth > 0)
            fSyncPending = true;
        else
            walletDbEnv.pEnv->log_flush(nullptr);
    }
    // Pages reach the files only when a checkpoint is due, by log size or time (and when
    // the flush thread checkpoints the idle wallet), so that recovery and the logs stay short.
    // Even a checkpoint that is not due reads the log back (to find the files it may
    // remove), so the library is asked at most once a second.
    const int64_t nNow = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    int64_t nDue = nNextCheckpointCheck.load();
    if (nNow < nDue || !nNextCheckpointCheck.compare_exchange_strong(nDue, nNow + 1000))
        return;
    const uint32_t nKilobytes = static_cast<uint32_t>(GetArgInt64("-dblogsize", 100) * 1024);
    walletDbEnv.pEnv->txn_checkpoint(nKilobytes, 1, 0);
}

void CDB::Close()
{
    if (pdb == nullptr)
        return;
    if (activeTxn != nullptr)
        activeTxn->abort();
    activeTxn = nullptr;
    pdb = nullptr;
    FlushLog();
    LOCK(walletDbEnv.cs_env);
    --walletDbEnv.mapFileUseCount[strFile];
}

void CDB::NoteWrite(int ret)
{
    if (ret != 0)
        return;
    fWrote = true;
    // The scope's end syncs it, even when this handle outlives the scope.
    if (nSyncScopeDepth > 0 && nRescannableDepth == 0)
        fSyncPending = true;
}

bool CDB::WriteRaw(CDataStream& ssKey, CDataStream& ssValue, bool fOverwrite)
{
    if (pdb == nullptr)
        return false;
    if (fReadOnlyMode)
        DbAssertFailed("!\"Write called on database in read-only mode\"");
    if (fWritesRefused)
        return false;
    Dbt datKey(ssKey.data(), ssKey.size());
    Dbt datValue(ssValue.data(), ssValue.size());
    const int ret = pdb->put(activeTxn, &datKey, &datValue, fOverwrite ? 0 : DB_NOOVERWRITE);
    WipeMemory(datKey.get_data(), datKey.get_size());
    WipeMemory(datValue.get_data(), datValue.get_size());
    NoteWrite(ret);
    return ret == 0;
}

bool CDB::EraseRaw(CDataStream& ssKey)
{
    if (pdb == nullptr)
        return false;
    if (fReadOnlyMode)
        DbAssertFailed("!\"Erase called on database in read-only mode\"");
    if (fWritesRefused)
        return false;
    Dbt datKey(ssKey.data(), ssKey.size());
    const int ret = pdb->del(activeTxn, &datKey, 0);
    WipeMemory(datKey.get_data(), datKey.get_size());
    NoteWrite(ret);
    return ret == 0 || ret == DB_NOTFOUND;
}

Dbc* CDB::OpenCursor()
{
    if (pdb == nullptr)
        return nullptr;
    Dbc* pcursor = nullptr;
    const int ret = pdb->cursor(nullptr, &pcursor, 0);
    if (ret != 0)
        return nullptr;
    return pcursor;
}

int CDB::ReadCursorRecord(Dbc* pcursor, CDataStream& ssKey, CDataStream& ssValue, unsigned int fFlags)
{
    Dbt datKey;
    const bool fSetKey = fFlags == DB_SET || fFlags == DB_SET_RANGE || fFlags == DB_GET_BOTH ||
                         fFlags == DB_GET_BOTH_RANGE;
    if (fSetKey) {
        datKey.set_data(ssKey.data());
        datKey.set_size(ssKey.size());
    }
    Dbt datValue;
    if (fFlags == DB_GET_BOTH || fFlags == DB_GET_BOTH_RANGE) {
        datValue.set_data(ssValue.data());
        datValue.set_size(ssValue.size());
    }
    void* const pKeyIn = datKey.get_data();
    void* const pValueIn = datValue.get_data();
    datKey.set_flags(DB_DBT_MALLOC);
    datValue.set_flags(DB_DBT_MALLOC);
    const int ret = pcursor->get(&datKey, &datValue, fFlags);
    // Only buffers the library allocated are freed; the search bytes belong to the streams.
    auto release = [&]() {
        if (datKey.get_data() != pKeyIn)
            FreeDbt(datKey);
        if (datValue.get_data() != pValueIn)
            FreeDbt(datValue);
    };
    if (ret != 0) {
        release();
        return ret;
    }
    if (datKey.get_data() == nullptr || datValue.get_data() == nullptr || datKey.get_data() == pKeyIn ||
        datValue.get_data() == pValueIn) {
        release();
        return 99999;
    }
    ssKey.SetType(SER_TYPE_DISK);
    ssKey.clear();
    ssKey.write(static_cast<const char*>(datKey.get_data()), datKey.get_size());
    ssValue.SetType(SER_TYPE_DISK);
    ssValue.clear();
    ssValue.write(static_cast<const char*>(datValue.get_data()), datValue.get_size());
    release();
    return 0;
}

bool CDB::BeginTxn()
{
    if (pdb == nullptr || activeTxn != nullptr)
        return false;
    DbTxn* ptxn = walletDbEnv.BeginTxn();
    if (ptxn == nullptr)
        return false;
    activeTxn = ptxn;
    return true;
}

bool CDB::CommitTxn()
{
    if (pdb == nullptr || activeTxn == nullptr)
        return false;
    const int ret = activeTxn->commit(0);
    activeTxn = nullptr;
    return ret == 0;
}

bool CDB::AbortTxn()
{
    if (pdb == nullptr || activeTxn == nullptr)
        return false;
    const int ret = activeTxn->abort();
    activeTxn = nullptr;
    return ret == 0;
}

bool CDB::Rewrite(const std::string& strFile, const std::string& strKeyPrefix)
{
    return walletDbEnv.RunOnIdleFile(strFile, "CDB::Rewrite", [&]() {
        AssertLockHeld(walletDbEnv.cs_env);
        LogFormatted("CDB::Rewrite : Rewriting %s...\n", strFile);
        const std::string strCopy = RewriteCopyName(strFile);
        const fs::path pathDir = walletDbEnv.GetEnvDir();
        boost::system::error_code ec;
        // A copy left by an earlier failed rewrite would lend this one its stale records.
        fs::remove(pathDir / strCopy, ec);

        bool fSuccess = true;
        {
            CDB db(strFile, "r");
            // Outside the environment, with a fresh cache that only ever holds the copy's
            // pages: no page of the copy can inherit bytes of the original's.
            Db* pdbCopy = new Db(nullptr, DB_CXX_NO_EXCEPTIONS);
            pdbCopy->set_cachesize(0, 0x100000, 1);
            int ret = pdbCopy->open(nullptr, (pathDir / strCopy).string().c_str(), "main", DB_BTREE, DB_CREATE, 0600);
            if (ret != 0) {
                LogFormatted("CDB::Rewrite : Can't create database file %s\n", strCopy);
                fSuccess = false;
            }
            Dbc* pcursor = fSuccess ? db.OpenCursor() : nullptr;
            if (fSuccess && pcursor == nullptr)
                fSuccess = false;
            static const std::string strVersionKey = std::string(1, '\x07') + "version";
            while (fSuccess) {
                CDataStream ssKey(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
                CDataStream ssValue(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
                ret = db.ReadCursorRecord(pcursor, ssKey, ssValue);
                if (ret == DB_NOTFOUND)
                    break;
                if (ret != 0) {
                    fSuccess = false;
                    break;
                }
                if (!strKeyPrefix.empty() &&
                    std::memcmp(ssKey.data(), strKeyPrefix.data(), std::min(ssKey.size(), strKeyPrefix.size())) == 0)
                    continue;
                if (ssKey.size() >= strVersionKey.size() &&
                    std::memcmp(ssKey.data(), strVersionKey.data(), strVersionKey.size()) == 0) {
                    ssValue.clear();
                    ssValue << nClientVersionNumber;
                }
                Dbt datKey(ssKey.data(), ssKey.size());
                Dbt datValue(ssValue.data(), ssValue.size());
                const int ret2 = pdbCopy->put(nullptr, &datKey, &datValue, DB_NOOVERWRITE);
                if (ret2 > 0)
                    fSuccess = false;
            }
            if (pcursor != nullptr)
                pcursor->close();
            RunDbTestHook("rewrite-copied");
            db.Close();
            walletDbEnv.CloseFile(strFile);
            walletDbEnv.mapFileUseCount.erase(strFile);
            if (pdbCopy->close(0) != 0)
                fSuccess = false;
            delete pdbCopy;
        }

        // The copy replaces the original in one rename: at every moment the file's name
        // holds the whole data, the old or the new.
        if (fSuccess)
            fSuccess = walletDbEnv.DetachFile(strCopy);
        if (fSuccess) {
            RunDbTestHook("rewrite-detached");
            fSuccess = walletDbEnv.ReplaceFile(strCopy, strFile);
        }
        if (!fSuccess) {
            LogFormatted("CDB::Rewrite : Failed to rewrite database file %s\n", strCopy);
            return false;
        }
        // Old logs may hold records the rewrite dropped (plain keys before encryption).
        walletDbEnv.RemoveUnneededLogs();
        return true;
    });
}
