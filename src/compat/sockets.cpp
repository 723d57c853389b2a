#include "compat/sockets.h"

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// strerror_r comes in two forms: the GNU one returns the text, the POSIX one fills the buffer.
[[maybe_unused]] const char* ErrorTextOf(int nResult, const char* pszBuffer) { return nResult == 0 ? pszBuffer : nullptr; }
[[maybe_unused]] const char* ErrorTextOf(const char* pszResult, const char*) { return pszResult; }

} // namespace

SOCKET CompatCreateSocket(int nFamily, int nType, int nProtocol)
{
    return socket(nFamily, nType | SOCK_CLOEXEC, nProtocol);
}

int CompatCloseSocket(SOCKET hSocket)
{
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    return close(hSocket) == 0 ? 0 : errno;
}

int CompatSetNonBlocking(SOCKET hSocket, bool fNonBlocking)
{
    const int nFlags = fcntl(hSocket, F_GETFL, 0);
    if (nFlags == -1)
        return errno;
    const int nNew = fNonBlocking ? (nFlags | O_NONBLOCK) : (nFlags & ~O_NONBLOCK);
    if (nNew != nFlags && fcntl(hSocket, F_SETFL, nNew) == -1)
        return errno;
    return 0;
}

std::string CompatErrorText(int nErr)
{
    char buf[256];
    buf[0] = '\0';
    const char* pszText = ErrorTextOf(strerror_r(nErr, buf, sizeof(buf)), buf);
    return pszText != nullptr ? std::string(pszText) : std::string();
}
