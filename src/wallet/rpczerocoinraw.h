#ifndef ZELQUENT_WALLET_RPCZEROCOINRAW_H
#define ZELQUENT_WALLET_RPCZEROCOINRAW_H

// Raw zerocoin transactions of one of the wallet's mints, built but neither stored nor
// relayed: a coin-stake spending the mint publicly with four new mints (and the mint's
// key, which a block of that stake is signed with), and a public spend.

#include <univalue.h>

UniValue createrawzerocoinstake(const UniValue& params, bool fHelpOnly);
UniValue createrawzerocoinpublicspend(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCZEROCOINRAW_H
