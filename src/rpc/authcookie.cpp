/*
 * Creates, reads and removes the file holding the RPC login made at start-up. GenerateAuthCookie
 * builds the credentials in LockedString buffers, writes them to a temporary file and renames that
 * over the final path, so a reader does not meet a half-written cookie. All three operations take
 * their path from GetAuthCookieFile, so a client finds the daemon's file only if both resolve the
 * same setting and data directory.
 */
#include "rpc/authcookie.h"

#include "compat/fileops.h"
#include "fileutil.h"
#include "lockedbase64.h"
#include "logging.h"
#include "random.h"
#include "util.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fs = boost::filesystem;

const char* const COOKIEAUTH_USER = "__cookie__";

namespace {

const char* const COOKIEAUTH_FILE = ".cookie";
const size_t COOKIE_SECRET_BYTES = 32;

// Writes the whole text to a new private file at pathNew, syncs and closes it; false
// (logged under the cookie's own path) on any failure.
bool WriteNewPrivateFile(const fs::path& pathNew, const fs::path& path, const LockedString& strText)
{
    FILE* file = nullptr;
    if (CompatCreatePrivateFile(pathNew.string().c_str(), &file) != 0) {
        LogFormatted("Unable to open cookie authentication file %s for writing\n", path.string());
        return false;
    }
    const bool fWritten = std::fwrite(strText.data(), 1, strText.size(), file) == strText.size();
    const bool fCommitted = fWritten && CommitFileToDisk(file);
    // Closed even after a failed write, so the handle is not leaked. The result counts because
    // buffered data can still fail to reach the file at close.
    const bool fClosed = std::fclose(file) == 0;
    if (!fWritten || !fCommitted || !fClosed) {
        LogFormatted("Unable to write cookie authentication file %s: %s\n", path.string(), std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

fs::path GetAuthCookieFile()
{
    fs::path path(GetArgString("-rpccookiefile", COOKIEAUTH_FILE));
    if (!path.is_absolute())
        path = GetDataDirectory(true) / path;
    return path;
}

bool GenerateAuthCookie(LockedString* pstrCookieOut)
{
    // Sized in advance, as the random bytes are written straight into the string's buffer.
    LockedString strSecret(COOKIE_SECRET_BYTES, '\0');
    GetRandBytes(reinterpret_cast<unsigned char*>(&strSecret[0]), static_cast<int>(strSecret.size()));
    LockedString strCookie(COOKIEAUTH_USER);
    strCookie += ":";
    strCookie += LockedBase64Encode(strSecret);

    const fs::path path = GetAuthCookieFile();
    fs::path pathTemp = path;
    pathTemp += ".tmp";

    // A leftover from an interrupted start; removing a link removes only the link.
    boost::system::error_code ec;
    fs::remove(pathTemp, ec);

    if (!WriteNewPrivateFile(pathTemp, path, strCookie)) {
        // The file may already hold part of the password, so it is not left behind.
        fs::remove(pathTemp, ec);
        return false;
    }
    if (!RenameReplacingFile(pathTemp, path)) {
        LogFormatted("Unable to write cookie authentication file %s: %s\n", path.string(), std::strerror(errno));
        fs::remove(pathTemp, ec);
        return false;
    }
    LogFormatted("Generated RPC authentication cookie %s\n", path.string());

    *pstrCookieOut = strCookie;
    return true;
}

bool GetAuthCookie(LockedString* pstrCookieOut)
{
    FILE* file = std::fopen(GetAuthCookieFile().string().c_str(), "rb");
    if (file == nullptr)
        return false;
    LockedString strLine;
    // An int, so that EOF stays distinct from a 0xFF byte.
    int c;
    // An empty file gives an empty string and still counts as success.
    while ((c = std::fgetc(file)) != EOF && c != '\n')
        strLine += static_cast<char>(c);
    std::fclose(file);
    *pstrCookieOut = strLine;
    return true;
}

void DeleteAuthCookie()
{
    try {
        // A file that is already gone is no error; other failures throw and are caught below.
        fs::remove(GetAuthCookieFile());
    } catch (const fs::filesystem_error& e) {
        LogFormatted("%s: Unable to remove random auth cookie file: %s\n", "DeleteAuthCookie", e.what());
    }
}
