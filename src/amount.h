#ifndef ZELQUENT_AMOUNT_H
#define ZELQUENT_AMOUNT_H

#include <cstdint>

// Coin amounts, counted in the smallest unit. The fee rate over them is in feerate.h.
typedef int64_t CAmount;

static const CAmount COIN = 100000000;

#endif // ZELQUENT_AMOUNT_H
