#ifndef ZELQUENT_UTILMONEYSTR_H
#define ZELQUENT_UTILMONEYSTR_H

#include "amount.h"

#include <string>

// Coins with two to eight decimals ("1.00", "0.00000001", "-1.50"). A
// positive amount gets a "+" only when fPlus is set. No range check.
std::string FormatAmount(const CAmount& n, bool fPlus = false);

// Unsigned decimal coins with at most ten whole digits and eight decimals,
// white space allowed around. False, with nRet untouched, on bad text.
// No range check against the money supply: that is the caller's.
bool ParseMoneyCString(const char* psz, CAmount& nRet);
bool ParseMoneyString(const std::string& str, CAmount& nRet);

#endif // ZELQUENT_UTILMONEYSTR_H
