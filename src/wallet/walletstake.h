#ifndef ZELQUENT_WALLET_WALLETSTAKE_H
#define ZELQUENT_WALLET_WALLETSTAKE_H

// The wallet's side of staking: which outputs may stake and the coin-stake transaction
// built from the one whose kernel hits (CWallet::MintableCoins, SelectStakeCoins,
// CreateCoinStake in walletstake.cpp).

#include "amount.h"

struct CMutableTransaction;

/** Confirmations a staked output needs (an output of a coin-stake: the coinbase maturity). */
static const int STAKE_MIN_DEPTH = 10;
/** A coin-stake of this many serialized bytes or more is not built. */
static const unsigned int MAX_COINSTAKE_SIZE = 150000;

/**
 * Sets the stake outputs of a coin-stake holding the marker and one or two stake
 * outputs: one takes the whole credit; two split it, the first half rounded down to a
 * multiple of 0.01 coin.
 */
void SetCoinStakeValues(CMutableTransaction& txNew, CAmount nCredit);

#endif // ZELQUENT_WALLET_WALLETSTAKE_H
