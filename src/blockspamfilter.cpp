#include "blockspamfilter.h"

#include <algorithm>

#include "logging.h"
#include "textformat.h"
#include "util.h"
#include "validationstate.h"

CBlockSpamFilter CBlockSpamFilter::FromOptions()
{
    // A negative value switches the filter off rather than wrapping round to a limit never
    // reached, under which the map would grow with every failed height.
    return CBlockSpamFilter(
        std::clamp<int64_t>(GetArgInt64("-blockspamfiltermaxsize", DEFAULT_BLOCK_SPAM_FILTER_MAX_SIZE), 0,
                            MAX_BLOCK_SPAM_FILTER_MAX_SIZE),
        std::clamp<int64_t>(GetArgInt64("-blockspamfiltermaxavg", DEFAULT_BLOCK_SPAM_FILTER_MAX_AVG), 0,
                            MAX_BLOCK_SPAM_FILTER_MAX_AVG));
}

void CBlockSpamFilter::RecordHeight(int nHeight)
{
    if (nHeight <= 0 || nMaxSize == 0 || nMaxAvg == 0)
        return;
    if (mapHeightCounts.size() == nMaxSize)
        mapHeightCounts.erase(mapHeightCounts.begin());
    mapHeightCounts[nHeight]++;
}

bool CBlockSpamFilter::CheckForSpam(CValidationState& state, bool fOk)
{
    if (mapHeightCounts.empty())
        return fOk;

    const uint64_t nSize = mapHeightCounts.size();
    uint64_t nSum = 0;
    for (const auto& entry : mapHeightCounts)
        nSum += static_cast<uint64_t>(entry.second);
    const double dAvg = static_cast<double>(nSum) / static_cast<double>(nSize);
    const double dMaxAvg = static_cast<double>(nMaxAvg);

    // nSum / 3 >= nMaxSize is nSum >= 3 x nMaxSize without the product wrapping for huge limits.
    const bool fSpam = (dAvg >= 1.5 * dMaxAvg && nSize >= nMaxAvg) || (dAvg >= dMaxAvg && nSum >= nMaxSize) ||
                       (nSum / 3 >= nMaxSize);
    if (!fSpam)
        return fOk;

    mapHeightCounts.clear();
    LogError("block-spam ban node for sending spam");
    return state.DoSUntold(100, false,
                           FormatToString("block spam: failed blocks %u, heights %u", nSum, nSize));
}
