/*
 * Checks the fixed-width unsigned integers uint160, uint256 and uint512: hex and compact forms,
 * byte order, arithmetic that wraps at the width, shifts, comparison and salted hashing. Values
 * mostly enter as hex text, and many results are compared as hex, with Expect adding the leading
 * zeros that GetHex prints. Hex text has its most significant digit first while storage has its
 * least significant byte first, so some tests check both views of one value.
 */
#include "uint256.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

static_assert(std::is_trivially_copyable<uint256>::value, "values are plain data");
static_assert(sizeof(uint160) == 20 && sizeof(uint256) == 32 && sizeof(uint512) == 64, "no padding");

namespace {

const std::string MAX_HEX(64, 'f');

// Uses SetHex rather than the string constructor, so that SetHexParsing can check both ways in.
uint256 FromHex(const char* psz)
{
    uint256 v;
    v.SetHex(psz);
    return v;
}

// Pads to the 64 digits GetHex prints for a uint256: "12" becomes 62 zeros and "12". The argument
// must have at most 64 digits, or the unsigned subtraction wraps.
std::string Expect(const char* digits)
{
    std::string s(digits);
    return std::string(64 - s.size(), '0') + s;
}

} // namespace

// In the compact form the top byte is a size in bytes, bit 0x00800000 the sign and the low 23 bits
// the mantissa; the value is mantissa * 256^(size - 3). So 0x04123456 is 0x123456 shifted up one
// byte, 0x12345600, and 0x01123456 is shifted down two bytes, 0x12.
TEST(Uint256, SetCompactCases)
{
    struct Case {
        uint32_t nCompact;
        const char* value; // hex of the resulting value
        bool fNegative;
        bool fOverflow;
    };
    // The overflow edge lies at 32 bytes: size 0x22 shifts the mantissa up 31 bytes, so 0xff just
    // fits in the top byte while 0x100 would need a 33rd. A zero result is never flagged negative,
    // even with the sign bit set.
    const Case cases[] = {
        {0x00000000, "0", false, false},
        {0x00123456, "0", false, false},
        {0x01003456, "0", false, false},
        {0x02000056, "0", false, false},
        {0x03000000, "0", false, false},
        {0x04000000, "0", false, false},
        {0x00923456, "0", false, false},
        {0x01803456, "0", false, false}, // mantissa shifted out before the sign test
        {0x02800056, "0", false, false},
        {0x03800000, "0", false, false},
        {0x04800000, "0", false, false},
        {0x01123456, "12", false, false},
        {0x02123456, "1234", false, false},
        {0x03123456, "123456", false, false},
        {0x04123456, "12345600", false, false},
        {0x04923456, "12345600", true, false},
        {0x05009234, "92340000", false, false},
        {0x20123456, "1234560000000000000000000000000000000000000000000000000000000000", false, false},
        {0x220000ff, "ff00000000000000000000000000000000000000000000000000000000000000", false, false},
        {0x22000100, "0", false, true},
        {0x21010000, "0", false, true}, // word > 0xffff at size 33
        {0xff123456, "0", false, true},
    };
    for (const Case& c : cases) {
        // Both flags start as the opposite of what is expected, so one that SetCompact fails to
        // write is caught.
        bool fNegative = !c.fNegative;
        bool fOverflow = !c.fOverflow;
        uint256 v;
        v.SetCompact(c.nCompact, &fNegative, &fOverflow);
        EXPECT_EQ(v.GetHex(), Expect(c.value)) << std::hex << c.nCompact;
        EXPECT_EQ(fNegative, c.fNegative) << std::hex << c.nCompact;
        EXPECT_EQ(fOverflow, c.fOverflow) << std::hex << c.nCompact;
    }

    // Flags are left alone when no pointer is given, and the value is returned.
    uint256 v;
    EXPECT_EQ(v.SetCompact(0x01123456), uint256(0x12));
}

TEST(Uint256, GetCompactCases)
{
    struct Case {
        const char* value;
        bool fNegative;
        uint32_t nCompact;
    };
    // A mantissa whose top bit is set would read as negative, so it moves down one byte and the
    // size grows by one: ff00...00 has 32 bytes, yet encodes as size 0x21 with mantissa 0x00ff00.
    const Case cases[] = {
        {"0", false, 0x00000000},
        {"0", true, 0x00000000}, // no sign on a zero mantissa
        {"12", false, 0x01120000},
        {"80", false, 0x02008000}, // size grows so the sign bit stays clear
        {"1234", false, 0x02123400},
        {"123456", false, 0x03123456},
        {"12345600", false, 0x04123456},
        {"12345600", true, 0x04923456},
        {"92340000", false, 0x05009234},
        {"ff00000000000000000000000000000000000000000000000000000000000000", false, 0x2100ff00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromHex(c.value).GetCompact(c.fNegative), c.nCompact) << c.value;

    // The compact form is lossy: only the top two bytes of the maximum survive here, so decoding
    // would not give MAX_HEX back.
    EXPECT_EQ(uint256(MAX_HEX).GetCompact(), 0x2100ffffU);
}

TEST(Uint256, SetHexParsing)
{
    struct Case {
        const char* text;
        const char* value;
    };
    // Parsing skips leading blanks and an optional 0x or 0X, then reads up to the first character
    // that is no hex digit. Nothing is reported for bad text; "-1" has no leading digits and gives
    // zero.
    const Case cases[] = {
        {"  0x00ff", "ff"},
        {"0X00FF", "ff"},
        {"ff zz", "ff"},
        {"abc", "abc"},
        {"", "0"},
        {"0x", "0"},
        {"-1", "0"},
        {"\t\n 12", "12"},
        {"12-34", "12"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromHex(c.text).GetHex(), Expect(c.value)) << '"' << c.text << '"';
        EXPECT_EQ(uint256(std::string(c.text)).GetHex(), Expect(c.value)) << '"' << c.text << '"';
    }

    // The most significant digits beyond the width are lost.
    const std::string s65 = "7" + std::string(63, '0') + "1";
    // Digits are placed from the right, so of these 65 the leading 7 is the one dropped.
    EXPECT_EQ(uint256(s65).GetHex(), std::string(63, '0') + "1");

    // A non-empty value is overwritten, not merged.
    uint256 v(MAX_HEX);
    // One digit must also clear the other 63, which all held f.
    v.SetHex("1");
    EXPECT_EQ(v, uint256(1));
}

TEST(Uint256, HexRoundTripsAllWidths)
{
    const std::string h160 = "0123456789abcdef0123456789abcdef01234567";
    const std::string h256 = "7d1de5eaf9b156d53208f033b5aa8122d2d2355d5e12292b121156cfdb4a529c";
    // The two halves differ, so swapping them would show.
    const std::string h512 = h256 + "0000000000000000000000000000000000000000000000000000000000000001";
    EXPECT_EQ(uint160(h160).GetHex(), h160);
    EXPECT_EQ(uint256(h256).GetHex(), h256);
    EXPECT_EQ(uint256(h256).ToString(), h256);
    EXPECT_EQ(uint512(h512).GetHex(), h512);
    EXPECT_EQ(uint256(MAX_HEX).GetHex(), MAX_HEX);

    const uint256 one(1);
    EXPECT_EQ(one.GetHex(), std::string(63, '0') + "1");
    EXPECT_EQ(one.GetHexStorageOrder(), "01" + std::string(62, '0'));
    EXPECT_EQ(one.begin()[0], 1);

    // The byte image is least significant byte first.
    const uint256 v(h256);
    EXPECT_EQ(v.begin()[0], 0x9c);
    EXPECT_EQ(v.begin()[31], 0x7d);
}

TEST(Uint256, ByteVectorConstruction)
{
    // Bytes 0 to 31 are all different, so any reordering would be noticed. The vector is taken in
    // storage order, its first byte being the least significant.
    std::vector<unsigned char> vch(32);
    for (size_t i = 0; i < vch.size(); i++)
        vch[i] = static_cast<unsigned char>(i);
    const uint256 v(vch);
    EXPECT_EQ(std::vector<unsigned char>(v.begin(), v.end()), vch);
    EXPECT_EQ(v.GetHexStorageOrder().substr(0, 6), "000102");

    for (size_t n : {0, 20, 31, 33, 64}) {
        try {
            // Braces are needed: with parentheses this line would declare a function and construct
            // nothing.
            uint256 bad{std::vector<unsigned char>(n)};
            ADD_FAILURE() << n << " bytes accepted";
        } catch (const uint_error& e) {
            EXPECT_STREQ(e.what(), "Converting vector of wrong size to base_uint");
        }
    }
    // The length must match the width exactly; a longer vector is refused, not cut.
    EXPECT_THROW(uint160(std::vector<unsigned char>(32)), uint_error);
    EXPECT_NO_THROW(uint160(std::vector<unsigned char>(20)));
    EXPECT_NO_THROW(uint512(std::vector<unsigned char>(64)));
}

TEST(Uint256, ShiftsLoseBitsAtBothEnds)
{
    const uint256 one(1);
    EXPECT_EQ(one << 255, uint256("8" + std::string(63, '0')));
    // Shifting by the full width or more gives zero, whereas for a built-in integer it is
    // undefined.
    EXPECT_EQ(one << 256, uint256(0));
    EXPECT_EQ(one << 1000, uint256(0));
    EXPECT_EQ((one << 256) / uint256(7), uint256(0));
    EXPECT_EQ(uint256(MAX_HEX) >> 256, uint256(0));
    EXPECT_EQ(uint256(MAX_HEX) >> 252, uint256(0xf));
    EXPECT_EQ(uint256(3) >> 1, uint256(1));

    // Shifts across word boundaries by amounts that are not multiples of 32.
    const uint256 v("123456789abcdef0fedcba9876543210");
    // v has 125 significant bits, so even a shift by 100 stays within 256 bits and shifting back
    // restores it.
    for (unsigned int s : {1u, 4u, 31u, 32u, 33u, 63u, 100u}) {
        EXPECT_EQ((v << s) >> s, v) << s;
        // Doubling s times gives the same value without using a shift, as an independent
        // reference.
        uint256 w = v;
        for (unsigned int i = 0; i < s; i++)
            w *= 2;
        EXPECT_EQ(v << s, w) << s;
    }
    EXPECT_EQ(uint256(MAX_HEX) >> 4, uint256("0" + std::string(63, 'f')));
}

TEST(Uint256, Arithmetic)
{
    const uint256 max(MAX_HEX);
    EXPECT_EQ(max + uint256(1), uint256(0));
    EXPECT_EQ(uint256(0) - uint256(1), max);
    EXPECT_EQ(-uint256(1), max);
    EXPECT_EQ(-uint256(0), uint256(0));
    EXPECT_EQ(~uint256(0), max);
    EXPECT_EQ(uint256(0xffffffffULL) + uint256(1), uint256(0x100000000ULL));

    // All ones in the two low words: adding 1 must carry into the third word, and subtracting 1
    // must borrow back from it.
    uint256 a(0xffffffffffffffffULL);
    a += 1;
    EXPECT_EQ(a.GetHex(), Expect("10000000000000000"));
    a -= 1;
    EXPECT_EQ(a, uint256(0xffffffffffffffffULL));

    // 32-bit factor and full product, both modulo 2^256.
    EXPECT_EQ(uint256(0x80000000ULL) * 2u, uint256(0x100000000ULL));
    // 2 * (2^256 - 1) is 2^257 - 2, which leaves 2^256 - 2 modulo 2^256.
    EXPECT_EQ(max * 2u, max - uint256(1));
    const uint256 x("fedcba9876543210fedcba9876543210");
    const uint256 y("123456789abcdef");
    EXPECT_EQ((x * y).GetHex(), Expect("121fa00ad77d7422358d29092d964322236d88fe5618cf0"));
    // The maximum acts as -1 modulo 2^256, and -1 squared is 1.
    EXPECT_EQ(max * max, uint256(1));
    // Exact only because the product fits: 128 and 57 bits give at most 185.
    EXPECT_EQ((x * y) / y, x);
}

TEST(Uint256, Division)
{
    // Quotients are rounded down, and a divisor above the dividend gives zero.
    EXPECT_EQ(uint256(7) / uint256(2), uint256(3));
    EXPECT_EQ(uint256(2) / uint256(7), uint256(0));
    EXPECT_EQ(uint256(7) / uint256(7), uint256(1));
    EXPECT_EQ(uint256(MAX_HEX) / uint256(MAX_HEX), uint256(1));
    EXPECT_EQ(uint256(MAX_HEX) / uint256(1), uint256(MAX_HEX));
    EXPECT_EQ(uint256(MAX_HEX) / uint256(0x10), uint256("0" + std::string(63, 'f')));
    EXPECT_EQ(uint256("1000000000000000000000000") / uint256("1000000000000"), uint256("1000000000000"));

    try {
        uint256(1) / uint256(0);
        ADD_FAILURE() << "no throw";
    } catch (const uint_error& e) {
        EXPECT_STREQ(e.what(), "Division by zero");
    }
    uint256 z(0);
    // The in-place form must throw as well.
    EXPECT_THROW(z /= uint256(0), uint_error);
}

TEST(Uint256, Bitwise)
{
    const uint256 a("ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00");
    const uint256 b("0ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff0");
    EXPECT_EQ((a | b).GetHex(), "fff0fff0fff0fff0fff0fff0fff0fff0fff0fff0fff0fff0fff0fff0fff0fff0");
    EXPECT_EQ((a & b).GetHex(), "0f000f000f000f000f000f000f000f000f000f000f000f000f000f000f000f00");
    EXPECT_EQ((a ^ b).GetHex(), "f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0");
    // Traced in binary: 01, then 11 after the or, 10 after the xor, and 10 again after masking
    // with 110.
    uint512 w(1);
    w |= uint512(2);
    w ^= uint512(1);
    w &= uint512(6);
    EXPECT_EQ(w, uint512(2));
}

TEST(Uint256, ComparisonAndEquality)
{
    // The most significant word decides.
    const uint256 lowWords("00000000ffffffffffffffffffffffffffffffffffffffffffffffffffffffff");
    // Exactly one more than lowWords, though all its lower words are zero; a comparison starting
    // at the low end would get the order wrong.
    const uint256 highWord("0000000100000000000000000000000000000000000000000000000000000000");
    EXPECT_LT(lowWords, highWord);
    EXPECT_EQ(lowWords.CompareTo(highWord), -1);
    EXPECT_EQ(highWord.CompareTo(lowWords), 1);
    EXPECT_EQ(highWord.CompareTo(highWord), 0);
    EXPECT_TRUE(highWord >= highWord && highWord <= highWord && highWord != lowWords);

    EXPECT_TRUE(uint256(5) == 5);
    EXPECT_TRUE(uint256(0x123456789ULL) == 0x123456789ULL);
    EXPECT_TRUE(uint256(0) == 0);
    // Words 0 and 1 hold 5, word 2 is set.
    const uint256 v = uint256(5) | (uint256(1) << 64);
    // The low 64 bits do equal 5, so the words above them must be checked for zero too.
    EXPECT_FALSE(v.EqualTo(5));
    EXPECT_TRUE(v != 5);
}

TEST(Uint256, BitLengthAndDouble)
{
    // The length is the position of the highest set bit counted from one, and 0 for zero. Bit 31
    // gives 32 and bit 32, the first of the next word, gives 33.
    EXPECT_EQ(uint256(0).BitLength(), 0u);
    EXPECT_EQ(uint256(1).BitLength(), 1u);
    EXPECT_EQ(uint256(0x80000000ULL).BitLength(), 32u);
    EXPECT_EQ(uint256(0x100000000ULL).BitLength(), 33u);
    EXPECT_EQ(uint256(MAX_HEX).BitLength(), 256u);
    EXPECT_EQ((uint512(1) << 511).BitLength(), 512u);

    EXPECT_EQ(uint256(0).GetDouble(), 0.0);
    EXPECT_EQ(uint256(12345).GetDouble(), 12345.0);
    // A power of two is exact in a double, so plain equality is enough.
    EXPECT_EQ((uint256(1) << 200).GetDouble(), std::ldexp(1.0, 200));
}

TEST(Uint256, Truncate256KeepsLowHalf)
{
    const std::string hi(64, 'a');
    const std::string lo = "7d1de5eaf9b156d53208f033b5aa8122d2d2355d5e12292b121156cfdb4a529c";
    const uint512 v(hi + lo);
    EXPECT_EQ(v.Truncate256().GetHex(), lo);
    const uint256 t = v.Truncate256();
    // In storage the low half comes first, so it is bytes 0 to 31, although it is the second half
    // of the hex text.
    EXPECT_EQ(std::vector<unsigned char>(v.begin(), v.begin() + 32), std::vector<unsigned char>(t.begin(), t.end()));
}

TEST(Uint256, SaltedHash)
{
    const uint256 v("7d1de5eaf9b156d53208f033b5aa8122d2d2355d5e12292b121156cfdb4a529c");
    const uint256 salt1(1), salt2(2);
    EXPECT_NE(v.GetSaltedHash(salt1), v.GetSaltedHash(salt2));
    // Equal values must hash alike whichever object holds them, or lookups in a container would
    // fail.
    EXPECT_EQ(v.GetSaltedHash(salt1), uint256(v).GetSaltedHash(salt1));
    // Every word takes part.
    for (unsigned int bit = 0; bit < 256; bit += 32)
        EXPECT_NE(uint256(v ^ (uint256(1) << bit)).GetSaltedHash(salt1), v.GetSaltedHash(salt1)) << bit;

    // Usable as the hasher of an unordered container.
    std::unordered_set<uint256, SaltedUint256Hasher> set(16, SaltedUint256Hasher(salt1));
    // The keys differ only in word 3, as 100 = 3 * 32 + 4, so telling them apart takes more than
    // the low words.
    for (uint64_t i = 0; i < 100; i++)
        set.insert(uint256(i) << 100);
    // Repeats the key for i = 0, so the size must stay at 100.
    set.insert(uint256(0) << 100);
    EXPECT_EQ(set.size(), 100u);
    EXPECT_EQ(set.count(uint256(42) << 100), 1u);
}
