#ifndef ZELQUENT_INITNETWORK_H
#define ZELQUENT_INITNETWORK_H

// Start-up's network set-up: prepares the P2P layer without starting it.

#include <string>

class CService;

/** The user agent's longest text. */
static const size_t MAX_SUBVERSION_LENGTH = 256;

/** Bits of BindAddress: the user named the address, failures are reported, peers
 *  accepted on it are whitelisted. */
enum BindFlags {
    BF_NONE = 0,
    BF_EXPLICIT = (1U << 0),
    BF_REPORT_ERROR = (1U << 1),
    BF_WHITELIST = (1U << 2),
};

/** Binds a listening socket; an address on a limited network is skipped unless explicit. */
bool BindAddress(const CService& addr, unsigned int flags);

/**
 * The user agent, the reachable networks, the whitelisted ranges, the proxies, the
 * listening sockets, the manual local addresses and the one-shot seed nodes. False after
 * a StartupError.
 */
bool AppInitNetwork();

#endif // ZELQUENT_INITNETWORK_H
