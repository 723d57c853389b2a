#ifndef ZELQUENT_WALLET_RPCBALANCE_H
#define ZELQUENT_WALLET_RPCBALANCE_H

// The commands that report amounts: the wallet's, an account's or the wallet-wide balance,
// the unconfirmed balance, and what an address or an account received.

#include <univalue.h>

UniValue getbalance(const UniValue& params, bool fHelpOnly);
UniValue getreceivedbyaccount(const UniValue& params, bool fHelpOnly);
UniValue getreceivedbyaddress(const UniValue& params, bool fHelpOnly);
UniValue getunconfirmedbalance(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCBALANCE_H
