#ifndef ZELQUENT_NETSOCKET_H
#define ZELQUENT_NETSOCKET_H

// The small socket functions the network code shares. Waits use poll, never select:
// select's descriptor sets end at descriptor 1023 and writing past them corrupts memory.

#include "compat/sockets.h"

#include <cstdint>
#include <string>

#include <sys/time.h>

/** False when hSocket is already INVALID_SOCKET; else closes it, sets it invalid and says
 *  whether the close succeeded. */
bool CloseSocket(SOCKET& hSocket);

/** Sets or clears non-blocking mode; on failure the socket is closed and false returned. */
bool SetSocketNonBlocking(SOCKET& hSocket, bool fNonBlocking);

/** "<the system's text> (<code>)" on one line, or "Unknown error (<code>)". */
std::string NetworkErrorString(int nErr);

/** Seconds and microseconds of a time in milliseconds, truncating. */
struct timeval MillisecondsToTimeval(int64_t nTimeoutMs);

/** What WaitForSocket saw. */
enum class SocketWait { READY, TIMEOUT, FAILED };

/**
 * Waits up to nTimeoutMs for the socket to become readable (fWrite false) or writable
 * (fWrite true); an error or hang-up on the socket also counts as ready, so that the
 * next call reports it. FAILED leaves errno set. A signal restarts the wait for the
 * time that remains.
 */
SocketWait WaitForSocket(SOCKET hSocket, bool fWrite, int64_t nTimeoutMs);

#endif // ZELQUENT_NETSOCKET_H
