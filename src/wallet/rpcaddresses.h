#ifndef ZELQUENT_WALLET_RPCADDRESSES_H
#define ZELQUENT_WALLET_RPCADDRESSES_H

// The address and account commands: receiving and change addresses, account labels, the
// multisignature address of the wallet, address groupings, the key pool's refill and the
// account balances.

#include "base58.h"

#include <string>

#include <univalue.h>

class CWallet;

/** Most keys keypoolrefill adds in one call. */
static const int64_t MAX_KEYPOOL_REFILL = 100000;

/**
 * The account's current receiving address: its stored key while no wallet transaction
 * pays that key's pay-to-key-hash script and no new one is forced, else a pool key, then
 * labelled with the account and stored as its key. -12 when the pool gives none. The
 * caller holds cs_main and cs_wallet.
 */
CBase58Address GetAccountAddress(CWallet& wallet, const std::string& strAccount, bool fForceNew);

UniValue getnewaddress(const UniValue& params, bool fHelpOnly);
UniValue getaccountaddress(const UniValue& params, bool fHelpOnly);
UniValue getrawchangeaddress(const UniValue& params, bool fHelpOnly);
UniValue setaccount(const UniValue& params, bool fHelpOnly);
UniValue getaccount(const UniValue& params, bool fHelpOnly);
UniValue getaddressesbyaccount(const UniValue& params, bool fHelpOnly);
UniValue addmultisigaddress(const UniValue& params, bool fHelpOnly);
UniValue listaddressgroupings(const UniValue& params, bool fHelpOnly);
UniValue keypoolrefill(const UniValue& params, bool fHelpOnly);
UniValue listaccounts(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCADDRESSES_H
