/*
 * Checks and builds the frame around a cached object for the CCacheFile template. A read verifies
 * the checksum before parsing anything, then the magic text and network bytes, and leaves the
 * stream at the object. A write starts the frame, lets the caller append the object, then stores
 * the file.
 */
#include "masternode/cachefile.h"

#include "chainparams.h"
#include "checksumfile.h"
#include "hash.h"
#include "util.h"

#include <algorithm>
#include <cstring>

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace cachefile_detail
{
namespace
{
const size_t CHECKSUM_SIZE = 32;
const char* const CACHE_SEP = " :";
} // namespace

CacheReadResult OpenCacheFrame(const fs::path& path, uint64_t nMaxFileBytes, const std::string& strMagic,
                               const std::string& strMagicError, CDataStream& ssObject)
{
    std::vector<char> vchFile;
    if (!ReadWholeFile(path, vchFile, CACHE_SEP, nMaxFileBytes))
        return CacheReadResult::ReadNoFile;
    // With 31 bytes the unsigned subtraction below would wrap; exactly 32 leaves an empty payload.
    if (vchFile.size() < CHECKSUM_SIZE) {
        LogError("%s : Deserialize or I/O error - %s", "Read", "end of data");
        return CacheReadResult::ReadTruncated;
    }
    const size_t nPayload = vchFile.size() - CHECKSUM_SIZE;
    const uint256 hashIn = Hash(vchFile.begin(), vchFile.begin() + nPayload);
    if (memcmp(hashIn.begin(), vchFile.data() + nPayload, CHECKSUM_SIZE) != 0) {
        LogError("%s : Checksum mismatch, data corrupted", "Read");
        return CacheReadResult::ReadChecksumMismatch;
    }
    ssObject.clear();
    // The checksum stays out of the stream, so an object that reads too far throws instead of
    // consuming it.
    ssObject.write(vchFile.data(), nPayload);
    try {
        std::string strMagicIn;
        ssObject >> strMagicIn;
        if (strMagicIn != strMagic) {
            LogError("%s : %s", "Read", strMagicError);
            return CacheReadResult::ReadWrongMagicText;
        }
        // A payload that ends within these bytes throws, giving ReadBadPayload rather than
        // ReadWrongNetwork.
        unsigned char pchMsgTmp[4];
        ssObject.read(reinterpret_cast<char*>(pchMsgTmp), sizeof(pchMsgTmp));
        if (memcmp(pchMsgTmp, Params().MessageStart(), sizeof(pchMsgTmp)) != 0) {
            LogError("%s : Invalid network magic number", "Read");
            return CacheReadResult::ReadWrongNetwork;
        }
    } catch (const std::exception& e) {
        LogError("%s : Deserialize or I/O error - %s", "Read", e.what());
        return CacheReadResult::ReadBadPayload;
    }
    return CacheReadResult::ReadOk;
}

CDataStream BeginCacheFrame(const std::string& strMagic)
{
    CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
    ss << strMagic;
    // Written raw, without the length prefix the magic text gets, to match the 4-byte read in
    // OpenCacheFrame.
    ss.write(reinterpret_cast<const char*>(Params().MessageStart()), 4);
    return ss;
}

bool WriteCacheFrame(const fs::path& path, CDataStream& ssFile)
{
    return WriteEnvelopeFile(path, ssFile, CACHE_SEP, SystemFileSteps());
}

void MoveAside(const fs::path& path)
{
    fs::path pathAside = path;
    pathAside += ".bad";
    boost::system::error_code ec;
    // The error_code form does not throw: a failed rename is logged and Dump still goes on to
    // write.
    fs::rename(path, pathAside, ec);
    if (ec)
        LogError("%s : Failed to move %s aside - %s", "Write", path.string(), ec.message());
}

// ReadBadPayload is left out, so Dump replaces such a file without keeping a copy.
bool IsRefusedFormat(CacheReadResult result)
{
    return result == CacheReadResult::ReadTruncated || result == CacheReadResult::ReadChecksumMismatch ||
           result == CacheReadResult::ReadWrongMagicText || result == CacheReadResult::ReadWrongNetwork;
}

// Every result but ReadBadPayload gets the second text, even ReadOk and ReadNoFile, so callers
// handle those two first. Both texts end in a newline, which the callers' formats omit.
const char* RefusalDetail(CacheReadResult result)
{
    return result == CacheReadResult::ReadBadPayload ? "magic is ok but data has invalid format, will try to recreate\n"
                                                     : "file format is unknown or invalid, please fix it manually\n";
}
} // namespace cachefile_detail

fs::path CacheFilePath(const std::string& strFilename)
{
    return GetDataDirectory() / strFilename;
}
