#ifndef ZELQUENT_WALLET_SPENDZEROCOIN_H
#define ZELQUENT_WALLET_SPENDZEROCOIN_H

// Zerocoin spending: a transaction whose inputs consume the wallet's mints (in ascending
// order of their coin values) and whose outputs return the change, plain or minted, then
// pay the amount. A spend carries no fee of its own. The flows are members of CWallet
// (wallet.h); callers hold cs_main and cs_wallet.

/** Serialized spend transactions of this size or more are refused. */
static const unsigned int MAX_SPEND_TX_SIZE = 150000;

#endif // ZELQUENT_WALLET_SPENDZEROCOIN_H
