#ifndef ZELQUENT_TEST_ZEROCOINCHAINCOINS_H
#define ZELQUENT_TEST_ZEROCOINCHAINCOINS_H

// The fixed version-2 coins that the zerocoin regression-test chains mint and spend. They
// come from src/test/data/zerocoin_chain_coins.h, which MakeChainCoin wrote: coin i has
// the key whose secret is the double SHA-256 of "zerocoin chain coin <i> key <k>" (k the
// first counter giving a key with a serial), and randomness that starts at the hash of
// "zerocoin chain coin <i> randomness" and moves by the hash of "... step <j>" (each
// modulo the group order) until the coin value is a prime in range.

#include <vector>

#include "uint256.h"
#include "wallet/zerocoinmint.h"
#include "zerocoin/coin.h"
#include "zerocoin/denominations.h"

/** Coin nIndex of the denomination, computed (a prime search of a few seconds). */
zerocoin::PrivateCoin MakeChainCoin(int nIndex, ZerocoinDenomination denomination);

/** The wallet's mint record of the coin, minted as output nOutput of transaction txid. */
CZerocoinMint MintRecordOf(const zerocoin::PrivateCoin& coin, const uint256& txid, int nOutput);

/** The coins of the data file, on the version-2 parameters, in the file's order. */
const std::vector<zerocoin::PrivateCoin>& ChainCoins();

#endif // ZELQUENT_TEST_ZEROCOINCHAINCOINS_H
