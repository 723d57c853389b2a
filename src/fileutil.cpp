/*
 * Wraps file operations on paths and open streams, and writes paths quoted for the formatter. The
 * functions that take a FILE share one order: stdio's buffer is flushed first and the descriptor
 * used after, since system calls cannot see bytes still held in that buffer.
 */
#include "fileutil.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <boost/filesystem/operations.hpp>

#include "compat/fdlimit.h"
#include "compat/fileops.h"
#include "logging.h"

void textformat::ArgKind<boost::filesystem::path>::Write(std::ostream& out, const char*,
                                                       const boost::filesystem::path& path)
{
    const std::string& strNative = path.string();
    std::string strQuoted;
    strQuoted.reserve(strNative.size() + 2);
    strQuoted += '"';
    for (const char c : strNative) {
        // The path a"b&c comes out as "a&"b&&c", so a quote inside the path cannot be taken for
        // the closing one.
        if (c == '"' || c == '&') strQuoted += '&';
        strQuoted += c;
    }
    strQuoted += '"';
    out << strQuoted;
}

bool RenameReplacingFile(const boost::filesystem::path& src, const boost::filesystem::path& dest)
{
    // POSIX rename replaces the target atomically.
    return std::rename(src.c_str(), dest.c_str()) == 0;
}

bool TryCreateDirectory(const boost::filesystem::path& p)
{
    // Only the last component is created; a missing parent is a failure and throws.
    return boost::filesystem::create_directory(p);
}

bool CommitFileToDisk(FILE* file)
{
    if (std::fflush(file) != 0)
        return LogError("%s: fflush failed: %s", "CommitFileToDisk", std::strerror(errno));
    // The error number is the return value here, so it is nErr and not errno that goes to
    // strerror.
    const int nErr = CompatSyncFile(fileno(file));
    if (nErr != 0)
        return LogError("%s: fsync failed: %s", "CommitFileToDisk", std::strerror(nErr));
    return true;
}

bool TruncateFileTo(FILE* file, int64_t nLength)
{
    // Must precede the cast below, which would turn -1 into 18446744073709551615.
    if (nLength < 0)
        return false;
    // Buffered bytes past the new end would otherwise land after the cut.
    if (std::fflush(file) != 0)
        return false;
    return CompatSetFileSize(fileno(file), static_cast<uint64_t>(nLength)) == 0;
}

bool ReserveFileRange(FILE* file, unsigned int offset, unsigned int length)
{
    // Widening comes before the addition: 4294967295 + 1 gives 4294967296, where 32-bit unsigned
    // arithmetic would wrap to 0.
    const uint64_t nEnd = static_cast<uint64_t>(offset) + length;
    if (std::fflush(file) != 0)
        return LogError("%s: fflush failed: %s", "ReserveFileRange", std::strerror(errno));
    const int nErr = CompatGrowFile(fileno(file), nEnd);
    if (nErr != 0)
        return LogError("%s: cannot grow file to %u bytes: %s", "ReserveFileRange", nEnd, std::strerror(nErr));
    return true;
}

boost::filesystem::path GetTempFolderPath()
{
    return boost::filesystem::temp_directory_path();
}

int EnsureFileDescriptorLimit(int nWanted)
{
    const int nLimit = CompatRaiseFileDescriptorLimit(nWanted);
    // The limit can always be read on Linux; keep the old fixed figure as a fallback.
    return nLimit < 0 ? 2048 : nLimit;
}
