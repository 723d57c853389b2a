#ifndef ZELQUENT_WALLET_BLOCKWITHKEY_H
#define ZELQUENT_WALLET_BLOCKWITHKEY_H

// A block template whose coinbase pays a key of the wallet's pool.

#include "miner.h"

#include <memory>

class CReserveKey;
class CWallet;

/**
 * Reserves a key through reservekey (null when the pool gives none) and builds a template
 * paying it: a push of the public key, then OP_CHECKSIG. The key stays reserved: the
 * caller keeps it or lets the reservation give it back. A proof-of-stake template, whose
 * coinbase pays nothing, reserves no key.
 */
std::unique_ptr<CNewBlockTemplate> CreateNewBlockWithKey(CReserveKey& reservekey, CWallet* pwallet, bool fProofOfStake);

#endif // ZELQUENT_WALLET_BLOCKWITHKEY_H
