#ifndef ZELQUENT_UTILSTRENCODINGS_H
#define ZELQUENT_UTILSTRENCODINGS_H

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Hex

namespace strencodings_detail {
struct HexDigitTable {
    signed char v[256];
};
constexpr HexDigitTable MakeHexDigitTable()
{
    HexDigitTable t{};
    for (int i = 0; i < 256; i++)
        t.v[i] = -1;
    for (int i = 0; i < 10; i++)
        t.v['0' + i] = static_cast<signed char>(i);
    for (int i = 0; i < 6; i++) {
        t.v['a' + i] = static_cast<signed char>(10 + i);
        t.v['A' + i] = static_cast<signed char>(10 + i);
    }
    return t;
}
inline constexpr HexDigitTable HEX_DIGIT_TABLE = MakeHexDigitTable();
} // namespace strencodings_detail

// 0 to 15 for a hex digit of either case, -1 for any other character. Inline:
// every hex parser runs it per character.
inline int HexDigitValue(char c)
{
    return strencodings_detail::HEX_DIGIT_TABLE.v[static_cast<unsigned char>(c)];
}
// White space as std::isspace has it, for any char value.
inline bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Non-empty, even length and only hex digits.
bool IsHexString(const std::string& str);
// Byte pairs, white space allowed between pairs; stops at the first break in
// the pattern (a lone trailing digit is dropped).
std::vector<unsigned char> HexCStringToBytes(const char* psz);
std::vector<unsigned char> HexToBytes(const std::string& str);

template <typename T>
std::string BytesToHex(const T itbegin, const T itend, bool fSpaces = false)
{
    static const char hexmap[] = "0123456789abcdef";
    std::string rv;
    const size_t n = static_cast<size_t>(itend - itbegin);
    rv.reserve(n * (fSpaces ? 3 : 2));
    for (T it = itbegin; it < itend; ++it) {
        const unsigned char val = static_cast<unsigned char>(*it);
        if (fSpaces && it != itbegin)
            rv.push_back(' ');
        rv.push_back(hexmap[val >> 4]);
        rv.push_back(hexmap[val & 15]);
    }
    return rv;
}

template <typename T>
inline std::string BytesToHex(const T& vch, bool fSpaces = false)
{
    return BytesToHex(vch.begin(), vch.end(), fSpaces);
}

// Reverses the order of the two-digit groups ("a1b2c3" -> "c3b2a1"). With an
// odd length the lone leading digit ends up last.
std::string ReverseHexBytePairs(const std::string& str);

// Base64 (RFC 4648, "=" padding, no line breaks) and base32 (RFC 4648 bit
// layout, lower-case output, either case accepted). The decoders stop at the
// first character outside the alphabet; pfInvalid, when given, tells whether
// the input was well formed.

std::string BytesToBase64(const unsigned char* pch, size_t len);
std::string BytesToBase64(const std::string& str);
std::vector<unsigned char> Base64ToBytes(const char* p, bool* pfInvalid = nullptr);
std::string Base64ToString(const std::string& str);
// Whether the n characters are padded standard base64 and nothing else: groups of four
// alphabet characters, "=" only as the last one or two, and no bits set beyond the data.
bool IsStrictBase64(const char* p, size_t n);

std::string BytesToBase32(const unsigned char* pch, size_t len);
std::string BytesToBase32(const std::string& str);
std::vector<unsigned char> Base32ToBytes(const char* p, bool* pfInvalid = nullptr);
std::string Base32ToString(const std::string& str);

// Numbers

// False for an empty text, white space at either end or an embedded NUL.
bool ParseTextPrechecks(const std::string& str);
// Strict base-10 parses: the whole text must convert without a range error.
// The result, when asked for, is written even when the parse then fails.
bool ParseDecimalInt32(const std::string& str, int32_t* out = nullptr);
bool ParseDecimalInt64(const std::string& str, int64_t* out = nullptr);
bool ParseDecimalDouble(const std::string& str, double* out = nullptr);

// Lenient parses: leading digits only, 0 without any; never fail.
int64_t CStringToInt64(const char* psz);
int64_t StringToInt64(const std::string& str);
int StringToInt(const std::string& str);

std::string Int64ToString(int64_t n);
std::string IntToString(int n);

// Text

// Re-flows the words (runs of non-space characters) into lines of at most
// width characters where possible; continuation lines start with indent
// spaces, which the width does not count.
std::string WrapParagraph(const std::string& in, size_t width = 79, size_t indent = 0);

enum class SafeTextRule {
    General = 0,      // alphanumerics and " .,;-_/:?@()"
    AgentComment = 1, // alphanumerics and " .,;-_?@"
    FileName = 2,     // alphanumerics and ".-_"
};

// Keeps only the characters of the rule's set, in order: for untrusted text
// that is logged or shown.
std::string FilterToSafeChars(const std::string& str, SafeTextRule rule = SafeTextRule::General);

// The length of the well-formed multi-byte UTF-8 sequence at p (Unicode 3.9, table 3-7,
// the same as RFC 3629's), at most n bytes on; 0 when there is none (also for ASCII).
// nPrefix is the length of its maximal subpart: the bytes that can begin a well-formed
// sequence, at least 1.
size_t UTF8SequenceLength(const unsigned char* p, size_t n, size_t& nPrefix);

// The text with each maximal subpart of an ill-formed UTF-8 sequence (Unicode 3.9) replaced
// by U+FFFD: for text that must be UTF-8, such as JSON, whatever bytes went into it.
std::string ReplaceInvalidUTF8(std::string str);

// Secrets

// Whether two byte strings are equal, in time that depends only on the length of a (the
// caller's input): every byte of a is compared, and the lengths are compared at full
// width, so no prefix, extension or repetition of b matches.
template <typename StringA, typename StringB>
bool TimingResistantEqual(const StringA& a, const StringB& b)
{
    if (b.size() == 0)
        return a.size() == 0;
    size_t nAccumulator = a.size() ^ b.size();
    for (size_t i = 0; i < a.size(); i++)
        nAccumulator |= static_cast<size_t>(static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i % b.size()]));
    return nAccumulator == 0;
}

#endif // ZELQUENT_UTILSTRENCODINGS_H
