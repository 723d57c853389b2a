#ifndef ZELQUENT_FILEUTIL_H
#define ZELQUENT_FILEUTIL_H

#include <cstdint>
#include <cstdio>
#include <ostream>

#include <boost/filesystem/path.hpp>

#include "textformat.h"

/** A file-system path as a formatter argument: quoted, with "&" escaping '"' and '&'. */
template <>
struct textformat::ArgKind<boost::filesystem::path> : textformat::NoIntegerValue<boost::filesystem::path> {
    static void Write(std::ostream& out, const char*, const boost::filesystem::path& path);
};

/** Renames, replacing an existing file of the target name; true on success. */
bool RenameReplacingFile(const boost::filesystem::path& src, const boost::filesystem::path& dest);

/** True when it made the directory, false when it already is one; other failures throw. */
bool TryCreateDirectory(const boost::filesystem::path& p);

/** Flushes the stream, then the system's buffers to the device. False (logged) on error. */
bool CommitFileToDisk(FILE* file);

/** Sets the file's size to exactly nLength bytes; true on success. */
bool TruncateFileTo(FILE* file, int64_t nLength);

/**
 * Makes room for a record: the file grows to at least offset + length bytes (summed in
 * 64 bits). Never cuts data already there. False (logged) on error.
 */
bool ReserveFileRange(FILE* file, unsigned int offset, unsigned int length);

/** The system's folder for temporary files. */
boost::filesystem::path GetTempFolderPath();

/** Raises the descriptor limit toward nWanted where allowed; returns the limit in force. */
int EnsureFileDescriptorLimit(int nWanted);

#endif // ZELQUENT_FILEUTIL_H
