/*
 * Thins out repeated log lines with two separate memories under one lock: Filter compares with the
 * last line it passed, while FilterKind keeps a time and a count for each kind. A held line
 * survives only as a count, which goes out with a later line that passes; no timer flushes it.
 */
#include "repeatedlinefilter.h"

#include "textformat.h"

std::vector<std::string> RepeatedLineFilter::Filter(const std::string& strLine, int64_t nNowMicros)
{
    LOCK(cs);
    std::vector<std::string> vLines;
    const bool fRepeat = fWritten && strLine == strLast;
    // Held lines do not move nLastWritten, so a steady flood still shows once per interval. With
    // an interval of 10, a line written at 0 and repeated at 3 and 9 is held twice; the repeat at
    // 10 passes with a count of 2.
    if (fRepeat && nNowMicros - nLastWritten < nIntervalMicros) {
        nHeld++;
        return vLines;
    }
    if (fRepeat && nHeld > 0) {
        vLines.push_back(textformat::FormatToString("%s (repeated %u more times since the last such line)", strLine,
                                                    nHeld));
    } else {
        // The count concerns the earlier line, so it goes out before the new one.
        if (nHeld > 0)
            vLines.push_back(textformat::FormatToString("(the line before repeated %u more times)", nHeld));
        vLines.push_back(strLine);
    }
    fWritten = true;
    strLast = strLine;
    nLastWritten = nNowMicros;
    nHeld = 0;
    return vLines;
}

std::vector<std::string> RepeatedLineFilter::FilterKind(const char* pszKind, const std::string& strLine,
                                                        int64_t nNowMicros)
{
    LOCK(cs);
    std::vector<std::string> vLines;
    const auto ret = mapKinds.emplace(pszKind, KindState());
    KindState& kind = ret.first->second;
    // A kind just inserted passes whatever the clock says; its zero time is not compared.
    if (!ret.second && nNowMicros - kind.nLastWritten < nIntervalMicros) {
        kind.nHeld++;
        return vLines;
    }
    if (kind.nHeld > 0)
        vLines.push_back(textformat::FormatToString("%s (%u more such lines since the last one)", strLine, kind.nHeld));
    else
        vLines.push_back(strLine);
    kind.nLastWritten = nNowMicros;
    kind.nHeld = 0;
    return vLines;
}

void RepeatedLineFilter::Clear()
{
    LOCK(cs);
    fWritten = false;
    strLast.clear();
    nLastWritten = 0;
    nHeld = 0;
    mapKinds.clear();
}
