/*
 * Feeds clock samples from made-up peers into CTimeOffsets and checks the offset it settles on,
 * the lines it logs and the runtime warning it raises. Samples belong to one CTimeOffsets object,
 * while the runtime warning and the mocked clock are process-wide. CaptureLog runs a block of
 * calls and returns what they logged.
 */
#include "timedata.h"

#include "runtimewarning.h"
#include "test/util/outputcapture.h"
#include "textformat.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

const int64_t INT64_MAXIMUM = std::numeric_limits<int64_t>::max();
const int64_t INT64_MINIMUM = std::numeric_limits<int64_t>::min();

CNetAddr Peer(int n) { return CNetAddr(textformat::FormatToString("1.2.%d.%d", n / 250, 1 + n % 250)); }

const char* const WARNING = "Warning: Please check that your computer's date and time are correct! If your clock is "
                            "wrong ZELQuent Core will not work properly.";

TEST(TimeOffsets, MedianOfOddCountsFromFiveOn)
{
    CTimeOffsets offsets;
    std::string strLog = CaptureLog([&] {
        // Four calls make five samples because the filter starts out holding a 0.
        for (int i = 1; i <= 4; i++)
            offsets.Add(Peer(i), 10 * i);
    });
    EXPECT_EQ(offsets.GetOffset(), 20); // 0, 10, 20, 30, 40
    EXPECT_NE(strLog.find("Added time data, samples 5, offset +40 (+0 minutes)\n"), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("nTimeOffset = +20  (+0 minutes)\n"), std::string::npos) << strLog;

    strLog = CaptureLog([&] { offsets.Add(Peer(1), 1000); });
    EXPECT_EQ(strLog, ""); // the same address again counts for nothing
    offsets.Add(Peer(5), 1000);
    EXPECT_EQ(offsets.GetOffset(), 20); // an even count changes nothing
}

TEST(TimeOffsets, WindowEdges)
{
    // With the initial 0 and four equal samples the median is nSample itself, for either sign, so
    // the cases test the window and not the median.
    struct Case {
        int64_t nSample;
        int64_t nOffset;
    } cases[] = {{4199, 4199}, {4200, 0}, {-4199, -4199}, {-4200, 0}};
    for (const Case& c : cases) {
        CTimeOffsets offsets;
        CaptureLog([&] {
            for (int i = 1; i <= 4; i++)
                offsets.Add(Peer(i), c.nSample);
        });
        EXPECT_EQ(offsets.GetOffset(), c.nOffset) << c.nSample;
    }
}

TEST(TimeOffsets, WarningOnceUnlessAPeerAgrees)
{
    {
        CTimeOffsets offsets;
        std::string strLog = CaptureLog([&] {
            for (int i = 1; i <= 4; i++)
                offsets.Add(Peer(i), 5000);
        });
        EXPECT_EQ(offsets.GetOffset(), 0);
        EXPECT_NE(strLog.find(std::string("*** ") + WARNING + "\n"), std::string::npos) << strLog;
        EXPECT_EQ(GetRuntimeWarning(), WARNING);
        // Samples 7 and 9 make the count odd and the median, still 5000, is judged again; this
        // object has warned already and stays quiet.
        strLog = CaptureLog([&] {
            for (int i = 5; i <= 8; i++)
                offsets.Add(Peer(i), 6000);
        });
        EXPECT_EQ(strLog.find("***"), std::string::npos) << strLog;
    }
    {
        // One peer within 5 minutes of our clock: no warning. A sample of exactly 0 is no such peer.
        CTimeOffsets offsets;
        std::string strLog = CaptureLog([&] {
            offsets.Add(Peer(1), 100);
            for (int i = 2; i <= 6; i++)
                offsets.Add(Peer(i), 5000);
        });
        EXPECT_EQ(offsets.GetOffset(), 0);
        EXPECT_EQ(strLog.find("***"), std::string::npos) << strLog;

        // A new object warns although the first one above already did, so the warn-once state is
        // kept per object.
        CTimeOffsets offsetsZero;
        strLog = CaptureLog([&] {
            offsetsZero.Add(Peer(1), 0);
            for (int i = 2; i <= 6; i++)
                offsetsZero.Add(Peer(i), 5000);
        });
        EXPECT_NE(strLog.find("***"), std::string::npos) << strLog;
    }
}

TEST(TimeOffsets, FullFilterFreezesTheOffsetAndStopsRememberingPeers)
{
    CTimeOffsets offsets;
    CaptureLog([&] {
        // 199 peers plus the initial 0 fill the filter with 200 samples.
        for (int i = 1; i < 200; i++)
            offsets.Add(Peer(i), i % 2 == 0 ? 30 : 50);
        EXPECT_EQ(offsets.KnownSources(), 199U);
        const int64_t nFrozen = offsets.GetOffset();
        // If these 200 samples were taken in, they would pull the median down towards -1000.
        for (int i = 200; i < 400; i++)
            offsets.Add(Peer(i), -1000);
        EXPECT_EQ(offsets.GetOffset(), nFrozen);
        EXPECT_EQ(offsets.KnownSources(), 199U);
    });
}

TEST(TimeOffsets, ExtremeSamplesAreClampedWithoutOverflow)
{
    // Clamped and sorted, the samples are -clamp, 0, clamp, clamp, clamp, so the median is the
    // clamp value.
    CTimeOffsets offsets;
    const std::string strLog = CaptureLog([&] {
        offsets.Add(Peer(1), INT64_MAXIMUM);
        offsets.Add(Peer(2), INT64_MINIMUM);
        offsets.Add(Peer(3), INT64_MAXIMUM);
        offsets.Add(Peer(4), INT64_MAXIMUM);
    });
    EXPECT_EQ(offsets.GetOffset(), 0); // the median is far outside the window
    EXPECT_NE(strLog.find(textformat::FormatToString("offset %+d", TIME_SAMPLE_CLAMP)), std::string::npos) << strLog;

    // The mean must not be formed as a plain a + b, which overflows for two maxima. Halves are cut
    // toward zero: 5 and -2 give 1.5, hence 1, and -3 and -4 give -3, not -4.
    struct Case {
        int64_t a;
        int64_t b;
        int64_t nMean;
    } cases[] = {
        {INT64_MAXIMUM, INT64_MAXIMUM, INT64_MAXIMUM},
        {INT64_MINIMUM, INT64_MINIMUM, INT64_MINIMUM},
        {INT64_MINIMUM, INT64_MAXIMUM, 0}, // -0.5 toward zero
        {3, 4, 3},
        {-3, -4, -3},
        {-3, 4, 0},
        {3, -4, 0},
        {-1, -2, -1},
        {5, -2, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMedianFilter::MeanTowardZero(c.a, c.b), c.nMean) << c.a << " " << c.b;

    CMedianFilter filter(4, INT64_MAXIMUM);
    filter.input(INT64_MAXIMUM);
    EXPECT_EQ(filter.median(), INT64_MAXIMUM);
}

TEST(TimeOffsets, AdjustedTimeIsTheMockTimePlusTheOffset)
{
    SetMockedTime(1600000000);
    // The current offset is added rather than assumed to be 0, so the check does not depend on
    // earlier tests.
    EXPECT_EQ(PeerTimeSource().GetAdjustedTime(), 1600000000 + GetTimeOffset());
    SetMockedTime(0);
}

} // namespace
