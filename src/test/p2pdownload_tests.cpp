/*
 * Follows block downloads on both sides: choosing what to request from peers, and answering the
 * requests peers send. An announcement gives a peer its best known header, the selection picks
 * missing blocks below it, and marking them as requested fills the peer's own list and the shared
 * in-flight records, until a block arrives, a timeout strikes or the peer goes away. The serving
 * tests put entries in a peer's vRecvGetData queue, call ProcessGetData and look at what was sent
 * and what is left. The peer states and the block index are used under cs_main. Chains are built
 * from headers, with block data recorded only where a test needs it.
 */
#include "blockdownload.h"
#include "chainparams.h"
#include "getdata.h"
#include "relay.h"
#include "shutdown.h"
#include "test/p2pmessagetestutil.h"
#include "random.h"
#include "test/util/outputcapture.h"
#include "timedata.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class BlockDownloadTest : public MessageHandlingTest
{
protected:
    // The genesis block as the active chain; the peers' chains are headers above it.
    CBlockIndex* pgenesis = nullptr;

    void SetUp() override
    {
        MessageHandlingTest::SetUp();
        // The order matters: the header makes the index entry, which then gets its data and only
        // then becomes the active tip.
        LOCK(cs_main);
        pgenesis = AddHeader(nullptr);
        ReceiveData(pgenesis);
        Activate(pgenesis);
    }

    // Dereferences the lookup without a check, so the node must still be alive and registered.
    static CPeerState& State(const CNode& node) EXCLUSIVE_LOCKS_REQUIRED(cs_main) { return *PeerState(node.GetId()); }

    static std::vector<int> Heights(const std::vector<const CBlockIndex*>& v)
    {
        std::vector<int> vHeights;
        for (const CBlockIndex* p : v)
            vHeights.push_back(p->nHeight);
        return vHeights;
    }
};

TEST_F(BlockDownloadTest, AnnouncementsResolveOnceTheHeaderIsKnownAndNeverLoseWork)
{
    std::unique_ptr<CNode> node = NewPeer(false);
    LOCK(cs_main);
    CBlockIndex* ptip = AddHeaders(pgenesis, 5);
    const uint256 hashUnknown = uint256(0xabcdef);
    // A hash that is not in the index cannot be compared by work, so it is put aside and the best
    // announced block stays null.
    NoteBlockAnnouncement(node->GetId(), hashUnknown);
    EXPECT_EQ(hashUnknown, State(*node).hashUnresolvedAnnounced);
    EXPECT_EQ(nullptr, State(*node).pindexBestAnnounced);

    NoteBlockAnnouncement(node->GetId(), ptip->GetBlockHash());
    EXPECT_EQ(ptip, State(*node).pindexBestAnnounced);
    EXPECT_EQ(hashUnknown, State(*node).hashUnresolvedAnnounced) << "still not in the index";
    // Less work leaves the best announced as it is; equal work replaces it.
    NoteBlockAnnouncement(node->GetId(), ptip->pprev->GetBlockHash());
    EXPECT_EQ(ptip, State(*node).pindexBestAnnounced);
    // Shares its parent with ptip and so ends a branch of equal work.
    CBlockIndex* psibling = AddHeader(ptip->pprev);
    NoteBlockAnnouncement(node->GetId(), psibling->GetBlockHash());
    EXPECT_EQ(psibling, State(*node).pindexBestAnnounced);
}

TEST_F(BlockDownloadTest, SelectionFillsUpToSixteenAndStopsAtTheWindow)
{
    std::unique_ptr<CNode> a = NewPeer(false, "1.2.3.4");
    std::unique_ptr<CNode> b = NewPeer(false, "1.2.3.5");
    LOCK(cs_main);
    // Ten headers more than the window, so there are blocks that must not be requested yet.
    CBlockIndex* ptip = AddHeaders(pgenesis, BLOCK_DOWNLOAD_WINDOW + 10);
    NoteBlockAnnouncement(a->GetId(), ptip->GetBlockHash());
    NoteBlockAnnouncement(b->GetId(), ptip->GetBlockHash());

    std::vector<const CBlockIndex*> vBlocks;
    // The value -1 stands for no staller; it is set again before later calls, so that an old
    // answer cannot be mistaken for a new one.
    NodeId staller = -1;
    SelectBlocksToFetch(a->GetId(), 16, vBlocks, staller);
    ASSERT_EQ(16u, vBlocks.size());
    EXPECT_EQ(1, vBlocks.front()->nHeight);
    EXPECT_EQ(16, vBlocks.back()->nHeight);
    // Selecting changes no records. The blocks count as in flight only once they are marked, and
    // the next selection relies on that.
    for (const CBlockIndex* p : vBlocks)
        MarkBlockAsRequested(a->GetId(), p->GetBlockHash(), p);
    EXPECT_EQ(16, State(*a).nInFlight);
    EXPECT_EQ(16, nValidatedInFlight);

    // The other peer gets the next ones, never one in flight.
    vBlocks.clear();
    // These six are not marked as requested, so the loop below can still assign heights 17 and up
    // to a.
    SelectBlocksToFetch(b->GetId(), 6, vBlocks, staller);
    EXPECT_EQ((std::vector<int>{17, 18, 19, 20, 21, 22}), Heights(vBlocks));

    // Everything of the window in flight from a: b gets nothing and names a the staller.
    for (CBlockIndex* p = ptip->GetAncestor(BLOCK_DOWNLOAD_WINDOW); p->nHeight > 16; p = p->pprev)
        MarkBlockAsRequested(a->GetId(), p->GetBlockHash(), p);
    vBlocks.clear();
    staller = -1;
    SelectBlocksToFetch(b->GetId(), 16, vBlocks, staller);
    EXPECT_TRUE(vBlocks.empty()) << "the first block beyond the window is never requested";
    EXPECT_EQ(a->GetId(), staller);
    // ... but a itself is no staller of its own requests.
    staller = -1;
    SelectBlocksToFetch(a->GetId(), 16, vBlocks, staller);
    EXPECT_EQ(-1, staller);

    // Another request of an in-flight block moves it from a to b.
    MarkBlockAsRequested(b->GetId(), ptip->GetAncestor(1)->GetBlockHash(), ptip->GetAncestor(1));
    // Peer a had the whole window in flight, and block 1 has just left it, so one less remains and
    // the block is not counted twice.
    EXPECT_EQ(BLOCK_DOWNLOAD_WINDOW - 1, State(*a).nInFlight);
    EXPECT_EQ(1, State(*b).nInFlight);
}

TEST_F(BlockDownloadTest, PeerWithLessWorkThanOurTipGetsNoRequests)
{
    std::unique_ptr<CNode> node = NewPeer(false);
    LOCK(cs_main);
    // Our active chain reaches height 3 with block data, theirs only height 2, so fetching their
    // blocks could not improve our tip.
    CBlockIndex* pours = AddBlocks(pgenesis, 3);
    Activate(pours);
    CBlockIndex* ptheirs = AddHeaders(pgenesis, 2);
    NoteBlockAnnouncement(node->GetId(), ptheirs->GetBlockHash());
    std::vector<const CBlockIndex*> vBlocks;
    NodeId staller = -1;
    SelectBlocksToFetch(node->GetId(), 16, vBlocks, staller);
    EXPECT_TRUE(vBlocks.empty());
}

TEST_F(BlockDownloadTest, StallAfterTwoSecondsAndTimeouts)
{
    // 500,000 us x spacing x (4 + ahead), in 64 bits.
    EXPECT_EQ(120 * 1000000LL, BlockDownloadTimeout(60, 0));
    // With ten blocks ahead: 500,000 * 60 * (4 + 10) = 420,000,000 us, or seven minutes.
    EXPECT_EQ(420 * 1000000LL, BlockDownloadTimeout(60, 10));
    // The product is about 1.8 * 10^17, far beyond 32 bits, so a narrower step in the calculation
    // would show here.
    EXPECT_EQ(500000LL * 180 * (4 + 2000000000LL), BlockDownloadTimeout(180, 2000000000));

    std::unique_ptr<CNode> node = NewPeer(false);
    LOCK(cs_main);
    CPeerState& state = State(*node);
    // Read once and passed in, so the limits can be tested to the microsecond without the clock
    // moving on.
    const int64_t nNow = GetTimeMicroseconds();
    state.nStallStart = nNow - BLOCK_STALLING_TIMEOUT;
    EXPECT_FALSE(CheckDownloadTimeouts(node.get(), state, nNow)) << "exactly 2 s";
    // One microsecond past the limit is enough, as the comparison is strict.
    state.nStallStart = nNow - BLOCK_STALLING_TIMEOUT - 1;
    {
        LogCapture log;
        EXPECT_TRUE(CheckDownloadTimeouts(node.get(), state, nNow));
        EXPECT_NE(std::string::npos, log.TakeLog().find("is stalling block download, disconnecting"));
    }
    EXPECT_TRUE(node->fDisconnect);

    // A second peer, because the first is already flagged for disconnection.
    std::unique_ptr<CNode> slow = NewPeer(false, "1.2.3.9");
    CBlockIndex* p = AddHeader(pgenesis);
    MarkBlockAsRequested(slow->GetId(), p->GetBlockHash(), p);
    CPeerState& slowState = State(*slow);
    const int64_t nTimeout = BlockDownloadTimeout(Params().TargetSpacing(), 0);
    // Moves the only request back in time instead of waiting. An age equal to the timeout is still
    // accepted, and one microsecond more is not.
    slowState.listInFlight.front().nRequestTime = nNow - nTimeout;
    EXPECT_FALSE(CheckDownloadTimeouts(slow.get(), slowState, nNow));
    slowState.listInFlight.front().nRequestTime = nNow - nTimeout - 1;
    LogCapture log;
    EXPECT_TRUE(CheckDownloadTimeouts(slow.get(), slowState, nNow));
    EXPECT_NE(std::string::npos, log.TakeLog().find("Timeout downloading block " + p->GetBlockHash().ToString()));
}

TEST_F(BlockDownloadTest, FinalisingAPeerFreesItsRequests)
{
    std::unique_ptr<CNode> node = NewPeer(false);
    std::vector<uint256> vHashes;
    {
        LOCK(cs_main);
        CBlockIndex* ptip = AddHeaders(pgenesis, 3);
        for (CBlockIndex* p = ptip; p != pgenesis; p = p->pprev) {
            MarkBlockAsRequested(node->GetId(), p->GetBlockHash(), p);
            // The walk runs from the tip down, so vHashes[0] is the block at height 3.
            vHashes.push_back(p->GetBlockHash());
        }
        EXPECT_EQ(3, nValidatedInFlight);
        // A block arriving ends the request and any stall.
        State(*node).nStallStart = 1;
        MarkBlockAsReceivedByPeer(vHashes[0]);
        EXPECT_EQ(2, State(*node).nInFlight);
        EXPECT_EQ(0, State(*node).nStallStart);
    }
    // Destroying the node is what finalises it. Two of the three requests are still open at this
    // point and must disappear with it.
    node.reset();
    LOCK(cs_main);
    EXPECT_EQ(0, nValidatedInFlight);
    EXPECT_TRUE(mapInFlightBlocks.empty());
}

TEST_F(BlockDownloadTest, SendStepRequestsBlocksFromFetchCandidatesOnly)
{
    std::unique_ptr<CNode> candidate = HandshakenPeer(false, "1.2.3.4");
    std::unique_ptr<CNode> client = HandshakenPeer(false, "1.2.3.5");
    // Set after the handshake, so the two peers differ in nothing else but their address.
    client->fClient = true;
    {
        LOCK(cs_main);
        CBlockIndex* ptip = AddHeaders(pgenesis, 20);
        NoteBlockAnnouncement(candidate->GetId(), ptip->GetBlockHash());
        NoteBlockAnnouncement(client->GetId(), ptip->GetBlockHash());
    }
    SendMessages(candidate.get(), false);
    SendMessages(client.get(), false);
    size_t nRequested = 0;
    // Not const, because reading the count consumes the payload.
    for (SentMessage& msg : TakeSent(*candidate)) {
        // The payload starts with the number of entries, so this adds up requested blocks and not
        // messages. Of the 20 announced, 16 are asked for, the limit for one peer.
        if (msg.strCommand == "getdata")
            nRequested += ReadCompactSize(msg.payload);
    }
    EXPECT_EQ(16u, nRequested);
    for (const SentMessage& msg : TakeSent(*client))
        EXPECT_NE("getdata", msg.strCommand);
}

// The first peer asked had nothing; a peer that reported more blocks than we have is
// asked too, dialled or not, while one that reported none is not (our header is old).
TEST_F(BlockDownloadTest, TheInitialGetblocksGoesToEveryPeerThatReportedMoreBlocks)
{
    const auto Peer = [this](bool fInbound, const char* pszAddr, int nHeight) {
        std::unique_ptr<CNode> node = HandshakenPeer(fInbound, pszAddr);
        // Must be set before SendMessages, which decides from it whether to send getblocks.
        node->nStartingHeight = nHeight;
        SendMessages(node.get(), false);
        return node;
    };
    const auto AskedForBlocks = [](CNode& node) {
        // Takes the sent messages away from the node, so each call judges only what was sent since
        // the last one. Exactly one getblocks counts; two would fail as well.
        const std::vector<std::string> vCommands = Commands(TakeSent(node));
        return std::count(vCommands.begin(), vCommands.end(), "getblocks") == 1;
    };
    // The order of the peers matters: this one is asked although it reports height 0, because
    // nobody was asked before. The last peer reports the same height, but comes too late for that.
    std::unique_ptr<CNode> empty = Peer(true, "1.2.3.4", 0);
    EXPECT_TRUE(AskedForBlocks(*empty)) << "no preferred source yet: any full node is asked";
    std::unique_ptr<CNode> dialled = Peer(false, "1.2.3.5", 250);
    EXPECT_TRUE(AskedForBlocks(*dialled));
    std::unique_ptr<CNode> inboundAhead = Peer(true, "1.2.3.6", 90);
    EXPECT_TRUE(AskedForBlocks(*inboundAhead)) << "not a fetch candidate, but ahead of us";
    std::unique_ptr<CNode> dialledLevel = Peer(false, "1.2.3.7", 0);
    EXPECT_FALSE(AskedForBlocks(*dialledLevel));
    SendMessages(dialled.get(), false);
    EXPECT_FALSE(AskedForBlocks(*dialled)) << "once per peer";
}

// --- the getdata service -------------------------------------------------------------------

class GetDataTest : public BlockDownloadTest
{
protected:
    void TearDown() override
    {
        {
            LOCK(cs_mapRelay);
            // The relay map and its expiry list are shared by the whole process and describe the
            // same entries, so they are emptied together under one lock.
            mapRelay.clear();
            vRelayExpiration.clear();
        }
        BlockDownloadTest::TearDown();
    }

    // Stores just the hash as the payload instead of a real transaction, which is enough for tests
    // that look at the command and not at the content. An entry already present for the same
    // inventory is kept.
    static void Relay(const CInv& inv)
    {
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ss << inv.hash;
        LOCK(cs_mapRelay);
        mapRelay.emplace(inv, ss);
    }
};

TEST_F(GetDataTest, ABlockThenTenTransactionsTakeTwoCalls)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    node->vRecvGetData.push_back(CInv(MSG_BLOCK, GetRandUint256())); // a block we do not know: nothing to send
    for (int n = 0; n < 10; n++) {
        const CInv inv(1, GetRandUint256());
        Relay(inv);
        node->vRecvGetData.push_back(inv);
    }
    node->vRecvGetData.push_back(CInv(MSG_TX, GetRandUint256())); // neither relayed nor pooled
    node->vRecvGetData.push_back(CInv(MSG_SPORK, GetRandUint256())); // a spork, its subsystem not built
    node->vRecvGetData.push_back(CInv(20, GetRandUint256())); // not a known type

    // The queue holds 1 + 10 + 3 = 14 entries. The block ends the first call even though nothing
    // could be sent for it, which leaves 13.
    ProcessGetData(node.get());
    EXPECT_EQ(13u, node->vRecvGetData.size()) << "one block per call";
    // No block is left in the queue, so a single call gets through all the rest.
    ProcessGetData(node.get());
    EXPECT_TRUE(node->vRecvGetData.empty());
    std::vector<SentMessage> vSent = TakeSent(*node);
    const std::vector<std::string> vCommands = Commands(vSent);
    ASSERT_EQ(11u, vCommands.size());
    EXPECT_EQ(std::vector<std::string>(10, "tx"), std::vector<std::string>(vCommands.begin(), vCommands.begin() + 10));
    // The misses are gathered and reported in one message, after the transactions that were found.
    EXPECT_EQ("notfound", vCommands[10]);
    std::vector<CInv> vNotFound;
    // Reading takes the bytes out of the payload, so it can be done only once.
    vSent[10].payload >> vNotFound;
    ASSERT_EQ(2u, vNotFound.size()) << "the unknown transaction and the spork; nothing for type 20";
    EXPECT_EQ(1, vNotFound[0].type);
    EXPECT_EQ(6, vNotFound[1].type);
}

TEST_F(GetDataTest, SideChainBlocksOnlyAboveTheReorganisationDepth)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    const int nDepth = Params().MaxReorganizationDepth();
    CBlockIndex* pside;
    {
        LOCK(cs_main);
        pside = AddHeaders(pgenesis, 1);
        // Raised to full validity so that the depth of the fork is the only ground for refusing
        // it.
        pside->RaiseValidity(BLOCK_VALID_SCRIPTS);
        // The tip is at nDepth + 1 and the side block at 1, so the difference is exactly nDepth,
        // the first value that is refused.
        Activate(AddBlocks(pgenesis, nDepth + 1));
        pindexBestHeader = chainActive.Tip();
    }
    // Height 1 against a tip at nDepth + 1: exactly the depth, refused without "notfound".
    {
        LogCapture log;
        node->vRecvGetData.push_back(CInv(MSG_BLOCK, pside->GetBlockHash()));
        ProcessGetData(node.get());
        EXPECT_NE(std::string::npos, log.TakeLog().find("ignoring request from peer=" + std::to_string(node->GetId()) +
                                                        " for old block that isn't in the main chain"));
    }
    EXPECT_TRUE(TakeSent(*node).empty());
    {
        LOCK(cs_main);
        // With the tip at nDepth the difference is nDepth - 1, which is within the limit.
        Activate(chainActive.Tip()->pprev); // one shallower
    }
    LogCapture log;
    node->vRecvGetData.push_back(CInv(MSG_BLOCK, pside->GetBlockHash()));
    ProcessGetData(node.get());
    // Checks only that the refusal is gone and the entry was used up, not that a block was sent.
    EXPECT_EQ(std::string::npos, log.TakeLog().find("ignoring request"));
    EXPECT_TRUE(node->vRecvGetData.empty());
}

TEST_F(GetDataTest, FullSendBufferLeavesTheQueueAlone)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    const CInv inv(1, GetRandUint256());
    Relay(inv);
    node->vRecvGetData.push_back(inv);
    {
        LOCK(node->cs_vSend);
        // Sets the counter to the limit without queueing any data, which is enough to make the
        // buffer count as full.
        node->nSendSize = SendBufferSize();
    }
    ProcessGetData(node.get());
    // The transaction could have been served from the relay map, so only the full buffer explains
    // why it is still queued.
    EXPECT_EQ(1u, node->vRecvGetData.size());
    // ProcessMessages serves the queue first and reads no message while it is not empty.
    {
        LOCK(node->cs_vRecvMsg);
        const std::vector<char> frame = Frame("ping", std::vector<char>(8, 1));
        ASSERT_TRUE(node->ReceiveMsgBytes(frame.data(), frame.size()));
        EXPECT_TRUE(ProcessMessages(node.get()));
        // The complete ping is still waiting, because the unanswered request comes before it.
        EXPECT_EQ(1u, node->vRecvMsg.size());
    }
}

TEST_F(GetDataTest, UnreadableBlockOfOursTakesTheFatalErrorPath)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    CBlockIndex* pblock;
    {
        LOCK(cs_main);
        pblock = AddBlocks(pgenesis, 1); // data recorded at a position no file holds
        Activate(pblock);
    }
    node->vRecvGetData.push_back(CInv(MSG_BLOCK, pblock->GetBlockHash()));
    // Catches what the fatal error path prints, to keep it out of the test output.
    CaptureStdout([&] { ProcessGetData(node.get()); });
    EXPECT_TRUE(fStopRequested);
    // The entry stays, as the call ends at the error before it removes anything from the queue.
    EXPECT_EQ(1u, node->vRecvGetData.size());
}

TEST_F(GetDataTest, AlreadyHaveOfTypesWithoutAStore)
{
    LOCK(cs_main);
    // Answering that we have an item keeps us from requesting it, which suits types we could not
    // store.
    for (int nType : {0, 3, 8, 13, 18, 19, 20, 4, 6, 14})
        EXPECT_TRUE(AlreadyHave(CInv(nType, GetRandUint256()))) << nType;
    // The counterpart: an unknown block is still wanted, so the answer is not simply true for any
    // type.
    EXPECT_FALSE(AlreadyHave(CInv(MSG_BLOCK, GetRandUint256())));
}

} // namespace
