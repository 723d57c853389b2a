/*
 * Checks how amounts become text and how text becomes amounts, with one table of cases for
 * formatting, one for accepted and one for refused input. Each parse case goes through both the
 * C-string and the std::string parser, which must agree.
 */
#include "utilmoneystr.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

TEST(Money, FormatAmount)
{
    struct Case {
        CAmount n;
        bool fPlus;
        const char* text;
    };
    // Trailing zeros are cut only down to two decimals: 120000000 gives 1.20, while 5000 gives
    // 0.00005. The smallest CAmount has a magnitude one above the largest, so plainly negating it
    // would overflow.
    const Case cases[] = {
        {0, false, "0.00"},
        {0, true, "0.00"}, // zero never gets a sign
        {1, false, "0.00000001"},
        {COIN, false, "1.00"},
        {120000000, false, "1.20"},
        {123456789, false, "1.23456789"},
        {-150000000, false, "-1.50"},
        {2100000000000000LL, false, "21000000.00"},
        {5000, true, "+0.00005"},
        {-5000, true, "-0.00005"},
        {10000, false, "0.0001"},
        {10 * COIN, false, "10.00"}, // zeros of the whole part stay
        {std::numeric_limits<CAmount>::max(), false, "92233720368.54775807"},
        {std::numeric_limits<CAmount>::min(), false, "-92233720368.54775808"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatAmount(c.n, c.fPlus), c.text) << c.n;
}

TEST(Money, ParseAccepts)
{
    struct Case {
        const char* text;
        CAmount n;
    };
    // Blank text and a lone point count as zero. The whole part may have ten digits, leading zeros
    // included; eleven are refused below.
    const Case cases[] = {
        {"", 0},
        {"   ", 0},
        {".", 0},
        {"1", COIN},
        {"1.", COIN},
        {" 1 ", COIN},
        {"\t1\n", COIN},
        {".5", 50000000},
        {"0.00000001", 1},
        {"9999999999.99999999", 999999999999999999LL},
        {"0000000001", COIN},
        {"21000000", 2100000000000000LL},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a parser that succeeds without writing is caught, even where zero
        // is expected.
        CAmount n = -1;
        EXPECT_TRUE(ParseMoneyCString(c.text, n)) << '"' << c.text << '"';
        EXPECT_EQ(n, c.n) << '"' << c.text << '"';
        n = -1;
        EXPECT_TRUE(ParseMoneyString(c.text, n)) << '"' << c.text << '"';
        EXPECT_EQ(n, c.n);
    }
}

TEST(Money, ParseRejectsAndLeavesAmount)
{
    const char* const bad[] = {
        "-1", "+1", "1e8", "1,5", "1 2", "1.123456789", "12345678901", "1.2.3", "1. 5x", "0x10", "1 .5",
    };
    for (const char* text : bad) {
        CAmount n = 4242;
        EXPECT_FALSE(ParseMoneyCString(text, n)) << text;
        EXPECT_EQ(n, 4242) << text;
        EXPECT_FALSE(ParseMoneyString(text, n)) << text;
    }
}
