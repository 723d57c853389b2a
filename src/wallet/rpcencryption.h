#ifndef ZELQUENT_WALLET_RPCENCRYPTION_H
#define ZELQUENT_WALLET_RPCENCRYPTION_H

// The commands of the wallet's encryption state: encryptwallet, walletpassphrase,
// walletlock and walletpassphrasechange.

#include <univalue.h>

UniValue encryptwallet(const UniValue& params, bool fHelpOnly);
UniValue walletpassphrase(const UniValue& params, bool fHelpOnly);
UniValue walletlock(const UniValue& params, bool fHelpOnly);
UniValue walletpassphrasechange(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCENCRYPTION_H
