#ifndef ZELQUENT_NETCONNECT_H
#define ZELQUENT_NETCONNECT_H

// Outbound TCP connections: direct, through the proxy of the destination's network, or
// to a name through the name proxy. Every socket handed out is non-blocking and
// close-on-exec; every failing path closes the socket it made.

#include "compat/sockets.h"
#include "netbase.h"
#include "netproxy.h"

#include <atomic>
#include <string>

/** The connect time-out's default, in milliseconds. */
static const int DEFAULT_CONNECT_TIMEOUT = 5000;

/**
 * Connect time-out in milliseconds (-timeout; below 1 it is the default) and whether host
 * names may be resolved through DNS (-dns). Owner: start-up sets both before the network
 * threads start; tests between cases. Atomic, as any thread reads them.
 */
extern std::atomic<int> nConnectTimeout;
extern std::atomic<bool> fNameLookup;

/** Connects straight to the service within nTimeoutMs; false (logged) on failure. */
bool ConnectSocketDirectly(const CService& addrConnect, SOCKET& hSocketRet, int nTimeoutMs);

/**
 * Connects to the proxy, then asks it for strDest:nPort (fresh random credentials when the
 * setting asks for them). *pfProxyFailed (when given) is set only when the proxy itself
 * cannot be reached; hSocketRet is written only on success.
 */
bool ConnectViaProxy(const ProxySetting& proxy, const std::string& strDest, int nPort, SOCKET& hSocketRet,
                     int nTimeoutMs, bool* pfProxyFailed);

/** Through the proxy of the service's network when one is set (onion names reach it as
 *  text), else directly. */
bool ConnectSocket(const CService& addrDest, SOCKET& hSocketRet, int nTimeoutMs, bool* pfProxyFailed = nullptr);

/**
 * Connects to "host[:port]": a host that resolves here (DNS only with fNameLookup and no
 * name proxy) is connected as a service; any other goes unresolved to the name proxy.
 * addr becomes the service connected to, or the zero service for a name.
 */
bool ConnectSocketByName(CService& addr, SOCKET& hSocketRet, const std::string& strDest, int nPortDefault,
                         int nTimeoutMs, bool* pfProxyFailed = nullptr);

#endif // ZELQUENT_NETCONNECT_H
