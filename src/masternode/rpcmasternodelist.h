#ifndef ZELQUENT_MASTERNODE_RPCMASTERNODELIST_H
#define ZELQUENT_MASTERNODE_RPCMASTERNODELIST_H

// The commands that show the network's masternode list as this node sees it: the ranked
// list, the counts, the current winner, the best score and the voted payees per height.
// They change nothing.

#include <univalue.h>

/** At most this many heights before the tip for getmasternodescores and
 *  getmasternodewinners: each height costs a pass over the list. */
static constexpr int MAX_LIST_COMMAND_BLOCKS = 1000;

UniValue listmasternodes(const UniValue& params, bool fHelp);
UniValue getmasternodecount(const UniValue& params, bool fHelp);
UniValue masternodecurrent(const UniValue& params, bool fHelp);
UniValue getmasternodescores(const UniValue& params, bool fHelp);
UniValue getmasternodewinners(const UniValue& params, bool fHelp);

#endif // ZELQUENT_MASTERNODE_RPCMASTERNODELIST_H
