#ifndef ZELQUENT_DATABASEFAILURE_H
#define ZELQUENT_DATABASEFAILURE_H

// What the user is told when a database of the node, or its block files, cannot be used.
// An obstacle of the file system (a file or directory that cannot be read or written, or
// that is of the wrong type) names the path and the system's reason: a rebuild would fail
// the same way, and nothing may be moved aside for it. Anything else is damage, which
// names the database and -reindex, the step that rebuilds it.

#include <string>

#include <boost/filesystem/path.hpp>

class leveldb_error;

/** The path that stands in the way, why, and whether writing (else reading) it fails. */
struct FileSystemObstacle {
    boost::filesystem::path path;
    std::string strReason;
    bool fWrite = false;
};

/**
 * The first obstacle to using the LevelDB database in the directory: the path is no
 * directory, or cannot be listed or written (a file made and removed there), or a file of
 * the database (CURRENT, LOCK, LOG, MANIFEST-*, *.log, *.ldb, *.sst) is no regular file
 * or cannot be opened (LOCK for writing as well). False when there is none; a missing
 * directory is none (the open makes it).
 */
bool FindDatabaseObstacle(const boost::filesystem::path& pathDb, FileSystemObstacle& obstacle);
/** The same for the directory of the block files, whose blk and rev files must open for
 *  reading. */
bool FindBlockFilesObstacle(const boost::filesystem::path& pathBlocks, FileSystemObstacle& obstacle);

/** "zerocoin database" and so on, by the directory's name; "database" for any other. */
std::string DatabaseTitle(const boost::filesystem::path& pathDb);
/** "Cannot read <path> (<reason>): the <what> cannot be opened there. Check its
 *  permissions and the file system." ("write to" for a write). */
std::string FileSystemObstacleText(const FileSystemObstacle& obstacle, const std::string& strWhat);
/**
 * The one message for a failure of a database: its file system's obstacle when it has
 * one, else the damage and -reindex (for the spork database, which a start moves aside:
 * a restart). A failure that names no database says so generically.
 */
std::string DatabaseFailureText(const leveldb_error& e);

#endif // ZELQUENT_DATABASEFAILURE_H
