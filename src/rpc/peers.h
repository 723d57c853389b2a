#ifndef ZELQUENT_RPC_PEERS_H
#define ZELQUENT_RPC_PEERS_H

#include <univalue.h>

/**
 * The connected peers (category "network"): their statistics, pinging them all and
 * disconnecting one by its address name.
 */

/** Under cs_main; the node list's lock only while the statistics are copied. */
UniValue getpeerinfo(const UniValue& params, bool fHelpOnly);
/** Queues a ping to every peer; message handling sends it at the peer's next send round. */
UniValue ping(const UniValue& params, bool fHelpOnly);
/** -29 when no peer has exactly that address name. */
UniValue disconnectnode(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_RPC_PEERS_H
