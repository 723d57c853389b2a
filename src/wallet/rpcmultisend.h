#ifndef ZELQUENT_WALLET_RPCMULTISEND_H
#define ZELQUENT_WALLET_RPCMULTISEND_H

// The multisend command: its entries, switches and disabled addresses, and the wallet's
// balance per address.

#include <univalue.h>

UniValue multisend(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCMULTISEND_H
