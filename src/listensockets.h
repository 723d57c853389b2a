#ifndef ZELQUENT_LISTENSOCKETS_H
#define ZELQUENT_LISTENSOCKETS_H

#include "compat/sockets.h"
#include "netbase.h"

#include <string>
#include <vector>

struct ListenSocketEntry {
    SOCKET hListenSocket;
    bool fWhitelisted; // every peer accepted on it is whitelisted
};

/**
 * The listening sockets in binding order. Constant after start-up: start-up binds them
 * (BindListenPort) before the socket thread runs; the network clean-up closes and empties
 * them after the network threads are joined (tests likewise between cases).
 */
extern std::vector<ListenSocketEntry> vListenSockets;

/**
 * Opens, binds and listens on the address (non-blocking, close-on-exec, SO_REUSEADDR);
 * a routable address that is not whitelisted becomes a local address when discovery is
 * on. On failure strError says why (also logged) and no socket stays open.
 */
bool BindListenPort(const CService& addrBind, std::string& strError, bool fWhitelisted = false);

/** Closes every listening socket and empties the list. */
void CloseListenSockets();

#endif // ZELQUENT_LISTENSOCKETS_H
