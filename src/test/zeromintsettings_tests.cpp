/*
 * Checks how start-up turns the options -zeromintpercentage and -preferredDenom into the
 * process-wide settings nZeromintPercentage and nPreferredDenom. The fixture's Read replaces the
 * options, runs ReadZeromintSettings and returns what it logged; the tests then compare the
 * settings and the log with tables of input values.
 */
#include "wallet/walletsettings.h"

#include "util.h"

#include "test/util/options.h"
#include "test/util/outputcapture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class ZeromintSettingsTest : public ::testing::Test
{
protected:
    // Options and settings outlive a test, so both are cleared before the next one runs.
    void TearDown() override
    {
        ResetOptions();
        ResetWalletSettings();
    }

    /** The settings after start-up read the given options (name, value), and what it
     *  logged. Set as the configuration file sets them: the command line lower-cases
     *  option names, so -preferredDenom is only ever read from the file. */
    std::string Read(const std::vector<std::pair<std::string, std::string>>& options)
    {
        // Only the options are dropped here: the settings of the last call stay until
        // ReadZeromintSettings overwrites them.
        ResetOptions();
        for (const auto& option : options)
            SetArgValue(option.first, option.second);
        LogCapture log;
        ReadZeromintSettings();
        return log.TakeLog();
    }
};

const std::string BAD_DENOM = "-preferredDenom: invalid denomination parameter ";

} // namespace

TEST_F(ZeromintSettingsTest, PercentageIsClampedToOneToAHundred)
{
    const struct {
        const char* pszValue;
        int nExpected;
    } cases[] = {
        {nullptr, 10},
        {"-7", 1},
        {"0", 1},
        {"1", 1},
        {"55", 55},
        {"100", 100},
        {"101", 100},
        // Beyond 32 bits: clamped before it is narrowed.
        {"4294967297", 100},
    };
    // The last value is 2^32 + 1: narrowed first it would become 1, a valid percentage, instead of
    // 100.
    for (const auto& c : cases) {
        if (c.pszValue == nullptr)
            Read({});
        else
            Read({{"-zeromintpercentage", c.pszValue}});
        EXPECT_EQ(nZeromintPercentage.load(), c.nExpected) << (c.pszValue ? c.pszValue : "(none)");
    }
}

TEST_F(ZeromintSettingsTest, PreferredDenominationIsZeroOrADenomination)
{
    for (const unsigned int nDenom : {0u, 1u, 5u, 10u, 50u, 100u, 500u, 1000u, 5000u}) {
        const std::string strLog = Read({{"-preferredDenom", std::to_string(nDenom)}});
        EXPECT_EQ(nPreferredDenom.load(), nDenom);
        EXPECT_EQ(strLog.find(BAD_DENOM), std::string::npos) << nDenom;
    }
    EXPECT_EQ(Read({}).find(BAD_DENOM), std::string::npos);
    EXPECT_EQ(nPreferredDenom.load(), 0u);

    // The log shows the value as unsigned 32 bits: -5 becomes 2^32 - 5 = 4294967291.
    const struct {
        std::string strValue;
        std::string strLogged;
    } bad[] = {{"2", "2"}, {"25", "25"}, {"10000", "10000"}, {"-5", "4294967291"}};
    for (const auto& c : bad) {
        // Starts from a valid denomination, so the 0 expected below must come from the read.
        nPreferredDenom = 5;
        const std::string strLog = Read({{"-preferredDenom", c.strValue}});
        EXPECT_EQ(nPreferredDenom.load(), 0u) << c.strValue;
        EXPECT_NE(strLog.find(BAD_DENOM + c.strLogged + ". Default value used\n"), std::string::npos)
            << c.strValue << ": " << strLog;
    }
}
