/*
 * Pins down the text conversions byte by byte: hex, base64, base32, strict and lenient numbers,
 * paragraph wrapping, character filtering and UTF-8 repair. Most tests loop over a local table of
 * inputs and expected results and print the input on failure. The decoders return what they could
 * read even from bad input, so their tests check the bytes and the validity flag separately. The
 * cases share no state, and their order does not matter.
 */
#include "utilstrencodings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

// Turns expected text into the byte vector the decoders return, so that results compare directly.
// A C string passed here ends at its first NUL.
Bytes B(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

} // namespace

TEST(Hex, DigitValueAndIsHexString)
{
    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('9'), 9);
    EXPECT_EQ(HexDigitValue('a'), 10);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('g'), -1);
    EXPECT_EQ(HexDigitValue('\0'), -1);
    // A byte above 0x7f is negative where char is signed, so a table lookup must convert it to
    // unsigned first.
    EXPECT_EQ(HexDigitValue(static_cast<char>(0xe0)), -1);

    struct Case {
        const char* text;
        bool fHex;
    };
    // Hex text must be non-empty and of even length. "0x00" has an even length but fails on the x,
    // as no prefix is accepted.
    const Case cases[] = {{"", false}, {"abc", false}, {"0x00", false}, {"00ff", true}, {"00FF", true}, {"0 ff", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsHexString(c.text), c.fHex) << c.text;
}

TEST(Hex, ToBytes)
{
    struct Case {
        const char* text;
        Bytes bytes;
    };
    // White space is skipped between pairs only. Decoding stops at the first bad character and
    // keeps what came before: "12zz34" gives 0x12, and the 34 is never reached.
    const Case cases[] = {
        {"abcd", {0xab, 0xcd}},
        {"ab cd", {0xab, 0xcd}},
        {" abcd", {0xab, 0xcd}},
        {"a bcd", {}},        // white space inside a pair ends decoding
        {"123", {0x12}},      // lone trailing digit dropped
        {"12zz34", {0x12}},
        {"", {}},
        {"00FFaB", {0x00, 0xff, 0xab}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexCStringToBytes(c.text), c.bytes) << c.text;
        EXPECT_EQ(HexToBytes(c.text), c.bytes) << c.text;
    }
}

TEST(Hex, FromBytesAndReverse)
{
    const Bytes v = {0x01, 0xab};
    EXPECT_EQ(BytesToHex(v), "01ab");
    EXPECT_EQ(BytesToHex(v, true), "01 ab");
    EXPECT_EQ(BytesToHex(v.data(), v.data() + v.size(), true), "01 ab");
    EXPECT_EQ(BytesToHex(Bytes()), "");
    EXPECT_EQ(BytesToHex(Bytes(), true), "");
    // The explicit length keeps the zero byte, which would otherwise end the literal after 0xff.
    EXPECT_EQ(BytesToHex(std::string("\xff\x00", 2)), "ff00");

    EXPECT_EQ(ReverseHexBytePairs("a1b2c3"), "c3b2a1");
    EXPECT_EQ(ReverseHexBytePairs(""), "");
    // Pairs are taken from the end, so with an odd length the first character is left alone at the
    // back: "bc", then "a".
    EXPECT_EQ(ReverseHexBytePairs("abc"), "bca");
}

// RFC 4648 section 10.
TEST(Base64, Rfc4648Vectors)
{
    const char* const plain[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar"};
    const char* const encoded[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(BytesToBase64(plain[i]), encoded[i]);
        // Starts as true to show that the decoder clears the flag itself on valid input.
        bool fInvalid = true;
        EXPECT_EQ(Base64ToBytes(encoded[i], &fInvalid), B(plain[i])) << encoded[i];
        EXPECT_FALSE(fInvalid) << encoded[i];
        EXPECT_EQ(Base64ToString(encoded[i]), plain[i]);
    }
    // The 24 bits split into the six-bit values 62, 63, 62, 63, which covers the two alphabet
    // characters that are neither letters nor digits.
    const unsigned char all[] = {0xfb, 0xff, 0xbf};
    EXPECT_EQ(BytesToBase64(all, 3), "+/+/");
}

TEST(Base64, DecodeValidity)
{
    struct Case {
        const char* text;
        const char* bytes;
        bool fInvalid;
    };
    const Case cases[] = {
        {"YWI=", "ab", false},
        {"YWI", "ab", true},    // no padding
        {"YWJ=", "ab", true},   // leftover bits not zero
        {"YQ==!", "a", false},
        {"YQ==Y", "a", true},   // more base64 after the padding
        {"YQ=", "a", true},
        {"YWJj!", "abc", false},
        {"YWJjZ", "abc", true}, // one character of a group
        {"YW Jj", "a", true},   // white space is not skipped
        {"=", "", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a decoder that never sets the flag
        // fails in every case.
        bool fInvalid = !c.fInvalid;
        EXPECT_EQ(Base64ToBytes(c.text, &fInvalid), B(c.bytes)) << c.text;
        EXPECT_EQ(fInvalid, c.fInvalid) << c.text;
        // The flag is optional; leaving it out does not change the decoded bytes.
        EXPECT_EQ(Base64ToBytes(c.text), B(c.bytes)) << c.text;
    }
}

// RFC 4648 section 10, in our lower-case output alphabet.
TEST(Base32, Rfc4648Vectors)
{
    const char* const plain[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar"};
    const char* const encoded[] = {"", "my======", "mzxq====", "mzxw6===", "mzxw6yq=", "mzxw6ytb", "mzxw6ytboi======"};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(BytesToBase32(plain[i]), encoded[i]);
        bool fInvalid = true;
        EXPECT_EQ(Base32ToBytes(encoded[i], &fInvalid), B(plain[i])) << encoded[i];
        EXPECT_FALSE(fInvalid) << encoded[i];
        EXPECT_EQ(Base32ToString(encoded[i]), plain[i]);
    }
    // One byte fills two characters, five bits and then three, and six padding characters complete
    // the group of eight.
    const unsigned char zero[] = {0x00};
    EXPECT_EQ(BytesToBase32(zero, 1), "aa======");
    // Ten bytes are 80 bits, exactly 16 characters of five bits, so there is no padding.
    EXPECT_EQ(BytesToBase32(std::string(10, 'x')).size(), 16u);
}

TEST(Base32, DecodeValidity)
{
    struct Case {
        const char* text;
        const char* bytes;
        bool fInvalid;
    };
    // Input may be in either case, though output is lower case. Five characters hold 25 bits for
    // three bytes, so one bit is spare: 6 stands for 30 and leaves it zero, 7 stands for 31 and
    // sets it. In "mzxw6ytb1" the first eight characters already form a whole group, so the
    // foreign "1" merely ends the input.
    const Case cases[] = {
        {"MZXW6===", "foo", false},
        {"mzxw6===", "foo", false},
        {"MzXw6===", "foo", false},
        {"mzxw6", "foo", true},        // no padding
        {"mzxw6==", "foo", true},      // padding too short
        {"mzxw6===a", "foo", true},    // more base32 after the padding
        {"mzxw6===!", "foo", false},
        {"mzxw7===", "foo", true},     // leftover bit not zero
        {"m", "", true},               // 1, 3 and 6 characters never end a group
        {"mzx", "f", true},
        {"mzxw6y", "foo", true},
        {"mzxw6ytb1", "fooba", false}, // "1" is outside the alphabet
    };
    for (const Case& c : cases) {
        bool fInvalid = !c.fInvalid;
        EXPECT_EQ(Base32ToBytes(c.text, &fInvalid), B(c.bytes)) << c.text;
        EXPECT_EQ(fInvalid, c.fInvalid) << c.text;
    }
}

TEST(ParseNumbers, StrictInt32)
{
    struct Case {
        std::string text;
        bool fOk;
        int32_t value; // checked when fOk
    };
    // A sign and leading zeros are fine, and "007" is read as decimal. The limits are tested at
    // the last value that fits and the first that does not. The text with a NUL inside is given a
    // length, and its literal is split because "\01" would be read as a single octal escape.
    const Case cases[] = {
        {"+5", true, 5},
        {"-0", true, 0},
        {"007", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"5x", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {std::string("5\0" "1", 3), false, 0},
        {"0x5", false, 0},
        {"+", false, 0},
    };
    for (const Case& c : cases) {
        int32_t n = -99;
        EXPECT_EQ(ParseDecimalInt32(c.text, &n), c.fOk) << c.text;
        // The value is compared only on success, since a failed parse may still have written
        // something, as the end of this test shows.
        if (c.fOk) {
            EXPECT_EQ(n, c.value) << c.text;
        }
        // The output pointer may be left out to test the text alone.
        EXPECT_EQ(ParseDecimalInt32(c.text), c.fOk) << c.text;
    }
    int32_t n = 0;
    EXPECT_FALSE(ParseDecimalInt32("5x", &n));
    EXPECT_EQ(n, 5); // written even though the parse failed
    n = 77;
    EXPECT_FALSE(ParseDecimalInt32(" 5", &n));
    EXPECT_EQ(n, 77); // prechecks fail before anything is written
}

TEST(ParseNumbers, StrictInt64AndDouble)
{
    int64_t n = 0;
    EXPECT_TRUE(ParseDecimalInt64("9223372036854775807", &n));
    EXPECT_EQ(n, INT64_MAX);
    EXPECT_TRUE(ParseDecimalInt64("-9223372036854775808", &n));
    EXPECT_EQ(n, INT64_MIN);
    EXPECT_FALSE(ParseDecimalInt64("9223372036854775808", &n));
    EXPECT_FALSE(ParseDecimalInt64("1 ", &n));
    EXPECT_FALSE(ParseDecimalInt64("", &n));

    double d = 0;
    EXPECT_TRUE(ParseDecimalDouble("1.5", &d));
    EXPECT_EQ(d, 1.5);
    EXPECT_TRUE(ParseDecimalDouble("-1e3", &d));
    EXPECT_EQ(d, -1000.0);
    // Hexadecimal floating point, which strtod would read as 8, is refused, while a decimal
    // exponent is accepted above.
    EXPECT_FALSE(ParseDecimalDouble("0x1p3", &d));
    EXPECT_FALSE(ParseDecimalDouble("1.5x", &d));
    EXPECT_FALSE(ParseDecimalDouble(" 1", &d));
    EXPECT_FALSE(ParseDecimalDouble("", &d));
}

TEST(ParseNumbers, Lenient)
{
    // The lenient readers skip leading white space, stop at the first character that does not
    // belong to the number, give 0 when there are no digits and clamp to the limits of int64_t on
    // overflow.
    EXPECT_EQ(CStringToInt64("  -12abc"), -12);
    EXPECT_EQ(CStringToInt64("abc"), 0);
    EXPECT_EQ(CStringToInt64("99999999999999999999"), INT64_MAX);
    EXPECT_EQ(CStringToInt64("-99999999999999999999"), INT64_MIN);
    EXPECT_EQ(StringToInt64("+7"), 7);
    EXPECT_EQ(StringToInt("42 and more"), 42);
    EXPECT_EQ(Int64ToString(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(IntToString(-5), "-5");
    EXPECT_EQ(IntToString(0), "0");
}

TEST(Text, WrapParagraph)
{
    struct Case {
        const char* text;
        size_t width;
        size_t indent;
        const char* wrapped;
    };
    // The indent goes on continuation lines only and runs of spaces collapse to one. In the first
    // case "aaa bbb" is exactly 7 wide and stays whole, while adding " ccc" would make 11. In the
    // last, "a\nb" counts as one word of three characters, so " c" no longer fits.
    const Case cases[] = {
        {"aaa bbb ccc", 7, 2, "aaa bbb\n  ccc"},
        {"  aaa   bbb  ", 79, 0, "aaa bbb"},
        {"", 79, 0, ""},
        {"   ", 79, 0, ""},
        {"aaaaaaaaaa b", 5, 1, "aaaaaaaaaa\n b"}, // a long word stands alone
        {"a\nb c", 3, 0, "a\nb\nc"},              // the newline is a word character
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapParagraph(c.text, c.width, c.indent), c.wrapped) << c.text;
}

TEST(Text, FilterToSafeChars)
{
    EXPECT_EQ(FilterToSafeChars("a<b>c\n"), "abc");
    // One text run through each rule shows how they differ: AgentComment drops the slash, colon
    // and parentheses that General keeps, and FileName also drops the space.
    const std::string mixed = "Az09 .,;-_/:?@()!\"#$%&'*+<=>[\\]^`{|}~\t";
    EXPECT_EQ(FilterToSafeChars(mixed, SafeTextRule::General), "Az09 .,;-_/:?@()");
    EXPECT_EQ(FilterToSafeChars(mixed, SafeTextRule::AgentComment), "Az09 .,;-_?@");
    EXPECT_EQ(FilterToSafeChars(mixed, SafeTextRule::FileName), "Az09.-_");
    // Both bytes of the accented letter are removed, as the filter passes ASCII only.
    EXPECT_EQ(FilterToSafeChars("caf\xc3\xa9"), "caf");
}

TEST(Text, ReplaceInvalidUTF8)
{
    // U+FFFD, the replacement character, in its three UTF-8 bytes.
    const std::string FFFD = "\xef\xbf\xbd";
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"plain ascii\x7f", "plain ascii\x7f"},
        // Well-formed sequences of every length, up to the last code point.
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf"},
        // The example of maximal subparts in the Unicode Standard (section 3.9, U+FFFD
        // substitution): one replacement per maximal subpart of an ill-formed sequence.
        {"\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64",
         "a" + FFFD + FFFD + FFFD + "b" + FFFD + "c" + FFFD + FFFD + "d"},
        {"\xaa", FFFD},
        {"label\xaa" "end", "label" + FFFD + "end"},
        // Past long runs of ASCII, read eight bytes at a time, and at their very ends.
        {std::string(21, 'a') + "\xaa" + std::string(17, 'b') + "\xc3\xa9", std::string(21, 'a') + FFFD + std::string(17, 'b') + "\xc3\xa9"},
        {std::string(16, 'a') + "\xe2\x82", std::string(16, 'a') + FFFD},
        // Overlong forms, surrogates and code points past U+10FFFF are ill-formed from
        // their first byte on or at their second byte.
        {"\xc0\xaf", FFFD + FFFD},
        {"\xe0\x80\xaf", FFFD + FFFD + FFFD},
        {"\xed\xa0\x80", FFFD + FFFD + FFFD},
        {"\xf4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD},
        {"\xf5\x80", FFFD + FFFD},
        // Cut short by the end of the text.
        {"\xe2\x82", FFFD},
        {"\xf0\x9f\x98", FFFD},
    };
    // The input is shown as hex on failure because its ill-formed bytes would not print readably.
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceInvalidUTF8(c.in), c.out) << BytesToHex(c.in);
}
