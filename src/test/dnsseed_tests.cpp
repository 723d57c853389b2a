// DNS seeding through a table resolver on the main network's seeds: the addresses, their
// ages and source, the wait and skip of a node that knows addresses (under mock time),
// -forcednsseed, and the one-shots behind a name proxy.

#include "dnsseed.h"

#include "addrman.h"
#include "chainparams.h"
#include "net.h"
#include "netbase.h"
#include "netproxy.h"
#include "netstart.h"
#include "nodelist.h"
#include "test/addrmantestutil.h"
#include "test/util/setup.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const int64_t T = 1700000000;

class CSeedResolver : public CNameResolver
{
public:
    std::map<std::string, std::vector<std::string>> mapAnswers;
    CMutex cs;
    std::vector<std::string> vAsked GUARDED_BY(cs);

    /** Whether any seed's host or name was asked for. */
    bool AskedForSeeds()
    {
        LOCK(cs);
        for (const CDnsSeed& seed : Params().DNSSeeds()) {
            if (std::count(vAsked.begin(), vAsked.end(), seed.host) || std::count(vAsked.begin(), vAsked.end(), seed.name))
                return true;
        }
        return false;
    }

    bool Resolve(const std::string& strName, bool fAllowLookup, std::vector<CNetAddr>& vAnswers) override
    {
        LOCK(cs);
        vAsked.push_back(strName);
        auto it = mapAnswers.find(strName);
        if (it == mapAnswers.end())
            return SystemNameResolver().Resolve(strName, false, vAnswers);
        // Parsed by the system's resolver: CNetAddr from text would ask this one again.
        for (const std::string& str : it->second) {
            std::vector<CNetAddr> vOne;
            EXPECT_TRUE(SystemNameResolver().Resolve(str, false, vOne));
            vAnswers.insert(vAnswers.end(), vOne.begin(), vOne.end());
        }
        return fAllowLookup && !it->second.empty();
    }
};

class DnsSeedTest : public BasicTestingSetup
{
protected:
    CSeedResolver resolver;
    CBaseChainParams::Network Network() const override { return CBaseChainParams::MAIN; }

    void SetUp() override
    {
        BasicTestingSetup::SetUp();
        ASSERT_EQ(Params().DNSSeeds().size(), 2u);
        seed0 = Params().DNSSeeds()[0];
        seed1 = Params().DNSSeeds()[1];
        // The first seed resolves; the second does not. Name and host are one text here,
        // so the source is the first address the name gives.
        resolver.mapAnswers[seed0.host] = {"81.2.69.160", "93.184.216.34", "2a00:1450:4001::1"};
        SetNameResolver(&resolver);
        GetAddrMan().Clear();
        SetMockedTime(T);
    }
    void TearDown() override
    {
        SetNameResolver(nullptr);
        GetAddrMan().Clear();
        ResetProxySettings();
        {
            LOCK(cs_dequeOneShots);
            dequeOneShots.clear();
        }
        BasicTestingSetup::TearDown();
    }

    CDnsSeed seed0{"", ""}, seed1{"", ""};
};

TEST_F(DnsSeedTest, EmptyManagerSeedsAtOnceWithAgedAddresses)
{
    {
        LOCK(resolver.cs);
        resolver.vAsked.clear();
    }
    ThreadDnsSeeding();
    std::vector<std::string> vAsked;
    {
        LOCK(resolver.cs);
        vAsked = resolver.vAsked;
    }
    const AddrManDump dump = DumpAddrMan(GetAddrMan());
    // Each answer takes the slot its hash under the manager's random key gives it; two that
    // meet in one slot leave one.
    auto numeric = [](const char* pszIP) {
        CNetAddr addr;
        EXPECT_TRUE(ParseNumericAddress(pszIP, addr)) << pszIP;
        return addr;
    };
    const CNetAddr source = numeric("81.2.69.160");
    std::set<std::pair<int, int>> setSlots;
    for (const char* pszIP : {"81.2.69.160", "93.184.216.34", "2a00:1450:4001::1"}) {
        const CAddrInfo info(CAddress(CService(numeric(pszIP), Params().DefaultPort()), NODE_NETWORK), source);
        const int nBucket = info.GetNewBucket(dump.nKey, source);
        setSlots.emplace(nBucket, info.GetBucketPosition(dump.nKey, true, nBucket));
    }
    ASSERT_EQ(dump.vNew.size(), setSlots.size());
    ASSERT_GE(dump.vNew.size(), 2u);
    for (const CAddrInfo& info : dump.vNew) {
        EXPECT_EQ(info.GetPort(), Params().DefaultPort());
        EXPECT_EQ(info.nServices, NODE_NETWORK);
        EXPECT_EQ(info.source.ToString(), "81.2.69.160");
        EXPECT_LE(info.nTime, T - 3 * 24 * 3600);
        EXPECT_GT(info.nTime, T - 7 * 24 * 3600);
    }
    // Every lookup of the seeding went through the resolver: both hosts and the names as sources.
    EXPECT_EQ(vAsked, (std::vector<std::string>{seed0.host, seed0.name, seed1.host, seed1.name}));
}

TEST_F(DnsSeedTest, KnownAddressesWaitElevenSecondsThenSkipWithTwoPeers)
{
    GetAddrMan().Add(CAddress(CService(CNetAddr("8.8.8.8"), 37020), NODE_NETWORK), CNetAddr("8.8.4.4"));
    CNode* pnode1 = new CNode(INVALID_SOCKET, CAddress(CService(CNetAddr("10.0.0.1"), 1), NODE_NETWORK));
    CNode* pnode2 = new CNode(INVALID_SOCKET, CAddress(CService(CNetAddr("10.0.0.2"), 1), NODE_NETWORK));
    {
        LOCK(cs_vNodes);
        vNodes.push_back(pnode1);
        vNodes.push_back(pnode2);
    }
    std::atomic<bool> fDone{false};
    boost::thread seeder([&] {
        ThreadDnsSeeding();
        fDone = true;
    });
    boost::this_thread::sleep_for(boost::chrono::milliseconds(300));
    SetMockedTime(T + 10);
    boost::this_thread::sleep_for(boost::chrono::milliseconds(300));
    EXPECT_FALSE(fDone); // still waiting at 10 s
    SetMockedTime(T + 11);
    seeder.join();
    EXPECT_FALSE(resolver.AskedForSeeds());
    EXPECT_EQ(GetAddrMan().size(), 1);
    NetCleanup();
}

TEST_F(DnsSeedTest, ForcedSeedingNeitherWaitsNorSkips)
{
    GetAddrMan().Add(CAddress(CService(CNetAddr("8.8.8.8"), 37020), NODE_NETWORK), CNetAddr("8.8.4.4"));
    SetArgValue("-forcednsseed", "1");
    ThreadDnsSeeding(); // the clock is mocked: a wait would never end
    EXPECT_EQ(GetAddrMan().size(), 4);
}

TEST_F(DnsSeedTest, NameProxyTurnsSeedsIntoOneShots)
{
    ASSERT_TRUE(SetNameProxy(ProxySetting(CService(CNetAddr("127.0.0.1"), 9050), false)));
    ThreadDnsSeeding();
    EXPECT_FALSE(resolver.AskedForSeeds());
    EXPECT_EQ(GetAddrMan().size(), 0);
    LOCK(cs_dequeOneShots);
    EXPECT_EQ(std::vector<std::string>(dequeOneShots.begin(), dequeOneShots.end()),
              (std::vector<std::string>{seed0.host, seed1.host}));
}

TEST_F(DnsSeedTest, InterruptionEndsTheWait)
{
    GetAddrMan().Add(CAddress(CService(CNetAddr("8.8.8.8"), 37020), NODE_NETWORK), CNetAddr("8.8.4.4"));
    boost::thread seeder(&ThreadDnsSeeding);
    boost::this_thread::sleep_for(boost::chrono::milliseconds(100));
    seeder.interrupt();
    seeder.join();
    EXPECT_FALSE(resolver.AskedForSeeds());
}

} // namespace
