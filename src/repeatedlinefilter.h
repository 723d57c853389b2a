#ifndef ZELQUENT_REPEATEDLINEFILTER_H
#define ZELQUENT_REPEATEDLINEFILTER_H

// Keeps a flood of one log line from filling the disk: the first line of a run of identical
// lines passes, the repeats within the interval are only counted, and the first repeat
// after the interval passes with that count. Any thread may use one filter.

#include <cstdint>
#include <string>
#include <vector>

#include "sync.h"

class RepeatedLineFilter
{
public:
    explicit RepeatedLineFilter(int64_t nIntervalMicrosIn) : nIntervalMicros(nIntervalMicrosIn) {}

    /**
     * The lines to write for strLine at nNowMicros, in order: none while it repeats the last
     * line within the interval; else the count of the last line's held repeats, when a
     * different line ends them, and the line itself (with the count of the repeats it
     * ends, when it is one).
     */
    std::vector<std::string> Filter(const std::string& strLine, int64_t nNowMicros);

private:
    const int64_t nIntervalMicros;
    // Leaf lock (doc/lockorder.md): the caller logs the lines after.
    CMutex cs;
    bool fWritten GUARDED_BY(cs) = false;
    std::string strLast GUARDED_BY(cs);
    int64_t nLastWritten GUARDED_BY(cs) = 0;
    uint64_t nHeld GUARDED_BY(cs) = 0;
};

#endif // ZELQUENT_REPEATEDLINEFILTER_H
