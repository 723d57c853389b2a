#ifndef ZELQUENT_RPC_NETWORKINFO_H
#define ZELQUENT_RPC_NETWORKINFO_H

#include <univalue.h>

/**
 * The peer network's figures (category "network"): the node's own network settings, the
 * number of connections and the byte totals. They read the P2P layer and change nothing.
 */

/** Under cs_main; the node count, proxies and local addresses each under their own lock. */
UniValue getnetworkinfo(const UniValue& params, bool fHelpOnly);
/** Peers marked for disconnection count until the socket thread removes them. */
UniValue getconnectioncount(const UniValue& params, bool fHelpOnly);
/** Takes no lock beyond those of the two counters. */
UniValue getnettotals(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_RPC_NETWORKINFO_H
