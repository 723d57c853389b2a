#ifndef ZELQUENT_MASTERNODE_RPCSPORK_H
#define ZELQUENT_MASTERNODE_RPCSPORK_H

#include <univalue.h>

/** spork "show"|"active" | spork "name" value: the sporks' values or states, or a new
 *  value signed and spread by the node that holds the spork key. */
UniValue spork(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_MASTERNODE_RPCSPORK_H
