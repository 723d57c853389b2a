#ifndef ZELQUENT_WALLET_RPCPREPAREBUDGET_H
#define ZELQUENT_WALLET_RPCPREPAREBUDGET_H

// preparebudget: checks a new proposal and pays its 50-ZELQ fee from the wallet.

#include <univalue.h>

UniValue preparebudget(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCPREPAREBUDGET_H
