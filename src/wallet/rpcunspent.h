#ifndef ZELQUENT_WALLET_RPCUNSPENT_H
#define ZELQUENT_WALLET_RPCUNSPENT_H

// listunspent: the wallet's unspent outputs with their depth, optionally only those paid
// to given addresses.

#include <univalue.h>

UniValue listunspent(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCUNSPENT_H
