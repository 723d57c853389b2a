#ifndef ZELQUENT_WALLET_RPCZEROCOINEXPORT_H
#define ZELQUENT_WALLET_RPCZEROCOINEXPORT_H

// The zerocoin export and import commands: exportzerocoins writes the wallet's mints with
// their secrets as a JSON array, importzerocoins takes such an array into the tracker.
// Neither writes a mint's secrets to the log.

#include <univalue.h>

UniValue exportzerocoins(const UniValue& params, bool fHelpOnly);
UniValue importzerocoins(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCZEROCOINEXPORT_H
