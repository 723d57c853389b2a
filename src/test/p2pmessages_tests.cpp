/*
 * Drives peer message handling from raw bytes to replies, scores, bans and the send step. A test
 * makes a peer with NewPeer, which has sent no "version", or with HandshakenPeer, feeds it frames
 * through Receive or a command and payload through ReceiveMessage, and then reads the effects:
 * TakeSent drains the replies, Score gives the penalty and LogCapture holds the log. Punishment
 * takes two steps, since scoring only marks a ban as pending and SendMessages carries it out. The
 * receive queue is used under cs_vRecvMsg, and scores and orphans under cs_main.
 */
#include "bloom.h"
#include "misbehaviour.h"
#include "script/script.h"
#include "test/p2pmessagetestutil.h"
#include "random.h"
#include "test/util/outputcapture.h"
#include "timedata.h"
#include "util.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using MessageFramingTest = MessageHandlingTest;

// --- framing ----------------------------------------------------------------------------

TEST_F(MessageFramingTest, WrongMagicIsFalseAndTheMessageIsGone)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    std::vector<char> frame = Frame("ping", std::vector<char>(8, 1));
    // The magic is the first field of the frame, and XOR with a nonzero value is sure to change
    // it, whichever network's magic is in use.
    frame[0] ^= 0x55;
    LogCapture log;
    EXPECT_FALSE(Receive(*node, frame));
    EXPECT_NE(std::string::npos, log.TakeLog().find("PROCESSMESSAGE: INVALID MESSAGESTART ping peer="));
    LOCK(node->cs_vRecvMsg);
    EXPECT_TRUE(node->vRecvMsg.empty());
}

// A bad checksum or an invalid header costs only that message: logged, dropped, and the
// next one is handled in the same call; no score, no disconnection.
TEST_F(MessageFramingTest, BadChecksumsAndHeadersDropTheMessageAndGoOn)
{
    std::vector<char> vBadChecksum = Frame("ping", std::vector<char>(8, 1));
    // The payload ends the frame, so this alters a byte that the checksum in the header covers
    // while the header itself stays valid.
    vBadChecksum.back() ^= 1;
    std::vector<char> vBadHeader = Frame("ping", std::vector<char>(8, 3));
    // Four magic bytes come first, so index 5 is the second letter of "ping". The checksum covers
    // the payload alone and still matches, which leaves the command as the one error.
    vBadHeader[5] = 0x01; // a command byte that is not printable
    const struct {
        const char* pszName;
        std::vector<char> vBad;
        const char* pszLine;
    } cases[] = {
        {"checksum", vBadChecksum, "ProcessMessages(ping, 8 bytes): CHECKSUM ERROR nChecksum="},
        {"header", vBadHeader, "PROCESSMESSAGE: ERRORS IN HEADER p"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CNode> node = HandshakenPeer();
        std::vector<char> vBytes = c.vBad;
        // Two bad copies and then a good ping arrive in one buffer. Two log lines and one "pong"
        // then show that handling went on after each bad message and not just after the first.
        vBytes.insert(vBytes.end(), c.vBad.begin(), c.vBad.end());
        const std::vector<char> vGood = Frame("ping", std::vector<char>(8, 2));
        vBytes.insert(vBytes.end(), vGood.begin(), vGood.end());
        LogCapture log;
        EXPECT_TRUE(Receive(*node, vBytes)) << c.pszName;
        const std::string strLog = log.TakeLog();
        size_t nLines = 0;
        for (size_t pos = strLog.find(c.pszLine); pos != std::string::npos; pos = strLog.find(c.pszLine, pos + 1))
            nLines++;
        EXPECT_EQ(2u, nLines) << c.pszName << ": " << strLog;
        EXPECT_FALSE(node->fDisconnect) << c.pszName;
        EXPECT_EQ(0, Score(*node)) << c.pszName;
        const std::vector<SentMessage> vSent = TakeSent(*node);
        ASSERT_EQ(std::vector<std::string>{"pong"}, Commands(vSent)) << c.pszName << ": the good ping is answered";
        LOCK(node->cs_vRecvMsg);
        EXPECT_TRUE(node->vRecvMsg.empty()) << c.pszName;
    }
}

TEST_F(MessageFramingTest, ZeroLengthPayloadHasTheEmptyStringsChecksum)
{
    // The "version" must come first, since a command before it is scored. The "verack" then goes
    // through real framing with no payload, and the receive version shows that it was accepted and
    // handled.
    std::unique_ptr<CNode> node = NewPeer();
    ASSERT_TRUE(ReceiveMessage(*node, "version", VersionPayload()));
    EXPECT_TRUE(Receive(*node, Frame("verack", {})));
    EXPECT_FALSE(node->fDisconnect);
    LOCK(node->cs_vRecvMsg);
    EXPECT_EQ(NETWORK_PROTOCOL_VERSION, node->nRecvVersion);
}

TEST_F(MessageFramingTest, CommandBeforeVersionScoresOne)
{
    std::unique_ptr<CNode> node = NewPeer();
    LogCapture log;
    // The handler's failure is logged and scored, yet the return value stays true: false is kept
    // for a broken stream such as wrong magic.
    EXPECT_TRUE(Receive(*node, Frame("ping", std::vector<char>(8, 1))));
    EXPECT_NE(std::string::npos, log.TakeLog().find("ProcessMessage(ping, 8 bytes) FAILED peer="));
    EXPECT_EQ(1, Score(*node));
}

TEST_F(MessageFramingTest, ShortPayloadIsAnsweredWithRejectAndNotScored)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    LogCapture log;
    // The handler reads an 8-byte nonce from 4 bytes. The frame is well formed, so the error
    // arises in the handler's read and not in the framing checks.
    EXPECT_TRUE(Receive(*node, Frame("ping", std::vector<char>(4, 1))));
    const std::string strLog = log.TakeLog();
    EXPECT_NE(std::string::npos, strLog.find("normally caused by a message being shorter than its stated length"));
    EXPECT_NE(std::string::npos, strLog.find("ProcessMessage(ping, 4 bytes) FAILED"));
    const std::vector<SentMessage> vSent = TakeSent(*node);
    ASSERT_EQ(1u, vSent.size());
    EXPECT_EQ("reject", vSent[0].strCommand);
    // Reading consumes a stream and vSent is const, so the fields are read from a copy. The order
    // is fixed: the refused command, the code, then the reason.
    CDataStream ss = vSent[0].payload;
    std::string strCommand, strReason;
    unsigned char code;
    ss >> strCommand >> code >> strReason;
    EXPECT_EQ("ping", strCommand);
    EXPECT_EQ(REJECT_MALFORMED, code);
    EXPECT_EQ("error parsing message", strReason);
    EXPECT_EQ(0, Score(*node));
}

// One limit for every command, checked as soon as the header is in; a message within it
// is read, and its handler refuses what is too long for the command (below).
TEST_F(MessageFramingTest, TheGeneralLimitDisconnectsAsSoonAsTheHeaderIsIn)
{
    struct Case {
        const char* pszCommand;
        uint32_t nSize;
        bool fAccepted;
    };
    // The 30 and 36 are the wire sizes of an address with its time and of an inventory entry, so
    // the first row announces 5 + 1100 * 30 = 33005 bytes. Rows over a command's own limit still
    // pass here; the limit itself is accepted and one byte more is refused.
    const Case cases[] = {
        {"addr", 5 + 1100 * 30, true},
        {"getdata", 5 + 50001 * 36, true},
        {"block", 2000001, true},
        {"mnb", MAX_PROTOCOL_MESSAGE_LENGTH, true},
        {"inv", MAX_PROTOCOL_MESSAGE_LENGTH + 1, false},
        {"mnb", 32 * 1024 * 1024 + 1, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CNode> node = NewPeer();
        const std::vector<char> header = HeaderOnly(c.pszCommand, c.nSize);
        // ReceiveMsgBytes works on the receive queue and is called with its lock held. Only the
        // header is fed, so a false result cannot depend on any payload.
        LOCK(node->cs_vRecvMsg);
        EXPECT_EQ(c.fAccepted, node->ReceiveMsgBytes(header.data(), header.size())) << c.pszCommand << " " << c.nSize;
    }
}

TEST_F(MessageFramingTest, DropMessagesTestOfOneDropsEveryMessage)
{
    // The option drops one message in n at random, so 1 leaves nothing to chance. The "version"
    // never reaches its handler, and nVersion stays 0.
    ParseArgs({"-dropmessagestest=1"});
    std::unique_ptr<CNode> node = NewPeer();
    LogCapture log;
    EXPECT_TRUE(ReceiveMessage(*node, "version", VersionPayload()));
    EXPECT_NE(std::string::npos, log.TakeLog().find("dropmessagestest DROPPING RECV MESSAGE"));
    EXPECT_EQ(0, node->nVersion);
}

TEST_F(MessageFramingTest, UnclaimedCommandsReachTheHandOffAndAreTrue)
{
    // Notes the commands handed over, in order, and claims nothing itself: both queries answer
    // false.
    struct Recorder : CMessageHandoff {
        std::vector<std::string> vCommands;
        void ProcessMessage(CNode*, const std::string& strCommand, CDataStream&) override
        {
            vCommands.push_back(strCommand);
        }
        bool AlreadyHave(const CInv&) override { return false; }
        bool ProcessGetData(CNode*, const CInv&) override { return false; }
    } recorder;
    SetMessageHandoff(HandoffSlot::Sync, &recorder);
    // The peer has to be outbound, because "getaddr" from an inbound peer is answered by the
    // address code and would not reach the hand-off.
    std::unique_ptr<CNode> outbound = HandshakenPeer(false);
    EXPECT_TRUE(Receive(*outbound, Frame("getaddr", {})));
    EXPECT_TRUE(Receive(*outbound, Frame("headers", {})));
    EXPECT_TRUE(Receive(*outbound, Frame("dsa", {})));
    EXPECT_EQ((std::vector<std::string>{"getaddr", "headers", "dsa"}), recorder.vCommands);
    EXPECT_EQ(0, Score(*outbound));
}

// --- version -----------------------------------------------------------------------------

TEST_F(MessageHandlingTest, VersionPayloadLengths)
{
    // nOptional is how many optional trailing fields the payload carries. A missing field leaves
    // its default: relay on, an empty sub-version and height -1. From the rows, the second brings
    // the sub-version, the third the height and the fourth the relay flag.
    struct Case {
        int nOptional;
        bool fRelay;
        std::string strSubVer;
        int nHeight;
    };
    const Case cases[] = {
        {0, true, "", -1},
        {1, true, "", -1},
        {2, true, "/test:1.0/", -1},
        {3, true, "/test:1.0/", 7},
        {4, false, "/test:1.0/", 7},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CNode> node = NewPeer();
        EXPECT_TRUE(ReceiveMessage(*node, "version", VersionPayload(NETWORK_PROTOCOL_VERSION, c.nOptional)));
        EXPECT_EQ(NETWORK_PROTOCOL_VERSION, node->nVersion) << c.nOptional;
        EXPECT_EQ(c.fRelay, node->fRelayTxes) << c.nOptional;
        EXPECT_EQ(c.nHeight, node->nStartingHeight) << c.nOptional;
        {
            LOCK(node->cs_subVer);
            EXPECT_EQ(c.strSubVer, node->strSubVer) << c.nOptional;
        }
        // Already set by "version" alone; no "verack" has been received at this point.
        EXPECT_TRUE(node->fSuccessfullyConnected);
        const std::vector<std::string> vCommands = Commands(TakeSent(*node));
        // Inbound: our "version" goes first, then the spork request, then "verack".
        EXPECT_EQ((std::vector<std::string>{"version", "getsporks", "verack"}), vCommands) << c.nOptional;
    }
}

// Every "version" samples the network time, an inbound peer's as an outbound one's.
// The process-wide offsets count each address once for the process's life, so each run
// of the test takes two addresses no earlier run gave.
TEST_F(MessageHandlingTest, EveryVersionGivesATimeSample)
{
    static int nRun = 0;
    ++nRun;
    const size_t nBefore = GetTimeOffsets().KnownSources();
    std::unique_ptr<CNode> inbound = HandshakenPeer(true, ("9.8." + std::to_string(nRun) + ".6").c_str());
    EXPECT_EQ(nBefore + 1, GetTimeOffsets().KnownSources());
    std::unique_ptr<CNode> outbound = HandshakenPeer(false, ("9.8." + std::to_string(nRun) + ".5").c_str());
    EXPECT_EQ(nBefore + 2, GetTimeOffsets().KnownSources());
}

TEST_F(MessageHandlingTest, VersionThatCannotBeReadDisconnectsAndCommitsNothing)
{
    // Cut into the receiver address, and a sub-version of 257 bytes.
    std::vector<CDataStream> vBad;
    CDataStream cut = VersionPayload(NETWORK_PROTOCOL_VERSION, 0);
    // Version, services and time take 4 + 8 + 8 = 20 bytes and the receiver address the next 26,
    // up to 46. Thirty bytes therefore end ten bytes into the address.
    cut.resize(30);
    vBad.push_back(cut);
    vBad.push_back(VersionPayload(NETWORK_PROTOCOL_VERSION, 3, 42, std::string(257, 'a')));
    for (const CDataStream& ss : vBad) {
        std::unique_ptr<CNode> node = NewPeer();
        EXPECT_TRUE(ReceiveMessage(*node, "version", ss));
        EXPECT_TRUE(node->fDisconnect);
        // The version number itself could be read in both payloads, so 0 shows that nothing is
        // stored on the peer until the whole message has been read.
        EXPECT_EQ(0, node->nVersion);
        EXPECT_EQ((std::vector<std::string>{"reject"}), Commands(TakeSent(*node)));
    }
}

TEST_F(MessageHandlingTest, VersionRefusals)
{
    {
        // Obsolete: refused before the optional fields are read.
        std::unique_ptr<CNode> node = NewPeer();
        EXPECT_TRUE(ReceiveMessage(*node, "version", VersionPayload(70913)));
        EXPECT_TRUE(node->fDisconnect);
        EXPECT_EQ((std::vector<std::string>{"reject"}), Commands(TakeSent(*node)));
        EXPECT_EQ(-1, node->nStartingHeight);
    }
    {
        // Our own nonce: a connection to ourselves, left without "version" or "verack".
        std::unique_ptr<CNode> node = NewPeer();
        // Must equal the nonce in the payload below, and is put back to 0 afterwards so that the
        // peers made later are not taken for ourselves.
        nLocalHostNonce = 0x1234567890;
        EXPECT_TRUE(ReceiveMessage(*node, "version", VersionPayload(NETWORK_PROTOCOL_VERSION, 5, 0x1234567890)));
        EXPECT_TRUE(node->fDisconnect);
        EXPECT_TRUE(TakeSent(*node).empty());
        nLocalHostNonce = 0;
    }
    {
        // A second "version": duplicate, score 1.
        std::unique_ptr<CNode> node = HandshakenPeer();
        EXPECT_TRUE(ReceiveMessage(*node, "version", VersionPayload()));
        // The handshake's own replies are already drained, so the single "reject" belongs to the
        // duplicate. The peer is scored, not refused outright.
        EXPECT_EQ(1, Score(*node));
        EXPECT_EQ((std::vector<std::string>{"reject"}), Commands(TakeSent(*node)));
    }
}

TEST_F(MessageHandlingTest, EitherDirectionKeepsThePeersTimeOffset)
{
    std::unique_ptr<CNode> inbound = NewPeer(true, "1.2.3.4");
    std::unique_ptr<CNode> outbound = NewPeer(false, "1.2.3.5");
    ASSERT_TRUE(ReceiveMessage(*inbound, "version", VersionPayload()));
    ASSERT_TRUE(ReceiveMessage(*outbound, "version", VersionPayload()));
    // 1600000000 is the time that VersionPayload states. The offset is the peer's time minus ours:
    // with our clock at 1600000100 it would be -100. The tolerance of 2 seconds allows for the
    // clock moving on between the message and this line.
    const int64_t nExpected = 1600000000 - GetTimeOrMock();
    EXPECT_NEAR(double(nExpected), double(inbound->nTimeOffset), 2);
    EXPECT_NEAR(double(nExpected), double(outbound->nTimeOffset), 2);
    // Outbound: no "version" of ours (sent at connect), the spork request, "verack", "getaddr".
    EXPECT_EQ((std::vector<std::string>{"getsporks", "verack", "getaddr"}), Commands(TakeSent(*outbound)));
    EXPECT_TRUE(outbound->fGetAddr);
}

// --- addr and getaddr ----------------------------------------------------------------------

CDataStream AddrPayload(size_t nCount, uint32_t nTime)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    // The count and then the entries form the wire layout of a vector, so the handler reads back
    // exactly nCount addresses.
    WriteCompactSize(ss, nCount);
    for (size_t n = 0; n < nCount; n++) {
        // Each in a /16 of its own, so that the address manager's buckets take them all.
        CAddress addr(CService(CNetAddr(std::to_string(20 + n / 250) + "." + std::to_string(n % 250) + ".1.1"), 37020),
                      NODE_NETWORK);
        addr.nTime = nTime;
        ss << addr;
    }
    return ss;
}

TEST_F(MessageHandlingTest, AddrOfAThousandIsStoredAndMoreAreScored)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    const int nBefore = GetAddrMan().size(); // the handshake's own address
    // An hour old, so the addresses count as recent and are not passed over for their age.
    const uint32_t nTime = GetAdjustedTime() - 3600;
    // One above the limit of 1000. The refusal costs 20 and applies to the whole message: the size
    // check further down shows that not even the first thousand were stored.
    EXPECT_TRUE(ReceiveMessage(*node, "addr", AddrPayload(1001, nTime)));
    EXPECT_EQ(20, Score(*node));
    EXPECT_TRUE(ReceiveMessage(*node, "addr", AddrPayload(1100, nTime))) << "read whole, then refused";
    EXPECT_EQ(40, Score(*node));
    EXPECT_EQ(nBefore, GetAddrMan().size());

    EXPECT_TRUE(ReceiveMessage(*node, "addr", AddrPayload(1000, nTime)));
    EXPECT_EQ(40, Score(*node));
    EXPECT_GT(GetAddrMan().size(), 800) << "the thousand, but for those that meet in a bucket slot";
}

TEST_F(MessageHandlingTest, GetAddrIsAnsweredEveryTimeButOnlyToInbound)
{
    std::unique_ptr<CNode> source = HandshakenPeer();
    // Fills the address manager through another peer, since an empty one would give "getaddr"
    // nothing to answer with.
    ASSERT_TRUE(ReceiveMessage(*source, "addr", AddrPayload(200, GetAdjustedTime() - 3600)));

    std::unique_ptr<CNode> outbound = HandshakenPeer(false, "1.2.3.6");
    EXPECT_TRUE(Receive(*outbound, Frame("getaddr", {})));
    EXPECT_TRUE(outbound->vAddrToSend.empty());

    std::unique_ptr<CNode> inbound = HandshakenPeer(true, "1.2.3.7");
    EXPECT_TRUE(Receive(*inbound, Frame("getaddr", {})));
    // The answer is queued on the peer and not sent at once; the send step delivers it on a
    // trickle pass. That is why the test looks at vAddrToSend and not at TakeSent.
    const size_t nFirst = inbound->vAddrToSend.size();
    EXPECT_GT(nFirst, 0u);
    // Cleared so that the second answer is counted by itself. Nothing was added to the address
    // manager in between, so a sample of the same size is expected.
    inbound->vAddrToSend.clear();
    EXPECT_TRUE(Receive(*inbound, Frame("getaddr", {})));
    EXPECT_EQ(nFirst, inbound->vAddrToSend.size()) << "a repeated getaddr gets a sample too";
}

// --- ping and pong -------------------------------------------------------------------------

TEST_F(MessageHandlingTest, PingIsAnsweredOnlyAbove60000)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    CDataStream ping(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ping << uint64_t(99);
    EXPECT_TRUE(ReceiveMessage(*node, "ping", ping));
    const std::vector<SentMessage> vSent = TakeSent(*node);
    ASSERT_EQ(1u, vSent.size());
    EXPECT_EQ("pong", vSent[0].strCommand);
    CDataStream pong = vSent[0].payload;
    uint64_t nonce;
    pong >> nonce;
    EXPECT_EQ(99u, nonce);

    // Lowering the version on a connected peer stands in for an old client. 60000 itself is on the
    // silent side, so the first version to get a "pong" is 60001.
    node->nVersion = 60000;
    EXPECT_TRUE(ReceiveMessage(*node, "ping", ping));
    EXPECT_TRUE(TakeSent(*node).empty());
}

TEST_F(MessageHandlingTest, PongCases)
{
    struct Case {
        const char* pszName;
        std::vector<char> vPayload;
        int64_t nElapsed; // arrival minus send time
        bool fCleared;
        int64_t nPingTime;
        const char* pszProblem;
    };
    // Copies the eight bytes of n as they lie in memory, which on a little-endian host is the
    // order the wire uses.
    auto nonce = [](uint64_t n) {
        std::vector<char> v(8);
        std::memcpy(v.data(), &n, 8);
        return v;
    };
    // An unusable answer, short or zero, ends the wait without a measured time. A mismatch keeps
    // nonce 77, so the right "pong" can still arrive. An elapsed time of 0 is no valid
    // measurement: the wait ends and the ping time stays 0.
    const Case cases[] = {
        {"match", nonce(77), 5000, true, 5000, nullptr},
        {"short", std::vector<char>(4, 0), 5000, true, 0, "Short payload"},
        {"zero", nonce(0), 5000, true, 0, "Nonce zero"},
        {"mismatch", nonce(78), 5000, false, 0, "Nonce mismatch"},
        {"same time", nonce(77), 0, true, 0, "Timing mishap"},
    };
    SetLogCategories({"net"});
    for (const Case& c : cases) {
        std::unique_ptr<CNode> node = HandshakenPeer();
        // Sets up an outstanding ping by hand, so the nonce and the start time are known exactly.
        node->nPingNonceSent = 77;
        const int64_t nSent = GetTimeMicroseconds() + 60 * 1000000LL;
        node->nPingUsecStart = nSent;
        LogCapture log;
        std::vector<char> frame = Frame("pong", c.vPayload);
        {
            LOCK(node->cs_vRecvMsg);
            ASSERT_TRUE(node->ReceiveMsgBytes(frame.data(), frame.size()));
            // Replaces the arrival time between receiving and processing, which is why the test
            // does not use Receive. The handler takes the ping time from this stamp: nSent + 5000
            // less nSent gives 5000 microseconds, however slow the machine is.
            node->vRecvMsg.back().nTime = nSent + c.nElapsed;
            EXPECT_TRUE(ProcessMessages(node.get()));
        }
        EXPECT_EQ(c.fCleared ? 0u : 77u, node->nPingNonceSent.load()) << c.pszName;
        EXPECT_EQ(c.nPingTime, node->nPingUsecTime.load()) << c.pszName;
        const std::string strLog = log.TakeLog();
        if (c.pszProblem)
            EXPECT_NE(std::string::npos, strLog.find(c.pszProblem)) << c.pszName;
        else
            EXPECT_EQ(std::string::npos, strLog.find("pong peer=")) << c.pszName;
    }
}

// --- bloom filters -------------------------------------------------------------------------

CDataStream FilterLoadPayload(size_t nBytes, unsigned int nHashFuncs = 10)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    // In wire order: the filter bytes, the number of hash functions, the tweak and the flags. The
    // size and the hash count are the two values with limits, so they are the parameters.
    ss << std::vector<unsigned char>(nBytes, 0x5a) << uint32_t(nHashFuncs) << uint32_t(0) << uint8_t(0);
    return ss;
}

CDataStream ElementPayload(size_t nBytes)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << std::vector<unsigned char>(nBytes, 0x33);
    return ss;
}

TEST_F(MessageHandlingTest, FilterLimits)
{
    nLocalServices = NODE_NETWORK | NODE_BLOOM;
    struct Case {
        const char* pszCommand;
        CDataStream payload;
        bool fWithFilter;
        int nScore;
    };
    // The rows stand on both sides of each limit: 36000 bytes pass and 36001 do not, 51 hash
    // functions are too many, and an element may have MAX_SCRIPT_ELEMENT_SIZE bytes but not one
    // more. The last row has a valid element and fails for want of a filter.
    const Case cases[] = {
        {"filterload", FilterLoadPayload(36000), true, 0},
        {"filterload", FilterLoadPayload(36001), true, 100},
        {"filterload", FilterLoadPayload(100, 51), true, 100},
        {"filteradd", ElementPayload(MAX_SCRIPT_ELEMENT_SIZE), true, 0},
        {"filteradd", ElementPayload(MAX_SCRIPT_ELEMENT_SIZE + 1), true, 100},
        {"filteradd", ElementPayload(10), false, 100},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CNode> node = HandshakenPeer();
        // Starts from false so that a handler which turns relaying on can be told from one that
        // leaves it alone.
        node->fRelayTxes = false;
        // A new peer already has a filter, so the case without one has to remove it, under the
        // lock that guards it.
        if (!c.fWithFilter) {
            LOCK(node->cs_filter);
            node->pfilter.reset();
        }
        EXPECT_TRUE(ReceiveMessage(*node, c.pszCommand, c.payload));
        EXPECT_EQ(c.nScore, Score(*node)) << c.pszCommand << " " << c.payload.size();
        // filterload sets the relay flag even when refused; filteradd never does.
        EXPECT_EQ(std::string(c.pszCommand) == "filterload", node->fRelayTxes.load()) << c.pszCommand;
    }
}

TEST_F(MessageHandlingTest, BloomMessagesWithoutTheBloomServiceScoreAHundred)
{
    nLocalServices = NODE_NETWORK;
    for (const char* pszCommand : {"filterload", "filteradd", "filterclear"}) {
        std::unique_ptr<CNode> node = HandshakenPeer();
        LogCapture log;
        // The payload is within the limits that FilterLimits checks, so the score of 100 comes
        // from the missing service bit. The same bytes serve for all three commands.
        EXPECT_TRUE(ReceiveMessage(*node, pszCommand, FilterLoadPayload(10)));
        EXPECT_NE(std::string::npos, log.TakeLog().find(std::string("bloom message=") + pszCommand));
        EXPECT_EQ(100, Score(*node)) << pszCommand;
    }
    nLocalServices = NODE_NETWORK;
}

// --- misbehaviour and bans -------------------------------------------------------------------

TEST_F(MessageHandlingTest, MisbehaviourTable)
{
    struct Case {
        const char* pszBanScore;
        std::vector<int> vPenalties;
        int nFinal;
        int nThresholdLines;
        const char* pszLine;
    };
    // The first row runs 0, 50, 99, 100 and crosses the default threshold of 100 with its last
    // penalty. The second goes 99, 200, 220: the step to 200 crosses, and 220 is logged as an
    // ordinary score. In the last row the sum would overflow an int and stops at 2147483647.
    const Case cases[] = {
        {nullptr, {0, 50, 49, 1}, 100, 1, "Misbehaving: 1.2.3.4:37020 (99 -> 100) BAN THRESHOLD EXCEEDED: penalty 1\n"},
        {nullptr, {99, 101, 20}, 220, 1, "Misbehaving: 1.2.3.4:37020 (200 -> 220): penalty 20\n"},
        {"10", {10}, 10, 1, nullptr},
        {"0", {1}, 1, 1, nullptr},   // clamped to 1: a score of 1 bans
        {"-5", {0}, 0, 0, nullptr},  // a penalty of 0 never crosses
        {nullptr, {2147483000, 2147483000}, 2147483647, 1, nullptr}, // saturates
    };
    for (const Case& c : cases) {
        ParseArgs(c.pszBanScore ? std::vector<std::string>{std::string("-banscore=") + c.pszBanScore}
                                : std::vector<std::string>{});
        std::unique_ptr<CNode> node = NewPeer();
        LogCapture log;
        {
            LOCK(cs_main);
            for (int n : c.vPenalties)
                ScoreMisbehaviour(node->GetId(), n, "penalty " + std::to_string(n));
        }
        const std::string strLog = log.TakeLog();
        // Every score's line, the threshold line too, ends with its reason.
        for (int n : c.vPenalties)
            EXPECT_EQ(n > 0, strLog.find(": penalty " + std::to_string(n) + "\n") != std::string::npos) << strLog;
        if (c.pszLine != nullptr) {
            EXPECT_NE(std::string::npos, strLog.find(c.pszLine)) << strLog;
        }
        // Counts the threshold lines, because the line marks the crossing and must not come again
        // for a peer that is already above it.
        size_t nLines = 0;
        for (size_t pos = strLog.find("BAN THRESHOLD EXCEEDED"); pos != std::string::npos;
             pos = strLog.find("BAN THRESHOLD EXCEEDED", pos + 1))
            nLines++;
        EXPECT_EQ(c.nFinal, Score(*node));
        EXPECT_EQ(size_t(c.nThresholdLines), nLines) << strLog;
        // The flag follows the crossing: the row that scores nothing leaves it unset even though
        // its threshold was given as negative.
        EXPECT_EQ(c.nThresholdLines > 0, node->fBanPending.load());
    }
}

TEST_F(MessageHandlingTest, BanStepBansRemoteDisconnectsLocalAndWarnsWhitelisted)
{
    struct Case {
        const char* pszAddr;
        bool fWhitelisted;
        bool fDisconnect;
        bool fBanned;
        const char* pszLine;
    };
    // One row for each result of the ban step: a remote peer is disconnected and its address
    // banned, a local one is disconnected without a ban, and a whitelisted one keeps its
    // connection with a warning.
    const Case cases[] = {
        {"8.8.4.4", false, true, true, nullptr},
        {"127.0.0.1", false, true, false, "Warning: not banning local peer 127.0.0.1:37020!"},
        {"8.8.8.8", true, false, false, "Warning: not punishing whitelisted peer 8.8.8.8:37020!"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CNode> node = HandshakenPeer(true, c.pszAddr);
        node->fWhitelisted = c.fWhitelisted;
        {
            LOCK(cs_main);
            // Exactly the default threshold in one penalty, which sets fBanPending. Nothing is
            // banned or disconnected until SendMessages runs.
            ScoreMisbehaviour(node->GetId(), 100, "test");
        }
        // A pending ban stops message processing at once.
        CDataStream ping(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ping << uint64_t(5);
        EXPECT_TRUE(ReceiveMessage(*node, "ping", ping));
        EXPECT_TRUE(TakeSent(*node).empty()) << c.pszAddr;

        LogCapture log;
        SendMessages(node.get(), false);
        if (c.pszLine) {
            EXPECT_NE(std::string::npos, log.TakeLog().find(c.pszLine)) << c.pszAddr;
        }
        EXPECT_EQ(c.fDisconnect, node->fDisconnect.load()) << c.pszAddr;
        EXPECT_EQ(c.fBanned, CNode::IsBanned(CNetAddr(c.pszAddr))) << c.pszAddr;
        // The send step uses up the flag in all three cases. For the whitelisted peer, which stays
        // connected, this lets its messages be handled again.
        EXPECT_FALSE(node->fBanPending);
        // A further penalty does not mark the peer again.
        LOCK(cs_main);
        // The score goes from 100 to 105 and so does not cross the threshold again. Without that
        // rule a whitelisted peer would be marked and warned about at each further penalty.
        ScoreMisbehaviour(node->GetId(), 5, "test");
        EXPECT_FALSE(node->fBanPending);
    }
}

// --- peer records ---------------------------------------------------------------------------

TEST_F(MessageHandlingTest, PeerRecordsFollowThePeerObjects)
{
    std::unique_ptr<CNode> node = NewPeer();
    const NodeId id = node->GetId();
    CNodeStateStats stats;
    // Creating the peer object has already created its record, with no score and with -1 for
    // heights that are not known yet.
    ASSERT_TRUE(GetNodeStateStats(id, stats));
    EXPECT_EQ(0, stats.nBanScore);
    EXPECT_EQ(-1, stats.nSyncedHeaderHeight);
    EXPECT_EQ(-1, stats.nSyncedBlockHeight);
    {
        LOCK(cs_main);
        ScoreMisbehaviour(id, 3, "test");
    }
    // A second creation signal keeps the score and refreshes only name and address.
    InitializePeerState(id, node.get());
    ASSERT_TRUE(GetNodeStateStats(id, stats));
    EXPECT_EQ(3, stats.nBanScore);
    // Destroying the peer object removes the record, so a lookup by the old id fails and does not
    // return stale figures.
    node.reset();
    EXPECT_FALSE(GetNodeStateStats(id, stats));
    // Finalising a peer without a record is tolerated.
    FinalizePeerState(id);
    EXPECT_EQ(-1, GetHeight()) << "an empty chain";
}

// --- orphans -------------------------------------------------------------------------------

CTransaction TxOfSize(size_t nSize, const uint256& hashPrev)
{
    CMutableTransaction mtx;
    mtx.vin.resize(1);
    mtx.vin[0].prevout = COutPoint(hashPrev, 0);
    mtx.vout.resize(1);
    mtx.vout[0].nValue = 1;
    // Measured with an empty script, whose length takes one byte. With a base of 60 bytes, nSize
    // 5000 gives a script of 5000 - 60 - 2 = 4938 bytes, and 60 + 2 + 4938 is 5000 again. The
    // result is exact for scripts longer than 252 bytes, and nSize must be at least nBase + 2 or
    // the subtraction wraps.
    const size_t nBase = GetSerializeSize(CTransaction(mtx), SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    // A script of n bytes above 252 takes 3 bytes of length instead of 1.
    mtx.vout[0].scriptPubKey.resize(nSize - nBase - 2);
    return CTransaction(mtx);
}

TEST_F(MessageHandlingTest, OrphanPoolLimits)
{
    LOCK(cs_main);
    const uint256 hashPrev = GetRandUint256();
    const CTransaction tx5000 = TxOfSize(5000, hashPrev);
    const CTransaction tx5001 = TxOfSize(5001, hashPrev);
    // Checks the helper first: the limit is tested to the byte, so a size off by one would make
    // the results below meaningless.
    ASSERT_EQ(5000u, GetSerializeSize(tx5000, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));
    ASSERT_EQ(5001u, GetSerializeSize(tx5001, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));
    EXPECT_TRUE(AddOrphanTx(tx5000, 1));
    EXPECT_FALSE(AddOrphanTx(tx5000, 1)) << "a duplicate";
    EXPECT_FALSE(AddOrphanTx(tx5001, 1));
    EXPECT_EQ(1u, mapOrphanTxs.size());
    // The second index is keyed by the transaction being spent. One entry shows that neither the
    // duplicate nor the oversized orphan left a trace in it.
    EXPECT_EQ(1u, mapOrphanTxsByPrev[hashPrev].size());

    // The sizes differ so that the hashes do, since equal transactions would be refused as
    // duplicates. They belong to peer 2, the first orphan to peer 1.
    for (int n = 0; n < 5; n++)
        ASSERT_TRUE(AddOrphanTx(TxOfSize(300 + n, hashPrev), 2));
    // The pool holds 1 + 5 = 6, which is the limit and not above it, so nothing is evicted.
    // Removing peer 2's orphans then leaves peer 1's alone.
    EXPECT_EQ(0u, LimitOrphanTxSize(6));
    RemoveOrphansOfPeer(2);
    EXPECT_EQ(1u, mapOrphanTxs.size());

    ParseArgs({"-maxorphantx=0"});
    EXPECT_EQ(1u, LimitOrphanTxSize(MaxOrphanTransactions()));
    EXPECT_TRUE(mapOrphanTxs.empty());
    // The index entry for a parent has to go with its last orphan; otherwise empty sets would pile
    // up here.
    EXPECT_TRUE(mapOrphanTxsByPrev.empty());
    ParseArgs({"-maxorphantx=-3"});
    // A negative setting counts as 0. Converted to an unsigned size as it stands, it would become
    // a huge limit.
    EXPECT_EQ(0u, MaxOrphanTransactions());
}

// --- the send step ----------------------------------------------------------------------------

TEST_F(MessageHandlingTest, SendStepPings)
{
    {
        std::unique_ptr<CNode> node = NewPeer();
        SendMessages(node.get(), true);
        EXPECT_TRUE(TakeSent(*node).empty()) << "no version, no ping";
    }
    // The two sides of the nonce boundary: at 60000 the ping has an empty payload and no nonce is
    // remembered, at 60001 it carries 8 bytes and the nonce is kept to match the "pong".
    for (int nVersion : {60000, 60001}) {
        std::unique_ptr<CNode> node = HandshakenPeer();
        node->nVersion = nVersion;
        SendMessages(node.get(), false);
        std::vector<SentMessage> vSent = TakeSent(*node);
        ASSERT_FALSE(vSent.empty());
        EXPECT_EQ("ping", vSent[0].strCommand);
        EXPECT_EQ(nVersion > 60000 ? 8u : 0u, vSent[0].payload.size());
        EXPECT_EQ(nVersion > 60000, node->nPingNonceSent != 0);
        // No further ping within the interval: the nonce waits for its "pong", and a peer
        // without nonces waits for the interval.
        SendMessages(node.get(), false);
        for (const std::string& strCommand : Commands(TakeSent(*node)))
            EXPECT_NE("ping", strCommand) << nVersion;
    }
}

TEST_F(MessageHandlingTest, SendStepAddressesGoOutInThousandsOnTricklePasses)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    node->nPingNonceSent = 1; // no ping in the way
    for (int n = 0; n < 2500; n++)
        node->vAddrToSend.push_back(
            CAddress(CService(CNetAddr("10.1." + std::to_string(n / 256) + "." + std::to_string(n % 256)), 1), 1));
    const CAddress known(CService(CNetAddr("10.9.9.9"), 1), 1);
    node->AddAddressKnown(known);
    node->vAddrToSend.push_back(known);

    SendMessages(node.get(), false);
    EXPECT_EQ(2501u, node->vAddrToSend.size()) << "a non-trickle pass leaves the queue";
    // Drains whatever the first pass sent, so that the sizes below come from the trickle pass
    // alone.
    TakeSent(*node);

    SendMessages(node.get(), true);
    std::vector<size_t> vSizes;
    // Not const, because ReadCompactSize consumes the payload. The count at its start is the
    // number of addresses in the message.
    for (SentMessage& msg : TakeSent(*node)) {
        if (msg.strCommand == "addr")
            vSizes.push_back(ReadCompactSize(msg.payload));
    }
    // The known address is left out, so 2500 of the 2501 go out, in full messages of 1000 and a
    // last one of 500. The queue is emptied all the same.
    EXPECT_EQ((std::vector<size_t>{1000, 1000, 500}), vSizes);
    EXPECT_TRUE(node->vAddrToSend.empty());
}

TEST_F(MessageHandlingTest, SendStepTrickleHoldsBackThreeQuartersOfTransactions)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    node->nPingNonceSent = 1;
    {
        LOCK(node->cs_inventory);
        // 400 transactions and one block: the pass without trickle may hold back transactions
        // only.
        for (int n = 0; n < 400; n++)
            node->vInventoryToSend.push_back(CInv(MSG_TX, GetRandUint256()));
        node->vInventoryToSend.push_back(CInv(MSG_BLOCK, GetRandUint256()));
    }
    SendMessages(node.get(), false);
    size_t nHeld;
    {
        LOCK(node->cs_inventory);
        nHeld = node->vInventoryToSend.size();
    }
    // About 300 of 400 are expected to stay. The choice is random, with a standard deviation near
    // 9, so bounds 60 away on either side practically never fail by chance.
    EXPECT_GT(nHeld, 240u);
    EXPECT_LT(nHeld, 360u);
    SendMessages(node.get(), true);
    LOCK(node->cs_inventory);
    EXPECT_TRUE(node->vInventoryToSend.empty());
    // All 401 entries are marked as known once both passes are done, so what the first pass held
    // back was announced by the second and not lost.
    EXPECT_EQ(401u, node->setInventoryKnown.size());
}

} // namespace
