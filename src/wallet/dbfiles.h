#ifndef ZELQUENT_WALLET_DBFILES_H
#define ZELQUENT_WALLET_DBFILES_H

// File steps of the wallet's storage, made for files that hold keys: everything is the
// owner's alone (files 0600, directories 0700), copies reach the disk before they take a
// name, and a rename is made durable by syncing its directory.

#include <cstdio>
#include <string>

#include <boost/filesystem/path.hpp>

/** Makes the directory (0700) when it is missing; an existing one is left as it is. */
void CreatePrivateDirectory(const boost::filesystem::path& path);
/** Opens the file for appending, creating it 0600; never through a symbolic link. Null on
 *  failure. */
FILE* OpenPrivateAppendFile(const boost::filesystem::path& path);
/** Writes the directory's entries to the disk. */
bool SyncDirectory(const boost::filesystem::path& pathDir);
/** Renames (replacing a file, or a symbolic link itself, at the target) and syncs the
 *  target's directory; strError gets the system's text on failure. */
bool RenameDurably(const boost::filesystem::path& pathFrom, const boost::filesystem::path& pathTo,
                   std::string& strError);
/**
 * Copies the file: into a new temporary file beside the destination (created
 * exclusively, never through a symbolic link, 0600), synced, then renamed over the
 * destination, so the destination is either the old file or the whole copy and a link
 * there is replaced, not followed. strError gets the system's text on failure.
 */
bool CopyFileDurably(const boost::filesystem::path& pathFrom, const boost::filesystem::path& pathTo,
                     std::string& strError);

#endif // ZELQUENT_WALLET_DBFILES_H
