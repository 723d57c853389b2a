#ifndef ZELQUENT_MASTERNODE_RPCBUDGETVOTE_H
#define ZELQUENT_MASTERNODE_RPCBUDGETVOTE_H

// The budget voting commands: mnbudgetvote (signed here with the local masternode's key or
// the keys of masternode.conf), mnbudgetrawvote (signed elsewhere) and mnfinalbudget.

#include <univalue.h>

UniValue mnbudgetvote(const UniValue& params, bool fHelpOnly);
UniValue mnbudgetrawvote(const UniValue& params, bool fHelpOnly);
UniValue mnfinalbudget(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_MASTERNODE_RPCBUDGETVOTE_H
