/*
 * Wraps the platform's socket calls to close a handle, switch its blocking mode, word an error and
 * wait for readiness. Failures are reported through return values and errno.
 */
#include "netsocket.h"

#include "textformat.h"
#include "utiltime.h"

#include <algorithm>
#include <climits>

#include <poll.h>

bool CloseSocket(SOCKET& hSocket)
{
    if (hSocket == INVALID_SOCKET)
        return false;
    const int nErr = CompatCloseSocket(hSocket);
    // Invalidated even when the close failed, so a second call cannot close a descriptor number
    // reused meanwhile.
    hSocket = INVALID_SOCKET;
    return nErr == 0;
}

bool SetSocketNonBlocking(SOCKET& hSocket, bool fNonBlocking)
{
    const int nErr = CompatSetNonBlocking(hSocket, fNonBlocking);
    if (nErr != 0) {
        // Closing can change errno, so the saved code is put back afterwards.
        CloseSocket(hSocket);
        errno = nErr; // for the caller's NetworkErrorString of the last error
        return false;
    }
    return true;
}

std::string NetworkErrorString(int nErr)
{
    std::string strText = CompatErrorText(nErr);
    if (strText.empty())
        return textformat::FormatToString("Unknown error (%d)", nErr);
    std::replace(strText.begin(), strText.end(), '\n', ' ');
    std::replace(strText.begin(), strText.end(), '\r', ' ');
    // Cut before the code is appended, so the code itself is never lost.
    if (strText.size() > 255)
        strText.resize(255);
    return textformat::FormatToString("%s (%d)", strText, nErr);
}

struct timeval MillisecondsToTimeval(int64_t nTimeoutMs)
{
    struct timeval timeout;
    timeout.tv_sec = nTimeoutMs / 1000;
    // 1500 ms gives 1 s and 500 * 1000 = 500000 us.
    timeout.tv_usec = (nTimeoutMs % 1000) * 1000;
    return timeout;
}

SocketWait WaitForSocket(SOCKET hSocket, bool fWrite, int64_t nTimeoutMs)
{
    // A fixed end keeps signals from stretching the wait: 1000 ms interrupted after 300 polls
    // again for 700. A negative time-out counts as 0.
    const int64_t nEnd = GetTimeMilliseconds() + std::max<int64_t>(nTimeoutMs, 0);
    while (true) {
        struct pollfd pfd;
        pfd.fd = hSocket;
        pfd.events = fWrite ? POLLOUT : POLLIN;
        pfd.revents = 0;
        const int64_t nLeft = std::max<int64_t>(nEnd - GetTimeMilliseconds(), 0);
        // poll takes an int, and a negative one would wait without end, hence both bounds.
        const int nResult = poll(&pfd, 1, static_cast<int>(std::min<int64_t>(nLeft, INT_MAX)));
        if (nResult > 0)
            return SocketWait::READY;
        if (nResult == 0)
            return SocketWait::TIMEOUT;
        if (errno != EINTR)
            return SocketWait::FAILED;
    }
}
