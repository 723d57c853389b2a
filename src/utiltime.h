// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#ifndef ZELQUENT_UTILTIME_H
#define ZELQUENT_UTILTIME_H

#include <cstdint>
#include <string>

/** Seconds since 1970 (UTC): the mock time when one is set, else the system clock. */
int64_t GetTimeOrMock();

/** Sets the mock time returned by GetTimeOrMock; 0 goes back to the system clock. */
void SetMockedTime(int64_t nMockTimeIn);

/** Wall-clock milliseconds since 1970; never mocked. */
int64_t GetTimeMilliseconds();

/** Wall-clock microseconds since 1970; never mocked. */
int64_t GetTimeMicroseconds();

/** Sleeps until the wall clock has advanced n milliseconds. A Boost.Thread
 *  interruption point (throws boost::thread_interrupted) unless n <= 0. */
void SleepMillis(int64_t n);

/** "1d 01h:01m:01s", "01h:01m:01s" or "01m:01s". */
std::string FormatDurationText(int64_t nDurationTime);

/** The time t (seconds since 1970) written in UTC by a strftime-style pattern.
 *  Times outside the years 1400 to 9999 are written as the nearest end of that range. */
std::string FormatDateTime(const char* pszFormat, int64_t nTime);

#endif // ZELQUENT_UTILTIME_H
