#ifndef ZELQUENT_WALLET_RPCZEROCOINMINT_H
#define ZELQUENT_WALLET_RPCZEROCOINMINT_H

// The zerocoin mint command: mintzerocoin, open on the regression-test network only.

#include <univalue.h>

UniValue mintzerocoin(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCZEROCOINMINT_H
