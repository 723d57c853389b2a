// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#include "utiltime.h"

#include "textformat.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <locale>
#include <sstream>

#include <boost/chrono/system_clocks.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/thread/thread.hpp>

namespace {

// Written by the regression-test RPC, read on every thread; never torn.
std::atomic<int64_t> nMockTime{0};

} // namespace

int64_t GetTimeOrMock()
{
    const int64_t nMock = nMockTime.load(std::memory_order_relaxed);
    if (nMock != 0) return nMock;
    return static_cast<int64_t>(std::time(nullptr));
}

void SetMockedTime(int64_t nMockTimeIn)
{
    nMockTime.store(nMockTimeIn, std::memory_order_relaxed);
}

int64_t GetTimeMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t GetTimeMicrosOrMock()
{
    const int64_t nMock = nMockTime.load(std::memory_order_relaxed);
    return nMock != 0 ? nMock * 1000000 : GetTimeMicroseconds();
}

int64_t GetTimeMilliseconds()
{
    return GetTimeMicroseconds() / 1000;
}

void SleepMillis(int64_t n)
{
    if (n <= 0) return;
    // Keeps the deadline arithmetic far from overflow (about 290 years).
    constexpr int64_t MAX_SLEEP_MILLIS = INT64_C(9000000000000);
    if (n > MAX_SLEEP_MILLIS) n = MAX_SLEEP_MILLIS;

    using Ticks = boost::chrono::duration<int64_t, boost::ratio<1, 10000000>>; // 100 ns
    using Deadline = boost::chrono::time_point<boost::chrono::system_clock, Ticks>;
    const Deadline deadline = boost::chrono::time_point_cast<Ticks>(boost::chrono::system_clock::now()) +
                              boost::chrono::milliseconds(n);

    // An interruption point: a thread-group interrupt ends the sleep early.
    while (boost::chrono::system_clock::now() < deadline)
        boost::this_thread::sleep_until(deadline);
}

std::string FormatDurationText(int64_t nDurationTime)
{
    const int nDays = static_cast<int>(nDurationTime / 86400);
    const int nHours = static_cast<int>((nDurationTime / 3600) % 24);
    const int nMinutes = static_cast<int>((nDurationTime / 60) % 60);
    const int nSeconds = static_cast<int>(nDurationTime % 60);

    if (nDays != 0) return FormatToString("%dd %02dh:%02dm:%02ds", nDays, nHours, nMinutes, nSeconds);
    if (nHours != 0) return FormatToString("%02dh:%02dm:%02ds", nHours, nMinutes, nSeconds);
    return FormatToString("%02dm:%02ds", nMinutes, nSeconds);
}

std::string FormatDateTime(const char* pszFormat, int64_t nTime)
{
    // The calendar type covers 1400-01-01 to 9999-12-31; beyond it the result would
    // be undefined, so such times are pinned to the nearest end.
    constexpr int64_t FIRST_TIME = INT64_C(-17987443200);   // 1400-01-01 00:00:00
    constexpr int64_t LAST_TIME = INT64_C(253402300799);    // 9999-12-31 23:59:59
    if (nTime < FIRST_TIME) nTime = FIRST_TIME;
    if (nTime > LAST_TIME) nTime = LAST_TIME;

    static const boost::posix_time::ptime epoch(boost::gregorian::date(1970, 1, 1));
    const boost::posix_time::ptime instant = epoch + boost::posix_time::seconds(static_cast<long>(nTime));

    std::ostringstream ss;
    // The locale owns the facet and deletes it.
    ss.imbue(std::locale(std::locale::classic(), new boost::posix_time::time_facet(pszFormat)));
    ss << instant;
    return ss.str();
}
