/*
 * Tests banning at two levels: through CNode's static functions, and on a CBanList given the time
 * by its caller. The ban map, its dirty flag and the whitelisted ranges belong to the whole
 * process, so the fixture empties them before and after each test. It also pins the clock at NOW,
 * which lets tests expect exact end times, and counts change signals. Two tests read banlist.dat
 * back to tell changes that are written at once from those that wait for DumpBanlist.
 */
#include "banlist.h"
#include "banlistfile.h"
#include "net.h"
#include "test/addrmantestutil.h"
#include "test/util/outputcapture.h"
#include "test/util/setup.h"
#include "ui_interface.h"
#include "textformat.h"
#include "utiltime.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

const int64_t NOW = 1600000000;
const int64_t INT64_MAXIMUM = std::numeric_limits<int64_t>::max();

class BanTest : public BasicTestingSetup
{
protected:
    void SetUp() override
    {
        BasicTestingSetup::SetUp();
        SetMockedTime(NOW);
        CNode::SetBanned(banmap_t());
        // Cleared after SetBanned, so that a flag raised by the replacement does not reach the
        // test.
        CNode::SetBannedSetDirty(false);
        CNode::ClearWhitelistedRanges();
        // Connected last, so signals from the resets above are not counted.
        connection = uiSignals.BanListChanged.connect([this] { nNotified++; });
    }
    void TearDown() override
    {
        // The slot captures this, so it must be gone before the fixture is.
        connection.disconnect();
        CNode::SetBanned(banmap_t());
        CNode::SetBannedSetDirty(false);
        CNode::ClearWhitelistedRanges();
        BasicTestingSetup::TearDown();
    }
    std::vector<std::string> ExtraArgs() const override { return {"-bantime=1000"}; }

    static CBanEntry EntryOf(const CSubNet& subnet)
    {
        banmap_t banMap;
        CNode::GetBanned(banMap);
        return banMap.at(subnet);
    }
    static boost::filesystem::path FilePath() { return GetDataDirectory() / "banlist.dat"; }
    static size_t EntriesOnDisk()
    {
        banmap_t banMap;
        EXPECT_TRUE(CBanListFile().Read(banMap));
        return banMap.size();
    }

    int nNotified = 0;
    boost::signals2::connection connection;
    const CNetAddr addr{"1.2.3.4"};
};

TEST_F(BanTest, OffsetsAndEnds)
{
    // With fSinceEpoch the offset is the end time itself, otherwise it is added to the clock. Zero
    // or less picks -bantime, counted from now even when fSinceEpoch is set. In the last case the
    // sum would pass the int64_t range, so the end is held at the maximum.
    struct Case {
        const char* pszName;
        int64_t nOffset;
        bool fSinceEpoch;
        int64_t nExpectedEnd;
    } cases[] = {
        {"offset 0 uses -bantime", 0, false, NOW + 1000},
        {"negative offset uses -bantime from now", -5, true, NOW + 1000},
        {"relative", 50, false, NOW + 50},
        {"absolute", NOW + 7, true, NOW + 7},
        {"near 2^63 saturates", INT64_MAXIMUM - 5, false, INT64_MAXIMUM},
    };
    for (const Case& c : cases) {
        // Without this the NOW + 1000 ban of an earlier round would outlast NOW + 50, and the
        // shorter ban would be ignored.
        CNode::SetBanned(banmap_t());
        CNode::Ban(addr, BanReasonNodeMisbehaving, c.nOffset, c.fSinceEpoch);
        const CBanEntry entry = EntryOf(CSubNet(addr));
        EXPECT_EQ(entry.nBanUntil, c.nExpectedEnd) << c.pszName;
        EXPECT_EQ(entry.nCreateTime, NOW) << c.pszName;
        EXPECT_EQ(entry.banReason, BanReasonNodeMisbehaving) << c.pszName;
        EXPECT_TRUE(CNode::IsBanned(addr)) << c.pszName;
    }
}

TEST_F(BanTest, BantimeOptionNearTwoToTheSixtyThirdSaturates)
{
    // 807 below the int64_t maximum: the option still fits the type, but adding NOW to it would
    // overflow.
    SetArgValue("-bantime", "9223372036854775000");
    CNode::Ban(addr, BanReasonNodeMisbehaving);
    EXPECT_EQ(EntryOf(CSubNet(addr)).nBanUntil, INT64_MAXIMUM);
}

TEST_F(BanTest, ExtendButNeverShorten)
{
    CNode::Ban(addr, BanReasonNodeMisbehaving, 100);
    EXPECT_EQ(nNotified, 1);
    SetMockedTime(NOW + 10);
    CNode::Ban(addr, BanReasonManuallyAdded, 50); // ends at NOW + 60: earlier
    EXPECT_EQ(nNotified, 1);
    EXPECT_EQ(EntryOf(CSubNet(addr)).banReason, BanReasonNodeMisbehaving);
    EXPECT_FALSE(boost::filesystem::exists(FilePath())); // nothing written either

    // Ends at NOW + 510, past the NOW + 100 in force, so the whole entry is replaced: reason,
    // creation time and end.
    CNode::Ban(addr, BanReasonManuallyAdded, 500);
    EXPECT_EQ(nNotified, 2);
    const CBanEntry entry = EntryOf(CSubNet(addr));
    EXPECT_EQ(entry.banReason, BanReasonManuallyAdded);
    EXPECT_EQ(entry.nCreateTime, NOW + 10);
    EXPECT_EQ(entry.nBanUntil, NOW + 510);
    EXPECT_EQ(EntriesOnDisk(), 1U); // an operator's ban is written at once
}

TEST_F(BanTest, ExpiryAndSweep)
{
    // An ended ban is still stored; it stays in the map until a sweep.
    CNode::Ban(addr, BanReasonNodeMisbehaving, NOW - 1, true); // ended already
    EXPECT_FALSE(CNode::IsBanned(addr));
    CNode::Ban(CNetAddr("5.6.7.8"), BanReasonNodeMisbehaving, 100);

    SetMockedTime(NOW + 100); // the second ban's end: no longer banned, not yet swept
    // A ban holds while the time is below its end, but a sweep takes only ends below the time. At
    // NOW + 100 this entry is thus neither banned nor removed; at NOW + 101 it goes.
    EXPECT_FALSE(CNode::IsBanned(CNetAddr("5.6.7.8")));
    nNotified = 0;
    LogSetCategory log("net");
    std::string strLog = CaptureLog([] { CNode::SweepBanned(); });
    EXPECT_EQ(strLog, "SweepBanned: Removed banned node ip/subnet from banlist.dat: 1.2.3.4/32\n");
    EXPECT_EQ(nNotified, 1);

    SetMockedTime(NOW + 101);
    strLog = CaptureLog([] { CNode::SweepBanned(); });
    EXPECT_EQ(strLog, "SweepBanned: Removed banned node ip/subnet from banlist.dat: 5.6.7.8/32\n");
    banmap_t banMap;
    CNode::GetBanned(banMap);
    EXPECT_TRUE(banMap.empty());
    EXPECT_TRUE(CNode::BannedSetIsDirty());
}

TEST_F(BanTest, SubnetAndSingleBans)
{
    const CSubNet subnet("1.2.3.0/24");
    CNode::Ban(subnet, BanReasonManuallyAdded, 100);
    EXPECT_TRUE(CNode::IsBanned(CNetAddr("1.2.3.200")));
    EXPECT_FALSE(CNode::IsBanned(CNetAddr("1.2.4.1")));
    // Asking about a subnet looks for that very entry: neither the wider /16 nor the single
    // address as a subnet matches, though the address itself is banned by the /24.
    EXPECT_TRUE(CNode::IsBanned(subnet));
    EXPECT_FALSE(CNode::IsBanned(CSubNet("1.2.0.0/16")));
    EXPECT_FALSE(CNode::IsBanned(CSubNet(CNetAddr("1.2.3.200"))));

    CNode::Ban(CNetAddr("2001:4860::8888"), BanReasonNodeMisbehaving, 100);
    EXPECT_TRUE(CNode::IsBanned(CNetAddr("2001:4860::8888")));
    EXPECT_FALSE(CNode::IsBanned(CNetAddr("2001:4860::8889")));
    EXPECT_FALSE(CNode::IsBanned(CNetAddr())); // the zero address matches no subnet
    CNode::Ban(CSubNet("2001:db9:ff00::/40"), BanReasonManuallyAdded, 100);
    // The first 40 bits end after ff, so ffaa lies inside and fe00, which differs in bit 40,
    // outside.
    EXPECT_TRUE(CNode::IsBanned(CNetAddr("2001:db9:ffaa::1")));
    EXPECT_FALSE(CNode::IsBanned(CNetAddr("2001:db9:fe00::1")));
    CNode::Ban(CSubNet("0.0.0.0/0"), BanReasonManuallyAdded, 100);
    EXPECT_TRUE(CNode::IsBanned(CNetAddr("8.8.8.8")));
    EXPECT_FALSE(CNode::IsBanned(CNetAddr("2001:4860::1"))); // an IPv4 range holds IPv4 only
    CNode::Unban(CSubNet("0.0.0.0/0"));

    // A banned single address inside an expired subnet stays banned, and the other way.
    CNode::Ban(CNetAddr("1.2.3.7"), BanReasonManuallyAdded, 1000);
    SetMockedTime(NOW + 500);
    EXPECT_TRUE(CNode::IsBanned(CNetAddr("1.2.3.7")));
    EXPECT_FALSE(CNode::IsBanned(CNetAddr("1.2.3.8")));
}

TEST_F(BanTest, UnbanClearAndWhatReachesTheFile)
{
    nNotified = 0;
    EXPECT_FALSE(CNode::Unban(addr));
    EXPECT_EQ(nNotified, 0);
    EXPECT_FALSE(boost::filesystem::exists(FilePath()));

    // A misbehaviour ban waits for the next dump.
    CNode::Ban(addr, BanReasonNodeMisbehaving, 100);
    EXPECT_FALSE(boost::filesystem::exists(FilePath()));
    DumpBanlist();
    EXPECT_EQ(EntriesOnDisk(), 1U);
    EXPECT_FALSE(CNode::BannedSetIsDirty());

    nNotified = 0;
    // Unbanning writes the file at once, even for a misbehaviour ban.
    EXPECT_TRUE(CNode::Unban(addr));
    EXPECT_EQ(nNotified, 1);
    EXPECT_EQ(EntriesOnDisk(), 0U);

    CNode::Ban(CSubNet("10.0.0.0/8"), BanReasonManuallyAdded, 100);
    EXPECT_EQ(EntriesOnDisk(), 1U);
    CNode::ClearBanned();
    EXPECT_EQ(EntriesOnDisk(), 0U); // an empty list, count 0
    // Clearing rewrites the file instead of removing it: 37 bytes remain.
    EXPECT_EQ(ReadFileContents(FilePath()).size(), 4U + 1U + 32U);
}

TEST_F(BanTest, WhitelistedRanges)
{
    EXPECT_FALSE(CNode::IsWhitelistedRange(addr));
    CNode::AddWhitelistedRange(CSubNet("1.2.0.0/16"));
    EXPECT_TRUE(CNode::IsWhitelistedRange(addr));
    EXPECT_FALSE(CNode::IsWhitelistedRange(CNetAddr("1.3.0.1")));
}

TEST(BanList, AutomaticBansAreCappedSoonestEndingFirst)
{
    CBanList banList;
    // Ends before each ban made in the loop, so only its reason can keep it from being dropped.
    banList.Ban(CSubNet("7.7.7.0/24"), CBanEntry(NOW, NOW + 5, BanReasonManuallyAdded));
    // One more automatic ban than the cap, ending later each time.
    for (size_t i = 0; i <= MAX_AUTOMATIC_BANS; i++) {
        const CNetAddr addr(textformat::FormatToString("1.%u.%u.1", static_cast<unsigned>(i / 256), static_cast<unsigned>(i % 256)));
        ASSERT_TRUE(banList.Ban(CSubNet(addr), CBanEntry(NOW, NOW + 1000 + static_cast<int64_t>(i), BanReasonNodeMisbehaving)));
    }
    EXPECT_EQ(banList.size(), MAX_AUTOMATIC_BANS + 1); // the operator's ban is not counted
    EXPECT_FALSE(banList.IsBanned(CNetAddr("1.0.0.1"), NOW)); // the soonest-ending went
    EXPECT_TRUE(banList.IsBanned(CNetAddr("1.0.1.1"), NOW));
    EXPECT_TRUE(banList.IsBanned(CNetAddr("7.7.7.7"), NOW));

    // Replacing an automatic ban by an operator's frees its place.
    ASSERT_TRUE(banList.Ban(CSubNet(CNetAddr("1.0.1.1")), CBanEntry(NOW, NOW + 99999, BanReasonManuallyAdded)));
    ASSERT_TRUE(banList.Ban(CSubNet(CNetAddr("9.9.9.9")), CBanEntry(NOW, NOW + 99999, BanReasonNodeMisbehaving)));
    EXPECT_TRUE(banList.IsBanned(CNetAddr("1.0.2.1"), NOW));
    EXPECT_EQ(banList.size(), MAX_AUTOMATIC_BANS + 2);
}

} // namespace
