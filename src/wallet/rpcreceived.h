#ifndef ZELQUENT_WALLET_RPCRECEIVED_H
#define ZELQUENT_WALLET_RPCRECEIVED_H

// The received-amount listings: what each address-book entry, or each account, received.

#include <univalue.h>

UniValue listreceivedbyaccount(const UniValue& params, bool fHelpOnly);
UniValue listreceivedbyaddress(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCRECEIVED_H
