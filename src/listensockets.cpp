/*
 * Opens the sockets on which the node accepts peers and closes them again. Each bind goes through
 * create, set options, bind and listen, and a socket enters the shared list only once it listens.
 * The list takes no lock here, so calls must not overlap with its readers.
 */
#include "listensockets.h"

#include "localaddresses.h"
#include "logging.h"
#include "netsocket.h"
#include "textformat.h"
#include "ui_interface.h"

#include <netinet/in.h>
#include <sys/socket.h>

std::vector<ListenSocketEntry> vListenSockets;

bool BindListenPort(const CService& addrBind, std::string& strError, bool fWhitelisted)
{
    // Cleared first, so a success leaves no text from an earlier attempt.
    strError = "";
    struct sockaddr_storage sockaddr;
    socklen_t len = sizeof(sockaddr);
    if (!addrBind.GetSockAddr(reinterpret_cast<struct sockaddr*>(&sockaddr), &len)) {
        strError = FormatToString("Error: Bind address family for %s not supported", addrBind.ToString());
        LogFormatted("%s\n", strError);
        return false;
    }

    SOCKET hListenSocket = CompatCreateSocket(reinterpret_cast<struct sockaddr*>(&sockaddr)->sa_family, SOCK_STREAM, IPPROTO_TCP);
    if (hListenSocket == INVALID_SOCKET) {
        strError = FormatToString("Error: Couldn't open socket for incoming connections (socket returned error %s)",
                             NetworkErrorString(WSAGetLastError()));
        LogFormatted("%s\n", strError);
        return false;
    }
    // Keeps a later accept from blocking its thread when a pending connection has vanished in the
    // meantime.
    if (!SetSocketNonBlocking(hListenSocket, true)) {
        strError = FormatToString("BindListenPort: Setting listening socket to non-blocking failed, error %s\n",
                             NetworkErrorString(WSAGetLastError()));
        LogFormatted("%s\n", strError);
        return false;
    }
    // A restart may bind again at once, while connections of the last run linger.
    int nOne = 1;
    setsockopt(hListenSocket, SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof(nOne));
    if (addrBind.IsIPv6())
        setsockopt(hListenSocket, IPPROTO_IPV6, IPV6_V6ONLY, &nOne, sizeof(nOne));

    if (bind(hListenSocket, reinterpret_cast<struct sockaddr*>(&sockaddr), len) == SOCKET_ERROR) {
        // Saved at once, since later calls may overwrite the error code.
        const int nErr = WSAGetLastError();
        if (nErr == WSAEADDRINUSE)
            strError = FormatToString(TranslateText("Unable to bind to %s on this computer. ZELQuent Core is probably already running."),
                                 addrBind.ToString());
        else
            strError = FormatToString(TranslateText("Unable to bind to %s on this computer (bind returned error %s)"),
                                 addrBind.ToString(), NetworkErrorString(nErr));
        LogFormatted("%s\n", strError);
        CloseSocket(hListenSocket);
        return false;
    }
    LogFormatted("Bound to %s\n", addrBind.ToString());

    if (listen(hListenSocket, SOMAXCONN) == SOCKET_ERROR) {
        // The error text is built before CloseSocket, which could replace the code.
        strError = FormatToString(TranslateText("Error: Listening for incoming connections failed (listen returned error %s)"),
                             NetworkErrorString(WSAGetLastError()));
        LogFormatted("%s\n", strError);
        CloseSocket(hListenSocket);
        return false;
    }

    vListenSockets.push_back(ListenSocketEntry{hListenSocket, fWhitelisted});

    if (addrBind.IsRoutable() && fDiscover && !fWhitelisted)
        AddLocal(addrBind, LOCAL_BIND);
    return true;
}

void CloseListenSockets()
{
    for (ListenSocketEntry& entry : vListenSockets) {
        if (entry.hListenSocket == INVALID_SOCKET) continue;
        if (!CloseSocket(entry.hListenSocket))
            LogFormatted("CloseSocket(hListenSocket) failed with error %s\n", NetworkErrorString(WSAGetLastError()));
    }
    // The entries go even when a close failed, so no handle is tried twice.
    vListenSockets.clear();
}
