/*
 * Checks how inventory, transactions, lock requests, bans and the node's own address reach peers,
 * and how peers are looked up or dropped, without opening a connection. Each test puts socketless
 * nodes into the process-wide vNodes, sets the fields that decide what a peer gets, calls the
 * relay code, then reads what stayed queued on the node. Inventory and sent messages wait in
 * separate queues, so there is one reader for each. The node list, relay store, ban list and
 * mocked clock are shared state, so the fixture clears the relay store around each test and resets
 * the ban list afterwards.
 */
#include "activeprotocol.h"
#include "chainparams.h"
#include "localaddresses.h"
#include "net.h"
#include "netstart.h"
#include "nodelist.h"
#include "primitives/transaction.h"
#include "relay.h"
#include "test/util/outputcapture.h"
#include "test/util/setup.h"
#include "utiltime.h"
#include "version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RelayTest : public BasicTestingSetup
{
protected:
    void SetUp() override
    {
        BasicTestingSetup::SetUp();
        ClearRelay();
    }
    void TearDown() override
    {
        ClearRelay();
        NetCleanup();
        // Bans are process-wide, so one made by a test would otherwise still be there for the
        // next. The dirty flag is lowered after the list is replaced, leaving no pending change
        // behind.
        CNode::SetBanned(banmap_t());
        CNode::SetBannedSetDirty(false);
        BasicTestingSetup::TearDown();
    }
    static void ClearRelay()
    {
        // Both containers go under one lock: expiry entries left without their map entries would
        // carry deadlines from another test's mocked clock.
        LOCK(cs_mapRelay);
        mapRelay.clear();
        vRelayExpiration.clear();
    }
    /** A node in vNodes without a socket: what it is sent stays queued. */
    static CNode* Add(const std::string& strIP, unsigned short nPort = 37020, const std::string& strName = "")
    {
        CNode* pnode = new CNode(INVALID_SOCKET, CAddress(CService(CNetAddr(strIP), nPort), NODE_NETWORK), strName, true);
        LOCK(cs_vNodes);
        // The reference stands for the entry in vNodes.
        pnode->AddRef();
        vNodes.push_back(pnode);
        return pnode;
    }
    static size_t Queued(CNode* pnode)
    {
        LOCK(pnode->cs_inventory);
        return pnode->vInventoryToSend.size();
    }
    static std::vector<std::string> Commands(CNode* pnode)
    {
        std::vector<std::string> v;
        LOCK(pnode->cs_vSend);
        // A message starts with the 4-byte network magic, followed by the command padded with
        // zeros to 12 bytes. Reading from offset 4 as a C string therefore stops at the padding
        // and yields just the name, such as "lq".
        for (const auto& buf : pnode->vSendMsg)
            v.push_back(std::string(buf.data() + 4));
        return v;
    }
    // The number becomes the hash of the spent output, so different numbers give transactions with
    // different hashes, and the same number gives the same transaction again.
    static CTransaction Tx(int n)
    {
        CMutableTransaction tx;
        tx.vin.resize(1);
        tx.vin[0].prevout = COutPoint(uint256(n), 0);
        tx.vout.resize(1);
        tx.vout[0].scriptPubKey = CScript() << OP_TRUE;
        return CTransaction(tx);
    }
};

TEST_F(RelayTest, RelayInvByServicesAndVersion)
{
    const int nActive = ActiveProtocol();
    // The service values are bit sets: 17 is 16 + 1 and 48 is 32 + 16. Either 16 or 32 alone gets
    // the transaction but not the spork, both combinations get both, and the two rows with older
    // versions get neither.
    const struct {
        uint64_t nServices;
        int nVersion;
        bool fMasternodeItem;
        bool fTxItem;
    } cases[] = {
        {16, nActive, false, true}, {32, nActive, false, true}, {17, nActive, true, true},
        {48, nActive, true, true},  {1, nActive - 2, false, false}, {1, 0, false, false},
    };
    std::vector<CNode*> vAdded;
    for (const auto& c : cases) {
        CNode* pnode = Add("10.0.0." + std::to_string(vAdded.size() + 1));
        pnode->nServices = c.nServices;
        pnode->nVersion = c.nVersion;
        vAdded.push_back(pnode);
    }
    RelayInv(CInv(MSG_SPORK, uint256(1)));
    for (size_t i = 0; i < vAdded.size(); i++)
        EXPECT_EQ(cases[i].fMasternodeItem ? 1u : 0u, Queued(vAdded[i])) << "case " << i;
    RelayInv(CInv(MSG_TX, uint256(2)));
    // Nothing drains the queues between the two relays, so the counts add up: the row with
    // services 17 goes from 1 to 2, the row with 16 from 0 to 1.
    for (size_t i = 0; i < vAdded.size(); i++)
        EXPECT_EQ((cases[i].fMasternodeItem ? 1u : 0u) + (cases[i].fTxItem ? 1u : 0u), Queued(vAdded[i])) << "case " << i;
}

TEST_F(RelayTest, RelayStoreKeepsTheFirstStreamAndExpiresAfterItsTime)
{
    const int64_t T0 = 1700000000;
    SetMockedTime(T0);
    const CTransaction tx = Tx(1);
    CDataStream first(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION), second(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    first << std::string("first");
    second << std::string("second");
    RelayTransactionToPeers(tx, first);
    // Were the deadline renewed by this second relay, the entry would last until T0 + 1000; the
    // check at T0 + 901 rules that out.
    SetMockedTime(T0 + 100);
    RelayTransactionToPeers(tx, second);
    const CInv inv(1, tx.GetHash());
    {
        LOCK(cs_mapRelay);
        EXPECT_EQ(first.str(), mapRelay.at(inv).str());
    }
    SetMockedTime(T0 + 900);
    // Relaying an unrelated transaction runs the store's expiry at the new time without touching
    // the entry under test.
    RelayTransactionToPeers(Tx(2));
    {
        LOCK(cs_mapRelay);
        EXPECT_EQ(1u, mapRelay.count(inv)) << "the expiry second itself keeps it";
    }
    SetMockedTime(T0 + 901);
    RelayTransactionToPeers(Tx(3));
    LOCK(cs_mapRelay);
    EXPECT_EQ(0u, mapRelay.count(inv)) << "gone with the expiry of the first relay";
}

TEST_F(RelayTest, TransactionsReachPeersThatRelayAndWhoseFilterMatches)
{
    CNode* relaying = Add("10.0.0.1");
    CNode* quiet = Add("10.0.0.2");
    CNode* filtered = Add("10.0.0.3");
    relaying->fRelayTxes = true;
    filtered->fRelayTxes = true;
    {
        LOCK(filtered->cs_filter);
        // Nothing is inserted into the filter, so it matches no transaction.
        filtered->pfilter.reset(new CBloomFilter(10, 0.0001, 0, BLOOM_UPDATE_NONE));
    }
    RelayTransactionToPeers(Tx(1));
    EXPECT_EQ(1u, Queued(relaying));
    EXPECT_EQ(0u, Queued(quiet));
    EXPECT_EQ(0u, Queued(filtered)) << "its filter does not match";
    {
        LOCK(filtered->cs_filter);
        filtered->pfilter.reset();
    }
    RelayTransactionToPeers(Tx(2));
    // One, not two: the transaction held back by the filter is not queued later when the filter
    // goes.
    EXPECT_EQ(1u, Queued(filtered)) << "no filter at all";

    // Lock requests go out as messages, not inventory, so they show up in Commands. With false the
    // peer's fRelayTxes decides; with true the quiet peer is reached too.
    RelayTransactionLockReqToPeers(Tx(3), false);
    EXPECT_EQ(std::vector<std::string>({"lq"}), Commands(relaying));
    EXPECT_TRUE(Commands(quiet).empty());
    RelayTransactionLockReqToPeers(Tx(3), true);
    EXPECT_EQ(std::vector<std::string>({"lq"}), Commands(quiet));
}

TEST_F(RelayTest, DisconnectOldProtocol)
{
    CNode* pnode = Add("10.0.0.1");
    pnode->nVersion = 70914;
    // A version equal to the required one is still accepted; only a lower one is rejected.
    EXPECT_FALSE(pnode->DisconnectOldProtocol(70914, "inv"));
    EXPECT_TRUE(Commands(pnode).empty());
    EXPECT_FALSE(pnode->fDisconnect);
    LogCapture capture;
    EXPECT_TRUE(pnode->DisconnectOldProtocol(70916, "inv"));
    EXPECT_NE(std::string::npos, capture.TakeLog().find("DisconnectOldProtocol : peer=" + std::to_string(pnode->GetId()) +
                                                        " using obsolete version 70914; disconnecting\n"));
    EXPECT_EQ(std::vector<std::string>({"reject"}), Commands(pnode));
    EXPECT_TRUE(pnode->fDisconnect);
}

TEST_F(RelayTest, FindNodeTable)
{
    CNode* a = Add("10.0.0.1", 37020, "seed.example:37020");
    CNode* b = Add("10.0.0.2", 37021);
    EXPECT_EQ(a, FindNode(CNetAddr("10.0.0.1")));
    EXPECT_EQ(nullptr, FindNode(CNetAddr("10.0.0.3")));
    EXPECT_EQ(a, FindNode(CSubNet("10.0.0.0/8"))) << "the first in list order";
    EXPECT_EQ(b, FindNode(CSubNet("10.0.0.2/32")));
    EXPECT_EQ(a, FindNode(std::string("seed.example:37020")));
    EXPECT_EQ(nullptr, FindNode(std::string("seed.example"))) << "names are exact";
    EXPECT_EQ(nullptr, FindNode(std::string("SEED.example:37020")));
    // This node was added without a name and is found by its address and port as text.
    EXPECT_EQ(b, FindNode(std::string("10.0.0.2:37021")));
    EXPECT_EQ(b, FindNode(CService(CNetAddr("10.0.0.2"), 37021)));
    EXPECT_EQ(nullptr, FindNode(CService(CNetAddr("10.0.0.2"), 1)));
    // The network is switched last because the same lookup just above must fail while ports still
    // count.
    SelectParams(CBaseChainParams::REGTEST);
    EXPECT_EQ(b, FindNode(CService(CNetAddr("10.0.0.2"), 1))) << "regression test: the port is ignored";
}

TEST_F(RelayTest, BanMarksMatchingPeers)
{
    CNode* a = Add("10.0.0.1");
    CNode* b = Add("10.1.0.1");
    CNode::Ban(CSubNet("10.0.0.0/16"), BanReasonNodeMisbehaving);
    EXPECT_TRUE(a->fDisconnect);
    EXPECT_FALSE(b->fDisconnect);
}

TEST_F(RelayTest, AdvertizeLocal)
{
    const bool fWasListen = fListen, fWasDiscover = fDiscover;
    fDiscover = true;
    CNode* pnode = Add("8.8.8.8");
    {
        LOCK(pnode->cs_subVer);
        // Port 5555 differs from the listening port, so the last check can tell which of the two
        // is advertised.
        pnode->addrLocal = CService(CNetAddr("9.9.9.9"), 5555);
    }
    fListen = true;
    AdvertizeLocal(pnode);
    EXPECT_TRUE(pnode->vAddrToSend.empty()) << "handshake not done";
    // Each call leaves one condition unmet, first the handshake and then listening, so an empty
    // queue can be put down to that condition alone.
    pnode->fSuccessfullyConnected = true;
    fListen = false;
    AdvertizeLocal(pnode);
    EXPECT_TRUE(pnode->vAddrToSend.empty()) << "not listening";
    fListen = true;
    AdvertizeLocal(pnode);
    ASSERT_EQ(1u, pnode->vAddrToSend.size()) << "no local address suits: the peer's view";
    EXPECT_EQ(CNetAddr("9.9.9.9"), static_cast<const CNetAddr&>(pnode->vAddrToSend[0]));
    EXPECT_EQ(GetListenPort(), pnode->vAddrToSend[0].GetPort()) << "with our port";
    fListen = fWasListen;
    fDiscover = fWasDiscover;
}

} // namespace
