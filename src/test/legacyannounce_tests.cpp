#include "blockrecords.h"
#include "chainlocks.h"
#include "masternode/legacyannounce.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodemessages.h"
#include "masternode/obfuscationpool.h"
#include "masternode/obfuscationsigner.h"
#include "masternode/spork.h"
#include "networkclock.h"
#include "nodelist.h"
#include "p2pmessagetestutil.h"
#include "test/util/masternodesetup.h"
#include "test/util/seamfakes.h"
#include "test/util/validationsetup.h"
#include "utiltime.h"
#include "version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace
{

const CAmount COLLATERAL = 5000 * COIN;
const int VERSION = 70916;

/** The funded transactions, found as the memory pool's (the collateral's owner is read
 *  from its transaction). */
class FundedTxs : public CMempoolTxSource
{
public:
    std::map<uint256, CTransaction> mapTxs;
    bool Lookup(const uint256& hash, CTransaction& txOut) const override
    {
        const auto it = mapTxs.find(hash);
        if (it == mapTxs.end())
            return false;
        txOut = it->second;
        return true;
    }
};

// Legacy announcements and pings from a handshaken peer that is also in the node list (so
// relays reach it), over a chain of 101 blocks whose coins the test makes.
class LegacyAnnounceTest : public ValidationFixture, protected TestPeerWire
{
protected:
    std::unique_ptr<CNode> peer;
    FundedTxs funded;
    CKey keyMasternode;
    int64_t nNow = 0;

    void SetUp() override
    {
        ValidationFixture::SetUp();
        AddProcessStateReset(&ResetMessageHandlingState);
        AddProcessStateReset(&ResetMasternodeState);
        ResetMessageHandlingState();
        RegisterNodeSignals(GetNodeSignals());
        InitMixingCollateral(mixingPool);
        SetMempoolTxSource(&funded);
        keyMasternode.MakeNewKey(true);
        nNow = GetAdjustedTime();
        peer = NewConnectedPeer("1.2.3.4");
    }
    void TearDown() override
    {
        Disconnect(peer);
        ResetMessageHandlingState();
        ValidationFixture::TearDown();
    }

    std::unique_ptr<CNode> NewConnectedPeer(const char* pszAddr)
    {
        std::unique_ptr<CNode> node = HandshakenPeer(true, pszAddr);
        LOCK(cs_vNodes);
        node->AddRef();
        vNodes.push_back(node.get());
        return node;
    }
    static void Disconnect(std::unique_ptr<CNode>& node)
    {
        if (!node)
            return;
        {
            LOCK(cs_vNodes);
            vNodes.erase(std::remove(vNodes.begin(), vNodes.end(), node.get()), vNodes.end());
            node->Release();
        }
        node.reset();
    }

    /** A collateral nConfirmations deep paying the script (the fixture's key by default). */
    COutPoint Collateral(int nConfirmations, const CScript* pscript = nullptr)
    {
        const CTransaction tx = Fund({CTxOut(COLLATERAL, pscript ? *pscript : scriptKey)}, TipHeight() + 1 - nConfirmations);
        funded.mapTxs.emplace(tx.GetHash(), tx);
        return COutPoint(tx.GetHash(), 0);
    }

    template <typename T>
    void Deliver(const char* pszCommand, const T& msg)
    {
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ss << msg;
        legacyAnnounces.ProcessMessage(peer.get(), pszCommand, ss);
    }

    /** The commands sent to the peer since the last call. */
    std::vector<std::string> Sent() { return Commands(TakeSent(*peer)); }

    /** An "mxee" of vin, signed by the fixture's key at nTime. */
    CLegacyAnnounce Announce(const CTxIn& vin, int64_t nTime, uint16_t nPort = 51476)
    {
        CLegacyAnnounce mxee;
        mxee.vin = vin;
        mxee.addr = CService(CNetAddr("8.8.4.4"), nPort);
        mxee.sigTime = nTime;
        mxee.pubKeyCollateralAddress = key.GetPubKey();
        mxee.pubKeyMasternode = keyMasternode.GetPubKey();
        mxee.nProtocolVersion = VERSION;
        Sign(mxee, key);
        return mxee;
    }
    static void Sign(CLegacyAnnounce& mxee, const CKey& keySigner)
    {
        std::string strError;
        EXPECT_TRUE(CObfuScationSigner::SignMessage(mxee.GetSignedText(), strError, mxee.vchSig, keySigner));
    }

    /** An "mxeep" of the entry, signed by the masternode key at nTime. */
    CLegacyPing Ping(const CMasternode& mn, int64_t nTime)
    {
        CLegacyPing mxeep;
        mxeep.vin = mn.vin;
        mxeep.sigTime = nTime;
        std::string strError;
        EXPECT_TRUE(CObfuScationSigner::SignMessage(mxeep.GetSignedText(mn.addr), strError, mxeep.vchSig,
                                                    keyMasternode));
        return mxeep;
    }

    /** An ENABLED entry of the masternode key, listed. */
    CMasternode ListEntry(uint32_t n)
    {
        CMasternode mn = EnabledTestEntry(COutPoint(uint256(0x100 + n), 0), keyMasternode.GetPubKey());
        mn.pubKeyCollateralAddress = key.GetPubKey();
        mn.addr = CService(CNetAddr("8.8.8.8"), 51476);
        mn.nProtocolVersion = VERSION;
        EXPECT_TRUE(masternodeMan.Add(mn));
        return *masternodeMan.Find(mn.vin);
    }
};

// The time window of "mxeep" (3,599 s behind passes, 3,600 s does not; an hour ahead
// passes) and spork 10, which silences both messages.
TEST_F(LegacyAnnounceTest, PingTimeWindowAndSpork10)
{
    struct Case {
        int64_t nOffset;
        bool fSpork10;
        int nScore;
        bool fApplied;
    };
    const Case cases[] = {
        {-3599, false, 0, true}, {-3600, false, 1, false}, {3600, false, 0, true},
        {3601, false, 1, false}, {0, true, 0, false},
    };
    FakeSporkSource sporks;
    SetSporkSource(&sporks);
    uint32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.nOffset << (c.fSpork10 ? ", spork 10 on" : ""));
        Disconnect(peer);
        peer = NewConnectedPeer("1.2.3.5");
        sporks.mapValues.clear();
        if (c.fSpork10)
            sporks.mapValues[SPORK_10_MASTERNODE_PAY_UPDATED_NODES] = 0;
        const CMasternode mn = ListEntry(n++);
        const CLegacyPing mxeep = Ping(mn, nNow + c.nOffset);
        Deliver("mxeep", mxeep);
        EXPECT_EQ(c.nScore, Score(*peer));
        EXPECT_EQ(c.fApplied ? mxeep.sigTime : 0, masternodeMan.Find(mn.vin)->nLastMxeepTime);
        EXPECT_EQ(c.fApplied ? std::vector<std::string>{"mxeep"} : std::vector<std::string>{}, Sent());
    }
}

TEST_F(LegacyAnnounceTest, PingsOfAnEntryAtMostEveryTenMinutesAndOnlyByItsKey)
{
    const CMasternode mn = ListEntry(1);
    const CLegacyPing first = Ping(mn, nNow - 1000);
    Deliver("mxeep", first);
    ASSERT_EQ(first.sigTime, masternodeMan.Find(mn.vin)->nLastMxeepTime);
    EXPECT_EQ(std::vector<std::string>{"mxeep"}, Sent());

    Deliver("mxeep", Ping(mn, first.sigTime + 600));
    EXPECT_EQ(first.sigTime, masternodeMan.Find(mn.vin)->nLastMxeepTime) << "exactly 600 s later";
    CLegacyPing forged = Ping(mn, first.sigTime + 601);
    forged.fStop = true;
    Deliver("mxeep", forged);
    EXPECT_EQ(first.sigTime, masternodeMan.Find(mn.vin)->nLastMxeepTime) << "the stop flag is signed";
    EXPECT_EQ(0, Score(*peer)) << "a bad ping signature costs nothing";
    EXPECT_TRUE(Sent().empty());
    // A ping of a current entry leaves its ping as it was.
    Deliver("mxeep", Ping(mn, first.sigTime + 601));
    const CMasternode after = *masternodeMan.Find(mn.vin);
    EXPECT_EQ(first.sigTime + 601, after.nLastMxeepTime);
    EXPECT_EQ(mn.lastPing, after.lastPing);

    // The relay is written as read: the four fields, the flag as 0 or 1.
    CLegacyPing stop = Ping(mn, first.sigTime + 1202);
    stop.fStop = true;
    std::string strError;
    ASSERT_TRUE(CObfuScationSigner::SignMessage(stop.GetSignedText(mn.addr), strError, stop.vchSig, keyMasternode));
    TakeSent(*peer);
    Deliver("mxeep", stop);
    const std::vector<SentMessage> vSent = TakeSent(*peer);
    ASSERT_EQ(1u, vSent.size());
    CDataStream expected(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    expected << stop;
    EXPECT_EQ(std::string(expected.begin(), expected.end()), std::string(vSent[0].payload.begin(), vSent[0].payload.end()));
    EXPECT_EQ(1, static_cast<unsigned char>(*(vSent[0].payload.end() - 1)));
}

TEST_F(LegacyAnnounceTest, PingOfAnUnlistedMasternodeAsksForItOnce)
{
    CMasternode unlisted = EnabledTestEntry(COutPoint(uint256(77), 3), keyMasternode.GetPubKey());
    Deliver("mxeep", Ping(unlisted, nNow));
    std::vector<SentMessage> vSent = TakeSent(*peer);
    ASSERT_EQ(1u, vSent.size());
    EXPECT_EQ("mxeg", vSent[0].strCommand);
    CTxIn vinAsked;
    vSent[0].payload >> vinAsked;
    EXPECT_EQ(unlisted.vin, vinAsked);
    Deliver("mxeep", Ping(unlisted, nNow + 1));
    EXPECT_TRUE(Sent().empty()) << "the request is pending";
    SetMockedTime(GetTimeOrMock() + 600);
    Deliver("mxeep", Ping(unlisted, nNow + 600));
    EXPECT_EQ(std::vector<std::string>{"mxeg"}, Sent()) << "asked again after 600 s";
    EXPECT_EQ(0, Score(*peer));
}

// The refusals of "mxee" before the list is looked at, with their scores; the port rule
// (37020 only on the main network) drops silently.
TEST_F(LegacyAnnounceTest, AnnounceRefusals)
{
    struct Case {
        const char* pszName;
        void (*change)(CLegacyAnnounce&);
        bool fResign;
        int nScore;
    };
    const Case cases[] = {
        {"an hour and a second ahead", [](CLegacyAnnounce& m) { m.sigTime = GetAdjustedTime() + 3601; }, true, 1},
        {"outdated version", [](CLegacyAnnounce& m) { m.nProtocolVersion = 70913; }, true, 1},
        {"a collateral script", [](CLegacyAnnounce& m) { m.vin.scriptSig = CScript() << OP_TRUE; }, true, 100},
        {"a bad signature", [](CLegacyAnnounce& m) { m.nDonationPercentage = 5; }, false, 100},
        {"port 37020 off the main network", [](CLegacyAnnounce& m) { m.addr = CService(m.addr, 37020); }, true, 0},
    };
    const COutPoint collateral = Collateral(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Disconnect(peer);
        peer = NewConnectedPeer("1.2.3.6");
        CLegacyAnnounce mxee = Announce(CTxIn(collateral), nNow - 1000);
        c.change(mxee);
        if (c.fResign)
            Sign(mxee, key);
        Deliver("mxee", mxee);
        EXPECT_EQ(c.nScore, Score(*peer));
        EXPECT_EQ(0u, legacyAnnounces.SeenCount()) << "refused before the seen outpoints";
        EXPECT_TRUE(Sent().empty());
    }

    // Spork 10 on: a good announcement is not even looked at.
    FakeSporkSource sporks;
    sporks.mapValues[SPORK_10_MASTERNODE_PAY_UPDATED_NODES] = 0;
    SetSporkSource(&sporks);
    ASSERT_TRUE(IsSporkActive(SPORK_10_MASTERNODE_PAY_UPDATED_NODES));
    Deliver("mxee", Announce(CTxIn(collateral), nNow - 1000));
    EXPECT_EQ(0u, legacyAnnounces.SeenCount());
    EXPECT_TRUE(Sent().empty());
}

// A new masternode: its collateral must belong to the key (checked once per outpoint and
// key) and be 20 blocks deep; a younger one is not the sender's fault. Announced at a
// current version it is relayed but not listed.
TEST_F(LegacyAnnounceTest, NewMasternodeCollateral)
{
    const CLegacyAnnounce mismatched = Announce(CTxIn(Collateral(20, &scriptP2SHTrue)), nNow - 1000);
    Deliver("mxee", mismatched);
    EXPECT_EQ(100, Score(*peer));
    Deliver("mxee", mismatched);
    EXPECT_EQ(100, Score(*peer)) << "already seen: not checked again";
    EXPECT_EQ(1u, legacyAnnounces.SeenCount());

    const CLegacyAnnounce young = Announce(CTxIn(Collateral(19)), nNow - 1000);
    Deliver("mxee", young);
    EXPECT_EQ(100, Score(*peer)) << "19 confirmations score nothing";
    EXPECT_FALSE(masternodeMan.Has(young.vin));
    EXPECT_TRUE(Sent().empty());

    const CLegacyAnnounce mature = Announce(CTxIn(Collateral(20)), nNow - 1000);
    Deliver("mxee", mature);
    EXPECT_EQ(100, Score(*peer));
    EXPECT_FALSE(masternodeMan.Has(mature.vin)) << "a current version is not listed";
    const std::vector<SentMessage> vSent = TakeSent(*peer);
    ASSERT_EQ(1u, vSent.size());
    EXPECT_EQ("mxee", vSent[0].strCommand);
    CDataStream expected(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    expected << mature;
    EXPECT_EQ(std::string(expected.begin(), expected.end()), std::string(vSent[0].payload.begin(), vSent[0].payload.end()));
}

// A listed entry takes an "mxee" with entry count -1 and its own collateral key, at least
// 300 s after its last ping, once per 300 s; a current entry only records its time.
TEST_F(LegacyAnnounceTest, ListedEntryTakesAnUpdateOncePerFiveMinutes)
{
    struct Case {
        const char* pszName;
        int32_t nCount;
        bool fOtherKey;
        int64_t nAfterPing;
        bool fApplied;
    };
    const Case cases[] = {
        {"entry count 0", 0, false, 300, false},
        {"another collateral key", -1, true, 300, false},
        {"299 s after the ping", -1, false, 299, false},
        {"300 s after the ping", -1, false, 300, true},
    };
    uint32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const CMasternode mn = ListEntry(n++);
        CLegacyAnnounce mxee = Announce(mn.vin, mn.lastPing.sigTime + c.nAfterPing);
        mxee.nCount = c.nCount;
        mxee.addr = CService(CNetAddr("8.8.4.4"), 51476);
        CKey keyOther;
        keyOther.MakeNewKey(true);
        if (c.fOtherKey)
            mxee.pubKeyCollateralAddress = keyOther.GetPubKey();
        Sign(mxee, c.fOtherKey ? keyOther : key);
        Deliver("mxee", mxee);
        const CMasternode after = *masternodeMan.Find(mn.vin);
        EXPECT_EQ(c.fApplied ? mxee.sigTime : 0, after.nLastMxeeTime);
        EXPECT_EQ(mn.addr, after.addr) << "a current entry keeps its fields";
        EXPECT_EQ(c.fApplied ? std::vector<std::string>{"mxee"} : std::vector<std::string>{}, Sent());
        if (!c.fApplied)
            continue;
        Deliver("mxee", Announce(mn.vin, mxee.sigTime + 1));
        EXPECT_EQ(mxee.sigTime, masternodeMan.Find(mn.vin)->nLastMxeeTime) << "within 300 s of the last";
        EXPECT_TRUE(Sent().empty());
    }
    EXPECT_EQ(0, Score(*peer));
    EXPECT_EQ(0u, legacyAnnounces.SeenCount()) << "listed entries are not recorded as seen";
}

// The seen outpoints are capped, the oldest out, and forgotten after their expiry.
TEST_F(LegacyAnnounceTest, SeenOutpointsAreCappedAndPruned)
{
    const CTransaction txOther = Fund({CTxOut(COLLATERAL, scriptP2SHTrue)}, 1);
    const CLegacyAnnounce first = Announce(CTxIn(COutPoint(txOther.GetHash(), 0)), nNow - 1000);
    Deliver("mxee", first);
    ASSERT_EQ(100, Score(*peer));
    SetMockedTime(GetTimeOrMock() + 1);
    // The signed text leaves the input out: one signature serves every outpoint.
    CLegacyAnnounce other = first;
    for (uint32_t i = 1; i <= CLegacyAnnounces::MAX_SEEN; i++) {
        other.vin = CTxIn(COutPoint(txOther.GetHash(), i));
        Deliver("mxee", other);
    }
    EXPECT_EQ(CLegacyAnnounces::MAX_SEEN, legacyAnnounces.SeenCount());

    // The first went for the newest: sent again it is checked (and scored) again.
    Disconnect(peer);
    peer = NewConnectedPeer("1.2.3.7");
    Deliver("mxee", first);
    EXPECT_EQ(100, Score(*peer));

    SetMockedTime(GetTimeOrMock() + CLegacyAnnounces::SEEN_EXPIRY_SECONDS + 1);
    Deliver("mxee", Announce(CTxIn(COutPoint(txOther.GetHash(), 0)), GetAdjustedTime()));
    EXPECT_EQ(1u, legacyAnnounces.SeenCount()) << "the others expired";
}

} // namespace
