/*
 * Writes and reads files that end in a hash of everything before it, replacing the target only
 * once a temporary file is complete. For an envelope, BeginEnvelope starts a stream with the
 * network magic, the caller appends its payload, and WriteEnvelopeFile passes it through
 * CChecksumFileWriter: Open, write, Commit. Reading goes the other way: ReadFileBytes loads a
 * bounded file, OpenEnvelope checks it and extracts the payload, and CheckEnvelope logs the
 * outcome. File operations of the writer go through CFileReplaceSteps, so a caller can substitute
 * its own.
 */
#include "checksumfile.h"

#include "chainparams.h"
#include "clientversion.h"
#include "compat/fileops.h"
#include "fileutil.h"
#include "hash.h"
#include "logging.h"
#include "random.h"
#include "textformat.h"

#include <cstdint>
#include <cstring>
#include <fstream>

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace {

const size_t CHECKSUM_SIZE = 32;
// Big enough that the file is written in few calls, small enough to stay in the cache
// between the serializer filling it and the hash reading it.
const size_t WRITE_BUFFER_SIZE = 256 * 1024;
// Tries at other random names when a temporary name is taken (a leftover of a crash).
const int TEMP_NAME_TRIES = 8;

std::string Op(const char* pszOp, const char* pszSep) { return std::string(pszOp) + pszSep; }

} // namespace

bool CFileReplaceSteps::Create(const fs::path& path, FILE** pfile)
{
    return CompatCreatePrivateFile(path.string().c_str(), pfile) == 0;
}

bool CFileReplaceSteps::Write(FILE* file, const char* pch, size_t n) { return std::fwrite(pch, 1, n, file) == n; }

bool CFileReplaceSteps::Commit(FILE* file) { return CommitFileToDisk(file); }

bool CFileReplaceSteps::Close(FILE* file) { return std::fclose(file) == 0; }

bool CFileReplaceSteps::Rename(const fs::path& from, const fs::path& to) { return RenameReplacingFile(from, to); }

// The single shared instance is built on the first call, so it does not depend on the order in
// which static objects are initialized.
CFileReplaceSteps& SystemFileSteps()
{
    static CFileReplaceSteps steps;
    return steps;
}

CDataStream BeginEnvelope()
{
    CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
    ss.write(reinterpret_cast<const char*>(Params().MessageStart()), sizeof(MessageStartChars));
    return ss;
}

CChecksumFileWriter::CChecksumFileWriter(const fs::path& pathIn, const char* pszSepIn, CFileReplaceSteps& stepsIn,
                                         int nTypeIn, int nVersionIn)
    : path(pathIn), pszSep(pszSepIn), steps(stepsIn), nType(nTypeIn), nVersion(nVersionIn), vchBuffer(WRITE_BUFFER_SIZE)
{
}

// Commit sets file to null, so this acts only on a writer that was opened and then abandoned: it
// closes the handle and removes the temporary file, leaving the target untouched.
CChecksumFileWriter::~CChecksumFileWriter()
{
    if (file == nullptr)
        return;
    steps.Close(file);
    boost::system::error_code ec;
    fs::remove(pathTmp, ec);
}

bool CChecksumFileWriter::Open()
{
    // Each try appends two random bytes as four hex digits, so bytes 0x0a and 0x3f give ".0a3f".
    // The temporary file thus sits in the target's own directory, and the later rename stays
    // inside it.
    for (int nTry = 0; nTry < TEMP_NAME_TRIES && file == nullptr; nTry++) {
        unsigned char pchRand[2];
        GetRandBytes(pchRand, sizeof(pchRand));
        pathTmp = path;
        pathTmp += textformat::FormatToString(".%04x", (pchRand[0] << 8) | pchRand[1]);
        if (!steps.Create(pathTmp, &file))
            file = nullptr;
    }
    if (file == nullptr)
        return LogError("%s Failed to open file %s", Op("Write", pszSep), pathTmp.string());
    return true;
}

// The first failure is remembered and stops further writes. Callers get no result here; Commit
// reports it.
void CChecksumFileWriter::WriteToFile(const char* pch, size_t n)
{
    if (file != nullptr && !fWriteFailed && !steps.Write(file, pch, n))
        fWriteFailed = true;
}

// Hash and file receive the same bytes in the same order, which the checksum depends on.
void CChecksumFileWriter::Flush()
{
    if (nBuffered == 0)
        return;
    hasher.Write(reinterpret_cast<const unsigned char*>(vchBuffer.data()), nBuffered);
    WriteToFile(vchBuffer.data(), nBuffered);
    nBuffered = 0;
}

// Buffered bytes go out first, or the new data would overtake them in both file and hash. Up to
// 262144 bytes are then kept in the emptied buffer; a larger block goes straight to hash and file
// without being copied.
void CChecksumFileWriter::WriteLarge(const char* pch, size_t n)
{
    Flush();
    if (n <= vchBuffer.size()) {
        std::memcpy(vchBuffer.data(), pch, n);
        nBuffered = n;
        return;
    }
    hasher.Write(reinterpret_cast<const unsigned char*>(pch), n);
    WriteToFile(pch, n);
}

bool CChecksumFileWriter::Commit()
{
    if (file == nullptr)
        return false;
    Flush();
    // The hash is finalized after the last Flush and written with WriteToFile, which bypasses the
    // hasher, so it covers everything before it but not itself.
    unsigned char pchHash[CHECKSUM_SIZE];
    hasher.Finalize(pchHash);
    WriteToFile(reinterpret_cast<const char*>(pchHash), CHECKSUM_SIZE);

    const bool fWritten = !fWriteFailed;
    // Skipped when a write failed, whereas Close below runs regardless, so the handle is released
    // on every path. Clearing file afterwards keeps the destructor from closing it again.
    const bool fCommitted = fWritten && steps.Commit(file);
    const bool fClosed = steps.Close(file);
    file = nullptr;
    bool fOk = fWritten && fCommitted && fClosed;
    if (!fOk) {
        LogError("%s Serialize or I/O error - %s", Op("Write", pszSep),
                 !fWritten ? "write failed" : !fCommitted ? "flush to disk failed" : "close failed");
    } else if (!steps.Rename(pathTmp, path)) {
        fOk = LogError("%s Rename-into-place failed", Op("Write", pszSep));
    }
    if (!fOk) {
        boost::system::error_code ec;
        // The error code overload keeps a failed removal from throwing and hiding the result.
        fs::remove(pathTmp, ec);
    }
    return fOk;
}

// ssFile must already begin with the magic, as BeginEnvelope leaves it; only the checksum is added
// here.
bool WriteEnvelopeFile(const fs::path& path, const CDataStream& ssFile, const char* pszSep, CFileReplaceSteps& steps)
{
    CChecksumFileWriter writer(path, pszSep, steps, ssFile.GetType(), ssFile.GetVersion());
    if (!writer.Open())
        return false;
    writer.write(ssFile.data(), ssFile.size());
    return writer.Commit();
}

EnvelopeResult OpenEnvelope(const std::vector<char>& vchFile, CDataStream& ssPayload)
{
    if (vchFile.size() < CHECKSUM_SIZE)
        return EnvelopeResult::SHORT;
    // In a 100-byte file the first 68 bytes are hashed and compared with the last 32.
    const size_t nData = vchFile.size() - CHECKSUM_SIZE;
    const uint256 hash = Hash(vchFile.data(), vchFile.data() + nData);
    if (std::memcmp(hash.begin(), vchFile.data() + nData, CHECKSUM_SIZE) != 0)
        return EnvelopeResult::CHECKSUM;
    // Tested after the checksum, so a damaged magic is reported as CHECKSUM, and MAGIC means
    // intact data that is too short or starts with another magic. ssPayload is assigned only on
    // OK.
    if (nData < sizeof(MessageStartChars) ||
        std::memcmp(vchFile.data(), Params().MessageStart(), sizeof(MessageStartChars)) != 0)
        return EnvelopeResult::MAGIC;
    ssPayload = CDataStream(vchFile.data() + sizeof(MessageStartChars), vchFile.data() + nData, SER_TYPE_DISK,
                            nClientVersionNumber);
    return EnvelopeResult::OK;
}

bool CheckEnvelope(EnvelopeResult result, const char* pszSep)
{
    switch (result) {
    case EnvelopeResult::OK:
        return true;
    case EnvelopeResult::SHORT:
        return LogError("%s Deserialize or I/O error - %s", Op("Read", pszSep), "file shorter than its checksum");
    case EnvelopeResult::CHECKSUM:
        return LogError("%s Checksum mismatch, data corrupted", Op("Read", pszSep));
    case EnvelopeResult::MAGIC:
        return LogError("%s Invalid network magic number", Op("Read", pszSep));
    }
    return false;
}

FileReadResult ReadFileBytes(const fs::path& path, std::vector<char>& vchFile, const char* pszSep, uint64_t nMaxSize)
{
    vchFile.clear();
    // A directory or a device in the file's place has no bytes to trust: reading one
    // throws or never ends.
    boost::system::error_code ec;
    std::ifstream file;
    if (fs::is_regular_file(path, ec))
        file.open(path.string(), std::ios::binary);
    if (!file.is_open()) {
        LogError("%s Failed to open file %s", Op("Read", pszSep), path.string());
        return FileReadResult::OPEN_FAILED;
    }
    // Refused before anything is allocated: a huge (perhaps sparse) file would take the
    // memory of the node.
    const uintmax_t nSize = fs::file_size(path, ec);
    // When the size cannot be determined, this test and the bulk read are skipped and the loop
    // below reads the file byte by byte under the same bound.
    if (!ec && nSize > nMaxSize) {
        LogError("%s Deserialize or I/O error - file of %u bytes, more than the %u it can hold", Op("Read", pszSep),
                 nSize, nMaxSize);
        return FileReadResult::READ_FAILED;
    }
    if (!ec && nSize > 0) {
        vchFile.resize(static_cast<size_t>(nSize));
        file.read(vchFile.data(), static_cast<std::streamsize>(nSize));
        // Trims the buffer to what was really read, in case the file shrank after its size was
        // taken.
        vchFile.resize(static_cast<size_t>(file.gcount()));
    }
    // A file that grew while it was read is read on to its end, within the bound.
    char ch;
    // The bound is passed by one byte on purpose: with nMaxSize 10 an eleventh byte is still read,
    // and the size of 11 reveals below that the file is too large.
    while (vchFile.size() <= nMaxSize && file.get(ch))
        vchFile.push_back(ch);
    // Reaching the end of the file sets the eof and fail bits, not bad, so only a real read error
    // is caught here.
    if (file.bad()) {
        LogError("%s Deserialize or I/O error - %s", Op("Read", pszSep), "read failed");
        return FileReadResult::READ_FAILED;
    }
    if (vchFile.size() > nMaxSize) {
        LogError("%s Deserialize or I/O error - file of more than the %u bytes it can hold", Op("Read", pszSep), nMaxSize);
        vchFile.clear();
        return FileReadResult::READ_FAILED;
    }
    return FileReadResult::OK;
}

// For callers that need not tell a file that could not be opened from one that could not be read.
bool ReadWholeFile(const fs::path& path, std::vector<char>& vchFile, const char* pszSep, uint64_t nMaxSize)
{
    return ReadFileBytes(path, vchFile, pszSep, nMaxSize) == FileReadResult::OK;
}
