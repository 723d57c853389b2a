#ifndef ZELQUENT_SOCKS5_H
#define ZELQUENT_SOCKS5_H

// The SOCKS5 client (RFC 1928, with the user name and password method of RFC 1929): asks
// a proxy to connect to a host given by name, which the proxy resolves. Only CONNECT
// with a domain-name destination is sent; the bound address of the reply is read and
// dropped.

#include "compat/sockets.h"

#include <cstddef>
#include <string>

/** User name and password for the proxy, each at most 255 bytes. */
struct ProxyLogin {
    std::string username;
    std::string password;
};

/** The byte stream to the proxy, so the exchange runs over a socket or a test script. */
class CSocks5Channel
{
public:
    virtual ~CSocks5Channel() = default;
    /** Sends all n bytes; false when fewer went out. */
    virtual bool Send(const unsigned char* pch, size_t n) = 0;
    /** Receives exactly n bytes; false when they do not all arrive. */
    virtual bool Recv(unsigned char* pch, size_t n) = 0;
};

/**
 * The greeting, the optional login and the connect request for strDest:nPort, with the
 * proxy's replies checked. Each failure is logged as "ERROR: <reason>" and gives false.
 */
bool Socks5Exchange(const std::string& strDest, int nPort, const ProxyLogin* pLogin, CSocks5Channel& channel);

/** Time allowed for each fixed-size read from a proxy. */
static const int SOCKS5_RECV_TIMEOUT_MS = 20 * 1000;

/**
 * Receives exactly nLength bytes from a non-blocking socket within 20 s, waiting at most
 * one second at a time; false when the peer closes, an error occurs or the time is up.
 * A thread interruption ends it with boost's interruption exception.
 */
bool RecvAllWithTimeout(unsigned char* pch, size_t nLength, SOCKET hSocket);

/** Socks5Exchange over the socket; on failure the socket is closed. */
bool Socks5Handshake(const std::string& strDest, int nPort, const ProxyLogin* pLogin, SOCKET& hSocket);

#endif // ZELQUENT_SOCKS5_H
