#ifndef ZELQUENT_CHECKSUMFILE_H
#define ZELQUENT_CHECKSUMFILE_H

// The envelope that peers.dat and banlist.dat share, and the way both are replaced.
//
// File layout: the active network's 4-byte message start, the payload, then the 32-byte
// double SHA-256 of everything before it. A reader refuses a file whose checksum or
// magic does not match.
//
// Writing never touches the old file: the bytes go to a new temporary file beside it
// (created exclusively, so neither a leftover nor a symbolic link is ever followed),
// which is flushed to the device and then renamed over the old one. A failure at any step
// leaves the old file as it was and removes the temporary one.

#include "streams.h"

#include <cstdio>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

/** The file-system steps of a replacing write; tests fail each in turn. */
class CFileReplaceSteps
{
public:
    virtual ~CFileReplaceSteps() = default;
    /** A new file, readable and writable by the owner only; fails when anything is at path. */
    virtual bool Create(const boost::filesystem::path& path, FILE** pfile);
    virtual bool Write(FILE* file, const char* pch, size_t n);
    /** Flushes the stream and the system's buffers to the device. */
    virtual bool Commit(FILE* file);
    virtual bool Close(FILE* file);
    virtual bool Rename(const boost::filesystem::path& from, const boost::filesystem::path& to);
};

/** The real steps. */
CFileReplaceSteps& SystemFileSteps();

/**
 * A stream of disk type at the client version that starts with the active network's
 * message start: the payload is written after it.
 */
CDataStream BeginEnvelope();

/**
 * Appends the checksum to ssFile and puts its bytes in place of path through a temporary
 * file "<path>.<4 hex digits>". Failures are logged as "ERROR: Write<sep> ..." with the
 * file's separator (" :" or ":") and give false.
 */
bool WriteEnvelopeFile(const boost::filesystem::path& path, CDataStream& ssFile, const char* pszSep,
                       CFileReplaceSteps& steps);

/** Why a file was refused; the texts are those of the log lines. */
enum class EnvelopeResult { OK, SHORT, CHECKSUM, MAGIC };

/**
 * Checks a whole file's bytes: the last 32 must be the double SHA-256 of the rest, which
 * must begin with the active network's message start. On OK ssPayload holds the bytes
 * after the message start.
 */
EnvelopeResult OpenEnvelope(const std::vector<char>& vchFile, CDataStream& ssPayload);

/** OpenEnvelope's refusal logged as "ERROR: Read<sep> ..."; false unless OK. */
bool CheckEnvelope(EnvelopeResult result, const char* pszSep);

/** The whole file; false (logged as "Failed to open file") when it cannot be read. */
bool ReadWholeFile(const boost::filesystem::path& path, std::vector<char>& vchFile, const char* pszSep);

#endif // ZELQUENT_CHECKSUMFILE_H
