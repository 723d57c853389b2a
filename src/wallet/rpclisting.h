#ifndef ZELQUENT_WALLET_RPCLISTING_H
#define ZELQUENT_WALLET_RPCLISTING_H

// The transaction listings: the most recent entries of an account, the entries since a
// block, and one transaction in full.

#include <univalue.h>

UniValue gettransaction(const UniValue& params, bool fHelpOnly);
UniValue listsinceblock(const UniValue& params, bool fHelpOnly);
UniValue listtransactions(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCLISTING_H
