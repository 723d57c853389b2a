#include "feerate.h"

#include <limits>

#include "textformat.h"

namespace {
// Products are formed in 128 bits and the quotient clamped to the int64 range, so a
// huge fee or size cannot overflow. Division truncates toward zero.
CAmount MulDivClamped(CAmount a, uint64_t b, uint64_t d)
{
    const __int128 q = static_cast<__int128>(a) * static_cast<__int128>(b) / static_cast<__int128>(d);
    if (q > std::numeric_limits<CAmount>::max()) return std::numeric_limits<CAmount>::max();
    if (q < std::numeric_limits<CAmount>::min()) return std::numeric_limits<CAmount>::min();
    return static_cast<CAmount>(q);
}
} // namespace

CFeeRate::CFeeRate(const CAmount& nFeePaid, size_t nSize)
{
    nBaseUnitsPerK = nSize > 0 ? MulDivClamped(nFeePaid, 1000, nSize) : 0;
}

CAmount CFeeRate::GetFee(size_t nSize) const
{
    CAmount nFee = MulDivClamped(nBaseUnitsPerK, nSize, 1000);
    if (nFee == 0 && nBaseUnitsPerK > 0) nFee = nBaseUnitsPerK;
    return nFee;
}

std::string CFeeRate::ToString() const
{
    return FormatToString("%d.%08d ZELQ/kB", nBaseUnitsPerK / COIN, nBaseUnitsPerK % COIN);
}
