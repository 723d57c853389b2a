#ifndef ZELQUENT_COMPAT_SOCKETS_H
#define ZELQUENT_COMPAT_SOCKETS_H

// The socket facts the network code relies on, in Linux terms. The network code names
// its error cases with the Windows socket names it was specified with; here they are the
// POSIX codes that Linux reports for the same case.

#include <cerrno>
#include <string>

#include <sys/socket.h>

/** A socket descriptor. */
typedef int SOCKET;
static constexpr SOCKET INVALID_SOCKET = -1;
static constexpr int SOCKET_ERROR = -1;

static constexpr int WSAEINTR = EINTR;               // 10004
static constexpr int WSAEINVAL = EINVAL;             // 10022
static constexpr int WSAEWOULDBLOCK = EAGAIN;        // 10035 (EWOULDBLOCK is the same code)
static constexpr int WSAEINPROGRESS = EINPROGRESS;   // 10036
static constexpr int WSAEMSGSIZE = EMSGSIZE;         // 10040
static constexpr int WSAEADDRINUSE = EADDRINUSE;     // 10048
static constexpr int WSAECONNRESET = ECONNRESET;     // 10054
static constexpr int WSAEISCONN = EISCONN;           // 10056

/** The calling thread's last socket error. */
inline int WSAGetLastError() { return errno; }

/**
 * A new socket that a child process never inherits (close-on-exec is set atomically, so
 * a shell command started by another thread at the same moment cannot keep it open).
 * INVALID_SOCKET on failure, errno set.
 */
SOCKET CompatCreateSocket(int nFamily, int nType, int nProtocol);

/** Closes the descriptor; 0 or the system's error code. */
int CompatCloseSocket(SOCKET hSocket);

/** Sets or clears O_NONBLOCK; 0 or the system's error code. */
int CompatSetNonBlocking(SOCKET hSocket, bool fNonBlocking);

/** The system's text for an error code (strerror_r); empty when it has none. */
std::string CompatErrorText(int nErr);

#endif // ZELQUENT_COMPAT_SOCKETS_H
