#include "utilstrencodings.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>

namespace {

// Lookup tables indexed by the unsigned character, built at compile time so
// they are ready before any static initialiser runs.
struct CharValueTable {
    signed char v[256];
};

constexpr char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char BASE32_ALPHABET[] = "abcdefghijklmnopqrstuvwxyz234567";

constexpr CharValueTable MakeBase64Table()
{
    CharValueTable t{};
    for (int i = 0; i < 256; i++)
        t.v[i] = -1;
    for (int i = 0; i < 64; i++)
        t.v[static_cast<unsigned char>(BASE64_ALPHABET[i])] = static_cast<signed char>(i);
    return t;
}

constexpr CharValueTable MakeBase32Table()
{
    CharValueTable t{};
    for (int i = 0; i < 256; i++)
        t.v[i] = -1;
    for (int i = 0; i < 26; i++) {
        t.v['a' + i] = static_cast<signed char>(i);
        t.v['A' + i] = static_cast<signed char>(i);
    }
    for (int i = 0; i < 6; i++)
        t.v['2' + i] = static_cast<signed char>(26 + i);
    return t;
}

constexpr CharValueTable BASE64_TABLE = MakeBase64Table();
constexpr CharValueTable BASE32_TABLE = MakeBase32Table();

constexpr char AlphaNumericChars[] =
    "abcdefghijklmnopqrstuvwxyz"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "0123456789";

struct SafeCharSet {
    bool f[256];
};

constexpr SafeCharSet MakeSafeSet(const char* extra)
{
    SafeCharSet s{};
    for (const char* p = AlphaNumericChars; *p; p++)
        s.f[static_cast<unsigned char>(*p)] = true;
    for (const char* p = extra; *p; p++)
        s.f[static_cast<unsigned char>(*p)] = true;
    return s;
}

// Indexed by SafeTextRule.
constexpr SafeCharSet SAFE_SETS[] = {
    MakeSafeSet(" .,;-_/:?@()"),
    MakeSafeSet(" .,;-_?@"),
    MakeSafeSet(".-_"),
};

inline int Base64Value(char c)
{
    return BASE64_TABLE.v[static_cast<unsigned char>(c)];
}

inline int Base32Value(char c)
{
    return BASE32_TABLE.v[static_cast<unsigned char>(c)];
}

// Encodes in groups of nBits bits per character, then pads to a multiple of
// nGroup characters. Shared by base64 and base32.
std::string EncodeBits(const unsigned char* pch, size_t len, const char* alphabet, int nBits, size_t nGroup)
{
    std::string out;
    out.reserve(((len * 8 + nBits - 1) / nBits + nGroup - 1) / nGroup * nGroup);
    const uint32_t mask = (1U << nBits) - 1;
    uint32_t acc = 0;
    int nAcc = 0;
    for (size_t i = 0; i < len; i++) {
        acc = (acc << 8) | pch[i];
        nAcc += 8;
        while (nAcc >= nBits) {
            nAcc -= nBits;
            out.push_back(alphabet[(acc >> nAcc) & mask]);
        }
    }
    if (nAcc > 0)
        out.push_back(alphabet[(acc << (nBits - nAcc)) & mask]);
    while (out.size() % nGroup)
        out.push_back('=');
    return out;
}

} // namespace

bool IsHexString(const std::string& str)
{
    for (const char c : str) {
        if (HexDigitValue(c) < 0)
            return false;
    }
    return !str.empty() && str.size() % 2 == 0;
}

std::vector<unsigned char> HexCStringToBytes(const char* psz)
{
    std::vector<unsigned char> vch;
    while (true) {
        while (IsSpace(*psz))
            psz++;
        const int hi = HexDigitValue(*psz++);
        if (hi < 0)
            break;
        const int lo = HexDigitValue(*psz++);
        if (lo < 0)
            break;
        vch.push_back(static_cast<unsigned char>((hi << 4) | lo));
    }
    return vch;
}

std::vector<unsigned char> HexToBytes(const std::string& str)
{
    return HexCStringToBytes(str.c_str());
}

std::string ReverseHexBytePairs(const std::string& str)
{
    std::string out;
    out.reserve(str.size());
    size_t i = str.size();
    for (; i >= 2; i -= 2)
        out.append(str, i - 2, 2);
    if (i == 1)
        out.push_back(str[0]);
    return out;
}

std::string BytesToBase64(const unsigned char* pch, size_t len)
{
    return EncodeBits(pch, len, BASE64_ALPHABET, 6, 4);
}

std::string BytesToBase64(const std::string& str)
{
    return BytesToBase64(reinterpret_cast<const unsigned char*>(str.data()), str.size());
}

std::vector<unsigned char> Base64ToBytes(const char* p, bool* pfInvalid)
{
    if (pfInvalid)
        *pfInvalid = false;

    std::vector<unsigned char> vchRet;
    vchRet.reserve(std::strlen(p) * 3 / 4);

    int mode = 0; // characters read of the current group of four
    int left = 0; // bits not yet emitted
    while (true) {
        const int dec = Base64Value(*p);
        if (dec == -1)
            break;
        p++;
        switch (mode) {
        case 0: // 6 bits
            left = dec;
            mode = 1;
            break;
        case 1: // 6 + 2 bits, 4 left
            vchRet.push_back(static_cast<unsigned char>((left << 2) | (dec >> 4)));
            left = dec & 15;
            mode = 2;
            break;
        case 2: // 4 + 4 bits, 2 left
            vchRet.push_back(static_cast<unsigned char>((left << 4) | (dec >> 2)));
            left = dec & 3;
            mode = 3;
            break;
        case 3: // 2 + 6 bits
            vchRet.push_back(static_cast<unsigned char>((left << 6) | dec));
            mode = 0;
            break;
        }
    }

    if (pfInvalid) {
        switch (mode) {
        case 0:
            break;
        case 1:
            *pfInvalid = true;
            break;
        case 2:
            if (left || p[0] != '=' || p[1] != '=' || Base64Value(p[2]) != -1)
                *pfInvalid = true;
            break;
        case 3:
            if (left || p[0] != '=' || Base64Value(p[1]) != -1)
                *pfInvalid = true;
            break;
        }
    }
    return vchRet;
}

bool IsStrictBase64(const char* p, size_t n)
{
    if (n % 4 != 0)
        return false;
    size_t nPad = 0;
    while (nPad < 2 && nPad < n && p[n - 1 - nPad] == '=')
        nPad++;
    for (size_t i = 0; i < n - nPad; i++) {
        if (Base64Value(p[i]) == -1)
            return false;
    }
    // The last data character of a padded group carries bits beyond the data: they must be 0.
    if (nPad == 1)
        return (Base64Value(p[n - 2]) & 3) == 0;
    if (nPad == 2)
        return (Base64Value(p[n - 3]) & 15) == 0;
    return true;
}

std::string Base64ToString(const std::string& str)
{
    const std::vector<unsigned char> vch = Base64ToBytes(str.c_str());
    return std::string(vch.begin(), vch.end());
}

std::string BytesToBase32(const unsigned char* pch, size_t len)
{
    return EncodeBits(pch, len, BASE32_ALPHABET, 5, 8);
}

std::string BytesToBase32(const std::string& str)
{
    return BytesToBase32(reinterpret_cast<const unsigned char*>(str.data()), str.size());
}

std::vector<unsigned char> Base32ToBytes(const char* p, bool* pfInvalid)
{
    if (pfInvalid)
        *pfInvalid = false;

    std::vector<unsigned char> vchRet;
    vchRet.reserve(std::strlen(p) * 5 / 8);

    int mode = 0; // characters read of the current group of eight
    int left = 0; // bits not yet emitted
    while (true) {
        const int dec = Base32Value(*p);
        if (dec == -1)
            break;
        p++;
        switch (mode) {
        case 0: // 5 bits
            left = dec;
            mode = 1;
            break;
        case 1: // 5 + 3 bits, 2 left
            vchRet.push_back(static_cast<unsigned char>((left << 3) | (dec >> 2)));
            left = dec & 3;
            mode = 2;
            break;
        case 2: // 2 + 5 bits
            left = (left << 5) | dec;
            mode = 3;
            break;
        case 3: // 7 + 1 bits, 4 left
            vchRet.push_back(static_cast<unsigned char>((left << 1) | (dec >> 4)));
            left = dec & 15;
            mode = 4;
            break;
        case 4: // 4 + 4 bits, 1 left
            vchRet.push_back(static_cast<unsigned char>((left << 4) | (dec >> 1)));
            left = dec & 1;
            mode = 5;
            break;
        case 5: // 1 + 5 bits
            left = (left << 5) | dec;
            mode = 6;
            break;
        case 6: // 6 + 2 bits, 3 left
            vchRet.push_back(static_cast<unsigned char>((left << 2) | (dec >> 3)));
            left = dec & 7;
            mode = 7;
            break;
        case 7: // 3 + 5 bits
            vchRet.push_back(static_cast<unsigned char>((left << 5) | dec));
            mode = 0;
            break;
        }
    }

    if (pfInvalid) {
        // Number of "=" a complete final group needs after r characters.
        int nPad = -1;
        switch (mode) {
        case 0: break;
        case 2: nPad = 6; break;
        case 4: nPad = 4; break;
        case 5: nPad = 3; break;
        case 7: nPad = 1; break;
        default: *pfInvalid = true; break; // 1, 3 or 6 characters
        }
        if (nPad > 0) {
            bool fOk = left == 0;
            for (int i = 0; fOk && i < nPad; i++) {
                if (*p++ != '=')
                    fOk = false;
            }
            if (!fOk || Base32Value(*p) != -1)
                *pfInvalid = true;
        }
    }
    return vchRet;
}

std::string Base32ToString(const std::string& str)
{
    const std::vector<unsigned char> vch = Base32ToBytes(str.c_str());
    return std::string(vch.begin(), vch.end());
}

bool ParseTextPrechecks(const std::string& str)
{
    if (str.empty())
        return false;
    if (IsSpace(str.front()) || IsSpace(str.back()))
        return false;
    if (str.size() != std::strlen(str.c_str())) // embedded NUL
        return false;
    return true;
}

bool ParseDecimalInt32(const std::string& str, int32_t* out)
{
    if (!ParseTextPrechecks(str))
        return false;
    char* endp = nullptr;
    errno = 0;
    const long n = std::strtol(str.c_str(), &endp, 10);
    if (out)
        *out = static_cast<int32_t>(n);
    return endp && *endp == 0 && errno == 0 && n >= INT32_MIN && n <= INT32_MAX;
}

bool ParseDecimalInt64(const std::string& str, int64_t* out)
{
    if (!ParseTextPrechecks(str))
        return false;
    char* endp = nullptr;
    errno = 0;
    const intmax_t n = std::strtoimax(str.c_str(), &endp, 10);
    if (out)
        *out = static_cast<int64_t>(n);
    return endp && *endp == 0 && errno == 0 && n >= INT64_MIN && n <= INT64_MAX;
}

bool ParseDecimalDouble(const std::string& str, double* out)
{
    if (!ParseTextPrechecks(str))
        return false;
    if (str.size() >= 2 && str[0] == '0' && str[1] == 'x') // no hex floats
        return false;
    std::istringstream text(str);
    text.imbue(std::locale::classic());
    double result = 0.0;
    text >> result;
    if (out)
        *out = result;
    return text.eof() && !text.fail();
}

int64_t CStringToInt64(const char* psz)
{
    return static_cast<int64_t>(std::strtoimax(psz, nullptr, 10));
}

int64_t StringToInt64(const std::string& str)
{
    return CStringToInt64(str.c_str());
}

int StringToInt(const std::string& str)
{
    return std::atoi(str.c_str());
}

std::string Int64ToString(int64_t n)
{
    return std::to_string(n);
}

std::string IntToString(int n)
{
    return std::to_string(n);
}

std::string WrapParagraph(const std::string& in, size_t width, size_t indent)
{
    std::string out;
    size_t col = 0;
    size_t ptr = 0;
    while (ptr < in.size()) {
        const size_t start = in.find_first_not_of(' ', ptr);
        if (start == std::string::npos)
            break;
        size_t end = in.find(' ', start);
        if (end == std::string::npos)
            end = in.size();
        const size_t len = end - start;
        if (col > 0) {
            if (col + len > width) {
                out.push_back('\n');
                out.append(indent, ' ');
                col = 0;
            } else {
                out.push_back(' ');
            }
        }
        out.append(in, start, len);
        col += len + 1;
        ptr = end;
    }
    return out;
}

std::string FilterToSafeChars(const std::string& str, SafeTextRule rule)
{
    const SafeCharSet& set = SAFE_SETS[static_cast<int>(rule)];
    std::string out;
    out.reserve(str.size());
    for (const char c : str) {
        if (set.f[static_cast<unsigned char>(c)])
            out.push_back(c);
    }
    return out;
}

namespace {

bool AreEightBytesASCII(const unsigned char* p)
{
    uint64_t nWord;
    std::memcpy(&nWord, p, sizeof(nWord));
    return (nWord & 0x8080808080808080ULL) == 0;
}

} // namespace

size_t UTF8SequenceLength(const unsigned char* p, size_t n, size_t& nPrefix)
{
    const unsigned char c = p[0];
    nPrefix = 1;
    size_t nLength;
    // The second byte's range narrows the first: no overlong forms, no surrogates, nothing
    // past U+10FFFF.
    unsigned char chLow = 0x80, chHigh = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        nLength = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        nLength = 3;
        if (c == 0xE0)
            chLow = 0xA0;
        else if (c == 0xED)
            chHigh = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        nLength = 4;
        if (c == 0xF0)
            chLow = 0x90;
        else if (c == 0xF4)
            chHigh = 0x8F;
    } else {
        return 0;
    }
    for (size_t i = 1; i < nLength; i++) {
        if (i >= n || p[i] < chLow || p[i] > chHigh)
            return 0;
        nPrefix++;
        chLow = 0x80;
        chHigh = 0xBF;
    }
    return nLength;
}

std::string ReplaceInvalidUTF8(std::string str)
{
    const unsigned char* const p = reinterpret_cast<const unsigned char*>(str.data());
    const size_t n = str.size();
    // Well-formed text, the usual case, is returned as it is, without a copy.
    std::string out;
    bool fReplaced = false;
    size_t nCopied = 0;
    size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            // Replies run to megabytes, nearly all ASCII: eight bytes a step.
            while (i + 8 <= n && AreEightBytesASCII(p + i))
                i += 8;
            while (i < n && p[i] < 0x80)
                i++;
            continue;
        }
        size_t nPrefix;
        const size_t nLength = UTF8SequenceLength(p + i, n - i, nPrefix);
        if (nLength > 0) {
            i += nLength;
            continue;
        }
        out.append(str, nCopied, i - nCopied);
        out.append("\xef\xbf\xbd");
        i += nPrefix;
        nCopied = i;
        fReplaced = true;
    }
    if (!fReplaced)
        return str;
    out.append(str, nCopied, n - nCopied);
    return out;
}
