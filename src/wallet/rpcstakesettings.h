#ifndef ZELQUENT_WALLET_RPCSTAKESETTINGS_H
#define ZELQUENT_WALLET_RPCSTAKESETTINGS_H

// The staking and reward settings commands: autocombinerewards, getstakesplitthreshold,
// setstakesplitthreshold, reservebalance.

#include <univalue.h>

UniValue autocombinerewards(const UniValue& params, bool fHelpOnly);
UniValue getstakesplitthreshold(const UniValue& params, bool fHelpOnly);
UniValue setstakesplitthreshold(const UniValue& params, bool fHelpOnly);
UniValue reservebalance(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCSTAKESETTINGS_H
