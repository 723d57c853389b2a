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
