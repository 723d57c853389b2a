// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#include "utiltime.h"

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <cstdint>
#include <ctime>
#include <exception>
#include <vector>

namespace {

// Leaves the process on the system clock whatever the test did.
class MockTimeTest : public ::testing::Test
{
protected:
    void TearDown() override { SetMockedTime(0); }
};

// Runs body on a Boost thread whose interruption was requested before it started.
template <typename Body>
std::exception_ptr RunInterrupted(Body body)
{
    // An exception cannot cross from one thread to another by itself, so it is carried out in this
    // pointer, which stays null when the body ends normally.
    std::exception_ptr pError;
    boost::thread thread([&] {
        try {
            body();
        } catch (...) {
            pError = std::current_exception();
        }
    });
    thread.interrupt();
    // The pointer is written by the other thread and may be read only after the join.
    thread.join();
    return pError;
}

} // namespace

TEST_F(MockTimeTest, SecondsClockHonoursMockTime)
{
    // The clock is read before and after the call, so the result is bounded on both sides without
    // assuming how long the call takes.
    const int64_t nBefore = std::time(nullptr);
    const int64_t nNow = GetTimeOrMock();
    EXPECT_GE(nNow, nBefore);
    EXPECT_LE(nNow, std::time(nullptr));

    // Negative times are ordinary mock values, not markers for an unset mock; only zero switches
    // back to the system clock.
    for (const int64_t nMock : {int64_t{1234567890}, int64_t{-1}, int64_t{-86400}, INT64_MAX}) {
        SetMockedTime(nMock);
        const int64_t nMillisBefore = GetTimeMilliseconds();
        EXPECT_EQ(GetTimeOrMock(), nMock);
        // Lets the millisecond clock move on, so the strict comparison below holds while the
        // mocked seconds stay put.
        SleepMillis(2);
        EXPECT_EQ(GetTimeOrMock(), nMock);
        // The finer clocks are never mocked.
        EXPECT_GT(GetTimeMilliseconds(), nMillisBefore);
    }

    SetMockedTime(0);
    EXPECT_GE(GetTimeOrMock(), nBefore);
    EXPECT_LE(GetTimeOrMock(), std::time(nullptr));
}

TEST(UtilTime, FineClocksCountFromTheEpoch)
{
    const int64_t nSeconds = std::time(nullptr);
    const int64_t nMicros = GetTimeMicroseconds();
    const int64_t nMillis = GetTimeMilliseconds();
    // Two seconds of slack cover the truncation to whole seconds and a pause between the readings.
    EXPECT_NEAR(static_cast<double>(nMicros / 1000000), static_cast<double>(nSeconds), 2.0);
    // The milliseconds are read after the microseconds, so they may be equal or later, but not
    // earlier.
    EXPECT_GE(nMillis, nMicros / 1000);
    EXPECT_LE(nMillis - nMicros / 1000, 1000);
}

TEST(UtilTime, SleepWaitsAtLeastItsTime)
{
    const int64_t nStart = GetTimeMicroseconds();
    SleepMillis(20);
    EXPECT_GE(GetTimeMicroseconds() - nStart, 20000);
}

TEST(UtilTime, SleepIsAnInterruptionPoint)
{
    // Zero and negative durations return at once and are no interruption point.
    for (const int64_t n : {int64_t{0}, int64_t{-5}}) {
        // Set after the sleep, so it shows that the body ran to its end and was not cut off by the
        // pending interruption.
        bool fReachedEnd = false;
        const std::exception_ptr pError = RunInterrupted([&] {
            SleepMillis(n);
            fReachedEnd = true;
        });
        EXPECT_FALSE(pError) << n;
        EXPECT_TRUE(fReachedEnd) << n;
    }

    const int64_t nStart = GetTimeMicroseconds();
    const std::exception_ptr pError = RunInterrupted([] { SleepMillis(50000); });
    // Must stop the test here, as rethrowing a null exception pointer is undefined.
    ASSERT_TRUE(pError);
    EXPECT_THROW(std::rethrow_exception(pError), boost::thread_interrupted);
    // Ten seconds is far below the 50 of the sleep, yet generous for a busy machine.
    EXPECT_LT(GetTimeMicroseconds() - nStart, 10000000);
}

TEST(UtilTime, SleepEndsEarlyWhenInterruptedWhileWaiting)
{
    bool fInterrupted = false;
    boost::thread thread([&] {
        try {
            SleepMillis(50000);
        } catch (const boost::thread_interrupted&) {
            fInterrupted = true;
        }
    });
    // Gives the other thread time to enter its wait, so that the interruption meets a sleep
    // already under way.
    SleepMillis(20);
    thread.interrupt();
    thread.join();
    EXPECT_TRUE(fInterrupted);
}

TEST(UtilTime, DurationText)
{
    // Hours appear from 3600 seconds on and days from 86400. 90061 is 86400 + 3600 + 60 + 1, one
    // of each unit. In a negative duration each part carries its own sign.
    const struct {
        int64_t nSeconds;
        const char* pszText;
    } cases[] = {
        {0, "00m:00s"},
        {59, "00m:59s"},
        {61, "01m:01s"},
        {3600, "01h:00m:00s"},
        {3661, "01h:01m:01s"},
        {86400, "1d 00h:00m:00s"},
        {90061, "1d 01h:01m:01s"},
        {100 * 86400 + 23 * 3600 + 59 * 60 + 59, "100d 23h:59m:59s"},
        {-61, "-1m:-1s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDurationText(c.nSeconds), c.pszText) << c.nSeconds;
}

TEST(UtilTime, DateTimeText)
{
    const struct {
        const char* pszPattern;
        int64_t nTime;
        const char* pszText;
    } cases[] = {
        {"%Y-%m-%d %H:%M:%S", 0, "1970-01-01 00:00:00"},
        {"%Y-%m-%dT%H:%M:%SZ", 86400, "1970-01-02T00:00:00Z"},
        {"%Y-%m-%d", 951782400, "2000-02-29"},
        {"%H:%M:%S", 1234567890, "23:31:30"},
        {".%Y-%m-%d-%H-%M", 1234567890, ".2009-02-13-23-31"},
        {"%Y-%m-%d %H:%M:%S", -1, "1969-12-31 23:59:59"},
        // Beyond 32 bits.
        {"%Y-%m-%d %H:%M:%S", INT64_C(4102444800), "2100-01-01 00:00:00"},
        {"%Y-%m-%d %H:%M:%S", INT64_C(253402300799), "9999-12-31 23:59:59"},
        {"%Y-%m-%d %H:%M:%S", INT64_C(-17987443200), "1400-01-01 00:00:00"},
        // Out of the calendar's range: pinned to its ends.
        {"%Y-%m-%d %H:%M:%S", INT64_MAX, "9999-12-31 23:59:59"},
        {"%Y-%m-%d %H:%M:%S", INT64_MIN, "1400-01-01 00:00:00"},
        {"plain text", 0, "plain text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.pszPattern, c.nTime), c.pszText) << c.pszPattern << " " << c.nTime;
}

// The log lines' pattern is written without the calendar facet; its date and time parts
// still go through it, so the two must agree across leap days, centuries and the range's ends.
TEST(UtilTime, DateTimeTextOfTheLogPatternMatchesItsParts)
{
    // The range's two ends, then the seconds around the epoch, 29 February 2000 and the following
    // 1 March. 2100 and 1900 are not leap years, so their 1 March directly follows 28 February;
    // the last entry is the final second of 1899.
    std::vector<int64_t> vTimes = {INT64_C(-17987443200), INT64_C(253402300799), -1, 0, 951782399, 951782400,
                                   951868800, 4107542400 - 1, 4107542400, -2203891200, -2208988801};
    // A fixed start value makes the sequence the same on every run, so a failure can be repeated.
    uint64_t nState = 12345;
    for (int i = 0; i < 20000; i++) {
        nState = nState * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift drops the low bits, which repeat quickly in a generator of this kind. The
        // modulus is the number of seconds from the first time to the last, both included, so no
        // value needs pinning.
        vTimes.push_back(INT64_C(-17987443200) + static_cast<int64_t>((nState >> 11) % UINT64_C(271389744000)));
    }
    for (const int64_t nTime : vTimes)
        ASSERT_EQ(FormatDateTime("%Y-%m-%d %H:%M:%S", nTime),
                  FormatDateTime("%Y-%m-%d", nTime) + " " + FormatDateTime("%H:%M:%S", nTime))
            << nTime;
}
