#ifndef ZELQUENT_REPEATEDLINEFILTER_H
#define ZELQUENT_REPEATEDLINEFILTER_H

// Keeps a flood of one log line from filling the disk: the first line of a run of identical
// lines passes, the repeats within the interval are only counted, and the first repeat
// after the interval passes with that count. Lines that differ in what a peer chose (a
// command, a size) and come interleaved are filtered by their kind instead: the format
// they come from. Any thread may use one filter.

#include <cstdint>
#include <map>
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

    /**
     * The lines to write for strLine of the kind pszKind (a format of the program's, so the
     * kinds are few): none while a line of that kind was written within the interval; else
     * the line, with the count of the lines of its kind held since the last one written.
     */
    std::vector<std::string> FilterKind(const char* pszKind, const std::string& strLine, int64_t nNowMicros);

    /** Forgets every line written and held, as a new filter. */
    void Clear();

private:
    struct KindState {
        int64_t nLastWritten = 0;
        uint64_t nHeld = 0;
    };

    const int64_t nIntervalMicros;
    // Leaf lock (doc/lockorder.md): the caller logs the lines after.
    CMutex cs;
    bool fWritten GUARDED_BY(cs) = false;
    std::string strLast GUARDED_BY(cs);
    int64_t nLastWritten GUARDED_BY(cs) = 0;
    uint64_t nHeld GUARDED_BY(cs) = 0;
    std::map<std::string, KindState> mapKinds GUARDED_BY(cs);
};

#endif // ZELQUENT_REPEATEDLINEFILTER_H
