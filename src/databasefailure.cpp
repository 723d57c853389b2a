/*
 * Turns a database failure into a message the user can act on. DatabaseFailureText first lets
 * FindDatabaseObstacle test the directory, since a permission or file system problem calls for a
 * different remedy than damaged data; only without an obstacle does it advise a restart or a
 * reindex. FindObstacle does the testing for both database and block directories, with a callback
 * choosing the files that matter. The checks touch the disk: they create and remove a probe file.
 */
#include "databasefailure.h"

#include "leveldbwrapper.h"
#include "textformat.h"
#include "ui_interface.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace {

// Always returns true, so that a check can fill in the obstacle and report it in one return
// statement.
bool Obstacle(FileSystemObstacle& obstacle, const fs::path& path, const std::string& strReason, bool fWrite)
{
    obstacle.path = path;
    obstacle.strReason = strReason;
    obstacle.fWrite = fWrite;
    return true;
}

/** The directory is one, can be listed and takes a new file; then each file fnOwn names
 *  (answering whether it must open for writing too) is a regular file that opens. */
bool FindObstacle(const fs::path& pathDir, const std::function<bool(const std::string&, bool&)>& fnOwn,
                  FileSystemObstacle& obstacle)
{
    boost::system::error_code ec;
    const fs::file_status status = fs::status(pathDir, ec);
    // Tested before ec, because a missing path may set ec as well. A directory that does not exist
    // yet is no obstacle.
    if (status.type() == fs::file_not_found)
        return false;
    if (ec)
        return Obstacle(obstacle, pathDir, ec.message(), false);
    if (status.type() != fs::directory_file)
        return Obstacle(obstacle, pathDir, std::strerror(ENOTDIR), true);
    // Creating a file is the real test of write access; permission bits alone would miss a
    // read-only mount, for example. Neither callback below claims this name.
    const fs::path pathProbe = pathDir / ".writable";
    FILE* probe = std::fopen(pathProbe.string().c_str(), "wb");
    if (probe == nullptr)
        return Obstacle(obstacle, pathDir, std::strerror(errno), true);
    const bool fWritten = std::fputc('1', probe) != EOF && std::fclose(probe) == 0;
    // Saved at once, since the removal that follows can overwrite errno.
    const int nWriteError = errno;
    fs::remove(pathProbe, ec);
    if (!fWritten)
        return Obstacle(obstacle, pathDir, std::strerror(nWriteError), true);
    for (fs::directory_iterator it(pathDir, ec), end; it != end; it.increment(ec)) {
        if (ec)
            break;
        bool fWrite = false;
        // Files the callback does not claim are ignored, so a stray unreadable file causes no
        // report.
        if (!fnOwn(it->path().filename().string(), fWrite))
            continue;
        // symlink_status does not follow links, so a symbolic link counts as not a regular file
        // even when its target is one. The type is settled before fopen, which could block on a
        // FIFO.
        const fs::file_status entry = fs::symlink_status(it->path(), ec);
        if (entry.type() == fs::directory_file)
            return Obstacle(obstacle, it->path(), std::strerror(EISDIR), false);
        if (entry.type() != fs::regular_file)
            return Obstacle(obstacle, it->path(), "not a regular file", false);
        // "r+b" asks for write access without truncating; "wb" would empty the file under test.
        FILE* file = std::fopen(it->path().string().c_str(), fWrite ? "r+b" : "rb");
        if (file == nullptr)
            return Obstacle(obstacle, it->path(), std::strerror(errno), fWrite);
        std::fclose(file);
    }
    // Reached with an error when the listing could not be started or broke off, so a partly listed
    // directory is not taken for a good one.
    if (ec)
        return Obstacle(obstacle, pathDir, ec.message(), false);
    return false;
}

bool HasSuffix(const std::string& str, const char* pszSuffix)
{
    const size_t n = std::strlen(pszSuffix);
    // The length test must come first: for a string shorter than the suffix, str.size() - n would
    // wrap around and compare would throw.
    return str.size() >= n && str.compare(str.size() - n, n, pszSuffix) == 0;
}

} // namespace

bool FindDatabaseObstacle(const fs::path& pathDb, FileSystemObstacle& obstacle)
{
    return FindObstacle(pathDb,
                        [](const std::string& strName, bool& fWrite) {
                            // LOCK is the one file here that must also open for writing; the
                            // others only need to be readable.
                            fWrite = strName == "LOCK";
                            // Covers LevelDB's own file names. Comparing the first 9 characters is
                            // fine for shorter names too: they simply do not match.
                            return strName == "CURRENT" || strName == "LOCK" || strName == "LOG" ||
                                   strName == "LOG.old" || strName.compare(0, 9, "MANIFEST-") == 0 ||
                                   HasSuffix(strName, ".log") || HasSuffix(strName, ".ldb") ||
                                   HasSuffix(strName, ".sst");
                        },
                        obstacle);
}

bool FindBlockFilesObstacle(const fs::path& pathBlocks, FileSystemObstacle& obstacle)
{
    return FindObstacle(pathBlocks,
                        [](const std::string& strName, bool& fWrite) {
                            fWrite = false;
                            // Both ends must match: "blk00000.dat" and "rev00000.dat" are checked,
                            // "blk00000.tmp" is not.
                            return (strName.compare(0, 3, "blk") == 0 || strName.compare(0, 3, "rev") == 0) &&
                                   HasSuffix(strName, ".dat");
                        },
                        obstacle);
}

std::string DatabaseTitle(const fs::path& pathDb)
{
    // Only the last path component decides, and it must match exactly; other names get the general
    // title.
    const std::string strName = pathDb.filename().string();
    if (strName == "chainstate")
        return TranslateText("chain state database");
    if (strName == "index")
        return TranslateText("block index database");
    if (strName == "zerocoin")
        return TranslateText("zerocoin database");
    if (strName == "sporks")
        return TranslateText("spork database");
    return TranslateText("database");
}

std::string FileSystemObstacleText(const FileSystemObstacle& obstacle, const std::string& strWhat)
{
    // Both texts take path, reason and title in this order, so a translation has to keep the three
    // placeholders in place.
    return FormatToString(obstacle.fWrite ? TranslateText("Cannot write to %s (%s): the %s cannot be opened there. "
                                                          "Check its permissions and the file system.")
                                          : TranslateText("Cannot read %s (%s): the %s cannot be opened there. "
                                                          "Check its permissions and the file system."),
                          obstacle.path.string(), obstacle.strReason, strWhat);
}

std::string DatabaseFailureText(const leveldb_error& e)
{
    const fs::path& pathDb = e.Database();
    // Without a path there is no directory to examine and no title to derive, so only the error's
    // own text is given.
    if (pathDb.empty())
        return FormatToString(TranslateText("Error reading a database: %s"), e.what());
    FileSystemObstacle obstacle;
    // Looks at the directory as it is now, after the failure; an obstacle found here takes
    // precedence over the advice below.
    if (FindDatabaseObstacle(pathDb, obstacle))
        return FileSystemObstacleText(obstacle, DatabaseTitle(pathDb));
    // Comes before the general case because -reindex is not the remedy for this database. It
    // applies whether or not the error arose while opening.
    if (pathDb.filename() == "sporks")
        return FormatToString(TranslateText("The %s %s is damaged (%s); restart: a start moves it aside, and the "
                                            "sporks are learned again from the peers"),
                              DatabaseTitle(pathDb), pathDb.string(), e.what());
    return FormatToString(e.IsOpening() ? TranslateText("Error opening the %s %s: %s; start with -reindex to rebuild it")
                                        : TranslateText("The %s %s is damaged (%s); start with -reindex to rebuild it"),
                          DatabaseTitle(pathDb), pathDb.string(), e.what());
}
