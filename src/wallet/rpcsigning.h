#ifndef ZELQUENT_WALLET_RPCSIGNING_H
#define ZELQUENT_WALLET_RPCSIGNING_H

// Signing a message with an address's key, and copying the wallet file: signmessage,
// backupwallet.

#include <univalue.h>

UniValue signmessage(const UniValue& params, bool fHelpOnly);
UniValue backupwallet(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCSIGNING_H
