/*
 * Declares command handlers that share one shape: positional parameters arrive as a JSON array,
 * the result goes back as a JSON value, and help text and errors leave as exceptions.
 */
#ifndef ZELQUENT_WALLET_RPCZEROCOINLISTS_H
#define ZELQUENT_WALLET_RPCZEROCOINLISTS_H

// The zerocoin listing and maintenance commands: getzerocoinbalance, listmintedzerocoins,
// listzerocoinamounts, listspentzerocoins, getarchivedzerocoin, resetmintzerocoin,
// resetspentzerocoin, reconsiderzerocoins, clearspendcache, enableautomintaddress, createautomintaddress.

#include <univalue.h>

UniValue getzerocoinbalance(const UniValue& params, bool fHelpOnly);
UniValue listmintedzerocoins(const UniValue& params, bool fHelpOnly);
UniValue listzerocoinamounts(const UniValue& params, bool fHelpOnly);
UniValue listspentzerocoins(const UniValue& params, bool fHelpOnly);
UniValue getarchivedzerocoin(const UniValue& params, bool fHelpOnly);
// Writes to the tracker: corrects mints and archives those not found.
UniValue resetmintzerocoin(const UniValue& params, bool fHelpOnly);
// Writes to the tracker, the wallet database and possibly the zerocoin database.
UniValue resetspentzerocoin(const UniValue& params, bool fHelpOnly);
UniValue reconsiderzerocoins(const UniValue& params, bool fHelpOnly);
// May block for about ten seconds while the cache is busy.
UniValue clearspendcache(const UniValue& params, bool fHelpOnly);
UniValue enableautomintaddress(const UniValue& params, bool fHelpOnly);
UniValue createautomintaddress(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCZEROCOINLISTS_H
