#ifndef ZELQUENT_WALLET_DB_H
#define ZELQUENT_WALLET_DB_H

// The wallet's Berkeley DB environment (one per process, rooted at the data directory)
// and the short-lived handles through which every wallet file is read and written.

#include "allocators.h"
#include "clientversion.h"
#include "serialize.h"
#include "streams.h"
#include "sync.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <db_cxx.h>

#include <boost/filesystem/path.hpp>

/** The stream version of every key and value in a wallet file. */
static constexpr int WALLET_DB_STREAM_VERSION = nClientVersionNumber;

/** A record read back from a damaged file: key bytes, value bytes (wiped when freed). */
typedef std::pair<WipedByteVector, WipedByteVector> SalvagedRecord;

/** Where a salvaged record came from: the ordinary dump walks the tree, the aggressive one
 *  every page, freed and damaged ones included. */
enum class SalvageMode { ORDINARY, AGGRESSIVE };

class CDBEnv
{
public:
    /** NOT_VERIFIED: a shortage of the system (IsSystemShortage) stopped the check; the file
     *  is taken for neither sound nor damaged, and nothing is done to it. */
    enum VerifyOutcome { FILE_OK = 0, SALVAGED = 1, SALVAGE_FAILED = 2, NOT_VERIFIED = 3 };
    /** A recovery function: the environment, the file name, and where to say the shortage
     *  of the system that made it fail (0: none); true when it salvaged. */
    typedef bool (*RecoverFunc)(CDBEnv& env, const std::string& strFile, int* pnShortage);

    CDBEnv();
    ~CDBEnv();
    CDBEnv(const CDBEnv&) = delete;
    CDBEnv& operator=(const CDBEnv&) = delete;

    /** Opens the environment in the directory (database/ for its logs, db.log for the
     *  library's errors); true at once when it is open already. */
    bool Open(const boost::filesystem::path& pathEnv);
    /** The last Open failed for want of memory (the library then reports DB_RUNRECOVERY):
     *  no damage, so nothing of the directory is to be set aside. */
    bool OpenRanOutOfMemory() const { return fOpenRanOutOfMemory; }
    void Close();
    void EnvShutdown();
    /** Detaches every idle file; with fShutdown, when no file is in use, also closes the
     *  environment and deletes its log directory. */
    void Flush(bool fShutdown);
    void CloseFile(const std::string& strFile);
    /** Writes every change the logs hold to the files (a checkpoint), which is quick: the
     *  pages changed since the last one, at most the cache. Afterwards a file holds all its
     *  data, its pages still tied to the present logs. False, logged with the file's name and
     *  the error in *pnError, when the checkpoint failed (the changes stay in the logs). The
     *  caller holds cs_env. */
    bool WriteChangesToFiles(const std::string& strFile, int* pnError = nullptr) EXCLUSIVE_LOCKS_REQUIRED(cs_env);
    /** Checkpoints and resets the file's log sequence numbers (a missing file has none):
     *  afterwards it holds all its data without the logs. False, with the file kept in
     *  setFilesToReset, when it still needs them (the checkpoint or the reset failed, on a
     *  full disk for one; *pnError, when given, gets the library's result). The caller
     *  holds cs_env. */
    bool DetachFile(const std::string& strFile, int* pnError = nullptr) EXCLUSIVE_LOCKS_REQUIRED(cs_env);
    /** Renames a detached file over another in one step (durably); the caller holds
     *  cs_env and neither file has a handle. */
    bool ReplaceFile(const std::string& strFrom, const std::string& strTo) EXCLUSIVE_LOCKS_REQUIRED(cs_env);
    /** Verifies the file, salvaging it with recoverFunc when it is damaged; *pnShortage
     *  (when given) names the shortage of a NOT_VERIFIED file or a failed salvage. */
    VerifyOutcome VerifyFile(const std::string& strFile, RecoverFunc recoverFunc, int* pnShortage = nullptr);
    /**
     * Reads the records of a damaged file back. Ordinary mode answers false with no
     * records when the file does not verify; aggressive mode delivers what it can read and
     * answers whether the file verified.
     */
    bool Salvage(const std::string& strFile, bool fAggressive, std::vector<SalvagedRecord>& vRecords);
    /** One salvage dump of the file, every section of it; the library's result. */
    int SalvageDump(const std::string& strFile, SalvageMode mode, std::vector<SalvagedRecord>& vRecords);
    DbTxn* BeginTxn();
    /** Writes the log buffer to the log files and syncs them: every commit made so far is
     *  durable (recovery replays it). */
    void FlushLogToDisk();
    /** Removes log files no longer needed (after a rewrite that dropped secrets). */
    void RemoveUnneededLogs();
    /**
     * With no file in use: detaches every file, closes the environment and deletes its log
     * directory, as shutdown does, so that no record written before (a key before its
     * encryption) survives in a log or in the cache; the next handle opens a new
     * environment. Files whose writes are refused stay refused. False, with nothing
     * changed, while a file is in use.
     */
    bool RestartWithoutLogs();

    bool IsOpen() const { return fEnvOpen; }
    std::string GetEnvDir() const;
    /** Live handles of the file; 0 when it has none or no entry. */
    int GetUseCount(const std::string& strFile);
    /** Whether the file is known to the environment (an entry in mapFileUseCount). */
    bool IsAttached(const std::string& strFile);
    /**
     * Waits, polling every 100 ms with the lock released, until the file has no live
     * handle; then, holding cs_env, detaches and forgets the file and returns fn()'s
     * answer (nothing can reopen the file while fn runs). False, logged with the
     * operation's name, when the file stays busy beyond the limit (60 s): a caller that
     * holds a lock the handle's owner waits for must not hang.
     */
    template <typename Fn>
    bool RunOnIdleFile(const std::string& strFile, const char* pszOperation, Fn fn)
    {
        for (int64_t nWaited = 0;; nWaited += 100) {
            {
                LOCK(cs_env);
                if (GetUseCountLocked(strFile) == 0) {
                    DetachAndForget(strFile);
                    return fn();
                }
            }
            if (nWaited >= nIdleWaitLimitMillis) {
                LogIdleWaitGivenUp(strFile, pszOperation);
                return false;
            }
            SleepForIdleWait();
        }
    }
    /** The wait limit; tests shorten it. */
    void SetIdleWaitLimitMillis(int64_t nMillis) { nIdleWaitLimitMillis = nMillis; }
    /** Closes, detaches and forgets the file. The caller holds cs_env. */
    void DetachAndForget(const std::string& strFile) EXCLUSIVE_LOCKS_REQUIRED(cs_env);
    /** Live handles of one file; the flush thread tests its wallet file alone. */
    int GetUseCountLocked(const std::string& strFile) EXCLUSIVE_LOCKS_REQUIRED(cs_env);
    bool IsAttachedLocked(const std::string& strFile) EXCLUSIVE_LOCKS_REQUIRED(cs_env);
    /** The library environment; only valid while open. */
    DbEnv* GetDbEnv() { return pEnv; }

    /**
     * From now on every handle on the file refuses writes and erases (they answer false):
     * a file whose load ended fatally must stay as it is for a later salvage. Lasts until
     * the environment is shut down.
     */
    void RefuseWrites(const std::string& strFile);
    bool AreWritesRefused(const std::string& strFile);

    // Taken only by database handle operations and the environment's own; recursive. Its
    // place in the lock order (inside cs_main, cs_wallet and cs_keystore): doc/lockorder.md.
    CCriticalSection cs_env;

private:
    void ResetEnv();
    /** Resets every file of setFilesToReset that no handle holds; true when none is left. */
    bool ResetPendingFiles() EXCLUSIVE_LOCKS_REQUIRED(cs_env);
    void CloseErrorFile() EXCLUSIVE_LOCKS_REQUIRED(cs_env);
    static void LogIdleWaitGivenUp(const std::string& strFile, const char* pszOperation);
    static void SleepForIdleWait();

    std::atomic<bool> fEnvOpen;
    std::atomic<bool> fOpenRanOutOfMemory;
    std::string strEnvDir GUARDED_BY(cs_env);
    DbEnv* pEnv;
    /** db.log, where the library writes its error texts. */
    FILE* pErrorFile GUARDED_BY(cs_env);
    std::map<std::string, int> mapFileUseCount GUARDED_BY(cs_env);
    std::map<std::string, Db*> mapOpenDb GUARDED_BY(cs_env);
    std::set<std::string> setWritesRefused GUARDED_BY(cs_env);
    /**
     * Files whose pages may still point into the present logs: every file a handle opened
     * since its last reset, and every file the logs named when the environment opened
     * (recovery may have replayed records into a file that no handle of this run opens).
     * The logs may be removed only while it is empty: a file that points past the end of a
     * new log no longer verifies.
     */
    std::set<std::string> setFilesToReset GUARDED_BY(cs_env);
    /** The logs could not be asked which files they name: they are kept. */
    bool fLogsNameUnknownFiles GUARDED_BY(cs_env);
    std::atomic<int64_t> nIdleWaitLimitMillis;

    friend class CDB;
};

/**
 * The process's wallet database environment. Built before main with nothing but empty
 * maps (the library handle is made by the first open); opened by start-up or the first
 * handle, flushed twice at shutdown, shut down at exit (and by the tests between cases).
 * Guard: cs_env.
 */
extern CDBEnv walletDbEnv;

/**
 * Whether a library result is an error of the system's (an error number: no memory, no
 * space, no permission, ...) rather than a finding about the file. A file whose check or
 * salvage one stopped is neither damaged nor lost: it stays as it is.
 */
bool IsSystemShortage(int nResult);

/** Appends the records of every section of a salvage dump (the library's text form). */
void ParseSalvageDump(const WipedByteVector& vchDump, std::vector<SalvagedRecord>& vRecords);

/** The library's version text, for the log header. */
std::string BerkeleyDBVersion();

/** A handle on one wallet file, used by one thread for a burst of reads and writes. */
class CDB
{
public:
    /** Opens the file in mode "r", "r+", "cr+" or "w" (see the open-mode table); throws
     *  std::runtime_error on failure. An empty name gives a handle with no database. */
    explicit CDB(const std::string& strFilename, const char* pszMode = "r+");
    ~CDB() { Close(); }
    CDB(const CDB&) = delete;
    CDB& operator=(const CDB&) = delete;

    void Close();

    template <typename K, typename T>
    bool Read(const K& key, T& value)
    {
        if (!pdb)
            return false;
        CDataStream ssKey = KeyStream(key);
        Dbt datKey(ssKey.data(), ssKey.size());
        Dbt datValue;
        datValue.set_flags(DB_DBT_MALLOC);
        const int ret = pdb->get(activeTxn, &datKey, &datValue, 0);
        WipeMemory(datKey.get_data(), datKey.get_size());
        if (datValue.get_data() == nullptr)
            return false;
        bool fOk = ret == 0;
        try {
            CDataStream ssValue(static_cast<const char*>(datValue.get_data()),
                                static_cast<const char*>(datValue.get_data()) + datValue.get_size(), SER_TYPE_DISK,
                                WALLET_DB_STREAM_VERSION);
            ssValue >> value;
        } catch (const std::exception&) {
            fOk = false;
        }
        FreeDbt(datValue);
        return fOk;
    }

    template <typename K, typename T>
    bool Write(const K& key, const T& value, bool fOverwrite = true)
    {
        if (!pdb)
            return false;
        if (fReadOnlyMode)
            DbAssertFailed("!\"Write called on database in read-only mode\"");
        CDataStream ssKey = KeyStream(key);
        CDataStream ssValue(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
        // The value's own size: the stream's memory is wiped when it is freed.
        ssValue.reserve(GetSerializeSize(value, SER_TYPE_DISK, WALLET_DB_STREAM_VERSION));
        ssValue << value;
        return WriteRaw(ssKey, ssValue, fOverwrite);
    }

    template <typename K>
    bool Erase(const K& key)
    {
        if (!pdb)
            return false;
        if (fReadOnlyMode)
            DbAssertFailed("!\"Erase called on database in read-only mode\"");
        CDataStream ssKey = KeyStream(key);
        return EraseRaw(ssKey);
    }

    template <typename K>
    bool Exists(const K& key)
    {
        if (!pdb)
            return false;
        CDataStream ssKey = KeyStream(key);
        Dbt datKey(ssKey.data(), ssKey.size());
        const int ret = pdb->exists(activeTxn, &datKey, 0);
        WipeMemory(datKey.get_data(), datKey.get_size());
        return ret == 0;
    }

    /** A record key serialized for the file (1000 bytes reserved). */
    template <typename K>
    static CDataStream KeyStream(const K& key)
    {
        CDataStream ssKey(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
        ssKey.reserve(1000);
        ssKey << key;
        return ssKey;
    }

    /** Stores serialized bytes as they are (the salvage and the rewrite copy records). */
    bool WriteRaw(CDataStream& ssKey, CDataStream& ssValue, bool fOverwrite);
    bool EraseRaw(CDataStream& ssKey);

    Dbc* OpenCursor();
    /** 0 with both streams filled, a library error (DB_NOTFOUND at the end), or 99999 for
     *  a record without key or value. */
    int ReadCursorRecord(Dbc* pcursor, CDataStream& ssKey, CDataStream& ssValue, unsigned int fFlags = DB_NEXT);

    bool BeginTxn();
    bool CommitTxn();
    bool AbortTxn();
    bool HasTxn() const { return activeTxn != nullptr; }
    bool IsOpen() const { return pdb != nullptr; }

    /**
     * Rewrites the file through a copy, dropping the records whose key starts with the
     * prefix: the copy is made beside it (".rewrite"), detached from the logs, and renamed
     * over the original in one step, so a crash at any point leaves the whole data under
     * the file's name. The copy is written through a cache of its own (and the library's
     * freed memory is wiped): the environment's cache hands out pages with only their
     * headers cleared, and its pages of the original carry the bytes of dropped records in
     * their free space. False when the file stays busy for 60 s or a step fails.
     */
    static bool Rewrite(const std::string& strFile, const std::string& strKeyPrefix = std::string());

    /** Frees a library-allocated buffer after wiping it. */
    static void FreeDbt(Dbt& dbt);
    [[noreturn]] static void DbAssertFailed(const char* pszExpr);

protected:
    Db* pdb;
    std::string strFile;
    DbTxn* activeTxn;
    bool fReadOnlyMode;
    /** The file's writes are refused (CDBEnv::RefuseWrites); read when the handle opens. */
    bool fWritesRefused;
    /** A write or erase of this handle reached the library since it opened. */
    bool fWrote;

private:
    void FlushLog();
    /** Notes a write or erase that reached the library (its result 0) for the syncs. */
    void NoteWrite(int ret);
};

/** How the writes of a CDBSyncScope reach the disk. */
enum class DbSync {
    /** Synced before the scope ends: what the wallet hands out (keys, pool entries, its own
     *  transactions) must survive a power loss once the caller has it. */
    DURABLE,
    /** Left unsynced: writes derived from the chain or the memory pool (a transaction that
     *  pays the wallet, the best block). A power loss takes only the log's tail, so the
     *  best block on disk is never past a lost transaction, and the rescan of the next
     *  start brings it back (one from the memory pool once a block holds it). A kill of
     *  the process loses none of them either way. */
    RESCANNABLE,
};

/**
 * The wallet writes of a scope made durable together: a handle closed inside it does not
 * sync the log itself, and the end of the outermost scope syncs it once when a handle
 * wrote, so an operation that writes through several handles (a new address: its key, its
 * pool entry, its name) costs one sync. Inside a rescannable scope, nested ones included,
 * nothing is synced.
 */
class CDBSyncScope
{
public:
    explicit CDBSyncScope(DbSync sync = DbSync::DURABLE);
    ~CDBSyncScope();
    CDBSyncScope(const CDBSyncScope&) = delete;
    CDBSyncScope& operator=(const CDBSyncScope&) = delete;

    /** Syncs now what this thread's open scopes wrote and have not synced: before what
     *  they wrote is handed to others (a transaction to the memory pool and the peers). */
    static void SyncNow();

private:
    const DbSync sync;
};

/** Test hooks inside Rewrite and Recover: a crash test stops the process at a named
 *  point. Null (the default, which the tests between cases restore) does nothing. */
typedef void (*DbTestHook)(const char* pszPoint);
void SetDbTestHook(DbTestHook hook);
void RunDbTestHook(const char* pszPoint);

/** Names of the files a rewrite or a salvage makes beside the wallet file while it works. */
std::string RewriteCopyName(const std::string& strFile);
std::string SalvageTempName(const std::string& strFile);

#endif // ZELQUENT_WALLET_DB_H
