/*
 * Builds the data folder's path from HOME or, failing that, from the password entry of the real
 * user id.
 */
#include "compat/appdata.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

std::string GetUserHomeFolder()
{
    const char* pszHome = std::getenv("HOME");
    if (pszHome != nullptr && pszHome[0] != '\0')
        return pszHome;

    // HOME unset (daemons started by init systems): ask the password database.
    long nBufSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit.
    if (nBufSize <= 0)
        nBufSize = 16384;
    std::vector<char> vchBuf(static_cast<size_t>(nBufSize));
    struct passwd pwd;
    struct passwd* pResult = nullptr;
    // A user without an entry gives 0 with a null result, so both are checked.
    if (getpwuid_r(getuid(), &pwd, vchBuf.data(), vchBuf.size(), &pResult) != 0 || pResult == nullptr)
        return std::string();
    if (pResult->pw_dir == nullptr || pResult->pw_dir[0] == '\0')
        return std::string();
    return pResult->pw_dir;
}

} // namespace

std::string GetUserAppDataFolder()
{
    std::string strHome = GetUserHomeFolder();
    if (strHome.empty())
        return std::string();
    // "/root" and "/root/" both give "/root/.zelquent".
    if (strHome.back() != '/')
        strHome += '/';
    return strHome + ".zelquent";
}
