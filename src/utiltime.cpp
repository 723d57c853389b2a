// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#include "utiltime.h"

#include "textformat.h"

#include <atomic>
#include <chrono>
#include <cstring>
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

namespace {

/** The date and time pattern of the log lines, written without a locale and a stream:
 *  the proleptic Gregorian calendar, as the general path writes it. */
std::string FormatLogDateTime(int64_t nTime)
{
    const int64_t nDays = (nTime >= 0 ? nTime : nTime - 86399) / 86400;
    const int64_t nSecondOfDay = nTime - nDays * 86400;
    // Civil date from days since 1970-01-01, in 400-year eras of 146,097 days that start on 1 March.
    const int64_t z = nDays + 719468;
    const int64_t nEra = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t nDayOfEra = z - nEra * 146097;
    const int64_t nYearOfEra = (nDayOfEra - nDayOfEra / 1460 + nDayOfEra / 36524 - nDayOfEra / 146096) / 365;
    const int64_t nDayOfYear = nDayOfEra - (365 * nYearOfEra + nYearOfEra / 4 - nYearOfEra / 100);
    const int64_t nMonthFromMarch = (5 * nDayOfYear + 2) / 153;
    const int nDay = static_cast<int>(nDayOfYear - (153 * nMonthFromMarch + 2) / 5 + 1);
    const int nMonth = static_cast<int>(nMonthFromMarch < 10 ? nMonthFromMarch + 3 : nMonthFromMarch - 9);
    const int nYear = static_cast<int>(nYearOfEra + nEra * 400 + (nMonth <= 2 ? 1 : 0));

    char buf[] = "0000-00-00 00:00:00";
    const auto put = [&buf](int nPos, int nValue, int nDigits) {
        for (int i = nDigits - 1; i >= 0; i--, nValue /= 10)
            buf[nPos + i] = static_cast<char>('0' + nValue % 10);
    };
    put(0, nYear, 4);
    put(5, nMonth, 2);
    put(8, nDay, 2);
    put(11, static_cast<int>(nSecondOfDay / 3600), 2);
    put(14, static_cast<int>(nSecondOfDay / 60 % 60), 2);
    put(17, static_cast<int>(nSecondOfDay % 60), 2);
    return std::string(buf, sizeof(buf) - 1);
}

} // namespace

std::string FormatDateTime(const char* pszFormat, int64_t nTime)
{
    // The calendar type covers 1400-01-01 to 9999-12-31; beyond it the result would
    // be undefined, so such times are pinned to the nearest end.
    constexpr int64_t FIRST_TIME = INT64_C(-17987443200);   // 1400-01-01 00:00:00
    constexpr int64_t LAST_TIME = INT64_C(253402300799);    // 9999-12-31 23:59:59
    if (nTime < FIRST_TIME) nTime = FIRST_TIME;
    if (nTime > LAST_TIME) nTime = LAST_TIME;
    // Every log line with a time stamp and every new tip takes this pattern: no facet for it.
    if (std::strcmp(pszFormat, "%Y-%m-%d %H:%M:%S") == 0)
        return FormatLogDateTime(nTime);

    static const boost::posix_time::ptime epoch(boost::gregorian::date(1970, 1, 1));
    const boost::posix_time::ptime instant = epoch + boost::posix_time::seconds(static_cast<long>(nTime));

    std::ostringstream ss;
    // The locale owns the facet and deletes it.
    ss.imbue(std::locale(std::locale::classic(), new boost::posix_time::time_facet(pszFormat)));
    ss << instant;
    return ss.str();
}
