#include "leveldbwrapper.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include <leveldb/cache.h>
#include <leveldb/env.h>
#include <leveldb/filter_policy.h>
#include <leveldb/helpers/memenv.h>

#include <boost/filesystem/operations.hpp>

#include "fileutil.h"
#include "logging.h"

namespace {

std::atomic<leveldb::Env*> penvForTests{nullptr};

leveldb::Options BuildOptions(size_t nCacheSize)
{
    leveldb::Options options;
    options.block_cache = leveldb::NewLRUCache(nCacheSize >> 1);
    // Up to two write buffers may be held in memory simultaneously.
    options.write_buffer_size = nCacheSize >> 2;
    options.filter_policy = leveldb::NewBloomFilterPolicy(10);
    options.compression = leveldb::kNoCompression;
    options.max_open_files = 64;
    options.paranoid_checks = true;
    options.create_if_missing = true;
    return options;
}

/**
 * Whether the directory holds records (a table, or a log with writes in it) but no CURRENT
 * file. LevelDB would take it for a new database and delete the tables as obsolete: the
 * records would be lost without a word.
 */
bool HoldsRecordsWithoutCurrentFile(const boost::filesystem::path& path)
{
    namespace fs = boost::filesystem;
    boost::system::error_code ec;
    if (!fs::is_directory(path, ec) || fs::exists(path / "CURRENT", ec))
        return false;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string strExtension = it->path().extension().string();
        if (strExtension == ".ldb" || strExtension == ".sst" ||
            (strExtension == ".log" && fs::file_size(it->path(), ec) > 0 && !ec))
            return true;
    }
    return false;
}

/**
 * Out of memory is no damage of the database (LevelDB reports a table it could not map or
 * read into memory as an I/O error with the system's text): it is thrown as std::bad_alloc,
 * which start-up reports as such, so that no rebuild is offered for it.
 */
void ThrowIfOutOfMemory(const leveldb::Status& status)
{
    const std::string strNoMemory = std::string(": ") + std::strerror(ENOMEM);
    const std::string strStatus = status.ToString();
    if (status.IsIOError() && strStatus.size() >= strNoMemory.size() &&
        strStatus.compare(strStatus.size() - strNoMemory.size(), strNoMemory.size(), strNoMemory) == 0)
        throw std::bad_alloc();
}

} // namespace

void CLevelDBWrapper::SetEnvironmentForTests(leveldb::Env* env)
{
    penvForTests.store(env);
}

void CLevelDBWrapper::HandleError(const leveldb::Status& status, const boost::filesystem::path& pathDatabase,
                                  bool fOpening)
{
    if (status.ok())
        return;
    const std::string strStatus = status.ToString();
    LogFormatted("%s\n", strStatus);
    ThrowIfOutOfMemory(status);
    const char* pszWhat = status.IsCorruption() ? "Database corrupted"
                          : status.IsIOError()  ? "Database I/O error"
                          : status.IsNotFound() ? "Database entry missing"
                                                : "Unknown database error";
    throw leveldb_error(pszWhat, pathDatabase, strStatus, fOpening);
}

void CLevelDBWrapper::CheckStatus(const leveldb::Status& status, bool fOpening) const
{
    HandleError(status, pathDatabase, fOpening);
}

CLevelDBWrapper::CLevelDBWrapper(const boost::filesystem::path& path, size_t nCacheSize, bool fMemory, bool fWipe)
    : penv(nullptr), pdb(nullptr), pathDatabase(fMemory ? boost::filesystem::path() : path)
{
    if (!fMemory && !fWipe && HoldsRecordsWithoutCurrentFile(path)) {
        LogFormatted("%s holds database records but no CURRENT file\n", path.string());
        throw leveldb_error("Database corrupted", pathDatabase, "Corruption: records but no CURRENT file", true);
    }
    readoptions.verify_checksums = true;
    iteroptions.verify_checksums = true;
    iteroptions.fill_cache = false;
    syncoptions.sync = true;
    options = BuildOptions(nCacheSize);
    if (fMemory) {
        penv = leveldb::NewMemEnv(leveldb::Env::Default());
        options.env = penv;
    } else {
        if (leveldb::Env* env = penvForTests.load())
            options.env = env;
        if (fWipe) {
            LogFormatted("Wiping LevelDB in %s\n", path.string());
            leveldb::DestroyDB(path.string(), options);
        }
        // A real problem with the directory surfaces when the database is opened.
        try {
            TryCreateDirectory(path);
        } catch (const std::exception&) {
        }
        LogFormatted("Opening LevelDB in %s\n", path.string());
    }
    leveldb::Status status = leveldb::DB::Open(options, path.string(), &pdb);
    try {
        CheckStatus(status, true);
    } catch (...) {
        // The destructor does not run for a failed constructor.
        delete options.filter_policy;
        delete options.block_cache;
        delete penv;
        throw;
    }
    LogFormatted("Opened LevelDB successfully\n");
}

CLevelDBWrapper::~CLevelDBWrapper()
{
    delete pdb;
    pdb = nullptr;
    delete options.filter_policy;
    options.filter_policy = nullptr;
    delete options.block_cache;
    options.block_cache = nullptr;
    delete penv;
    options.env = nullptr;
}

bool CLevelDBWrapper::ReadRaw(const CDataStream& ssKey, std::string& strValue) const
{
    leveldb::Status status = pdb->Get(readoptions, leveldb::Slice(ssKey.data(), ssKey.size()), &strValue);
    if (status.ok())
        return true;
    if (status.IsNotFound())
        return false;
    LogFormatted("LevelDB read failure: %s\n", status.ToString());
    CheckStatus(status);
    return false; // not reached: CheckStatus throws for every failed status
}

bool CLevelDBWrapper::WriteBatch(CLevelDBBatch& batch, bool fSync)
{
    CheckStatus(pdb->Write(fSync ? syncoptions : writeoptions, &batch.batch));
    return true;
}

bool CLevelDBWrapper::Sync()
{
    CLevelDBBatch batch;
    return WriteBatch(batch, true);
}

leveldb::Iterator* CLevelDBWrapper::NewIterator() const
{
    return pdb->NewIterator(iteroptions);
}

bool ScanEndedCleanly(const leveldb::Iterator& it, const char* pszScan)
{
    const leveldb::Status status = it.status();
    if (status.ok())
        return true;
    LogError("%s : Deserialize or I/O error - %s", pszScan, status.ToString());
    ThrowIfOutOfMemory(status);
    return false;
}
