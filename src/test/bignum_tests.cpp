/*
 * Checks CBigNum's conversions, arithmetic, number theory and random draws through its public
 * interface. Most cases compare a result with a fixed value or with the same number reached by
 * another route, such as bytes against hex text or an inverse against a product. Each test builds
 * its own values, so the tests share no state and can run in any order. The random tests assert
 * ranges and loose frequency bounds, since the drawn values differ from run to run.
 */
#include "zerocoin/bignum.h"

#include "streams.h"
#include "textformat.h"
#include "utilstrencodings.h"
#include "version.h"

#include <gtest/gtest.h>

// A failed parse is recorded as a non-fatal failure showing the text, and n is returned all the
// same, so the caller's own comparison still runs.
static CBigNum Dec(const char* text)
{
    CBigNum n;
    EXPECT_EQ(n.SetDec(text), 0) << text;
    return n;
}

// The byte form is little-endian magnitude with the sign in the top bit of the last byte. 127 fits
// in 7f, but 128 would set that bit, so it takes a second byte: 8000. -128 keeps the same length
// and sets the sign there: 8080. Zero is the empty vector.
TEST(BigNum, ByteVectorForm)
{
    struct Case {
        int value;
        const char* hex;
    };
    const Case cases[] = {
        {0, ""}, {1, "01"}, {127, "7f"}, {128, "8000"}, {255, "ff00"}, {256, "0001"},
        {-1, "81"}, {-128, "8080"}, {-255, "ff80"}, {65536, "000001"},
    };
    for (const auto& c : cases) {
        const CBigNum n(c.value);
        EXPECT_EQ(BytesToHex(n.GetByteVector()), c.hex) << c.value;
        EXPECT_EQ(CBigNum(HexToBytes(c.hex)), n) << c.value;
    }
    // Non-minimal input is accepted; negative zero reads as zero.
    EXPECT_EQ(CBigNum(HexToBytes("80")), CBigNum(0));
    // The trailing 00 is a superfluous high byte: 00 00 01 alone is already 65536.
    EXPECT_EQ(CBigNum(HexToBytes("00000100")), CBigNum(65536));
    EXPECT_EQ(CBigNum(std::vector<unsigned char>{}), CBigNum(0));
}

// Lengths around limb boundaries, against the number read from its text: the byte form
// of a positive and a negative number both ways, and one whose top magnitude bit needs the
// extra sign byte.
TEST(BigNum, ByteVectorFormAcrossLimbs)
{
    // Hex text puts the highest byte first, so the little-endian bytes are walked from the back.
    // The size_t loop tests before it decrements, which ends it at zero without wrapping.
    const auto FromText = [](const std::vector<unsigned char>& vchMagnitude) {
        std::string strHex;
        for (size_t i = vchMagnitude.size(); i-- > 0;)
            strHex += FormatToString("%02x", vchMagnitude[i]);
        CBigNum n;
        n.SetHex(strHex);
        return n;
    };
    // 34 bytes go past 256 bits, so lengths just below, at and just above multiples of 4 and 8
    // bytes are covered.
    for (size_t nBytes = 1; nBytes <= 34; ++nBytes) {
        std::vector<unsigned char> vch(nBytes);
        for (size_t i = 0; i < nBytes; ++i)
            vch[i] = static_cast<unsigned char>(0x5a + 37 * i);
        // Clears the sign bit and sets bit 6, so the top byte is 0x40 to 0x7f. The vector is then
        // positive and minimal, which the exact comparison with GetByteVector needs.
        vch.back() = static_cast<unsigned char>((vch.back() & 0x3f) | 0x40);
        const CBigNum expected = FromText(vch);
        EXPECT_EQ(CBigNum(vch), expected) << nBytes;
        EXPECT_EQ(expected.GetByteVector(), vch) << nBytes;

        std::vector<unsigned char> vchNegative = vch;
        vchNegative.back() |= 0x80;
        EXPECT_EQ(CBigNum(vchNegative), -expected) << nBytes;
        EXPECT_EQ((-expected).GetByteVector(), vchNegative) << nBytes;

        std::vector<unsigned char> vchHigh = vch;
        vchHigh.back() |= 0x80;
        const CBigNum high = FromText(vchHigh);
        // With bit 7 set, the last byte alone would read as a negative number; the zero byte
        // carries the clear sign bit instead. For one byte, 5a becomes da, and 218 is written
        // da00.
        vchHigh.push_back(0x00);
        EXPECT_EQ(CBigNum(vchHigh), high) << nBytes;
        EXPECT_EQ(high.GetByteVector(), vchHigh) << nBytes;
    }
}

TEST(BigNum, StreamForm)
{
    struct Case {
        int value;
        const char* hex;
    };
    // The stream form is the byte vector behind its length: 128 is 02, then 80 00, and zero is a
    // bare length of 00.
    const Case cases[] = {{0, "00"}, {1, "0101"}, {-1, "0181"}, {128, "028000"}};
    for (const auto& c : cases) {
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ss << CBigNum(c.value);
        EXPECT_EQ(BytesToHex(std::vector<unsigned char>(ss.begin(), ss.end())), c.hex);
        CBigNum back;
        ss >> back;
        EXPECT_EQ(back, CBigNum(c.value));
    }
}

TEST(BigNum, Uint256Form)
{
    uint256 n;
    n.SetHex("00000000000000000000000000000000000000000000000000000000deadbeef");
    EXPECT_EQ(CBigNum(n).GetHex(), "deadbeef");
    EXPECT_EQ(CBigNum(n).GetUint256(), n);

    const CBigNum max256 = (CBigNum(1) << 256) - CBigNum(1);
    // The sign is dropped in this conversion: only the magnitude has to fit in 256 bits.
    EXPECT_EQ((-max256).GetUint256(), max256.GetUint256());
    try {
        (CBigNum(1) << 256).GetUint256();
        FAIL() << "a 257-bit value must not convert";
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "cannot convert to uint256, bignum longer than 256 bits");
    }
}

TEST(BigNum, TextForms)
{
    EXPECT_EQ(CBigNum(-255).GetHex(), "-ff");
    EXPECT_EQ(CBigNum(0).GetHex(), "0");
    EXPECT_EQ(CBigNum(0).GetDec(), "0");
    EXPECT_EQ(CBigNum(-1234567).GetDec(), "-1234567");
    EXPECT_EQ(CBigNum(35).ToString(36), "z");

    CBigNum n;
    EXPECT_EQ(n.SetHex("DeadBeef"), 0);
    EXPECT_EQ(n, Dec("3735928559"));
    EXPECT_EQ(n.SetHex("-ff"), 0);
    EXPECT_EQ(n, CBigNum(-255));
    EXPECT_EQ(n.SetHex("0x10"), -1);
    EXPECT_FALSE(n.TrySetHex("xyz"));
    EXPECT_TRUE(n.TrySetHex("10"));
    EXPECT_EQ(n.SetDec("12a"), -1);

    // A refused text leaves the value as it was; a NUL inside a text refuses it.
    const struct {
        // The explicit lengths below keep the NUL inside the string; built from a plain literal,
        // the text would end before it.
        std::string text;
        bool fHex;
    } refused[] = {{"0x10", true}, {"xyz", true}, {"12a", false}, {std::string("ff\0ff", 5), true},
                   {std::string("12\0", 3), false}, {"", true}, {"-", false}};
    for (const auto& r : refused) {
        // A fresh 777 for each text shows that a refused parse did not touch the value.
        CBigNum kept(777);
        EXPECT_EQ(r.fHex ? kept.SetHex(r.text) : kept.SetDec(r.text), -1) << r.text;
        EXPECT_EQ(kept, CBigNum(777)) << r.text;
    }

    // A big number written by the formatter shows its decimal text.
    EXPECT_EQ(FormatToString("n=%s", Dec("-123456789012345678901234567890")),
              "n=-123456789012345678901234567890");
}

TEST(BigNum, ArithmeticSigns)
{
    // The quotient is cut toward zero while the remainder takes the divisor's sign, so the two do
    // not recombine: -3 * -2 + -1 is 5, not 7. The right shift rounds down instead, so -7 >> 1 is
    // -4 where -7 / 2 is -3.
    EXPECT_EQ(CBigNum(7) / CBigNum(-2), CBigNum(-3));
    EXPECT_EQ(CBigNum(7) % CBigNum(-2), CBigNum(-1));
    EXPECT_EQ(CBigNum(-7) / CBigNum(2), CBigNum(-3));
    EXPECT_EQ(CBigNum(-7) % CBigNum(2), CBigNum(1));
    EXPECT_EQ(CBigNum(-7) >> 1, CBigNum(-4));
    EXPECT_EQ(CBigNum(3) << 100, Dec("3802951800684688204490109616128"));

    CBigNum n(5);
    EXPECT_EQ(n++, CBigNum(5));
    EXPECT_EQ(n, CBigNum(6));
    EXPECT_EQ(--n, CBigNum(5));
    EXPECT_TRUE(CBigNum(-1) < CBigNum(0));
    EXPECT_TRUE(!CBigNum(0));
    EXPECT_TRUE(CBigNum(1).IsOne());

    // Zero counts as one bit wide, the same as 1.
    EXPECT_EQ(CBigNum(0).BitSize(), 1);
    EXPECT_EQ(CBigNum(1).BitSize(), 1);
    EXPECT_EQ(CBigNum(256).BitSize(), 9);
    // GetULong gives the low bits of the magnitude: the sign of -256 is lost, and so is bit 40 in
    // the next case.
    EXPECT_EQ(CBigNum(-256).GetULong(), 256u);
    EXPECT_EQ(((CBigNum(1) << 40) + CBigNum(7)).GetULong(), 7u);

    // Undefined cases are refused instead of aborting the process.
    EXPECT_THROW(CBigNum(1) / CBigNum(0), bignum_error);
    EXPECT_THROW(CBigNum(1) % CBigNum(0), bignum_error);
    // 2 and 4 share the factor 2, so no inverse exists.
    EXPECT_THROW(CBigNum(2).Inverse(CBigNum(4)), bignum_error);
}

TEST(BigNum, NumberTheory)
{
    const CBigNum m(1000000007);
    EXPECT_EQ(CBigNum(2).Pow(10), CBigNum(1024));
    EXPECT_EQ(CBigNum(2).Pow(CBigNum(0)), CBigNum(1));
    EXPECT_EQ(CBigNum(5).PowMod(CBigNum(0), CBigNum(7)), CBigNum(1));
    EXPECT_EQ(CBigNum(3).PowMod(CBigNum(4), CBigNum(10)), CBigNum(1)); // 81 mod 10, even modulus
    EXPECT_EQ(CBigNum(3).PowMod(CBigNum(5), CBigNum(7)), CBigNum(5));  // 243 mod 7, odd modulus

    // Fermat: a^(p-1) = 1 mod p; inverse * value = 1 mod p.
    const CBigNum a(123456);
    EXPECT_TRUE(a.PowMod(m - CBigNum(1), m).IsOne());
    const CBigNum inv = a.Inverse(m);
    EXPECT_TRUE(inv >= CBigNum(0) && inv < m);
    EXPECT_TRUE(a.MulMod(inv, m).IsOne());
    // A negative exponent raises the inverse to the positive power.
    EXPECT_EQ(a.PowMod(CBigNum(-3), m), inv.PowMod(CBigNum(3), m));
    // The result is reduced into 0 to 6 even for a negative factor: -3 + 7 is 4.
    EXPECT_EQ(CBigNum(-3).MulMod(CBigNum(1), CBigNum(7)), CBigNum(4));

    EXPECT_EQ(CBigNum(-12).Gcd(CBigNum(18)), CBigNum(6));
    EXPECT_TRUE(m.IsPrime());
    EXPECT_FALSE(CBigNum(1000000008).IsPrime());
    EXPECT_TRUE(Dec("170141183460469231731687303715884105727").IsPrime()); // 2^127 - 1
}

TEST(BigNum, RandomDraws)
{
    // A bound of 1 or less leaves no choice, and the draw gives zero rather than failing.
    EXPECT_EQ(CBigNum::RandomBelow(CBigNum(0)), CBigNum(0));
    EXPECT_EQ(CBigNum::RandomBelow(CBigNum(1)), CBigNum(0));
    EXPECT_EQ(CBigNum::RandomBelow(CBigNum(-5)), CBigNum(0));

    const CBigNum range(1000);
    // Guards against draws stuck in the lower half; a uniform draw would miss the upper half 200
    // times with a chance of 2^-200.
    bool fSeenHigh = false;
    for (int i = 0; i < 200; ++i) {
        const CBigNum r = CBigNum::RandomBelow(range);
        ASSERT_TRUE(r >= CBigNum(0) && r < range);
        if (r >= CBigNum(500)) fSeenHigh = true;
    }
    EXPECT_TRUE(fSeenHigh);

    for (int i = 0; i < 50; ++i) {
        const CBigNum r = CBigNum::RandomBits(20);
        ASSERT_TRUE(r >= CBigNum(0) && r < (CBigNum(1) << 20));
    }
    // Every bit of a byte-aligned range is drawn: below 2^256 - 1 the top bit is set about
    // half the time (P(fewer than 60 of 200) is below 1e-8), and below 2^8 as well.
    for (const CBigNum& bound : {(CBigNum(1) << 256) - CBigNum(1), CBigNum(256)}) {
        // Adding one before halving gives the value of the top bit for both bounds: 2^255 for
        // 2^256 - 1, and 257 >> 1 = 128 for 256.
        const CBigNum half = (bound + CBigNum(1)) >> 1;
        int nTop = 0;
        for (int i = 0; i < 200; ++i) {
            const CBigNum r = CBigNum::RandomBelow(bound);
            ASSERT_TRUE(r >= CBigNum(0) && r < bound);
            if (r >= half) ++nTop;
        }
        EXPECT_GT(nTop, 60) << bound.GetHex();
        EXPECT_LT(nTop, 140) << bound.GetHex();
    }
    int nTopBits = 0;
    for (int i = 0; i < 200; ++i)
        if (CBigNum::RandomBits(256) >= (CBigNum(1) << 255)) ++nTopBits;
    EXPECT_GT(nTopBits, 60);
    EXPECT_LT(nTopBits, 140);

    const CBigNum p = CBigNum::GeneratePrime(64);
    EXPECT_TRUE(p.IsPrime());
}
