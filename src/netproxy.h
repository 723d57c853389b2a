#ifndef ZELQUENT_NETPROXY_H
#define ZELQUENT_NETPROXY_H

#include "netbase.h"

#include <string>

/**
 * A SOCKS5 proxy. It is set when its address is valid; the zero value (zero address,
 * port 0, false) means no proxy.
 */
struct ProxySetting {
    ProxySetting() : randomize_credentials(false) {}
    ProxySetting(const CService& proxyIn, bool fRandomizeCredentials)
        : proxy(proxyIn), randomize_credentials(fRandomizeCredentials)
    {
    }
    bool IsValid() const { return proxy.IsValid(); }

    CService proxy;
    /** Fresh random credentials on every connection (stream isolation on a Tor proxy). */
    bool randomize_credentials;
};

/**
 * The proxy table: one setting per destination network below NET_MAX, and the name
 * proxy for destinations given by name and not resolved here. Process-wide, under one
 * lock held only to copy a setting in or out (a leaf: nothing is called under it).
 * Owner: start-up fills it from -proxy, -onion and -proxyrandomize, the Tor controller
 * sets the onion entry; nothing is removed while the node runs (ResetProxySettings is
 * for tests between cases).
 */

/** Replaces the entry of net (0..3, asserted); an invalid setting is refused with false. */
bool SetProxy(Network net, const ProxySetting& setting);
/** False when the entry of net (0..3, asserted) is not set, else copies it out. */
bool GetProxy(Network net, ProxySetting& settingOut);
/** Whether the address (port ignored) is that of any network's entry; unset entries hold
 *  the zero address, so the zero address counts. The name proxy is not consulted. */
bool IsProxy(const CNetAddr& addr);
/** Sets the name proxy; an invalid setting is refused with false. */
bool SetNameProxy(const ProxySetting& setting);
/** False when no name proxy is set, else copies it out. */
bool GetNameProxy(ProxySetting& settingOut);
bool HaveNameProxy();
/** Every entry back to the zero value. */
void ResetProxySettings();

#endif // ZELQUENT_NETPROXY_H
