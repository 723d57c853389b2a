#include "jsonread.h"

#include "allocators.h"
#include "utilstrencodings.h"

#include <univalue.h>

#include <cstdint>

namespace {

/** The code unit of the escape "\uXXXX" at p (n bytes on), or -1 when p holds no such escape. */
int32_t EscapedCodeUnit(const char* p, size_t n)
{
    if (n < 6 || p[0] != '\\' || p[1] != 'u')
        return -1;
    int32_t nUnit = 0;
    for (int i = 2; i < 6; i++) {
        const int nDigit = HexDigitValue(p[i]);
        if (nDigit < 0)
            return -1;
        nUnit = nUnit * 16 + nDigit;
    }
    return nUnit;
}

bool IsHighSurrogate(int32_t nUnit) { return nUnit >= 0xD800 && nUnit <= 0xDBFF; }
bool IsLowSurrogate(int32_t nUnit) { return nUnit >= 0xDC00 && nUnit <= 0xDFFF; }

void AppendUTF8(std::string& str, uint32_t nCodePoint)
{
    // Only characters past U+FFFF come here: four bytes.
    str += static_cast<char>(0xF0 | (nCodePoint >> 18));
    str += static_cast<char>(0x80 | ((nCodePoint >> 12) & 0x3F));
    str += static_cast<char>(0x80 | ((nCodePoint >> 6) & 0x3F));
    str += static_cast<char>(0x80 | (nCodePoint & 0x3F));
}

/** Wipes the text when it goes. */
struct WipedText {
    std::string str;
    ~WipedText()
    {
        if (!str.empty())
            WipeMemory(&str[0], str.size());
    }
};

} // namespace

bool ReadJSON(const std::string& strText, UniValue& value)
{
    const char* const p = strText.data();
    const size_t n = strText.size();
    // Only a text with a pair is copied. The copy is shorter than the text (a pair's twelve
    // characters become four bytes): reserved whole, it is never moved and leaves no copy.
    WipedText rewritten;
    size_t nCopied = 0;
    size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80) {
            size_t nPrefix;
            const size_t nLength = UTF8SequenceLength(reinterpret_cast<const unsigned char*>(p + i), n - i, nPrefix);
            if (nLength == 0)
                return false;
            i += nLength;
            continue;
        }
        if (c != '\\') {
            i++;
            continue;
        }
        // An escape, in a string (a backslash anywhere else is refused by the reader,
        // rewritten or not). Its second character is taken with it, so "\\u..." is text.
        const int32_t nUnit = EscapedCodeUnit(p + i, n - i);
        if (nUnit < 0) {
            i += 2;
            continue;
        }
        if (IsLowSurrogate(nUnit))
            return false;
        if (!IsHighSurrogate(nUnit)) {
            i += 6;
            continue;
        }
        const int32_t nLow = EscapedCodeUnit(p + i + 6, n - i - 6);
        if (!IsLowSurrogate(nLow))
            return false;
        if (rewritten.str.empty())
            rewritten.str.reserve(n);
        rewritten.str.append(p + nCopied, i - nCopied);
        AppendUTF8(rewritten.str, 0x10000 + ((static_cast<uint32_t>(nUnit) - 0xD800) << 10) +
                                      (static_cast<uint32_t>(nLow) - 0xDC00));
        i += 12;
        nCopied = i;
    }
    if (nCopied == 0)
        return value.read(strText);
    rewritten.str.append(p + nCopied, n - nCopied);
    return value.read(rewritten.str);
}

UniValue ReadJSONArray(const std::string& strText)
{
    UniValue value;
    if (!ReadJSON(strText, value) || !value.isArray())
        return UniValue(UniValue::VARR);
    return value;
}
