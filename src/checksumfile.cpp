#include "checksumfile.h"

#include "chainparams.h"
#include "clientversion.h"
#include "compat/fileops.h"
#include "fileutil.h"
#include "hash.h"
#include "logging.h"
#include "random.h"
#include "textformat.h"

#include <cstring>
#include <fstream>

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace {

const size_t CHECKSUM_SIZE = 32;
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

bool WriteEnvelopeFile(const fs::path& path, CDataStream& ssFile, const char* pszSep, CFileReplaceSteps& steps)
{
    const uint256 hash = Hash(ssFile.data(), ssFile.data() + ssFile.size());
    ssFile.write(reinterpret_cast<const char*>(hash.begin()), CHECKSUM_SIZE);

    FILE* file = nullptr;
    fs::path pathTmp;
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

    const bool fWritten = steps.Write(file, ssFile.data(), ssFile.size());
    const bool fCommitted = fWritten && steps.Commit(file);
    const bool fClosed = steps.Close(file);
    bool fOk = fWritten && fCommitted && fClosed;
    if (!fOk) {
        LogError("%s Serialize or I/O error - %s", Op("Write", pszSep),
                 !fWritten ? "write failed" : !fCommitted ? "flush to disk failed" : "close failed");
    } else if (!steps.Rename(pathTmp, path)) {
        fOk = LogError("%s Rename-into-place failed", Op("Write", pszSep));
    }
    if (!fOk) {
        boost::system::error_code ec;
        fs::remove(pathTmp, ec);
    }
    return fOk;
}

EnvelopeResult OpenEnvelope(const std::vector<char>& vchFile, CDataStream& ssPayload)
{
    if (vchFile.size() < CHECKSUM_SIZE)
        return EnvelopeResult::SHORT;
    const size_t nData = vchFile.size() - CHECKSUM_SIZE;
    const uint256 hash = Hash(vchFile.data(), vchFile.data() + nData);
    if (std::memcmp(hash.begin(), vchFile.data() + nData, CHECKSUM_SIZE) != 0)
        return EnvelopeResult::CHECKSUM;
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

bool ReadWholeFile(const fs::path& path, std::vector<char>& vchFile, const char* pszSep)
{
    std::ifstream file(path.string(), std::ios::binary);
    if (!file)
        return LogError("%s Failed to open file %s", Op("Read", pszSep), path.string());
    vchFile.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad())
        return LogError("%s Deserialize or I/O error - %s", Op("Read", pszSep), "read failed");
    return true;
}
