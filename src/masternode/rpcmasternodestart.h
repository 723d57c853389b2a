#ifndef ZELQUENT_MASTERNODE_RPCMASTERNODESTART_H
#define ZELQUENT_MASTERNODE_RPCMASTERNODESTART_H

#include <univalue.h>

/**
 * The commands that bring masternodes into the network from this node: startmasternode
 * (the local masternode, or masternode.conf's entries, with this wallet's collateral
 * keys), createmasternodebroadcast (the same broadcasts as hex, not sent),
 * decodemasternodebroadcast and relaymasternodebroadcast (a hex broadcast checked as one
 * from a peer, then listed and relayed). Category "zelquent"; the wallet is asked through
 * the local masternode's wallet seam.
 */

UniValue startmasternode(const UniValue& params, bool fHelpOnly);
UniValue createmasternodebroadcast(const UniValue& params, bool fHelpOnly);
UniValue decodemasternodebroadcast(const UniValue& params, bool fHelpOnly);
UniValue relaymasternodebroadcast(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_MASTERNODE_RPCMASTERNODESTART_H
