#include "netconnect.h"

#include "logging.h"
#include "netsocket.h"
#include "random.h"
#include "socks5.h"
#include "textformat.h"

#include <cstring>

#include <netinet/in.h>

std::atomic<int> nConnectTimeout{DEFAULT_CONNECT_TIMEOUT};
std::atomic<bool> fNameLookup{false};

namespace {

// A fresh signed 32-bit number from the strong generator, as decimal text.
std::string RandomCredential()
{
    int32_t n = 0;
    GetRandBytes(reinterpret_cast<unsigned char*>(&n), sizeof(n));
    return textformat::FormatToString("%i", n);
}

} // namespace

bool ConnectSocketDirectly(const CService& addrConnect, SOCKET& hSocketRet, int nTimeoutMs)
{
    hSocketRet = INVALID_SOCKET;

    struct sockaddr_storage sockaddr;
    socklen_t len = sizeof(sockaddr);
    if (!addrConnect.GetSockAddr(reinterpret_cast<struct sockaddr*>(&sockaddr), &len)) {
        LogFormatted("Cannot connect to %s: unsupported network\n", addrConnect.ToString());
        return false;
    }

    SOCKET hSocket = CompatCreateSocket(reinterpret_cast<struct sockaddr*>(&sockaddr)->sa_family, SOCK_STREAM, IPPROTO_TCP);
    if (hSocket == INVALID_SOCKET)
        return false;

    if (!SetSocketNonBlocking(hSocket, true))
        return LogError("ConnectSocketDirectly: Setting socket to non-blocking failed, error %s\n",
                        NetworkErrorString(WSAGetLastError()));

    if (connect(hSocket, reinterpret_cast<struct sockaddr*>(&sockaddr), len) == SOCKET_ERROR) {
        const int nErr = WSAGetLastError();
        if (nErr == WSAEINPROGRESS || nErr == WSAEWOULDBLOCK || nErr == WSAEINVAL || nErr == WSAEINTR) {
            const SocketWait wait = WaitForSocket(hSocket, true, nTimeoutMs);
            if (wait == SocketWait::TIMEOUT) {
                LogIfCategory("net", "connection to %s timeout\n", addrConnect.ToString());
                CloseSocket(hSocket);
                return false;
            }
            if (wait == SocketWait::FAILED) {
                LogFormatted("select() for %s failed: %s\n", addrConnect.ToString(), NetworkErrorString(WSAGetLastError()));
                CloseSocket(hSocket);
                return false;
            }
            int nPending = 0;
            socklen_t nPendingLen = sizeof(nPending);
            if (getsockopt(hSocket, SOL_SOCKET, SO_ERROR, &nPending, &nPendingLen) == SOCKET_ERROR) {
                LogFormatted("getsockopt() for %s failed: %s\n", addrConnect.ToString(),
                             NetworkErrorString(WSAGetLastError()));
                CloseSocket(hSocket);
                return false;
            }
            if (nPending != 0) {
                LogFormatted("connect() to %s failed after select(): %s\n", addrConnect.ToString(),
                             NetworkErrorString(nPending));
                CloseSocket(hSocket);
                return false;
            }
        } else if (nErr != WSAEISCONN) {
            LogFormatted("connect() to %s failed: %s\n", addrConnect.ToString(), NetworkErrorString(nErr));
            CloseSocket(hSocket);
            return false;
        }
    }

    hSocketRet = hSocket;
    return true;
}

bool ConnectViaProxy(const ProxySetting& proxy, const std::string& strDest, int nPort, SOCKET& hSocketRet,
                     int nTimeoutMs, bool* pfProxyFailed)
{
    SOCKET hSocket = INVALID_SOCKET;
    if (!ConnectSocketDirectly(proxy.proxy, hSocket, nTimeoutMs)) {
        if (pfProxyFailed != nullptr)
            *pfProxyFailed = true;
        return false;
    }
    bool fShaken;
    if (proxy.randomize_credentials) {
        ProxyLogin login;
        login.username = RandomCredential();
        login.password = RandomCredential();
        fShaken = Socks5Handshake(strDest, nPort, &login, hSocket);
    } else {
        fShaken = Socks5Handshake(strDest, nPort, nullptr, hSocket);
    }
    if (!fShaken)
        return false;
    hSocketRet = hSocket;
    return true;
}

bool ConnectSocket(const CService& addrDest, SOCKET& hSocketRet, int nTimeoutMs, bool* pfProxyFailed)
{
    if (pfProxyFailed != nullptr)
        *pfProxyFailed = false;
    ProxySetting proxy;
    if (GetProxy(addrDest.GetNetwork(), proxy))
        return ConnectViaProxy(proxy, addrDest.ToStringIP(), addrDest.GetPort(), hSocketRet, nTimeoutMs, pfProxyFailed);
    return ConnectSocketDirectly(addrDest, hSocketRet, nTimeoutMs);
}

bool ConnectSocketByName(CService& addr, SOCKET& hSocketRet, const std::string& strDest, int nPortDefault,
                         int nTimeoutMs, bool* pfProxyFailed)
{
    if (pfProxyFailed != nullptr)
        *pfProxyFailed = false;
    int nPort = nPortDefault;
    std::string strHost;
    SplitHostPort(strDest, nPort, strHost);

    ProxySetting nameProxy;
    const bool fHaveNameProxy = GetNameProxy(nameProxy);

    // A name for the name proxy must not leak to DNS here: the proxy resolves it.
    std::vector<CNetAddr> vIP;
    CService addrResolved;
    if (LookupHost(strHost, vIP, 1, fNameLookup && !fHaveNameProxy))
        addrResolved = CService(vIP[0], static_cast<unsigned short>(nPort));

    if (addrResolved.IsValid()) {
        addr = addrResolved;
        return ConnectSocket(addr, hSocketRet, nTimeoutMs);
    }

    addr = CService(); // what "0.0.0.0:0" parses to: port 0 is no port, so nothing does
    if (!fHaveNameProxy)
        return false;
    return ConnectViaProxy(nameProxy, strHost, nPort, hSocketRet, nTimeoutMs, pfProxyFailed);
}
