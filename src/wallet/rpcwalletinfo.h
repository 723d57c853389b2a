#ifndef ZELQUENT_WALLET_RPCWALLETINFO_H
#define ZELQUENT_WALLET_RPCWALLETINFO_H

// The output-lock commands and the wallet's information: lockunspent, listlockunspent,
// getwalletinfo.

#include <univalue.h>

UniValue lockunspent(const UniValue& params, bool fHelpOnly);
UniValue listlockunspent(const UniValue& params, bool fHelpOnly);
UniValue getwalletinfo(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCWALLETINFO_H
