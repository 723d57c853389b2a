#ifndef ZELQUENT_ZEROCOIN_DENOMINATIONS_H
#define ZELQUENT_ZEROCOIN_DENOMINATIONS_H

#include "amount.h"

#include <array>
#include <cstdint>
#include <string>

/**
 * The eight zerocoin values. The numeric value of a denomination is its face value in
 * whole coins; 0 is the error denomination, "no valid denomination". Where a
 * denomination is stored or sent it is this value as a 32-bit signed integer, read
 * back through ZerocoinDenominationFromInt.
 */
enum ZerocoinDenomination : int32_t {
    ZQ_ERROR = 0,
    ZQ_ONE = 1,
    ZQ_FIVE = 5,
    ZQ_TEN = 10,
    ZQ_FIFTY = 50,
    ZQ_ONE_HUNDRED = 100,
    ZQ_FIVE_HUNDRED = 500,
    ZQ_ONE_THOUSAND = 1000,
    ZQ_FIVE_THOUSAND = 5000,
};

/**
 * 1, 5, 10, 50, 100, 500, 1000, 5000, ascending: code that handles every denomination in
 * turn walks this list. A compile-time constant, so it is usable from any initialiser.
 */
inline constexpr std::array<ZerocoinDenomination, 8> zerocoinDenomList = {
    ZQ_ONE, ZQ_FIVE, ZQ_TEN, ZQ_FIFTY, ZQ_ONE_HUNDRED, ZQ_FIVE_HUNDRED, ZQ_ONE_THOUSAND, ZQ_FIVE_THOUSAND};

/** The denomination whose face value is n; ZQ_ERROR for any other n. */
ZerocoinDenomination ZerocoinDenominationFromInt(int64_t n);

/** The face value (1 ... 5000); 0 for a value outside the list. */
int32_t ZerocoinDenominationToInt(ZerocoinDenomination denomination);

/** The face value in base units; 0 for the error denomination. */
int64_t ZerocoinDenominationToAmount(ZerocoinDenomination denomination);

/** The denomination whose value in base units is the amount; ZQ_ERROR for any other
 *  amount, also one that is not a whole number of coins. */
ZerocoinDenomination ZerocoinDenominationFromAmount(CAmount nAmount);

/**
 * The text read like std::stoi (base 10, leading white space and a sign accepted, the
 * number ends at the first non-digit), then ZerocoinDenominationFromInt. Throws
 * std::invalid_argument ("stoi") for a text without a number and std::out_of_range
 * ("stoi") for one beyond 32 bits.
 */
ZerocoinDenomination ZerocoinDenominationFromString(const std::string& str);

/** ZerocoinDenominationFromString in base units; 0 for the error denomination. */
CAmount ZerocoinDenominationStringToAmount(const std::string& str);

/**
 * The largest denomination not above the amount, with the rest in whole coins (the
 * fraction of a coin is dropped) in nRemaining; ZQ_ERROR with nRemaining untouched for an
 * amount below one coin.
 */
ZerocoinDenomination ClosestZerocoinDenomination(CAmount nAmount, CAmount& nRemaining);

#endif // ZELQUENT_ZEROCOIN_DENOMINATIONS_H
