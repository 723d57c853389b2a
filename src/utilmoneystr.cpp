#include "utilmoneystr.h"

#include "textformat.h"
#include "utilstrencodings.h"

#include <cctype>
#include <cstdlib>

std::string FormatAmount(const CAmount& n, bool fPlus)
{
    // Unsigned, so that the most negative amount has its true magnitude.
    const uint64_t nAbs = n < 0 ? uint64_t{0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    const uint64_t nQuotient = nAbs / COIN;
    const uint64_t nRemainder = nAbs % COIN;
    std::string str = FormatToString("%d.%08d", nQuotient, nRemainder);

    // Drop trailing zeros but keep two decimals.
    size_t nTrim = 0;
    for (size_t i = str.size() - 1; str[i] == '0' && std::isdigit(static_cast<unsigned char>(str[i - 2])); --i)
        ++nTrim;
    if (nTrim)
        str.erase(str.size() - nTrim, nTrim);

    if (n < 0)
        str.insert(0, 1, '-');
    else if (fPlus && n > 0)
        str.insert(0, 1, '+');
    return str;
}

static inline bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool ParseMoneyCString(const char* psz, CAmount& nRet)
{
    std::string strWhole;
    int64_t nUnits = 0;
    const char* p = psz;
    while (IsSpace(*p))
        p++;
    for (; *p; p++) {
        if (*p == '.') {
            p++;
            int64_t nMult = COIN / 10;
            while (IsDecimalDigit(*p) && nMult > 0) {
                nUnits += nMult * (*p++ - '0');
                nMult /= 10;
            }
            break;
        }
        if (IsSpace(*p))
            break;
        if (!IsDecimalDigit(*p))
            return false;
        strWhole.push_back(*p);
    }
    for (; *p; p++) {
        if (!IsSpace(*p))
            return false;
    }
    if (strWhole.size() > 10) // keeps the product below the 64-bit limit
        return false;

    const int64_t nWhole = strWhole.empty() ? 0 : std::strtoll(strWhole.c_str(), nullptr, 10);
    nRet = nWhole * COIN + nUnits;
    return true;
}

bool ParseMoneyString(const std::string& str, CAmount& nRet)
{
    return ParseMoneyCString(str.c_str(), nRet);
}
