/*
 * Converts times and strings to and from the text form used in a dump file. Times are written in
 * UTC and parsed back by checking the fixed layout, then each field's range, and counting days
 * from 1970. Strings are percent-escaped so that an encoded one holds no spaces, control
 * characters below 0x20 or bytes above 0x7f.
 */
#include "wallet/dumpfileformat.h"

#include "utilstrencodings.h"
#include "utiltime.h"

#include <cctype>

namespace {

/** The days from 1970-01-01 to the civil date (proleptic Gregorian calendar). */
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years are counted from March, so a leap day falls at the end of its year. 1970-01-01 becomes
    // year 1969 with era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives
    // day 0.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool IsLeapYear(int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

/** The number of nDigits decimal digits at nPos, or -1. */
int64_t Digits(const std::string& str, size_t nPos, size_t nDigits)
{
    int64_t n = 0;
    for (size_t i = nPos; i < nPos + nDigits; i++) {
        if (!std::isdigit(static_cast<unsigned char>(str[i])))
            return -1;
        n = n * 10 + (str[i] - '0');
    }
    return n;
}

/** A hex digit's value; the format does not test the characters, and any other counts as
 *  its low four bits. */
int DumpDigitValue(char c)
{
    const int nValue = HexDigitValue(c);
    return nValue >= 0 ? nValue : (c & 0x0f);
}

} // namespace

std::string FormatDumpTime(int64_t nTime)
{
    return FormatDateTime("%Y-%m-%dT%H:%M:%SZ", nTime);
}

int64_t ParseDumpTime(const std::string& strTime)
{
    // YYYY-MM-DDTHH:MM:SSZ
    if (strTime.size() != 20 || strTime[4] != '-' || strTime[7] != '-' || strTime[10] != 'T' ||
        strTime[13] != ':' || strTime[16] != ':' || strTime[19] != 'Z')
        return 0;
    const int64_t y = Digits(strTime, 0, 4), mo = Digits(strTime, 5, 2), d = Digits(strTime, 8, 2);
    const int64_t h = Digits(strTime, 11, 2), mi = Digits(strTime, 14, 2), s = Digits(strTime, 17, 2);
    static const int nMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A field with a non-digit arrives as -1 and fails these ranges. The month must be checked
    // before it indexes nMonthDays. The result 0 for a malformed time is also that of
    // 1970-01-01T00:00:00Z.
    if (y < 1400 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return 0;
    if (d > nMonthDays[mo - 1] + (mo == 2 && IsLeapYear(y) ? 1 : 0))
        return 0;
    return DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

std::string EncodeDumpString(const std::string& str)
{
    static const char* const pszHex = "0123456789abcdef";
    std::string strRet;
    for (const char c : str) {
        const unsigned char uc = static_cast<unsigned char>(c);
        // The percent sign is escaped too, so decoding is unambiguous: "a b%" becomes "a%20b%25".
        if (uc <= 0x20 || uc >= 0x80 || c == '%') {
            strRet += '%';
            strRet += pszHex[uc >> 4];
            strRet += pszHex[uc & 0x0f];
        } else {
            strRet += c;
        }
    }
    return strRet;
}

std::string DecodeDumpString(const std::string& str)
{
    std::string strRet;
    for (size_t i = 0; i < str.size(); i++) {
        // A percent sign with fewer than two characters after it is kept literally, which also
        // keeps both reads inside the string.
        if (str[i] == '%' && i + 2 < str.size()) {
            strRet += static_cast<char>((DumpDigitValue(str[i + 1]) << 4) | DumpDigitValue(str[i + 2]));
            i += 2;
        } else {
            strRet += str[i];
        }
    }
    return strRet;
}
