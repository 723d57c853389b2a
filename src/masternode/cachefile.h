#ifndef ZELQUENT_MASTERNODE_CACHEFILE_H
#define ZELQUENT_MASTERNODE_CACHEFILE_H

// The cache files of the masternode network (mncache.dat, mnpayments.dat): the magic text
// as a serialized string, the active network's 4-byte message start, the object (disk
// serialization at the client version), then the double SHA-256 of everything before it.
// A reader ignores bytes between the object and the checksum.
//
// A file is replaced through a temporary file beside it, flushed to the device and then
// renamed over the old one, so a crash leaves the old file or the new one. A dump finds
// the old file first: one the read refuses (truncated, checksum, magic, network) is
// renamed aside to "<name>.bad", once per refusal, and a fresh file is written.
//
// The object type T has Serialize and Unserialize, Clear() and ToString(); its
// CacheFileObject<T> names it in the log, bounds the file's size (a larger one is refused
// unread) and runs its clean-up after a load.
//
// Log texts: a refusal is "Error reading <name>: " and the detail of RefusalDetail; a
// missing file the object's strMissing; the dump ends with "<strDumpName> dump finished".

#include "clientversion.h"
#include "logging.h"
#include "streams.h"
#include "utiltime.h"

#include <exception>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

enum class CacheReadResult {
    ReadOk = 0,
    ReadNoFile = 1,
    ReadTruncated = 2,
    ReadChecksumMismatch = 3,
    ReadWrongMagicText = 4,
    ReadWrongNetwork = 5,
    ReadBadPayload = 6,
};

/** Per object type: strName ("Masternode payments manager"), strMissing (the line for a
 *  missing file), strDumpName ("Masternode payments"), nMaxFileBytes and CleanUp(T&). */
template <typename T>
struct CacheFileObject;

namespace cachefile_detail
{
/** The frame check up to the object: on ReadOk ssObject is positioned at the object. A
 *  magic text that cannot be parsed gives ReadBadPayload; a file that is not a regular
 *  one of at most nMaxFileBytes gives ReadNoFile. Logs each refusal. */
CacheReadResult OpenCacheFrame(const boost::filesystem::path& path, uint64_t nMaxFileBytes, const std::string& strMagic,
                               const std::string& strMagicError, CDataStream& ssObject);
/** The magic text and the message start, ready for the object. */
CDataStream BeginCacheFrame(const std::string& strMagic);
/** Appends the checksum and replaces the file. */
bool WriteCacheFrame(const boost::filesystem::path& path, CDataStream& ssFile);
/** Renames a refused file to "<name>.bad" (replacing an older one). */
void MoveAside(const boost::filesystem::path& path);
bool IsRefusedFormat(CacheReadResult result);
/** What follows "Error reading <name>: " for a refusal other than a missing file. */
const char* RefusalDetail(CacheReadResult result);
} // namespace cachefile_detail

template <typename T>
class CCacheFile
{
public:
    /** The file of that name in the network's data directory. */
    CCacheFile(const std::string& strFilenameIn, const std::string& strMagicIn, const std::string& strMagicErrorIn);
    CCacheFile(const boost::filesystem::path& pathIn, const std::string& strFilenameIn, const std::string& strMagicIn,
               const std::string& strMagicErrorIn)
        : path(pathIn), strFilename(strFilenameIn), strMagic(strMagicIn), strMagicError(strMagicErrorIn)
    {
    }

    const boost::filesystem::path& GetPath() const { return path; }

    bool Write(const T& obj) const
    {
        const int64_t nStart = GetTimeMilliseconds();
        CDataStream ss = cachefile_detail::BeginCacheFrame(strMagic);
        try {
            ss << obj;
        } catch (const std::exception& e) {
            return LogError("%s : Serialize or I/O error - %s", "Write", e.what());
        }
        if (!cachefile_detail::WriteCacheFrame(path, ss))
            return false;
        LogIfCategory("masternode", "Written info to %s  %dms\n", strFilename, GetTimeMilliseconds() - nStart);
        LogIfCategory("masternode", "  %s\n", obj.ToString());
        return true;
    }

    /** Fills obj from the file (emptied after ReadBadPayload, untouched after the other
     *  refusals); unless fDryRun the object's clean-up runs after a load. */
    CacheReadResult Read(T& obj, bool fDryRun = false) const
    {
        const int64_t nStart = GetTimeMilliseconds();
        CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
        const CacheReadResult result =
            cachefile_detail::OpenCacheFrame(path, CacheFileObject<T>::nMaxFileBytes, strMagic, strMagicError, ss);
        if (result == CacheReadResult::ReadBadPayload)
            obj.Clear();
        if (result != CacheReadResult::ReadOk)
            return result;
        try {
            ss >> obj;
        } catch (const std::exception& e) {
            obj.Clear();
            LogError("%s : Deserialize or I/O error - %s", "Read", e.what());
            return CacheReadResult::ReadBadPayload;
        }
        LogIfCategory("masternode", "Loaded info from %s  %dms\n", strFilename, GetTimeMilliseconds() - nStart);
        LogIfCategory("masternode", "  %s\n", obj.ToString());
        if (!fDryRun) {
            LogIfCategory("masternode", "%s - cleaning....\n", CacheFileObject<T>::strName);
            CacheFileObject<T>::CleanUp(obj);
            LogIfCategory("masternode", "%s - result:\n", CacheFileObject<T>::strName);
            LogIfCategory("masternode", "  %s\n", obj.ToString());
        }
        return CacheReadResult::ReadOk;
    }

    /** Start-up: Read with the clean-up; a refusal is logged whatever the categories. */
    CacheReadResult Load(T& obj) const
    {
        const CacheReadResult result = Read(obj);
        if (result == CacheReadResult::ReadNoFile)
            LogFormatted("%s", CacheFileObject<T>::strMissing);
        else if (result != CacheReadResult::ReadOk)
            LogFormatted("Error reading %s: %s", strFilename, cachefile_detail::RefusalDetail(result));
        return result;
    }

    /** Verify, then write the live object: a missing or unparsable file is (re)written; a
     *  refused one is moved aside first. */
    bool Dump(const T& obj) const
    {
        const int64_t nStart = GetTimeMilliseconds();
        LogIfCategory("masternode", "Verifying %s format...\n", strFilename);
        T fresh;
        const CacheReadResult result = Read(fresh, true);
        if (result == CacheReadResult::ReadNoFile)
            LogIfCategory("masternode", "%s", CacheFileObject<T>::strMissing);
        else if (result != CacheReadResult::ReadOk)
            LogIfCategory("masternode", "Error reading %s: %s", strFilename, cachefile_detail::RefusalDetail(result));
        if (cachefile_detail::IsRefusedFormat(result)) {
            cachefile_detail::MoveAside(path);
            LogIfCategory("masternode", "%s moved aside to %s.bad\n", strFilename, strFilename);
        }
        LogIfCategory("masternode", "Writting info to %s...\n", strFilename);
        const bool fWritten = Write(obj);
        LogIfCategory("masternode", "%s dump finished  %dms\n", CacheFileObject<T>::strDumpName,
                      GetTimeMilliseconds() - nStart);
        return fWritten;
    }

private:
    boost::filesystem::path path;
    std::string strFilename;
    std::string strMagic;
    std::string strMagicError;
};

/** The network data directory's path of a file (kept out of the template's header). */
boost::filesystem::path CacheFilePath(const std::string& strFilename);

template <typename T>
CCacheFile<T>::CCacheFile(const std::string& strFilenameIn, const std::string& strMagicIn,
                          const std::string& strMagicErrorIn)
    : CCacheFile(CacheFilePath(strFilenameIn), strFilenameIn, strMagicIn, strMagicErrorIn)
{
}

#endif // ZELQUENT_MASTERNODE_CACHEFILE_H
