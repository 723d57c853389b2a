#ifndef ZELQUENT_WALLET_MULTISEND_H
#define ZELQUENT_WALLET_MULTISEND_H

// The wallet's automatic spends after each block: multisend forwards shares of freshly
// matured rewards, dust combining merges the small outputs of one address
// (CWallet::MultiSend, AutoCombineDust and AvailableCoinsByAddress in multisend.cpp), and
// the limits their settings are held to wherever they are loaded or set.

#include "amount.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/** The margin, in base units, that a multisend leaves to the source beyond the fee. */
static const CAmount MULTISEND_FEE_MARGIN = 500;
/** Dust combining's size estimate: a start, a step per input, and where it stops. */
static const unsigned int COMBINE_SIZE_START = 90;
static const unsigned int COMBINE_SIZE_PER_INPUT = 190;
static const unsigned int COMBINE_SIZE_MAX = 99800;
/** The stake split threshold's range, in whole coins. */
static const int64_t STAKE_SPLIT_THRESHOLD_MAX = 999999;

/**
 * Whether a share of nPercent may join entries whose shares sum to nSum: each share is
 * 1 to 100 percent and all of them together at most 100, so a share of a reward in the
 * money range never overflows.
 */
bool MultiSendShareFits(int64_t nSum, int64_t nPercent);

/** The sum of the entries' shares (64-bit, so stored entries cannot overflow it). */
int64_t SumMultiSendShares(const std::vector<std::pair<std::string, int>>& vEntries);

/** Whether a threshold of whole coins, times one coin, lies in the money range. */
bool CoinThresholdInRange(int64_t nCoins);

#endif // ZELQUENT_WALLET_MULTISEND_H
