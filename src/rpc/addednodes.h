#ifndef ZELQUENT_RPC_ADDEDNODES_H
#define ZELQUENT_RPC_ADDEDNODES_H

#include <univalue.h>

/**
 * The added-node list (category "network"): adding and removing names that the P2P
 * layer's added-node connector keeps connected, one-shot attempts, and the list with its
 * connection state.
 */

/** The most addresses getaddednodeinfo takes from one name's resolution. */
static const unsigned int MAX_ADDED_NODE_ADDRESSES = 256;

/** "add" and "remove" compare the text byte for byte; "onetry" leaves the list alone. */
UniValue addnode(const UniValue& params, bool fHelpOnly);
/** Resolves (dns true) holding no lock, then matches the peers under the node list's. */
UniValue getaddednodeinfo(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_RPC_ADDEDNODES_H
