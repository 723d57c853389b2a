#include "repeatedlinefilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(RepeatedLineFilter, RepeatsWithinTheIntervalAreCountedIntoTheNextLineWritten)
{
    struct Step {
        const char* pszLine;
        int64_t nTime;
        std::vector<std::string> vWritten;
    };
    const Step steps[] = {
        {"accept failed", 100, {"accept failed"}},
        {"accept failed", 101, {}},
        {"accept failed", 109, {}},
        // The interval (10) is over: the line again, with the count of those held.
        {"accept failed", 110, {"accept failed (repeated 2 more times since the last such line)"}},
        {"accept failed", 115, {}},
        // Another line ends the run: the count first.
        {"other", 116, {"(the line before repeated 1 more times)", "other"}},
        {"accept failed", 117, {"accept failed"}},
        // Nothing held: after the interval the line comes plain.
        {"accept failed", 200, {"accept failed"}},
    };
    RepeatedLineFilter filter(10);
    for (const Step& step : steps)
        EXPECT_EQ(filter.Filter(step.pszLine, step.nTime), step.vWritten) << step.pszLine << " at " << step.nTime;
}

TEST(RepeatedLineFilter, LinesOfOneKindShareTheirIntervalWhateverTheyInterleaveWith)
{
    // A peer alternating its messages, each line naming what differs: per kind, one line in
    // the interval, the ones held counted into the next of that kind.
    struct Step {
        const char* pszKind;
        const char* pszLine;
        int64_t nTime;
        std::vector<std::string> vWritten;
    };
    const Step steps[] = {
        {"failed %s", "failed mnb", 100, {"failed mnb"}},
        {"short %s", "short lq", 101, {"short lq"}},
        {"failed %s", "failed lq", 102, {}},
        {"short %s", "short mnp", 103, {}},
        {"failed %s", "failed mxeg", 104, {}},
        {"failed %s", "failed mnb", 111, {"failed mnb (2 more such lines since the last one)"}},
        {"short %s", "short txlvote", 150, {"short txlvote (1 more such lines since the last one)"}},
        {"short %s", "short lq", 200, {"short lq"}},
    };
    RepeatedLineFilter filter(10);
    for (const Step& step : steps)
        EXPECT_EQ(filter.FilterKind(step.pszKind, step.pszLine, step.nTime), step.vWritten)
            << step.pszLine << " at " << step.nTime;
}
