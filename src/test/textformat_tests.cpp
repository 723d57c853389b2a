// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#include "textformat.h"

#include "fileutil.h"

#include <gtest/gtest.h>

#include <boost/filesystem/path.hpp>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const ERR_NOT_ENOUGH = "textformat: Not enough conversion specifiers in format string";
const char* const ERR_TOO_MANY = "textformat: Too many conversion specifiers in format string";
const char* const ERR_END_OF_STRING = "textformat: Conversion spec incorrectly terminated by end of string";
const char* const ERR_A = "textformat: the %a and %A conversion specs are not supported";
const char* const ERR_N = "textformat: %n conversion spec not supported";
const char* const ERR_TO_INT =
    "textformat: Cannot convert from argument type to integer for use as variable width or precision";

template <typename T>
std::string Snprintf(const char* pszFormat, T value)
{
    char buf[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buf, sizeof(buf), pszFormat, value);
#pragma GCC diagnostic pop
    return buf;
}

// The formats that printf and the formatter agree on, checked against the C library.
template <typename T>
void ExpectSameAsPrintf(const std::vector<const char*>& vFormats, const std::vector<T>& vValues)
{
    for (const char* pszFormat : vFormats) {
        for (const T& value : vValues) {
            EXPECT_EQ(FormatToString(pszFormat, value), Snprintf(pszFormat, value))
                << "format \"" << pszFormat << "\" value " << value;
        }
    }
}

// Runs the call and returns the error text; the stream keeps what was written before it.
template <typename... Args>
std::string ErrorOf(std::ostream& out, const char* pszFormat, const Args&... args)
{
    try {
        FormatToStream(out, pszFormat, args...);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

std::string AddressText(const void* p)
{
    std::ostringstream ss;
    ss << p;
    return ss.str();
}

/** An argument that formats a text of its own while it is written. */
struct Bracketed {
    int n;
};

} // namespace

template <>
struct textformat::ArgKind<Bracketed> : textformat::NoIntegerValue<Bracketed> {
    static void Write(std::ostream& out, const char*, const Bracketed& b) { out << FormatToString("<%x>", b.n); }
};

TEST(TextFormat, SignedIntegersMatchPrintf)
{
    ExpectSameAsPrintf<int>({"%d", "%i", "%5d", "%-5d|", "%05d", "%+d", "% d", "%+05d", "% 05d", "%-+6d|",
                             "%x", "%X", "%#x", "%#X", "%#010x", "%o", "%#o", "%08x", "%-8X|", "[%3d]"},
                            {0, 1, -1, 42, -42, 255, INT_MAX, INT_MIN});
    ExpectSameAsPrintf<long long>({"%lld", "%20lld", "%-20lld|", "%+lld", "% lld", "%llx", "%llX", "%llo"},
                                  {0LL, -1LL, LLONG_MIN, LLONG_MAX, 1234567890123LL});
    // Precision on an integer without a width: zero fill to that many digits.
    ExpectSameAsPrintf<int>({"%.3d", "%.1d", "%.5x"}, {5, 42, 255});
}

TEST(TextFormat, UnsignedIntegersMatchPrintf)
{
    ExpectSameAsPrintf<unsigned int>({"%u", "%10u", "%-10u|", "%x", "%X", "%o", "%#x", "%010u"},
                                     {0u, 7u, 123456u, UINT_MAX});
    ExpectSameAsPrintf<unsigned long long>({"%llu", "%llx", "%llX", "%#llo", "%24llu"},
                                           {0ULL, 1ULL << 63, ULLONG_MAX});
    // %hu: unsigned 16-bit values, promoted to int for printf.
    EXPECT_EQ(FormatToString("%hu %5hu", static_cast<uint16_t>(65535), static_cast<uint16_t>(7)), "65535     7");
}

TEST(TextFormat, DoublesMatchPrintf)
{
    ExpectSameAsPrintf<double>({"%f", "%.2f", "%.0f", "%#.0f", "%10.3f", "%-10.3f|", "%010.3f", "%+.3f", "% .3f",
                                "% 010.2f", "%F", "%e", "%.3e", "%E", "%+12.4E", "%g", "%.8g", "%G", "%#g", "%.0e",
                                "%12g", "%-12g|"},
                               {0.0, 2.5, -2.5, 3.14159265358979, 1e-10, 1e20, -0.0001, 123456789.125, 0.5});
    // Plain specs take a shorter route than the stream: ties, values just under a tie,
    // the extremes, and long outputs.
    ExpectSameAsPrintf<double>({"%f", "%.2f", "%.0f", "%.20f", "%.64f", "%.65f", "%e", "%.2e", "%g", "%.17g", "%.0g",
                                "%.8g", "%.30g"},
                               {0.125, 0.375, 2.675, 1.005, -0.0, 0.5, 1.5, 2.5, 9.9999999, 5e-324, 2.2250738585072014e-308,
                                1.7976931348623157e308, -1.7976931348623157e308, 4503599627370496.5, 1e15, 1e16, 123.456,
                                0.00001234, 1e-5, 1e21});
}

TEST(TextFormat, StringsMatchPrintf)
{
    ExpectSameAsPrintf<const char*>({"%s", "%10s", "%-10s|", "%.2s", "%.0s", "%.10s", "%5.2s", "%-5.2s|"},
                                    {"", "a", "hello", "hello world"});
}

TEST(TextFormat, ArgumentTypeDecidesOverLetter)
{
    EXPECT_EQ(FormatToString("%d", std::string("text")), "text");
    EXPECT_EQ(FormatToString("%d", "literal"), "literal");
    EXPECT_EQ(FormatToString("%s", 42), "42");
    EXPECT_EQ(FormatToString("%d", 1.5), "1.5");
    EXPECT_EQ(FormatToString("%d", 1.0 / 3.0), "0.333333");
    EXPECT_EQ(FormatToString("%u", -5), "-5");
    EXPECT_EQ(FormatToString("%x", static_cast<int32_t>(-1)), "ffffffff");
    EXPECT_EQ(FormatToString("%x", static_cast<int64_t>(-1)), "ffffffffffffffff");
    EXPECT_EQ(FormatToString("%lu %lld %zu %hd", 1, 2, 3, 4), "1 2 3 4");

    // bool: words under %s only.
    EXPECT_EQ(FormatToString("%s %s %d %d", true, false, true, false), "true false 1 0");
    EXPECT_EQ(FormatToString("%6s|", true), "  true|");
    EXPECT_EQ(FormatToString("%c", true), std::string(1, '\x01'));

    // %c: integers and doubles give one character, texts stay texts.
    EXPECT_EQ(FormatToString("%c", 65), "A");
    EXPECT_EQ(FormatToString("%c", 65 + 256), "A");
    EXPECT_EQ(FormatToString("%c", 66.9), "B");
    EXPECT_EQ(FormatToString("%c", std::string("text")), "text");
    EXPECT_EQ(FormatToString("%c", "lit"), "lit");

    // 8-bit characters: numbers under the integer letters, characters otherwise.
    EXPECT_EQ(FormatToString("%c %s %d %x", 'a', 'a', 'a', 'a'), "a a 97 61");
    EXPECT_EQ(FormatToString("%d", static_cast<char>(-1)), "-1");
    EXPECT_EQ(FormatToString("%x", static_cast<unsigned char>(255)), "ff");
    EXPECT_EQ(FormatToString("%u", static_cast<unsigned char>(200)), "200");
    EXPECT_EQ(FormatToString("%s", static_cast<unsigned char>(255)), std::string(1, '\xff'));
    EXPECT_EQ(FormatToString("%3c|", 'z'), "  z|");

    // Enumerations count as signed 32-bit.
    enum PlainEnum { PLAIN_SEVEN = 7 };
    enum class ScopedEnum : int { Minus = -3 };
    EXPECT_EQ(FormatToString("%d %d %03d", PLAIN_SEVEN, ScopedEnum::Minus, PLAIN_SEVEN), "7 -3 007");

    // A text string is written whole, zero bytes included.
    EXPECT_EQ(FormatToString("[%s]", std::string("a\0b", 3)), std::string("[a\0b]", 5));
    // Of a text-string format only the part before its first zero byte counts.
    EXPECT_EQ(FormatToString(std::string("x%dy\0%d", 7), 1), "x1y");
}

TEST(TextFormat, FlagsWidthAndPrecision)
{
    EXPECT_EQ(FormatToString("%08x", 255), "000000ff");
    EXPECT_EQ(FormatToString("%+d", 5), "+5");
    EXPECT_EQ(FormatToString("% d|% d", 42, -42), " 42|-42");
    // "-" wins over "0" and "+" over the space, in either order.
    EXPECT_EQ(FormatToString("%-05d|%0-5d|", 42, 42), "42   |42   |");
    EXPECT_EQ(FormatToString("%+ d|% +d", 5, 5), "+5|+5");
    EXPECT_EQ(FormatToString("%-10s|%10s|", "ab", std::string("cd")), "ab        |        cd|");
    // With a width, the precision of an integer conversion has no effect.
    EXPECT_EQ(FormatToString("%8.3d|", 5), "       5|");
    EXPECT_EQ(FormatToString("%.2f %.8g", 2.5, 3.14159265358979), "2.50 3.1415927");
    EXPECT_EQ(FormatToString("%e|%E", 12345.678, 12345.678), "1.234568e+04|1.234568E+04");
    // ".-digits" and a bare "." both mean precision 0.
    EXPECT_EQ(FormatToString("%.-3f|%.f", 2.7, 2.7), "3|3");
    // A letter the formatter does not know just ends the spec.
    EXPECT_EQ(FormatToString("%v|%5k|", 1, 2), "1|    2|");
    // Nothing leaks from one conversion into the next.
    EXPECT_EQ(FormatToString("%08.3f %d %x %d", 3.14159, 10, 255, 255), "0003.142 10 ff 255");
}

TEST(TextFormat, PercentLiteral)
{
    EXPECT_EQ(FormatToString("%d%%", 50), "50%");
    EXPECT_EQ(FormatToString("%%%d%%%%", 1), "%1%%");
    std::ostringstream ss;
    EXPECT_EQ(ErrorOf(ss, "100%% sure", 1), ERR_NOT_ENOUGH);
    EXPECT_EQ(ss.str(), "100% sure");
}

TEST(TextFormat, PointersAndPaths)
{
    const char* psz = "abc";
    const char arr[] = "xyz";
    int n = 0;
    EXPECT_EQ(FormatToString("%p", psz), AddressText(psz));
    EXPECT_EQ(FormatToString("%p", arr), AddressText(arr));
    EXPECT_EQ(FormatToString("%p", std::string("text")), "text");
    EXPECT_EQ(FormatToString("%p", 255), "ff");
    EXPECT_EQ(FormatToString("%p", &n), AddressText(&n));
    EXPECT_EQ(FormatToString("%d", &n), AddressText(&n));
    EXPECT_EQ(FormatToString("%s %s", psz, arr), "abc xyz");
    const unsigned char* puch = reinterpret_cast<const unsigned char*>("uns");
    EXPECT_EQ(FormatToString("%s", puch), "uns");

    EXPECT_EQ(FormatToString("%s", boost::filesystem::path("/tmp/a&b")), "\"/tmp/a&&b\"");
    EXPECT_EQ(FormatToString("%d", boost::filesystem::path("say \"hi\"")), "\"say &\"hi&\"\"");
}

TEST(TextFormat, CutToPrecisionNeverReadsPastIt)
{
    // Neither buffer is zero-terminated: the cut, and the array bound, stop the read.
    const char unterminated[3] = {'a', 'b', 'c'};
    const char* p = unterminated;
    EXPECT_EQ(FormatToString("%.2s", p), "ab");
    EXPECT_EQ(FormatToString("%.3s", p), "abc");
    EXPECT_EQ(FormatToString("%.2s|%s", unterminated, unterminated), "ab|abc");
    EXPECT_EQ(FormatToString("%.*s|%.*s", 0, "hello", -1, "hello"), "|");
    EXPECT_EQ(FormatToString("%.3s", std::string("hello")), "hel");
    EXPECT_EQ(FormatToString("%.2s", 12345), "12");
}

TEST(TextFormat, NullTextStopsOutput)
{
    const char* pszNull = nullptr;
    for (const char* pszFormat : {"a%sb%d", "a%.3sb%d", "a% sb%d", "a%pb%d"}) {
        std::ostringstream ss;
        FormatToStream(ss, pszFormat, pszNull, 5);
        EXPECT_EQ(ss.str(), "a") << pszFormat;
        EXPECT_TRUE(ss.bad()) << pszFormat;
    }
    EXPECT_EQ(FormatToString("x%sy", pszNull), "x");
}

TEST(TextFormat, WidthAndPrecisionFromArguments)
{
    EXPECT_EQ(FormatToString("%*d|", 5, 42), "   42|");
    EXPECT_EQ(FormatToString("%*d|", -5, 42), "42   |");
    EXPECT_EQ(FormatToString("%-*d|", 5, 42), "42   |");
    EXPECT_EQ(FormatToString("%.*f", 2, 3.14159), "3.14");
    EXPECT_EQ(FormatToString("%*.*f|", 8, 2, 3.14159), "    3.14|");
    EXPECT_EQ(FormatToString("%*s|%d", 4, "ab", 9), "  ab|9");
    // Any kind with an integer value may be the width.
    EXPECT_EQ(FormatToString("%*d|", true, 7), "7|");
    EXPECT_EQ(FormatToString("%*d|", 3.9, 7), "  7|");
    EXPECT_EQ(FormatToString("%*d|", static_cast<unsigned char>(3), 7), "  7|");
    EXPECT_EQ(FormatToString("%*d|", static_cast<int64_t>(0x100000003LL), 7), "  7|");

    std::ostringstream ss;
    EXPECT_EQ(ErrorOf(ss, "w%*d", std::string("3"), 7), ERR_TO_INT);
    EXPECT_EQ(ErrorOf(ss, "w%.*f", "3", 7.0), ERR_TO_INT);
    int n = 0;
    EXPECT_EQ(ErrorOf(ss, "w%*d", &n, 7), ERR_TO_INT);
    EXPECT_EQ(ErrorOf(ss, "w%*d", boost::filesystem::path("3"), 7), ERR_TO_INT);
    // The width argument consumed, the value missing.
    ss.str("");
    EXPECT_EQ(ErrorOf(ss, "a%*d", 5), ERR_TOO_MANY);
    EXPECT_EQ(ss.str(), "a");
}

TEST(TextFormat, ErrorsAndWhatWasWrittenBefore)
{
    struct Case {
        const char* pszFormat;
        int nArgs;
        const char* pszError;
        const char* pszWritten;
    };
    const Case cases[] = {
        {"a %d b", 2, ERR_NOT_ENOUGH, "a 1 b"},
        {"x=%d y=%d", 1, ERR_TOO_MANY, "x=1 y="},
        {"end %", 1, ERR_END_OF_STRING, "end "},
        {"end %5", 1, ERR_END_OF_STRING, "end "},
        {"end %.", 1, ERR_END_OF_STRING, "end "},
        {"end %-0l", 1, ERR_END_OF_STRING, "end "},
        {"ab%n", 1, ERR_N, "ab"},
        {"ab%a", 1, ERR_A, "ab"},
        {"ab%5.2A", 1, ERR_A, "ab"},
        {"%d %n", 2, ERR_N, "1 "},
        {"no conversions", 1, ERR_NOT_ENOUGH, "no conversions"},
    };
    for (const Case& c : cases) {
        std::ostringstream ss;
        const std::string strError = c.nArgs == 1 ? ErrorOf(ss, c.pszFormat, 1) : ErrorOf(ss, c.pszFormat, 1, 2);
        EXPECT_EQ(strError, c.pszError) << c.pszFormat;
        EXPECT_EQ(ss.str(), c.pszWritten) << c.pszFormat;
    }
    EXPECT_THROW(FormatToString("%d %d", 1), std::runtime_error);
}

TEST(TextFormat, StreamStateRestored)
{
    std::ostringstream ss;
    ss.setf(std::ios_base::hex | std::ios_base::showbase | std::ios_base::left | std::ios_base::unitbuf);
    ss.fill('*');
    ss.precision(3);
    ss.width(9);
    const std::ios_base::fmtflags flagsBefore = ss.flags();

    auto expectRestored = [&](const char* pszWhen) {
        EXPECT_EQ(ss.flags(), flagsBefore) << pszWhen;
        EXPECT_EQ(ss.fill(), '*') << pszWhen;
        EXPECT_EQ(ss.precision(), 3) << pszWhen;
        EXPECT_EQ(ss.width(), 9) << pszWhen;
    };
    // The caller's state does not apply inside the call.
    FormatToStream(ss, "%d|%5.1f|% d|%.2s", 255, 2.25, 7, "abc");
    EXPECT_EQ(ss.str(), "255|  2.2| 7|ab");
    expectRestored("after success");
    EXPECT_EQ(ErrorOf(ss, "%+08.2e %d", 1.0), ERR_TOO_MANY);
    expectRestored("after too many");
    EXPECT_EQ(ErrorOf(ss, "%#x", 1, 2), ERR_NOT_ENOUGH);
    expectRestored("after not enough");
    EXPECT_EQ(ErrorOf(ss, "%*d", "w", 2), ERR_TO_INT);
    expectRestored("after conversion error");
}

// The string calls share one stream per thread: nothing of one call reaches the next, and
// a call made while another writes (or on another thread) gets a stream of its own.
TEST(TextFormat, StringCallsStartFromAFreshStream)
{
    EXPECT_EQ(FormatToString("a%sb", static_cast<const char*>(nullptr)), "a");
    EXPECT_EQ(FormatToString("%d", 5), "5");
    EXPECT_THROW(FormatToString("left %d %d", 1), std::runtime_error);
    EXPECT_EQ(FormatToString("%.1f", 2.25), "2.2");
    EXPECT_EQ(FormatToString("%#x|%5d|%d", 255, 1, 10), "0xff|    1|10");
    EXPECT_EQ(FormatToString("[%s %d]", Bracketed{255}, 7), "[<ff> 7]");
    std::string strThread;
    std::thread([&] { strThread = FormatToString("%s-%.3e", Bracketed{16}, 1500.0); }).join();
    EXPECT_EQ(strThread, "<10>-1.500e+03");
}
