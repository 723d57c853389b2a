#include "blockfileinfo.h"

#include "textformat.h"
#include "utiltime.h"

std::string CBlockFileInfo::ToString() const
{
    return textformat::FormatToString("CBlockFileInfo(blocks=%u, size=%u, heights=%u...%u, time=%s...%s)", nBlocks,
                                      nSize, nHeightFirst, nHeightLast,
                                      FormatDateTime("%Y-%m-%d", static_cast<int64_t>(nTimeFirst)),
                                      FormatDateTime("%Y-%m-%d", static_cast<int64_t>(nTimeLast)));
}
