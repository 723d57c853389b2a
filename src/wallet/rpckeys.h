#ifndef ZELQUENT_WALLET_RPCKEYS_H
#define ZELQUENT_WALLET_RPCKEYS_H

// The commands that move single keys and watched scripts into and out of the wallet:
// dumpprivkey, importprivkey, importaddress, bip38encrypt, bip38decrypt.

#include <cstddef>

#include <univalue.h>

/** The longest output script importaddress watches. */
static const size_t MAX_IMPORTED_SCRIPT_SIZE = 10000;

UniValue dumpprivkey(const UniValue& params, bool fHelpOnly);
UniValue importprivkey(const UniValue& params, bool fHelpOnly);
UniValue importaddress(const UniValue& params, bool fHelpOnly);
UniValue bip38encrypt(const UniValue& params, bool fHelpOnly);
UniValue bip38decrypt(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCKEYS_H
