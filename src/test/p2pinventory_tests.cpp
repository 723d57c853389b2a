/*
 * Checks how inventory, locator and mempool requests are answered, and what happens at and just
 * above their size limits. A test feeds payloads to a handshaken peer and looks at the messages
 * queued for it, its misbehaviour score and the state kept about it. Score and state last as long
 * as the peer, so a test that needs a fresh start creates a new one. The chain, the coins view and
 * the mempool are globals that the fixture prepares or clears around each test.
 */
#include "blockdownload.h"
#include "blocklocator.h"
#include "bloom.h"
#include "coins.h"
#include "inventory.h"
#include "test/p2pmessagetestutil.h"
#include "test/util/options.h"
#include "test/util/outputcapture.h"
#include "txmempool.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/** Message handling over a block tree, with an empty coins view for the already-have test
 *  of transactions. */
class InventoryTest : public MessageHandlingTest
{
protected:
    // Declared before the cache that points to it, so it is destroyed after the cache.
    CCoinsView viewEmpty;
    std::unique_ptr<CCoinsViewCache> coinsTip;

    void SetUp() override
    {
        MessageHandlingTest::SetUp();
        LOCK(cs_main);
        coinsTip.reset(new CCoinsViewCache(&viewEmpty));
        // A plain pointer: the fixture keeps the ownership, so the cache has to live as long as
        // messages are handled.
        pcoinsTip = coinsTip.get();
        CBlockIndex* pindexGenesis = AddHeader(nullptr);
        ReceiveData(pindexGenesis);
        Activate(pindexGenesis);
    }
    void TearDown() override
    {
        // The mempool outlives the fixture; left filled, it would carry transactions into the next
        // test.
        mempool.Clear();
        MessageHandlingTest::TearDown();
    }

    /** nItems items of the type; a count of nStated (when not 0) in front of them. */
    static CDataStream InventoryPayload(int nType, size_t nItems, uint64_t nFirst = 1)
    {
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        WriteCompactSize(ss, nItems);
        // Hashes count up from nFirst, so 2 items from 100 have the hashes 100 and 101, and none
        // repeats.
        for (size_t i = 0; i < nItems; i++)
            ss << CInv(nType, uint256(nFirst + i));
        return ss;
    }

    static CDataStream LocatorPayload(const std::vector<uint256>& vHave, const uint256& hashStop = uint256())
    {
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ss << CBlockLocator(vHave) << hashStop;
        return ss;
    }

    static std::vector<CInv> InvOf(const SentMessage& msg)
    {
        // Reading consumes a stream, so it is done on a copy and the message stays intact.
        CDataStream ss = msg.payload;
        std::vector<CInv> vInv;
        ss >> vInv;
        return vInv;
    }

    /** The items of every "inv" sent to the peer since the last call. */
    static std::vector<CInv> TakeAnnounced(CNode& node)
    {
        std::vector<CInv> v;
        // A message of another kind fails the test, so an empty result means that nothing at all
        // was sent.
        for (const SentMessage& msg : TakeSent(node)) {
            EXPECT_EQ("inv", msg.strCommand);
            const std::vector<CInv> vInv = InvOf(msg);
            v.insert(v.end(), vInv.begin(), vInv.end());
        }
        return v;
    }

    static size_t AskedFor(CNode& node)
    {
        LOCK(cs_main);
        return node.mapAskFor.size();
    }
};

// Tries the limit of 50,000 items from both sides, for "inv" and for "getdata". Each block has its
// own peer, so a score of 20 comes from that one message.
TEST_F(InventoryTest, InvAndGetDataTakeFiftyThousandItemsAndRefuseOneMore)
{
    // Unknown blocks: each one is fetched, all in one "getdata".
    {
        std::unique_ptr<CNode> node = HandshakenPeer();
        EXPECT_TRUE(ReceiveMessage(*node, "inv", InventoryPayload(2, MAX_INV_SZ)));
        EXPECT_EQ(0, Score(*node));
        const std::vector<SentMessage> vSent = TakeSent(*node);
        ASSERT_EQ(std::vector<std::string>{"getdata"}, Commands(vSent));
        EXPECT_EQ(MAX_INV_SZ, InvOf(vSent[0]).size());
    }
    {
        std::unique_ptr<CNode> node = HandshakenPeer();
        LogCapture log;
        // The whole message is read (the framing has only the general limit), then refused.
        EXPECT_TRUE(ReceiveMessage(*node, "inv", InventoryPayload(1, MAX_INV_SZ + 1)));
        EXPECT_NE(std::string::npos, log.TakeLog().find("ERROR: message inv size() = 50001\n"));
        EXPECT_EQ(20, Score(*node));
        EXPECT_TRUE(TakeSent(*node).empty());
        EXPECT_EQ(0u, AskedFor(*node));
        // Declared after node, so the lock is released before the peer is destroyed.
        LOCK(node->cs_inventory);
        EXPECT_EQ(0u, node->setInventoryKnown.size());
    }
    // Requests for transactions no store holds: all answered "notfound", in one message.
    {
        std::unique_ptr<CNode> node = HandshakenPeer();
        EXPECT_TRUE(ReceiveMessage(*node, "getdata", InventoryPayload(1, MAX_INV_SZ)));
        EXPECT_EQ(0, Score(*node));
        const std::vector<SentMessage> vSent = TakeSent(*node);
        ASSERT_EQ(std::vector<std::string>{"notfound"}, Commands(vSent));
        EXPECT_EQ(MAX_INV_SZ, InvOf(vSent[0]).size());
    }
    {
        std::unique_ptr<CNode> node = HandshakenPeer();
        LogCapture log;
        EXPECT_TRUE(ReceiveMessage(*node, "getdata", InventoryPayload(1, MAX_INV_SZ + 1)));
        EXPECT_NE(std::string::npos, log.TakeLog().find("ERROR: message getdata size() = 50001\n"));
        EXPECT_EQ(20, Score(*node));
        EXPECT_TRUE(TakeSent(*node).empty());
        EXPECT_TRUE(node->vRecvGetData.empty());
    }
}

TEST_F(InventoryTest, AnOversizedCountIsRefusedBeforeAnyItemIsRead)
{
    // A count of 2^25 with no items behind it: refused, not a short-stream failure.
    std::unique_ptr<CNode> node = HandshakenPeer();
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    // The payload is five bytes, a marker and a four-byte count of 33,554,432. Reading items would
    // run out of data at the first one, so the score of 20 shows that the count alone led to the
    // refusal.
    WriteCompactSize(ss, MAX_SIZE);
    EXPECT_TRUE(ReceiveMessage(*node, "inv", ss));
    EXPECT_EQ(20, Score(*node));
    EXPECT_TRUE(TakeSent(*node).empty()) << "no reject for a stream failure";
}

TEST_F(InventoryTest, TransactionsAreAskedForUnlessKnownAndNothingWhileImporting)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    EXPECT_TRUE(ReceiveMessage(*node, "inv", InventoryPayload(1, 3)));
    EXPECT_EQ(3u, AskedFor(*node));

    // While importing: announcements are recorded, nothing is fetched or asked for.
    fImporting = true;
    std::unique_ptr<CNode> importing = HandshakenPeer();
    // Hashes 100 and 101 are transactions, 200 is a block. fImporting is global, so it is set back
    // before the checks that follow.
    EXPECT_TRUE(ReceiveMessage(*importing, "inv", InventoryPayload(1, 2, 100)));
    EXPECT_TRUE(ReceiveMessage(*importing, "inv", InventoryPayload(2, 1, 200)));
    fImporting = false;
    EXPECT_EQ(0u, AskedFor(*importing));
    EXPECT_TRUE(TakeSent(*importing).empty());
    LOCK(cs_main);
    EXPECT_EQ(uint256(200), PeerState(importing->GetId())->hashUnresolvedAnnounced);
}

TEST_F(InventoryTest, ABlockInFlightFromAnotherPeerIsNotFetchedAgain)
{
    std::unique_ptr<CNode> other = HandshakenPeer();
    std::unique_ptr<CNode> node = HandshakenPeer();
    {
        LOCK(cs_main);
        // Block 7 now counts as in flight from the other peer, which exists until the test ends.
        // Block 8 is free, so it alone should be requested.
        MarkBlockAsRequested(other->GetId(), uint256(7), nullptr);
    }
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << std::vector<CInv>{CInv(MSG_BLOCK, uint256(7)), CInv(MSG_BLOCK, uint256(8))};
    EXPECT_TRUE(ReceiveMessage(*node, "inv", ss));
    const std::vector<SentMessage> vSent = TakeSent(*node);
    ASSERT_EQ(std::vector<std::string>{"getdata"}, Commands(vSent));
    const std::vector<CInv> vInv = InvOf(vSent[0]);
    ASSERT_EQ(1u, vInv.size());
    EXPECT_EQ(uint256(8), vInv[0].hash);
}

TEST_F(InventoryTest, LocatorOf101IsWalkedAnd102Refused)
{
    CBlockIndex* pindexTip;
    {
        LOCK(cs_main);
        pindexTip = AddBlocks(chainActive.Tip(), 3);
        Activate(pindexTip);
    }
    // 100 hashes that no block has, then the genesis hash, make 101 entries, the most allowed. The
    // fork point is the genesis block, so the three blocks above it are announced.
    std::vector<uint256> vHave(MAX_LOCATOR_SZ - 1, uint256(99));
    vHave.push_back(Params().HashGenesisBlock());
    std::unique_ptr<CNode> node = HandshakenPeer();
    EXPECT_TRUE(ReceiveMessage(*node, "getblocks", LocatorPayload(vHave)));
    EXPECT_EQ(0, Score(*node));
    EXPECT_EQ(3u, TakeAnnounced(*node).size());

    // One more entry makes 102. That it repeats a known hash does not matter, as the refusal goes
    // by the count.
    vHave.push_back(Params().HashGenesisBlock());
    for (const char* pszCommand : {"getblocks", "getheaders"}) {
        std::unique_ptr<CNode> refused = HandshakenPeer();
        LogCapture log;
        EXPECT_TRUE(ReceiveMessage(*refused, pszCommand, LocatorPayload(vHave)));
        EXPECT_NE(std::string::npos,
                  log.TakeLog().find(std::string("ERROR: message ") + pszCommand + " locator size() = 102\n"));
        EXPECT_EQ(20, Score(*refused));
        EXPECT_TRUE(TakeAnnounced(*refused).empty());
    }
}

TEST_F(InventoryTest, GetBlocksAnnouncesFiveHundredAndLeavesTheContinuationHash)
{
    CBlockIndex* pindexGenesis;
    {
        LOCK(cs_main);
        pindexGenesis = chainActive.Tip();
        // 1000 blocks are twice the limit, so the answer is cut at 500 and does not end at the
        // tip.
        Activate(AddBlocks(pindexGenesis, 1000));
    }
    for (const char* pszCommand : {"getblocks", "getheaders"}) {
        std::unique_ptr<CNode> node = HandshakenPeer();
        EXPECT_TRUE(ReceiveMessage(*node, pszCommand, LocatorPayload({pindexGenesis->GetBlockHash()})));
        const std::vector<CInv> vInv = TakeAnnounced(*node);
        ASSERT_EQ(500u, vInv.size());
        LOCK(cs_main);
        for (int i = 0; i < 500; i++) {
            EXPECT_EQ(2, vInv[i].type);
            // Item 0 is height 1, the block after the locator's, and item 499 is height 500, which
            // is also the hash left in hashContinue.
            EXPECT_EQ(chainActive[i + 1]->GetBlockHash(), vInv[i].hash);
        }
        EXPECT_EQ(chainActive[500]->GetBlockHash(), node->hashContinue);
    }
    // Asked again, the peer is told again: it may have dropped what it could not connect.
    {
        std::unique_ptr<CNode> node = HandshakenPeer();
        // The same peer asks twice: having been sent these hashes once must not filter them from
        // the second answer.
        for (int i = 0; i < 2; i++) {
            EXPECT_TRUE(ReceiveMessage(*node, "getblocks", LocatorPayload({pindexGenesis->GetBlockHash()})));
            EXPECT_EQ(500u, TakeAnnounced(*node).size());
        }
    }

    // A stop hash right after the fork point: nothing; a locator at the tip: nothing.
    uint256 hashFirst, hashTip;
    {
        LOCK(cs_main);
        hashFirst = chainActive[1]->GetBlockHash();
        hashTip = chainActive.Tip()->GetBlockHash();
    }
    std::unique_ptr<CNode> node = HandshakenPeer();
    // The stop block ends the list without being part of it. With the stop at height 1 nothing
    // lies before it to announce.
    EXPECT_TRUE(ReceiveMessage(*node, "getblocks", LocatorPayload({pindexGenesis->GetBlockHash()}, hashFirst)));
    EXPECT_TRUE(TakeAnnounced(*node).empty());
    // The line searched for below is logged under this category, which has to be on before the
    // request. Its -1 means that no block follows the tip.
    SetLogCategories({"net"});
    LogCapture log;
    EXPECT_TRUE(ReceiveMessage(*node, "getblocks", LocatorPayload({hashTip})));
    EXPECT_TRUE(TakeAnnounced(*node).empty());
    EXPECT_NE(std::string::npos, log.TakeLog().find("getblocks -1 to end limit 500 from peer="));
    EXPECT_EQ(uint256(), node->hashContinue);
}

TEST_F(InventoryTest, MempoolIsAnsweredInInvsOfFiftyThousandOncePerConnection)
{
    // Two full messages and a rest: 50,000 + 50,000 + 20,000.
    const size_t nTransactions = 120000;
    for (size_t i = 0; i < nTransactions; i++) {
        CMutableTransaction mtx;
        // A different spent output for each i gives each transaction its own hash; equal ones
        // would not add up to 120,000 entries.
        mtx.vin.emplace_back(COutPoint(uint256(i + 1), 0));
        mtx.vout.emplace_back(1000, CScript() << OP_TRUE);
        const CTransaction tx(mtx);
        mempool.AddUnchecked(tx.GetHash(), CTxMemPoolEntry(tx, 0, 0, 0, 1));
    }
    // The three answers (5.4 MB) stay queued on a peer without a socket: room for them.
    SetArgValue("-maxsendbuffer", "10000");
    std::unique_ptr<CNode> node = HandshakenPeer();
    EXPECT_TRUE(Receive(*node, Frame("mempool", {})));
    std::vector<SentMessage> vSent = TakeSent(*node);
    ASSERT_EQ(3u, vSent.size());
    size_t nTotal = 0;
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ("inv", vSent[i].strCommand);
        const std::vector<CInv> vInv = InvOf(vSent[i]);
        EXPECT_EQ(i < 2 ? MAX_INV_SZ : nTransactions - 2 * MAX_INV_SZ, vInv.size());
        nTotal += vInv.size();
    }
    EXPECT_EQ(nTransactions, nTotal);

    // Once per connection...
    EXPECT_TRUE(Receive(*node, Frame("mempool", {})));
    EXPECT_TRUE(TakeSent(*node).empty());
    // ...and once more after a "filterload" (a filter of all ones matches everything).
    nLocalServices = NODE_NETWORK | NODE_BLOOM;
    CDataStream ssFilter(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    // One filter byte with all bits set, one hash function, tweak 0 and no flags, so whatever bit
    // a lookup picks is set.
    ssFilter << std::vector<unsigned char>(1, 0xff) << uint32_t(1) << uint32_t(0) << uint8_t(0);
    EXPECT_TRUE(ReceiveMessage(*node, "filterload", ssFilter));
    EXPECT_TRUE(Receive(*node, Frame("mempool", {})));
    // Three messages again mean that more than 100,000 transactions passed the filter.
    EXPECT_EQ(3u, TakeSent(*node).size());
}

} // namespace
