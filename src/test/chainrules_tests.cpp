/*
 * Tests chain limits and switches with the main network's parameters: the money range, barred
 * outpoints, the serial-exempt heights, and the sporks with the protocol version they select.
 * Network, clock and spork source are global, so the fixture resets the first two after each test,
 * and ScopedSeam puts the former source back when its scope ends.
 */
#include "activeprotocol.h"
#include "chainparams.h"
#include "chainrules.h"
#include "invalid.h"
#include "masternode/spork.h"
#include "test/util/outputcapture.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"
#include "utiltime.h"

#include <gtest/gtest.h>

namespace
{
class ChainRulesTest : public ::testing::Test
{
protected:
    void SetUp() override { SelectParams(CBaseChainParams::MAIN); }
    // Runs after a failed assertion too, so a mocked clock or another network does not leak into
    // later tests.
    void TearDown() override
    {
        SetMockedTime(0);
        SelectParams(CBaseChainParams::UNITTEST);
    }
};
} // namespace

TEST_F(ChainRulesTest, MoneyRange)
{
    EXPECT_FALSE(MoneyRange(-1));
    EXPECT_TRUE(MoneyRange(0));
    EXPECT_TRUE(MoneyRange(Params().MaxMoneyOut()));
    EXPECT_FALSE(MoneyRange(Params().MaxMoneyOut() + 1));
}

TEST_F(ChainRulesTest, InvalidOutPointsFromTheEnforcementHeight)
{
    const uint256 txid("0x1234567890abcdef1234567890abcdef1234567890abcdef1234567890abcdef");
    ASSERT_TRUE(LoadInvalidOutPointSet("[{\"txid\": \"" + txid.GetHex() + "\", \"n\": 1}]"));
    // The bar starts at the enforcement height itself, and it names one output: output 0 of the
    // same transaction stays valid.
    const int nEnforce = Params().InvalidOutPointEnforcementHeight();
    EXPECT_TRUE(ValidOutPoint(COutPoint(txid, 1), nEnforce - 1));
    EXPECT_FALSE(ValidOutPoint(COutPoint(txid, 1), nEnforce));
    EXPECT_TRUE(ValidOutPoint(COutPoint(txid, 0), nEnforce));
    // The set is global; an entry left in it would bar the outpoint in later tests.
    setInvalidOutPoints.clear();
}

TEST_F(ChainRulesTest, SerialExemptRangeOnlyOnTheMainNetwork)
{
    const int nEnd = Params().FakeSerialEndHeight();
    EXPECT_TRUE(IsBlockInSerialExemptRange(nEnd));
    EXPECT_FALSE(IsBlockInSerialExemptRange(nEnd + 1));
    // The exemption depends on the network as well as on the height. TearDown undoes this switch.
    SelectParams(CBaseChainParams::TESTNET);
    EXPECT_FALSE(IsBlockInSerialExemptRange(-5));
}

TEST_F(ChainRulesTest, SporkDefaultsAndTheActiveProtocol)
{
    // Nothing signed known: the built-in values, off for the protocol switch.
    SetMockedTime(1700000000);
    // This default is a time later than the mocked 1700000000, which is why the spork is off.
    EXPECT_EQ(GetSporkValue(SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2), 4070908800LL);
    EXPECT_FALSE(IsSporkActive(SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2));
    EXPECT_TRUE(IsSporkActive(SPORK_2_VEXLITX));
    EXPECT_EQ(GetSporkValue(SPORK_5_MAX_VALUE), 1000);
    EXPECT_EQ(ActiveProtocol(), 70914);

    const std::string strLog = CaptureLog([] { EXPECT_EQ(GetSporkValue(10003), -1); });
    EXPECT_EQ(strLog, "GetSporkValue : Unknown Spork 10003\n");
    // Read as a time, -1 would lie in the past, so an unknown id must not be judged by its value
    // alone.
    EXPECT_FALSE(IsSporkActive(10003));

    // An installed source decides; active means a time strictly in the past.
    FakeSporkSource sporks;
    // Declared after the fake, so it is destroyed first and the fake is never left installed after
    // its own end.
    ScopedSeam installSporks(SetSporkSource, sporks);
    sporks.mapValues[SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2] = 1700000000;
    EXPECT_FALSE(IsSporkActive(SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2));
    sporks.mapValues[SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2] = 1699999999;
    EXPECT_TRUE(IsSporkActive(SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2));
    EXPECT_EQ(ActiveProtocol(), 70916);
}

TEST(ScopedSeam, NestedScopesRestoreTheOuterImplementationThenTheDefault)
{
    // The values 1 and 2 differ from each other and from the default 1000, so each read shows
    // which source is in force.
    FakeSporkSource outer, inner;
    outer.mapValues[SPORK_5_MAX_VALUE] = 1;
    inner.mapValues[SPORK_5_MAX_VALUE] = 2;
    {
        ScopedSeam installOuter(SetSporkSource, outer);
        {
            ScopedSeam installInner(SetSporkSource, inner);
            EXPECT_EQ(GetSporkValue(SPORK_5_MAX_VALUE), 2);
        }
        EXPECT_EQ(GetSporkValue(SPORK_5_MAX_VALUE), 1);
    }
    EXPECT_EQ(GetSporkValue(SPORK_5_MAX_VALUE), 1000);
}
