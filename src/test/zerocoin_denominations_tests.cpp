/*
 * Tests the conversions between denominations and integers, amounts and texts, and the split of an
 * amount into a denomination and a remainder. Tables of inputs drive the checks, with 0 expected
 * wherever no denomination matches. Only text that holds no number, or one too large, is expected
 * to throw.
 */
#include "zerocoin/denominations.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(ZerocoinDenominations, IntegersAndAmounts)
{
    // The last entry is 2^32 + 5, which would turn into 5 if cut to 32 bits; expecting 0 requires
    // the comparison to use the full width.
    const struct {
        int64_t n;
        int expected;
    } fromInt[] = {{1, 1}, {5, 5}, {5000, 5000}, {2, 0}, {0, 0}, {-5, 0}, {5001, 0}, {int64_t(1) << 32 | 5, 0}};
    for (const auto& c : fromInt)
        EXPECT_EQ(ZerocoinDenominationFromInt(c.n), c.expected) << c.n;

    // Amounts must match exactly: 150000000 is one and a half coins and gives 0, not 1.
    const struct {
        CAmount amount;
        int expected;
    } fromAmount[] = {{150000000, 0}, {500000000, 5}, {-100000000, 0}, {100000000, 1}, {0, 0}, {500000000000, 5000}};
    for (const auto& c : fromAmount)
        EXPECT_EQ(ZerocoinDenominationFromAmount(c.amount), c.expected) << c.amount;

    EXPECT_EQ(ZerocoinDenominationToAmount(ZQ_FIVE_THOUSAND), 500000000000);
    EXPECT_EQ(ZerocoinDenominationToAmount(ZQ_ERROR), 0);
}

TEST(ZerocoinDenominations, Texts)
{
    // Parsing skips leading spaces, a plus sign and leading zeros, and stops at the first
    // character that is no digit, so " 50abc" reads as 50.
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"10", 10}, {" 50abc", 50}, {"3", 0}, {"+5", 5}, {"-1", 0}, {"0005000", 5000}};
    for (const auto& c : cases) {
        EXPECT_EQ(ZerocoinDenominationFromString(c.text), c.expected) << c.text;
        EXPECT_EQ(ZerocoinDenominationStringToAmount(c.text), c.expected * COIN) << c.text;
    }
    EXPECT_THROW(ZerocoinDenominationFromString("abc"), std::invalid_argument);
    EXPECT_THROW(ZerocoinDenominationStringToAmount(""), std::invalid_argument);
    EXPECT_THROW(ZerocoinDenominationFromString("99999999999"), std::out_of_range);
}

TEST(ZerocoinDenominations, Closest)
{
    // No case expects this as a real remainder, so finding it afterwards proves that the function
    // wrote nothing.
    const CAmount UNTOUCHED = -7;
    // The result is the largest denomination not above the amount, and the remainder counts whole
    // coins, dropping fractions: 999999999 is 9 whole coins, giving 5 and remainder 4. Below one
    // coin the result is 0 and the remainder is not written.
    const struct {
        CAmount amount;
        int expected;
        CAmount remainder;
    } cases[] = {
        {50000000, 0, UNTOUCHED},   {700000000, 5, 2},          {150000000, 1, 0},
        {600000000000, 5000, 1000}, {500000000000, 5000, 0},    {999999999, 5, 4},
        {4999 * COIN, 1000, 3999},  {-COIN, 0, UNTOUCHED},      {COIN, 1, 0},
    };
    for (const auto& c : cases) {
        CAmount remainder = UNTOUCHED;
        EXPECT_EQ(ClosestZerocoinDenomination(c.amount, remainder), c.expected) << c.amount;
        EXPECT_EQ(remainder, c.remainder) << c.amount;
    }
}
