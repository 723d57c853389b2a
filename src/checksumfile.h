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

#include "hash.h"
#include "streams.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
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
 * The replacing write as a stream: what is written is hashed and goes through a fixed
 * buffer to a temporary file "<path>.<4 hex digits>"; Commit appends the 32-byte double
 * SHA-256 of it all and puts the file in place of path. A large image is thus never held
 * whole in memory. A writer destroyed uncommitted (a serialization that threw) or whose
 * Commit fails removes the temporary file. Failures are logged as "ERROR: Write<sep> ..."
 * with the file's separator (" :" or ":").
 */
class CChecksumFileWriter
{
public:
    CChecksumFileWriter(const boost::filesystem::path& pathIn, const char* pszSepIn, CFileReplaceSteps& stepsIn,
                        int nTypeIn, int nVersionIn);
    ~CChecksumFileWriter();
    CChecksumFileWriter(const CChecksumFileWriter&) = delete;
    CChecksumFileWriter& operator=(const CChecksumFileWriter&) = delete;

    /** Creates the temporary file; false when no free name could be created. */
    bool Open();
    /** Flushes the file to the device, closes it and renames it over path; once. */
    bool Commit();

    int GetType() const { return nType; }
    int GetVersion() const { return nVersion; }

    // A failed file write is remembered and reported by Commit; the bytes after it are
    // dropped.
    void write(const char* pch, size_t n)
    {
        if (n <= vchBuffer.size() - nBuffered) {
            if (n != 0)
                std::memcpy(vchBuffer.data() + nBuffered, pch, n);
            nBuffered += n;
        } else {
            WriteLarge(pch, n);
        }
    }

    template <typename T>
    CChecksumFileWriter& operator<<(const T& obj)
    {
        ::Serialize(*this, obj);
        return *this;
    }

private:
    const boost::filesystem::path path;
    boost::filesystem::path pathTmp;
    const char* const pszSep;
    CFileReplaceSteps& steps;
    const int nType;
    const int nVersion;
    FILE* file = nullptr; // the open temporary file
    bool fWriteFailed = false;
    CHash256 hasher;            // over every byte passed on from the buffer
    std::vector<char> vchBuffer; // its first nBuffered bytes are not hashed or written yet
    size_t nBuffered = 0;

    void WriteLarge(const char* pch, size_t n);
    void Flush();
    void WriteToFile(const char* pch, size_t n);
};

/**
 * A stream of disk type at the client version that starts with the active network's
 * message start: the payload is written after it.
 */
CDataStream BeginEnvelope();

/** ssFile's bytes and their checksum put in place of path through a CChecksumFileWriter. */
bool WriteEnvelopeFile(const boost::filesystem::path& path, const CDataStream& ssFile, const char* pszSep,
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

/** How reading a whole file ended. */
enum class FileReadResult { OK, OPEN_FAILED, READ_FAILED };

/** The whole file, read at its size; a failure is logged as "ERROR: Read<sep> Failed to
 *  open file <path>" (also when path is not a regular file) or "ERROR: Read<sep>
 *  Deserialize or I/O error - ..." (a read error, or a file of more than nMaxSize bytes,
 *  the largest its writer makes, which is refused before anything is read). */
FileReadResult ReadFileBytes(const boost::filesystem::path& path, std::vector<char>& vchFile, const char* pszSep,
                             uint64_t nMaxSize);

/** ReadFileBytes, true when it gave OK. */
bool ReadWholeFile(const boost::filesystem::path& path, std::vector<char>& vchFile, const char* pszSep,
                   uint64_t nMaxSize);

#endif // ZELQUENT_CHECKSUMFILE_H
