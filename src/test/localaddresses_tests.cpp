/*
 * Checks how CLocalAddresses admits, scores, removes and chooses the node's own addresses, and how
 * GetLocalAddress and GetListenPort build on that. The first two tests work on the fixture's own
 * table, which is new for each test. The announcement test goes through the shared table behind
 * GetLocalAddresses() and so clears it before and after use.
 */
#include "localaddresses.h"

#include "test/util/outputcapture.h"
#include "test/util/setup.h"
#include "utiltime.h"

#include <gtest/gtest.h>

namespace {

class LocalAddressesTest : public BasicTestingSetup
{
protected:
    void SetUp() override
    {
        BasicTestingSetup::SetUp();
        fListen = true;
        fDiscover = true;
    }
    // These globals outlive the fixture object. Resetting them here also covers a test that a
    // failed ASSERT ends early.
    void TearDown() override
    {
        fListen = true;
        fDiscover = true;
        nLocalServices = NODE_NETWORK;
        BasicTestingSetup::TearDown();
    }

    CLocalAddresses local;
};

TEST_F(LocalAddressesTest, AddRules)
{
    // A private-range address is refused without a log line, even with LOCAL_MANUAL.
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(local.AddLocal(CService(CNetAddr("192.168.1.1"), 1), LOCAL_MANUAL)); });
    EXPECT_EQ(strLog, "");
    EXPECT_TRUE(local.GetAll().empty());

    fDiscover = false;
    for (int nScore : {LOCAL_INTERFACE, LOCAL_BIND, LOCAL_UPNP})
        EXPECT_FALSE(local.AddLocal(CService(CNetAddr("1.2.3.4"), 1), nScore)) << nScore;
    strLog = CaptureLog([&] { EXPECT_TRUE(local.AddLocal(CService(CNetAddr("1.2.3.4"), 1), LOCAL_MANUAL)); });
    EXPECT_EQ(strLog, "AddLocal(1.2.3.4:1,4)\n");
    fDiscover = true;

    local.SetLimited(NET_IPV6);
    EXPECT_FALSE(local.AddLocal(CService(CNetAddr("2001:4860::1"), 1), LOCAL_MANUAL));
    // The request is ignored for this network, unlike the one for IPv6 above.
    local.SetLimited(NET_UNROUTABLE);
    EXPECT_FALSE(local.IsLimited(NET_UNROUTABLE));

    // A weaker origin changes nothing; an equal one gains a point and sets the port.
    const CService addr(CNetAddr("5.6.7.8"), 100);
    EXPECT_TRUE(local.AddLocal(addr, LOCAL_BIND));
    // True does not mean that the entry changed: score and port both stay as they were.
    EXPECT_TRUE(local.AddLocal(CService(addr, 200), LOCAL_INTERFACE));
    EXPECT_EQ(local.GetLocalScore(addr), LOCAL_BIND);
    EXPECT_EQ(local.GetAll().at(addr).nPort, 100);
    EXPECT_TRUE(local.AddLocal(CService(addr, 300), LOCAL_BIND));
    EXPECT_EQ(local.GetLocalScore(addr), LOCAL_BIND + 1);
    EXPECT_EQ(local.GetAll().at(addr).nPort, 300);
    EXPECT_EQ(local.GetAll().size(), 2U);
    EXPECT_TRUE(local.IsLocal(CService(addr, 1)));
}

TEST_F(LocalAddressesTest, SeenRemoveAndChoice)
{
    // Preset to a recognizable value to show that a failed GetLocal leaves it alone.
    CService out(CNetAddr("9.9.9.9"), 9);
    EXPECT_FALSE(local.GetLocal(out, nullptr));
    EXPECT_EQ(out, CService(CNetAddr("9.9.9.9"), 9));

    const CService addr4(CNetAddr("1.2.3.4"), 37020);
    const CService addr6(CNetAddr("2001:4860::1"), 37021);
    // Seeing an unknown address does not add it; seeing a known one raises its score by a point.
    EXPECT_FALSE(local.SeenLocal(addr4));
    EXPECT_TRUE(local.GetAll().empty());
    ASSERT_TRUE(local.AddLocal(addr4, LOCAL_BIND));
    ASSERT_TRUE(local.AddLocal(addr6, LOCAL_INTERFACE));
    EXPECT_TRUE(local.SeenLocal(addr4));
    EXPECT_EQ(local.GetLocalScore(addr4), LOCAL_BIND + 1);

    const CNetAddr peer6("2001:4860::99");
    const CNetAddr peer4("8.8.8.8");
    // addr6 wins here despite its lower score, so how well an address reaches the peer counts
    // before the score.
    ASSERT_TRUE(local.GetLocal(out, &peer6));
    EXPECT_EQ(out, addr6); // native IPv6 reaches an IPv6 peer best
    ASSERT_TRUE(local.GetLocal(out, &peer4));
    EXPECT_EQ(out, addr4);

    fListen = false;
    out = CService();
    EXPECT_FALSE(local.GetLocal(out, &peer4));
    EXPECT_EQ(out, CService());
    fListen = true;

    const std::string strLog = CaptureLog([&] { EXPECT_TRUE(local.RemoveLocal(CService(CNetAddr("7.7.7.7"), 1))); });
    EXPECT_EQ(strLog, "RemoveLocal(7.7.7.7:1)\n");
    // Removal ignores the port as well: port 1 removes the entry held with 37020.
    EXPECT_TRUE(local.RemoveLocal(CService(addr4, 1)));
    EXPECT_EQ(local.GetLocalScore(addr4), LOCAL_NONE);
}

TEST_F(LocalAddressesTest, AnnouncedRecordWithoutASuitableAddress)
{
    GetLocalAddresses().Clear();
    SetMockedTime(1600000000);
    nLocalServices = NODE_NETWORK | NODE_BLOOM;
    const CAddress addr = GetLocalAddress(nullptr);
    // With no address to offer, the record still carries the listen port, the services and the
    // current time.
    EXPECT_EQ(addr.ToStringIPPort(), "0.0.0.0:" + std::to_string(GetListenPort()));
    EXPECT_EQ(addr.nServices, NODE_NETWORK | NODE_BLOOM);
    EXPECT_EQ(addr.nTime, 1600000000U);

    ASSERT_TRUE(AddLocal(CNetAddr("1.2.3.4"), LOCAL_MANUAL));
    EXPECT_EQ(GetLocalAddress(nullptr).ToStringIPPort(), "1.2.3.4:" + std::to_string(GetListenPort()));
    GetLocalAddresses().Clear();
}

TEST_F(LocalAddressesTest, ListenPortFromOptionCutTo16Bits)
{
    EXPECT_EQ(GetListenPort(), Params().DefaultPort());
    // Only the low 16 bits are kept: 65537 - 65536 = 1.
    SetArgValue("-port", "65537");
    EXPECT_EQ(GetListenPort(), 1);
}

} // namespace
