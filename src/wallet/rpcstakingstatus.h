#ifndef ZELQUENT_WALLET_RPCSTAKINGSTATUS_H
#define ZELQUENT_WALLET_RPCSTAKINGSTATUS_H

// The preconditions of staking, one flag each: getstakingstatus.

#include <univalue.h>

UniValue getstakingstatus(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCSTAKINGSTATUS_H
