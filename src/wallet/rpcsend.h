#ifndef ZELQUENT_WALLET_RPCSEND_H
#define ZELQUENT_WALLET_RPCSEND_H

// The commands that move value: sends of one transaction each, the accounting move
// between accounts, and the fee rate of transaction creation.

#include <univalue.h>

UniValue move(const UniValue& params, bool fHelpOnly);
UniValue sendfrom(const UniValue& params, bool fHelpOnly);
UniValue sendmany(const UniValue& params, bool fHelpOnly);
UniValue sendtoaddress(const UniValue& params, bool fHelpOnly);
UniValue sendtoaddresslq(const UniValue& params, bool fHelpOnly);
UniValue settxfee(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCSEND_H
