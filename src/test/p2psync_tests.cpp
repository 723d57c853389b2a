#include "blockdownload.h"
#include "blockmessage.h"
#include "blockrefusals.h"
#include "headeraccept.h"
#include "masternode/budgetpayments.h"
#include "messagesignals.h"
#include "nodepeernetwork.h"
#include "payeerecheck.h"
#include "payeerefusals.h"
#include "peerstate.h"
#include "peersyncstate.h"
#include "relay.h"
#include "test/p2pmessagetestutil.h"
#include "test/regtestblocks.h"
#include "test/util/outputcapture.h"
#include "test/util/regtestchainsetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace {

/** A regression-test node's chain state with message handling and the P2P layer installed
 *  in place of the fakes, and test peers without sockets. */
class P2PSyncTest : public ActivationTest, protected TestPeerWire
{
protected:
    ScopedSeam<CPeerNetwork> installNodeNetwork{SetPeerNetwork, NodePeerNetwork()};
    ScopedSeam<CPeerStates> installMessagePeers{SetPeerStates, MessagePeerStates()};

    P2PSyncTest() { AddProcessStateReset(&ResetMessageHandlingState); }

    void SetUp() override
    {
        ActivationTest::SetUp();
        ResetMessageHandlingState();
        RegisterNodeSignals(GetNodeSignals());
        SetLogCategories({"net", "mempool"});
    }
    void TearDown() override
    {
        ResetMessageHandlingState();
        ActivationTest::TearDown();
    }

    template <typename T>
    static CDataStream Payload(const T& obj)
    {
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ss << obj;
        return ss;
    }

    /** The stop hashes of the "getblocks" messages among vSent. */
    static std::vector<uint256> GetBlocksStops(const std::vector<SentMessage>& vSent)
    {
        std::vector<uint256> vStops;
        for (const SentMessage& msg : vSent) {
            if (msg.strCommand != "getblocks")
                continue;
            CDataStream ss = msg.payload;
            CBlockLocator locator;
            uint256 hashStop;
            ss >> locator >> hashStop;
            vStops.push_back(hashStop);
        }
        return vStops;
    }

    static size_t CountCommand(const std::vector<SentMessage>& vSent, const std::string& strCommand)
    {
        size_t n = 0;
        for (const SentMessage& msg : vSent)
            n += msg.strCommand == strCommand;
        return n;
    }

    static size_t QueuedRejects(const CNode& node)
    {
        LOCK(cs_main);
        return PeerState(node.GetId())->vRejects.size();
    }

    /** The hashes that the "getdata" messages queued for the peer since the last look ask
     *  for, in order; none of them stays in flight. */
    static std::vector<uint256> TakeRequested(CNode& node)
    {
        std::vector<uint256> vRequested;
        for (const SentMessage& msg : TakeSent(node)) {
            if (msg.strCommand != "getdata")
                continue;
            CDataStream ss = msg.payload;
            std::vector<CInv> vAsked;
            ss >> vAsked;
            for (const CInv& inv : vAsked)
                vRequested.push_back(inv.hash);
        }
        LOCK(cs_main);
        for (const uint256& hash : vRequested)
            MarkBlockAsReceivedByPeer(hash);
        return vRequested;
    }

    /** A new handshaken peer with an address of its own, owned by vPeers. */
    static CNode* AddPeer(std::vector<std::unique_ptr<CNode>>& vPeers)
    {
        vPeers.push_back(HandshakenPeer(true, ("1.2.3." + std::to_string(10 + vPeers.size())).c_str()));
        return vPeers.back().get();
    }

    static std::vector<CNode*> Pointers(const std::vector<std::unique_ptr<CNode>>& vPeers)
    {
        std::vector<CNode*> vPointers;
        for (const auto& peer : vPeers)
            vPointers.push_back(peer.get());
        return vPointers;
    }

    /** The blocks the peer announces, then those of them the node asks for. */
    std::vector<uint256> FetchedOnAnnouncement(CNode& node, const std::vector<uint256>& vHashes)
    {
        std::vector<CInv> vInv;
        for (const uint256& hash : vHashes)
            vInv.emplace_back(2, hash);
        EXPECT_TRUE(ReceiveMessage(node, "inv", Payload(vInv)));
        return TakeRequested(node);
    }

    /** A block on pprev whose merkle root is wrong: refused by the context-free checks. */
    static CBlock BadMerkleRootBlock(const CBlockIndex* pprev, uint32_t nExtraNonce)
    {
        CBlock block = MineRegtestChildBlock(pprev, {}, nExtraNonce);
        block.hashMerkleRoot = uint256(1);
        EXPECT_TRUE(MineRegtestBlock(block));
        return block;
    }

    /** A block on pprev whose coinbase creates nExcess more than it may. */
    static CBlock ExcessBlock(const CBlockIndex* pprev, CAmount nExcess, uint32_t nExtraNonce)
    {
        CBlock block = MineRegtestChildBlock(pprev, {}, nExtraNonce);
        CMutableTransaction coinbase(block.vtx[0]);
        coinbase.vout[0].nValue += nExcess;
        block.vtx[0] = CTransaction(coinbase);
        block.hashMerkleRoot = block.BuildMerkleTree();
        EXPECT_TRUE(MineRegtestBlock(block));
        return block;
    }

    /** (code, reason) of the one "reject" among vSent. */
    static std::pair<int, std::string> TheReject(const std::vector<SentMessage>& vSent)
    {
        EXPECT_EQ(std::vector<std::string>{"reject"}, Commands(vSent));
        if (vSent.empty())
            return {-1, ""};
        CDataStream ss = vSent[0].payload;
        std::string strCommand, strReason;
        unsigned char code;
        ss >> strCommand >> code >> strReason;
        return {code, strReason};
    }

    static bool InMempool(const CTransaction& tx) { return mempool.Exists(tx.GetHash()); }
    static bool Relayed(const CTransaction& tx)
    {
        LOCK(cs_mapRelay);
        return mapRelay.count(CInv(MSG_TX, tx.GetHash())) != 0;
    }
    static size_t Orphans()
    {
        LOCK(cs_main);
        return mapOrphanTxs.size();
    }

    /** The coinbase of the block at nHeight of the active chain. */
    CTransaction CoinbaseAt(int nHeight)
    {
        const CBlockIndex* pindex;
        {
            LOCK(cs_main);
            pindex = chainActive[nHeight];
        }
        return ReadBlock(pindex).vtx[0];
    }
};

/** Payment rules that refuse the payee of one block only. */
class RefusingPaymentRules : public FakePaymentRules
{
public:
    uint256 hashRefused;
    bool IsBlockPayeeValid(const CBlock& block, int) override { return block.GetHash() != hashRefused; }
};

// --- "block" ---------------------------------------------------------------------------

TEST_F(P2PSyncTest, ADuplicateBlockIsNotProcessedAgain)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    const CBlock block = MineRegtestChildBlock(Tip());
    EXPECT_TRUE(ReceiveMessage(*node, "block", Payload(block)));
    EXPECT_EQ(Tip()->GetBlockHash(), block.GetHash());

    LogCapture log;
    EXPECT_TRUE(ReceiveMessage(*node, "block", Payload(block)));
    const std::string strLog = log.TakeLog();
    EXPECT_NE(std::string::npos, strLog.find("ProcessMessage : Already processed block " + block.GetHash().ToString() +
                                             ", skipping ProcessNewBlock()\n"));
    EXPECT_EQ(std::string::npos, strLog.find("AcceptBlock() : already have block")) << "ProcessNewBlock ran";
    EXPECT_EQ(0, Score(*node));
    EXPECT_TRUE(TakeSent(*node).empty());
}

// A sync's tip arrives without its parent at the end of every batch: each time, the
// answer must reach the tip, or the last batch ends short of it and the sync stalls.
TEST_F(P2PSyncTest, AnOrphanBlockAsksEveryTimeForEverythingAfterOurTip)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    const std::vector<CBlock> vBlocks = BuildRegtestChain(2);
    const CBlock& orphan = vBlocks[1];
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(ReceiveMessage(*node, "block", Payload(orphan)));
    const std::vector<SentMessage> vSent = TakeSent(*node);
    EXPECT_EQ(std::vector<uint256>(3, uint256()), GetBlocksStops(vSent));
    CDataStream ss = vSent.back().payload;
    CBlockLocator locator;
    ss >> locator;
    {
        LOCK(cs_main);
        EXPECT_EQ(locator.vHave, chainActive.GetLocator().vHave);
    }
    EXPECT_EQ(Lookup(orphan.GetHash()), nullptr) << "the orphan is not kept";
    EXPECT_EQ(0, Score(*node));
}

TEST_F(P2PSyncTest, AnInvalidBlockGetsOneRejectAndOneScoreWhereverItFails)
{
    const struct {
        const char* pszWhere;
        CBlock (*fnBlock)(const CBlockIndex*, uint32_t);
        int nScore;
    } vCases[] = {
        {"context-free checks", BadMerkleRootBlock, 100},
        {"acceptance", MineNonFinalBlock, 10},
        {"connection", MineMissingInputBlock, 100},
    };
    for (const auto& test : vCases) {
        for (bool fMainHeldElsewhere : {false, true}) {
            SCOPED_TRACE(std::string(test.pszWhere) + (fMainHeldElsewhere ? ", cs_main busy" : ""));
            std::unique_ptr<CNode> node = HandshakenPeer();
            const CBlock block = test.fnBlock(Tip(), fMainHeldElsewhere ? 1 : 0);
            // Another thread holds cs_main most of the time: the score must still be given
            // (a try-lock would mostly miss it). Between its turns it leaves the lock free for
            // a while: the mutex is not fair, and taken again at once it would never reach a
            // waiting thread.
            std::atomic<bool> fStop{false};
            std::atomic<bool> fHolding{false};
            std::thread hog;
            if (fMainHeldElsewhere) {
                hog = std::thread([&fStop, &fHolding] {
                    while (!fStop) {
                        {
                            LOCK(cs_main);
                            fHolding = true;
                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    }
                });
                while (!fHolding)
                    std::this_thread::yield();
            }
            EXPECT_TRUE(ReceiveMessage(*node, "block", Payload(block)));
            fStop = true;
            if (hog.joinable())
                hog.join();

            const std::vector<SentMessage> vSent = TakeSent(*node);
            EXPECT_EQ(1u, CountCommand(vSent, "reject"));
            EXPECT_EQ(0u, QueuedRejects(*node)) << "no second reject waits for the send step";
            EXPECT_EQ(test.nScore, Score(*node));
        }
    }
    EXPECT_EQ(Height(), 0);
}

// A block refused for its payee, and one built on it, are not fetched again from each
// announcement (asking for the blocks after the tip would bring both back endlessly), until
// the node's payee view changes.
TEST_F(P2PSyncTest, ABlockRefusedForItsPayeeWaitsForAChangeOfThePayeeView)
{
    FakePaymentRules payments;
    ScopedSeam<CMasternodePaymentRules> installPayments{SetMasternodePaymentRules, payments};
    std::unique_ptr<CNode> node = HandshakenPeer();
    const std::vector<CBlock> vBlocks = BuildRegtestChain(2);
    const CBlock& refused = vBlocks[0];
    const CBlock& child = vBlocks[1];
    const auto fetched = [&](const std::vector<uint256>& vHashes) { return FetchedOnAnnouncement(*node, vHashes); };

    payments.fPayeeValid = false;
    LogCapture log;
    EXPECT_TRUE(ReceiveMessage(*node, "block", Payload(refused)));
    EXPECT_EQ(std::vector<std::string>{"reject"}, Commands(TakeSent(*node)));
    EXPECT_EQ(0, Score(*node));
    EXPECT_NE(std::string::npos, log.TakeLog().find("CheckBlock() : block " + refused.GetHash().ToString() +
                                                    " at height 1 refused for its payee"));
    EXPECT_TRUE(ReceiveMessage(*node, "block", Payload(child)));
    EXPECT_TRUE(GetBlocksStops(TakeSent(*node)).empty()) << "no getblocks for a block on the refused one";
    EXPECT_EQ(std::vector<uint256>{uint256(99)}, fetched({refused.GetHash(), child.GetHash(), uint256(99)}));
    EXPECT_TRUE(fetched({refused.GetHash(), child.GetHash()}).empty()) << "announced again";

    NotePayeeViewChange();
    EXPECT_EQ((std::vector<uint256>{refused.GetHash(), child.GetHash()}), fetched({refused.GetHash(), child.GetHash()}));
    payments.fPayeeValid = true;
    EXPECT_TRUE(ReceiveMessage(*node, "block", Payload(refused)));
    EXPECT_TRUE(ReceiveMessage(*node, "block", Payload(child)));
    EXPECT_EQ(child.GetHash(), Tip()->GetBlockHash());
}

// Fetched again after a change of the view and refused again, a block waits for the next
// change: the first refusal must not outlive its view.
TEST_F(P2PSyncTest, ABlockRefusedAgainUnderANewPayeeViewWaitsForTheNextChange)
{
    FakePaymentRules payments;
    ScopedSeam<CMasternodePaymentRules> installPayments{SetMasternodePaymentRules, payments};
    std::unique_ptr<CNode> node = HandshakenPeer();
    const CBlock refused = MineRegtestChildBlock(Tip());
    payments.fPayeeValid = false;
    EXPECT_TRUE(ReceiveMessage(*node, "block", Payload(refused)));
    TakeSent(*node);

    NotePayeeViewChange();
    EXPECT_EQ(std::vector<uint256>{refused.GetHash()}, FetchedOnAnnouncement(*node, {refused.GetHash()}));
    EXPECT_TRUE(ReceiveMessage(*node, "block", Payload(refused)));
    EXPECT_EQ(std::vector<std::string>{"reject"}, Commands(TakeSent(*node)));
    EXPECT_TRUE(FetchedOnAnnouncement(*node, {refused.GetHash()}).empty()) << "refused again under the new view";

    NotePayeeViewChange();
    EXPECT_EQ(std::vector<uint256>{refused.GetHash()}, FetchedOnAnnouncement(*node, {refused.GetHash()}));
}

// After a change of the payee view the refused blocks are asked again of a connected peer
// that sent or announced them, parents first, without a new announcement: once per
// change, and changes that come close together cost one request.
TEST_F(P2PSyncTest, AChangeOfThePayeeViewAsksTheSendersAgainOnceForTheRefusedBlocks)
{
    FakePaymentRules payments;
    ScopedSeam<CMasternodePaymentRules> installPayments{SetMasternodePaymentRules, payments};
    std::unique_ptr<CNode> sender = HandshakenPeer();
    std::unique_ptr<CNode> announcer = HandshakenPeer(true, "1.2.3.5");
    const std::vector<CBlock> vBlocks = BuildRegtestChain(2);
    const uint256 hashRefused = vBlocks[0].GetHash();
    const uint256 hashChild = vBlocks[1].GetHash();
    payments.fPayeeValid = false;
    EXPECT_TRUE(ReceiveMessage(*sender, "block", Payload(vBlocks[1])));
    EXPECT_TRUE(ReceiveMessage(*sender, "block", Payload(vBlocks[0])));
    EXPECT_TRUE(ReceiveMessage(*sender, "block", Payload(vBlocks[1])));
    TakeSent(*sender);
    EXPECT_EQ(std::vector<uint256>{uint256(98)}, FetchedOnAnnouncement(*announcer, {hashRefused, uint256(98)}));

    const std::vector<CNode*> vBoth = {sender.get(), announcer.get()};
    const std::vector<CNode*> vSenderOnly = {sender.get()};
    const std::vector<CNode*> vAnnouncerOnly = {announcer.get()};
    const int64_t nStart = GetTimeMicroseconds();
    const auto recheck = [&](const std::vector<CNode*>& vPeers, int64_t nSeconds) {
        RecheckPayeeRefusals(vPeers, nStart + nSeconds * 1000 * 1000);
        return std::make_pair(TakeRequested(*sender), TakeRequested(*announcer));
    };
    using Requests = std::pair<std::vector<uint256>, std::vector<uint256>>;
    const Requests none;
    EXPECT_EQ(none, recheck(vBoth, 0)) << "the view is as it was";

    NotePayeeViewChange();
    EXPECT_EQ((Requests{{hashRefused, hashChild}, {}}), recheck(vSenderOnly, 0)) << "the announcer is gone";
    EXPECT_EQ(none, recheck(vBoth, 60)) << "once per change";

    NotePayeeViewChange();
    NotePayeeViewChange();
    EXPECT_EQ(none, recheck(vBoth, 1)) << "too soon after the last recheck";
    EXPECT_EQ((Requests{{hashChild}, {hashRefused}}), recheck(vBoth, 5)) << "the newest source of each";
    EXPECT_EQ(none, recheck(vBoth, 10));

    NotePayeeViewChange();
    EXPECT_EQ((Requests{{}, {hashRefused}}), recheck(vAnnouncerOnly, 10)) << "the sender is gone";

    payments.fPayeeValid = true;
    EXPECT_TRUE(ReceiveMessage(*announcer, "block", Payload(vBlocks[0])));
    EXPECT_TRUE(ReceiveMessage(*sender, "block", Payload(vBlocks[1])));
    EXPECT_EQ(hashChild, Tip()->GetBlockHash());
    NotePayeeViewChange();
    EXPECT_EQ(none, recheck(vBoth, 20)) << "nothing left to ask for";
    LOCK(cs_main);
    EXPECT_TRUE(blockRefusals.empty());
}

// A stored block refused for its payee when it was to be connected is not fetched again
// but reconsidered once it passes under a changed view, and the heavier branch is taken.
TEST_F(P2PSyncTest, AStoredBlockRefusedForItsPayeeAtConnectionIsReconsideredWhenItPasses)
{
    RefusingPaymentRules payments;
    ScopedSeam<CMasternodePaymentRules> installPayments{SetMasternodePaymentRules, payments};
    std::unique_ptr<CNode> node = HandshakenPeer();
    const CBlockIndex* pindexGenesis = Tip();
    const CBlockIndex* pindexActive = Extend(1);
    const CBlock side = MineRegtestChildBlock(pindexGenesis, {}, 1);
    EXPECT_TRUE(ReceiveMessage(*node, "block", Payload(side)));
    payments.hashRefused = side.GetHash();
    const CBlock sideChild = MineRegtestChildBlock(Lookup(side.GetHash()), {}, 1);
    EXPECT_TRUE(ReceiveMessage(*node, "block", Payload(sideChild)));
    TakeSent(*node);
    ASSERT_EQ(pindexActive, Tip()) << "the side block failed when connected";
    {
        LOCK(cs_main);
        EXPECT_TRUE(IsRefusalStanding(side.GetHash()));
    }

    const int64_t nStart = GetTimeMicroseconds();
    NotePayeeViewChange();
    RecheckPayeeRefusals({node.get()}, nStart);
    EXPECT_EQ(pindexActive, Tip());
    {
        LOCK(cs_main);
        EXPECT_TRUE(IsRefusalStanding(side.GetHash())) << "refused under the new view as well";
    }

    payments.hashRefused = uint256();
    RecheckPayeeRefusals({node.get()}, nStart + PAYEE_RECHECK_INTERVAL_MICROS);
    EXPECT_EQ(pindexActive, Tip()) << "no change of the view since";
    NotePayeeViewChange();
    LogCapture log;
    RecheckPayeeRefusals({node.get()}, nStart + PAYEE_RECHECK_INTERVAL_MICROS);
    EXPECT_EQ(sideChild.GetHash(), Tip()->GetBlockHash());
    EXPECT_NE(std::string::npos, log.TakeLog().find("block " + side.GetHash().ToString() +
                                                    " at height 1, refused for its payee when connected, passes"));
    EXPECT_TRUE(TakeRequested(*node).empty()) << "a stored block is not fetched";
}

// A branch that failed only its payee check when connected was judged by what this node
// has heard: its sender, and the sender of a block on it, are not scored and stay, and such
// a block waits with the branch for a change of the view. A branch that broke another rule
// still costs the sender of a block on it 100.
TEST_F(P2PSyncTest, ABlockOnABranchRefusedForItsPayeeAtConnectionCostsItsSenderNothing)
{
    RefusingPaymentRules payments;
    ScopedSeam<CMasternodePaymentRules> installPayments{SetMasternodePaymentRules, payments};
    const struct {
        const char* pszCause;
        bool fPayee;
        int nScore;
    } vCases[] = {{"a missing input", false, 100}, {"its payee", true, 0}};
    std::vector<std::unique_ptr<CNode>> vPeers;
    std::vector<uint256> vOnRefused;
    for (const auto& test : vCases) {
        SCOPED_TRACE(test.pszCause);
        CNode* sender = AddPeer(vPeers);
        const CBlockIndex* pindexBase = Tip();
        const CBlockIndex* pindexActive = Extend(1);
        const CBlock side = test.fPayee ? MineRegtestChildBlock(pindexBase, {}, 1) : MineMissingInputBlock(pindexBase, 1);
        EXPECT_TRUE(ReceiveMessage(*sender, "block", Payload(side)));
        payments.hashRefused = test.fPayee ? side.GetHash() : uint256();
        const CBlock sideChild = MineRegtestChildBlock(Lookup(side.GetHash()), {}, 1);
        EXPECT_TRUE(ReceiveMessage(*sender, "block", Payload(sideChild)));
        ASSERT_EQ(pindexActive, Tip()) << "the side block failed when connected";
        EXPECT_EQ(test.nScore, Score(*sender));
        EXPECT_EQ(1u, QueuedRejects(*sender)) << "told why its block failed";

        // On the failed block's child, and on the failed block itself.
        for (const CBlockIndex* pprev : {Lookup(sideChild.GetHash()), Lookup(side.GetHash())}) {
            CNode* relayer = AddPeer(vPeers);
            const CBlock block = MineRegtestChildBlock(pprev, {}, 2);
            EXPECT_TRUE(ReceiveMessage(*relayer, "block", Payload(block)));
            const std::vector<SentMessage> vSent = TakeSent(*relayer);
            ASSERT_EQ(std::vector<std::string>{"reject"}, Commands(vSent));
            CDataStream ss = vSent[0].payload;
            std::string strCommand, strReason;
            unsigned char code;
            ss >> strCommand >> code >> strReason;
            EXPECT_EQ(REJECT_INVALID, code);
            EXPECT_EQ("bad-prevblk", strReason);
            EXPECT_EQ(test.nScore, Score(*relayer));
            EXPECT_EQ(!test.fPayee, relayer->fBanPending.load()) << "the peer's next messages are dropped";
            if (!test.fPayee)
                continue;
            EXPECT_TRUE(FetchedOnAnnouncement(*relayer, {block.GetHash()}).empty()) << "not fetched again";
            vOnRefused.push_back(block.GetHash());
        }
    }

    // Once the refused block passes under a new view, the blocks on it are asked again.
    ASSERT_EQ(2u, vOnRefused.size());
    payments.hashRefused = uint256();
    NotePayeeViewChange();
    const std::vector<CNode*> vConnected = Pointers(vPeers);
    RecheckPayeeRefusals(vConnected, GetTimeMicroseconds());
    EXPECT_EQ(std::vector<uint256>{vOnRefused[0]}, TakeRequested(*vPeers[4]));
    EXPECT_EQ(std::vector<uint256>{vOnRefused[1]}, TakeRequested(*vPeers[5]));
}

// A block creating more than its value passes only where this node's budget view makes its
// height a superblock paying the excess: refused for an excess some budget could pay, its
// sender and the senders of blocks on it are not scored, and it is reconsidered once it
// passes under a new view. An excess beyond any budget's ceiling costs them 100.
TEST_F(P2PSyncTest, ABranchRefusedAtConnectionForAnExcessABudgetCouldPayWaitsForTheView)
{
    // A synchronised node whose view makes no superblock of the heights below.
    FakePaymentRules payments;
    payments.fValueUpToExpected = true;
    ScopedSeam<CMasternodePaymentRules> installPayments{SetMasternodePaymentRules, payments};
    const CAmount nCeiling = GetTotalBudget(1);
    ASSERT_EQ(144000 * COIN, nCeiling);
    const struct {
        const char* pszCause;
        CAmount nExcess;
        int nScore;
    } vCases[] = {{"beyond any budget", nCeiling + 1, 100}, {"what a budget could pay", nCeiling, 0}};
    std::vector<std::unique_ptr<CNode>> vPeers;
    uint256 hashWaiting, hashWaitingChild, hashOnWaiting;
    for (const auto& test : vCases) {
        SCOPED_TRACE(test.pszCause);
        CNode* sender = AddPeer(vPeers);
        const CBlockIndex* pindexBase = Tip();
        const CBlockIndex* pindexActive = Extend(1);
        CBlock side = MineRegtestChildBlock(pindexBase, {}, 1);
        CMutableTransaction coinbase(side.vtx[0]);
        coinbase.vout[0].nValue += test.nExcess;
        side.vtx[0] = CTransaction(coinbase);
        side.hashMerkleRoot = side.BuildMerkleTree();
        ASSERT_TRUE(MineRegtestBlock(side));
        EXPECT_TRUE(ReceiveMessage(*sender, "block", Payload(side)));
        const CBlock sideChild = MineRegtestChildBlock(Lookup(side.GetHash()), {}, 1);
        EXPECT_TRUE(ReceiveMessage(*sender, "block", Payload(sideChild)));
        ASSERT_EQ(pindexActive, Tip()) << "the side block failed when connected";
        EXPECT_EQ(test.nScore, Score(*sender));
        EXPECT_EQ(test.nScore != 0, sender->fBanPending.load());
        {
            LOCK(cs_main);
            const std::vector<BlockRejectNotice>& vRejects = PeerState(sender->GetId())->vRejects;
            ASSERT_EQ(1u, vRejects.size()) << "told why its block failed";
            EXPECT_EQ(REJECT_INVALID, vRejects[0].nRejectCode);
            EXPECT_EQ("bad-cb-amount", vRejects[0].strReason);
        }

        CNode* relayer = AddPeer(vPeers);
        const CBlock onSide = MineRegtestChildBlock(Lookup(sideChild.GetHash()), {}, 2);
        EXPECT_TRUE(ReceiveMessage(*relayer, "block", Payload(onSide)));
        EXPECT_EQ(std::vector<std::string>{"reject"}, Commands(TakeSent(*relayer)));
        EXPECT_EQ(test.nScore, Score(*relayer));
        EXPECT_EQ(test.nScore != 0, relayer->fBanPending.load());
        if (test.nScore != 0)
            continue;
        EXPECT_TRUE(FetchedOnAnnouncement(*relayer, {onSide.GetHash()}).empty()) << "not fetched again";
        hashWaiting = side.GetHash();
        hashWaitingChild = sideChild.GetHash();
        hashOnWaiting = onSide.GetHash();
    }
    const std::vector<CNode*> vConnected = Pointers(vPeers);
    const CBlockIndex* pindexActive = Tip();

    // A new view under which the excess still fails: the stored block is not reconsidered
    // (the block on it, which this node lacks, is asked again all the same).
    const int64_t nStart = GetTimeMicroseconds();
    NotePayeeViewChange();
    std::string strLog = CaptureLog([&] { RecheckPayeeRefusals(vConnected, nStart); });
    EXPECT_EQ(pindexActive, Tip());
    EXPECT_EQ(std::string::npos, strLog.find("passes under the new")) << "judged by its value too";
    EXPECT_EQ(std::vector<uint256>{hashOnWaiting}, TakeRequested(*vPeers[3]));
    {
        LOCK(cs_main);
        EXPECT_TRUE(IsRefusalStanding(hashWaiting)) << "refused under the new view as well";
    }

    // A view whose superblock pays the excess: the waiting branch is taken; the branch
    // beyond any budget stays refused.
    payments.fValueUpToExpected = false;
    NotePayeeViewChange();
    strLog = CaptureLog([&] { RecheckPayeeRefusals(vConnected, nStart + PAYEE_RECHECK_INTERVAL_MICROS); });
    EXPECT_EQ(hashWaitingChild, Tip()->GetBlockHash());
    EXPECT_NE(std::string::npos,
              strLog.find("block " + hashWaiting.ToString() + " at height 2, refused for its value when connected, "
                                                              "passes"));
    EXPECT_EQ(std::vector<uint256>{hashOnWaiting}, TakeRequested(*vPeers[3]));
}

// A verdict of the synchronised rules is judged again by them only. While they are not in
// force (the masternode synchronisation started again) a block refused when connected, for
// its payee or for its value, is not reconsidered after a change of the view and stays
// refused when reconsidered by other means (the replay of refused blocks after a spork
// change), although the unsynchronised rules would take it; once they are in force again it
// is judged and taken.
TEST_F(P2PSyncTest, AStoredRefusalOfTheSynchronisedRulesWaitsForThem)
{
    RefusingPaymentRules payments;
    ScopedSeam<CMasternodePaymentRules> installPayments{SetMasternodePaymentRules, payments};
    int64_t nClock = GetTimeMicroseconds();
    for (bool fPayee : {true, false}) {
        SCOPED_TRACE(fPayee ? "its payee" : "its value");
        std::unique_ptr<CNode> sender = HandshakenPeer();
        payments.fValueUpToExpected = true;
        const CBlockIndex* pindexBase = Tip();
        const CBlockIndex* pindexActive = Extend(1);
        const CBlock side = fPayee ? MineRegtestChildBlock(pindexBase, {}, 1) : ExcessBlock(pindexBase, COIN, 1);
        EXPECT_TRUE(ReceiveMessage(*sender, "block", Payload(side)));
        payments.hashRefused = fPayee ? side.GetHash() : uint256();
        const CBlock sideChild = MineRegtestChildBlock(Lookup(side.GetHash()), {}, 1);
        EXPECT_TRUE(ReceiveMessage(*sender, "block", Payload(sideChild)));
        ASSERT_EQ(pindexActive, Tip()) << "the side block failed when connected";
        EXPECT_EQ(0, Score(*sender));

        payments.fSynchronised = false;
        payments.hashRefused = uint256();
        payments.fValueUpToExpected = false;
        nClock += PAYEE_RECHECK_INTERVAL_MICROS;
        NotePayeeViewChange();
        RecheckPayeeRefusals({sender.get()}, nClock);
        EXPECT_EQ(pindexActive, Tip()) << "no recheck while not synchronised";
        const std::string strLog = CaptureLog([&] {
            {
                LOCK(cs_main);
                CValidationState state;
                ReconsiderBlock(state, Lookup(side.GetHash()));
            }
            CValidationState state;
            EXPECT_TRUE(ActivateBestChain(state));
        });
        EXPECT_EQ(pindexActive, Tip()) << "refused again when connected";
        EXPECT_NE(std::string::npos, strLog.find("block " + side.GetHash().ToString() + ", refused for its " +
                                                 (fPayee ? "payee" : "value") + " under the synchronised payee "
                                                                                "rules, waits until they are in force"));

        payments.fSynchronised = true;
        nClock += PAYEE_RECHECK_INTERVAL_MICROS;
        RecheckPayeeRefusals({sender.get()}, nClock);
        EXPECT_EQ(sideChild.GetHash(), Tip()->GetBlockHash()) << "judged by the synchronised rules now";
        EXPECT_EQ(0, Score(*sender));
    }
}

// A block refused for its payee and not stored stands refused while the synchronised rules
// are not in force: not asked again after a change of the view, not fetched when announced,
// and refused at once when sent, without the rules being asked.
TEST_F(P2PSyncTest, AnUnstoredPayeeRefusalStandsWhileTheRulesAreNotSynchronised)
{
    FakePaymentRules payments;
    ScopedSeam<CMasternodePaymentRules> installPayments{SetMasternodePaymentRules, payments};
    std::unique_ptr<CNode> node = HandshakenPeer();
    const CBlock refused = MineRegtestChildBlock(Tip());
    payments.fPayeeValid = false;
    EXPECT_TRUE(ReceiveMessage(*node, "block", Payload(refused)));
    TakeSent(*node);

    payments.fSynchronised = false;
    payments.fPayeeValid = true;
    const int64_t nStart = GetTimeMicroseconds();
    NotePayeeViewChange();
    RecheckPayeeRefusals({node.get()}, nStart);
    EXPECT_TRUE(TakeRequested(*node).empty()) << "not asked again";
    EXPECT_TRUE(FetchedOnAnnouncement(*node, {refused.GetHash()}).empty()) << "not fetched";
    const int nChecks = payments.nPayeeChecks;
    EXPECT_TRUE(ReceiveMessage(*node, "block", Payload(refused)));
    EXPECT_EQ((std::pair<int, std::string>{REJECT_INVALID, "bad-cb-payee"}), TheReject(TakeSent(*node)));
    EXPECT_EQ(nChecks, payments.nPayeeChecks) << "the rules are not asked";
    EXPECT_EQ(0, Score(*node));
    EXPECT_EQ(0, Height());

    payments.fSynchronised = true;
    RecheckPayeeRefusals({node.get()}, nStart + PAYEE_RECHECK_INTERVAL_MICROS);
    EXPECT_EQ(std::vector<uint256>{refused.GetHash()}, TakeRequested(*node));
    EXPECT_TRUE(ReceiveMessage(*node, "block", Payload(refused)));
    EXPECT_EQ(refused.GetHash(), Tip()->GetBlockHash());
}

// A block forking off at the reorganisation limit scores its sender 1, once: sent again it
// gets the same reject without a score, announced it is not fetched, and a block on it is
// not an orphan that asks for the blocks after the tip (which would bring it back).
TEST_F(P2PSyncTest, ABlockForkingAtTheReorganisationLimitCostsItsSenderOnce)
{
    SetArgValue("-maxreorg", "2");
    std::unique_ptr<CNode> sender = HandshakenPeer();
    std::unique_ptr<CNode> other = HandshakenPeer(true, "1.2.3.5");
    const CBlockIndex* pindexGenesis = Tip();
    Extend(3);
    const CBlock deep = MineRegtestChildBlock(pindexGenesis, {}, 1);
    const std::pair<int, std::string> rejected{0, ""};
    EXPECT_TRUE(ReceiveMessage(*sender, "block", Payload(deep)));
    EXPECT_EQ(rejected, TheReject(TakeSent(*sender)));
    EXPECT_EQ(1, Score(*sender));

    for (CNode* pnode : {sender.get(), other.get()}) {
        EXPECT_TRUE(ReceiveMessage(*pnode, "block", Payload(deep)));
        EXPECT_EQ(rejected, TheReject(TakeSent(*pnode)));
        EXPECT_TRUE(FetchedOnAnnouncement(*pnode, {deep.GetHash()}).empty());
    }
    EXPECT_EQ(1, Score(*sender));
    EXPECT_EQ(0, Score(*other));

    CBlock onDeep;
    onDeep.nVersion = deep.nVersion;
    onDeep.hashPrevBlock = deep.GetHash();
    EXPECT_TRUE(ReceiveMessage(*other, "block", Payload(onDeep)));
    EXPECT_TRUE(TakeSent(*other).empty()) << "no getblocks";
    EXPECT_TRUE(FetchedOnAnnouncement(*other, {onDeep.GetHash()}).empty());
    EXPECT_EQ(3, Height());
}

// A peer's blocks that create more than their value, made on one parent: the first is stored
// and refused when connected; from the same peer the next are refused without being stored,
// while the same block from another peer, or submitted here, is judged as any.
TEST_F(P2PSyncTest, OneRefusedVariantPerMakerIsStored)
{
    FakePaymentRules payments;
    payments.fValueUpToExpected = true;
    ScopedSeam<CMasternodePaymentRules> installPayments{SetMasternodePaymentRules, payments};
    std::unique_ptr<CNode> maker = HandshakenPeer();
    std::unique_ptr<CNode> other = HandshakenPeer(true, "1.2.3.5");
    const CBlockIndex* pindexTip = Tip();
    const auto stored = [](const CBlock& block) {
        const CBlockIndex* pindex = Lookup(block.GetHash());
        return pindex != nullptr && (pindex->nStatus & BLOCK_HAVE_DATA);
    };
    const std::pair<int, std::string> excess{REJECT_INVALID, "bad-cb-amount"};

    const CBlock first = ExcessBlock(pindexTip, COIN, 1);
    EXPECT_TRUE(ReceiveMessage(*maker, "block", Payload(first)));
    EXPECT_EQ(excess, TheReject(TakeSent(*maker)));
    EXPECT_TRUE(stored(first));
    for (uint32_t n = 2; n < 5; n++) {
        const CBlock variant = ExcessBlock(pindexTip, COIN, n);
        EXPECT_TRUE(ReceiveMessage(*maker, "block", Payload(variant)));
        EXPECT_EQ((std::pair<int, std::string>{REJECT_DUPLICATE, "refused-variant"}), TheReject(TakeSent(*maker)));
        EXPECT_FALSE(stored(variant));
        EXPECT_TRUE(FetchedOnAnnouncement(*maker, {variant.GetHash()}).empty());
    }
    EXPECT_EQ(0, Score(*maker));

    const CBlock relayed = ExcessBlock(pindexTip, COIN, 5);
    EXPECT_TRUE(ReceiveMessage(*other, "block", Payload(relayed)));
    EXPECT_EQ(excess, TheReject(TakeSent(*other)));
    EXPECT_TRUE(stored(relayed));
    const CBlock submitted = ExcessBlock(pindexTip, COIN, 6);
    Process(submitted);
    EXPECT_TRUE(stored(submitted));
    EXPECT_EQ(pindexTip, Tip());
}

// A recheck asks one peer for no more than its share of the refused blocks, parents first:
// a peer that filled the memory with blocks on a refused one gets one bounded request.
TEST_F(P2PSyncTest, ARecheckAsksAPeerForAtMostAHundredBlocks)
{
    FakePaymentRules payments;
    ScopedSeam<CMasternodePaymentRules> installPayments{SetMasternodePaymentRules, payments};
    std::unique_ptr<CNode> filler = HandshakenPeer();
    const CBlock refused = MineRegtestChildBlock(Tip());
    payments.fPayeeValid = false;
    EXPECT_TRUE(ReceiveMessage(*filler, "block", Payload(refused)));
    for (uint32_t n = 0; n < 2 * MAX_RECHECK_BLOCKS_PER_PEER; n++) {
        CBlock bare;
        bare.nVersion = refused.nVersion;
        bare.hashPrevBlock = refused.GetHash();
        bare.nNonce = n;
        EXPECT_TRUE(ReceiveMessage(*filler, "block", Payload(bare)));
    }
    TakeSent(*filler);

    NotePayeeViewChange();
    RecheckPayeeRefusals({filler.get()}, GetTimeMicroseconds());
    const std::vector<uint256> vAsked = TakeRequested(*filler);
    ASSERT_EQ(MAX_RECHECK_BLOCKS_PER_PEER, vAsked.size());
    EXPECT_EQ(refused.GetHash(), vAsked[0]);
}

// Killed and started again, or long after, a node that refused a block for its value when
// connecting it still knows why: a block of that branch costs its sender nothing and is not
// fetched again, and once the view passes the refused block the branch is taken.
TEST_F(P2PSyncTest, ARefusalOfItsValueOutlivesARestartAndTime)
{
    FakePaymentRules payments;
    payments.fValueUpToExpected = true;
    ScopedSeam<CMasternodePaymentRules> installPayments{SetMasternodePaymentRules, payments};
    const CBlockIndex* pindexBase = Tip();
    const uint256 hashActive = Extend(1)->GetBlockHash();
    const CBlock side = ExcessBlock(pindexBase, COIN, 1);
    uint256 hashSideChild;
    {
        std::unique_ptr<CNode> sender = HandshakenPeer();
        EXPECT_TRUE(ReceiveMessage(*sender, "block", Payload(side)));
        const CBlock sideChild = MineRegtestChildBlock(Lookup(side.GetHash()), {}, 1);
        EXPECT_TRUE(ReceiveMessage(*sender, "block", Payload(sideChild)));
        hashSideChild = sideChild.GetHash();
    }
    ASSERT_EQ(hashActive, Tip()->GetBlockHash());

    ForgetBlockRefusals(); // the memory went with the process
    Restart();
    SetMockedTime(GetTimeOrMock() + 10 * 4500); // long past the replay's window of 4,500 s
    ASSERT_EQ(hashActive, Tip()->GetBlockHash());
    std::unique_ptr<CNode> relayer = HandshakenPeer(true, "1.2.3.5");
    const CBlock onSide = MineRegtestChildBlock(Lookup(hashSideChild), {}, 2);
    EXPECT_TRUE(ReceiveMessage(*relayer, "block", Payload(onSide)));
    EXPECT_EQ((std::pair<int, std::string>{REJECT_INVALID, "bad-prevblk"}), TheReject(TakeSent(*relayer)));
    EXPECT_EQ(0, Score(*relayer));
    EXPECT_TRUE(FetchedOnAnnouncement(*relayer, {onSide.GetHash()}).empty());

    payments.fValueUpToExpected = false;
    NotePayeeViewChange();
    RecheckPayeeRefusals({relayer.get()}, GetTimeMicroseconds());
    EXPECT_EQ(hashSideChild, Tip()->GetBlockHash());
    EXPECT_EQ(std::vector<uint256>{onSide.GetHash()}, TakeRequested(*relayer));
}

TEST_F(P2PSyncTest, ARequestedEntryWithoutDataIsProcessed)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    const CBlock block = MineRegtestChildBlock(Tip());
    {
        LOCK(cs_main);
        CValidationState state;
        CBlockIndex* pindex = nullptr;
        ASSERT_TRUE(AcceptBlockHeader(block, state, &pindex));
        MarkBlockAsRequested(node->GetId(), block.GetHash(), pindex);
    }
    EXPECT_TRUE(ReceiveMessage(*node, "block", Payload(block)));
    EXPECT_EQ(Tip()->GetBlockHash(), block.GetHash());
    LOCK(cs_main);
    EXPECT_FALSE(IsBlockInFlight(block.GetHash()));
}

// --- "tx" ------------------------------------------------------------------------------

TEST_F(P2PSyncTest, ThreeGenerationsOfOrphansAreReleasedByTheirParent)
{
    Extend(21); // the coinbase of block 1 matures
    const CTransaction coinbase = CoinbaseAt(1);
    const CTransaction parent =
        SignSpend(keystore, {SpentOutput(coinbase, 0)}, {CTxOut(coinbase.vout[0].nValue - 100000, RegtestCoinScript(1))});
    const CTransaction child =
        SignSpend(keystore, {SpentOutput(parent, 0)}, {CTxOut(parent.vout[0].nValue - 100000, RegtestCoinScript(2))});
    const CTransaction grandchild =
        SignSpend(keystore, {SpentOutput(child, 0)}, {CTxOut(child.vout[0].nValue - 100000, RegtestCoinScript(3))});

    std::unique_ptr<CNode> node = HandshakenPeer();
    EXPECT_TRUE(ReceiveMessage(*node, "tx", Payload(grandchild)));
    EXPECT_TRUE(ReceiveMessage(*node, "tx", Payload(child)));
    EXPECT_EQ(2u, Orphans());
    EXPECT_FALSE(InMempool(child) || Relayed(child)) << "an orphan is not relayed";

    EXPECT_TRUE(ReceiveMessage(*node, "tx", Payload(parent)));
    for (const CTransaction* ptx : {&parent, &child, &grandchild}) {
        EXPECT_TRUE(InMempool(*ptx));
        EXPECT_TRUE(Relayed(*ptx));
    }
    EXPECT_EQ(0u, Orphans());
    EXPECT_EQ(0, Score(*node));
    EXPECT_TRUE(TakeSent(*node).empty());
}

TEST_F(P2PSyncTest, TwoInvalidOrphansOfOnePeerScoreItOnceAndNotTheParentsSender)
{
    Extend(21);
    const CTransaction coinbase = CoinbaseAt(1);
    const CAmount nHalf = coinbase.vout[0].nValue / 2;
    const CTransaction parent = SignSpend(keystore, {SpentOutput(coinbase, 0)},
                                          {CTxOut(nHalf, RegtestCoinScript(1)), CTxOut(nHalf - 100000, RegtestCoinScript(2))});
    std::vector<CTransaction> vBadOrphans;
    for (uint32_t n = 0; n < 2; n++) {
        CMutableTransaction mtx(SignSpend(keystore, {SpentOutput(parent, n)},
                                          {CTxOut(parent.vout[n].nValue - 100000, RegtestCoinScript(3))}));
        mtx.vin[0].scriptSig = CScript() << OP_0 << OP_0; // a signature that does not verify
        vBadOrphans.push_back(CTransaction(mtx));
    }

    std::unique_ptr<CNode> orphanSender = HandshakenPeer();
    std::unique_ptr<CNode> parentSender = HandshakenPeer();
    for (const CTransaction& tx : vBadOrphans)
        EXPECT_TRUE(ReceiveMessage(*orphanSender, "tx", Payload(tx)));
    EXPECT_EQ(2u, Orphans());

    LogCapture log;
    EXPECT_TRUE(ReceiveMessage(*parentSender, "tx", Payload(parent)));
    const std::string strLog = log.TakeLog();
    EXPECT_TRUE(InMempool(parent));
    EXPECT_EQ(0, Score(*parentSender));
    const int nScore = Score(*orphanSender);
    EXPECT_GT(nScore, 0);
    EXPECT_LT(nScore, 200) << "scored once";
    EXPECT_NE(std::string::npos, strLog.find("   invalid orphan tx "));
    // The second orphan of the scored peer stays for now.
    EXPECT_EQ(1u, Orphans());
}

TEST_F(P2PSyncTest, AnInvalidTransactionGetsARejectAndItsScoreAndIsNotRelayedEvenForAWhitelistedPeer)
{
    Extend(21);
    const CTransaction coinbase = CoinbaseAt(1);
    CMutableTransaction mtx(SignSpend(keystore, {SpentOutput(coinbase, 0)},
                                      {CTxOut(coinbase.vout[0].nValue - 100000, RegtestCoinScript(1))}));
    mtx.vin[0].scriptSig = CScript() << OP_0 << OP_0;
    const CTransaction bad(mtx);

    std::unique_ptr<CNode> node = HandshakenPeer();
    node->fWhitelisted = true;
    EXPECT_TRUE(ReceiveMessage(*node, "tx", Payload(bad)));
    const std::vector<SentMessage> vSent = TakeSent(*node);
    ASSERT_EQ(std::vector<std::string>{"reject"}, Commands(vSent));
    CDataStream ss = vSent[0].payload;
    std::string strCommand, strReason;
    unsigned char nCode = 0;
    uint256 hash;
    ss >> strCommand >> nCode >> strReason >> hash;
    EXPECT_EQ("tx", strCommand);
    EXPECT_EQ(bad.GetHash(), hash);
    EXPECT_LE(strReason.size(), 111u);
    EXPECT_GT(Score(*node), 0);
    EXPECT_FALSE(InMempool(bad));
    EXPECT_FALSE(Relayed(bad));

    // An "mxtx" of a masternode not in the list is taken as "tx".
    const CTransaction good = SignSpend(keystore, {SpentOutput(coinbase, 0)},
                                        {CTxOut(coinbase.vout[0].nValue - 100000, RegtestCoinScript(2))});
    std::unique_ptr<CNode> other = HandshakenPeer();
    CDataStream ssMxtx(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ssMxtx << good << CTxIn() << std::vector<unsigned char>(65, 1) << int64_t(1600000000);
    EXPECT_TRUE(ReceiveMessage(*other, "mxtx", ssMxtx));
    EXPECT_TRUE(InMempool(good));
    EXPECT_TRUE(Relayed(good));
}

// An "mxtx" of a masternode not in the list goes on as "tx" (here an orphan) and is still
// announced as type 16.
TEST_F(P2PSyncTest, AnMxtxIsAnnouncedAsOneWhateverBecomesOfIt)
{
    Extend(21);
    const CTransaction coinbase = CoinbaseAt(1);
    const CTransaction parent = SignSpend(keystore, {SpentOutput(coinbase, 0)},
                                          {CTxOut(coinbase.vout[0].nValue - 100000, RegtestCoinScript(1))});
    const CTransaction child = SignSpend(keystore, {SpentOutput(parent, 0)},
                                         {CTxOut(parent.vout[0].nValue - 100000, RegtestCoinScript(2))});
    std::unique_ptr<CNode> listener = HandshakenPeer(true, "1.2.3.8");
    {
        LOCK(cs_vNodes);
        vNodes.push_back(listener.get());
    }
    std::unique_ptr<CNode> node = HandshakenPeer();
    CDataStream ssMxtx(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ssMxtx << child << CTxIn() << std::vector<unsigned char>(65, 1) << int64_t(1600000000);
    EXPECT_TRUE(ReceiveMessage(*node, "mxtx", ssMxtx));
    {
        LOCK(cs_vNodes);
        vNodes.erase(std::remove(vNodes.begin(), vNodes.end(), listener.get()), vNodes.end());
    }
    EXPECT_EQ(1u, Orphans());
    const std::vector<CInv> vInv = TakeInventory(*listener);
    ASSERT_EQ(1u, vInv.size());
    EXPECT_EQ(16, vInv[0].type);
    EXPECT_EQ(child.GetHash(), vInv[0].hash);
}

} // namespace
