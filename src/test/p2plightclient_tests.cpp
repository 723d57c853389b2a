// The light-client commands as message handling dispatches them, over a fake of the
// chain state's light-client service: served only with the service bit, answered in the
// forms the clients read, and malformed payloads reported without "reject" or a score.

#include "lightclientservice.h"
#include "logging.h"
#include "test/p2pmessagetestutil.h"
#include "test/util/outputcapture.h"
#include "utilstrencodings.h"

#include <gtest/gtest.h>

namespace
{
// Knows one accumulator value (0x1234 at height 10, any denomination); a "genwit" payload
// here is the request number alone, and the outcome the test sets.
class FakeLightClientService : public CLightClientService
{
public:
    // Counts both entry points together, so a test can prove with a single zero that neither
    // command reached the service.
    int nCalls = 0;
    ZerocoinDenomination denomAsked = ZQ_ERROR;
    LightRequestOutcome outcome = LightRequestOutcome::QUEUED;

    // Height 11 returns true and leaves bnValue as the caller passed it, which gives the test a
    // known height whose value is 0. Any other height but 10 returns false, the case of a
    // checkpoint we lack.
    bool GetAccumulatorValue(int nHeight, ZerocoinDenomination denomination, CBigNum& bnValue) override
    {
        ++nCalls;
        denomAsked = denomination;
        if (nHeight == 10) bnValue = CBigNum(0x1234);
        return nHeight == 10 || nHeight == 11;
    }
    // Takes four bytes and leaves the rest of the payload unread. On an empty payload the read
    // throws, after nCalls has grown and before nRequestNum is set; the malformed "genwit" case
    // relies on that.
    LightRequestOutcome QueueWitnessRequest(CNode*, CDataStream& vRecv, int& nRequestNum) override
    {
        ++nCalls;
        int32_t n;
        vRecv >> n;
        nRequestNum = n;
        return outcome;
    }
    std::vector<unsigned char> BlockCoinsPayload(const CBlockIndex*) override { return {}; }
};

// Serialises two 4-byte little-endian integers: height and denomination for "accvalue", the
// request number and an unread filler for "genwit". Payload(10, 5) is 0a000000 05000000.
CDataStream Payload(int32_t nFirst, int32_t nSecond)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << nFirst << nSecond;
    return ss;
}

std::string Hex(const CDataStream& ss)
{
    return BytesToHex(ss.begin(), ss.end());
}

class LightClientMessagesTest : public MessageHandlingTest
{
protected:
    FakeLightClientService service;

    void SetUp() override
    {
        MessageHandlingTest::SetUp();
        // The service is a member of the fixture and is registered by address, so TearDown has to
        // unregister it before the fixture is destroyed, or the global pointer would dangle.
        SetLightClientService(&service);
        nLocalServices = NODE_NETWORK | NODE_BLOOM_LIGHT_ZC;
    }
    void TearDown() override
    {
        nLocalServices = NODE_NETWORK;
        SetLightClientService(nullptr);
        MessageHandlingTest::TearDown();
    }
};
} // namespace

TEST_F(LightClientMessagesTest, WithoutTheServiceBitBothAreIgnored)
{
    // Takes away the bit that SetUp gave while the service stays registered, so the silence below
    // comes from the missing bit and not from a missing service.
    nLocalServices = NODE_NETWORK;
    std::unique_ptr<CNode> node = HandshakenPeer();
    EXPECT_TRUE(ReceiveMessage(*node, "accvalue", Payload(10, 5)));
    EXPECT_TRUE(ReceiveMessage(*node, "genwit", Payload(42, 0)));
    EXPECT_EQ(service.nCalls, 0);
    EXPECT_TRUE(TakeSent(*node).empty());
}

TEST_F(LightClientMessagesTest, AccValueAnswersKnownHeightsOnly)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    // The fake ignores the denomination, so the unknown 7 still gets an answer; the test checks
    // that it arrives as ZQ_ERROR and not as a raw 7.
    EXPECT_TRUE(ReceiveMessage(*node, "accvalue", Payload(10, 7)));
    EXPECT_EQ(service.denomAsked, ZQ_ERROR); // 7 is no denomination
    std::vector<SentMessage> vSent = TakeSent(*node);
    // "accvalueresponse" outgrows the header's 12 command bytes: the wire carries its start.
    ASSERT_EQ(Commands(vSent), std::vector<std::string>{"accvalueresp"});
    // The value travels as a byte vector, low byte first: length 02, then 34 12 for 0x1234. The
    // height follows as four bytes, 0a000000 for 10.
    EXPECT_EQ(Hex(vSent[0].payload), "023412" "0a000000");
    // The value 0 is an empty byte vector.
    EXPECT_TRUE(ReceiveMessage(*node, "accvalue", Payload(11, 5)));
    EXPECT_EQ(service.denomAsked, ZQ_FIVE);
    vSent = TakeSent(*node);
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(Hex(vSent[0].payload), "00" "0b000000");
    // A height we lack: no reply, a score of 50 and one line.
    SetLogCategories({"zzelq"});
    LogCapture log;
    EXPECT_TRUE(ReceiveMessage(*node, "accvalue", Payload(5000, 5)));
    EXPECT_TRUE(TakeSent(*node).empty());
    EXPECT_EQ(Score(*node), 50);
    const std::string strLog = log.TakeLog();
    EXPECT_NE(strLog.find("peer misbehaving for request an invalid acc checkpoint \n"), std::string::npos) << strLog;
}

TEST_F(LightClientMessagesTest, GenwitNotQueuedIsAnsweredWithTheRequestNumber)
{
    SetLogCategories({"zzelq"});
    // Two independent outcomes are checked for each result: INVALID is answered without the
    // failure line, NOT_QUEUED is answered and logged, and QUEUED gives neither since the answer
    // is to come later.
    const struct {
        LightRequestOutcome outcome;
        bool fReply;
        bool fFailureLine;
    } cases[] = {
        {LightRequestOutcome::QUEUED, false, false},
        {LightRequestOutcome::INVALID, true, false},
        {LightRequestOutcome::NOT_QUEUED, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        service.outcome = c.outcome;
        std::unique_ptr<CNode> node = HandshakenPeer();
        LogCapture log;
        EXPECT_TRUE(ReceiveMessage(*node, "genwit", Payload(42, 0)));
        const std::vector<SentMessage> vSent = TakeSent(*node);
        if (c.fReply) {
            ASSERT_EQ(Commands(vSent), std::vector<std::string>{"pubcoins"});
            // The reply is the bare request number, 42 as 2a000000, with no coins after it.
            EXPECT_EQ(Hex(vSent[0].payload), "2a000000");
        } else {
            EXPECT_TRUE(vSent.empty());
        }
        // Compares presence with the expected flag, so a failure line that appears for QUEUED or
        // INVALID fails the test as well.
        EXPECT_EQ(log.TakeLog().find("ProcessMessage : add genwit request failed") != std::string::npos,
                  c.fFailureLine);
    }
}

TEST_F(LightClientMessagesTest, MalformedPayloadsAreReportedWithoutRejectOrScore)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    CDataStream ssCut(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ssCut << int32_t(10); // "accvalue" cut after the height
    // "genwit" has no shorter form to cut in this fake, which reads one integer, so an empty
    // payload is what makes its read fail.
    const CDataStream ssEmpty(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    const std::pair<const char*, CDataStream> cases[] = {{"accvalue", ssCut}, {"genwit", ssEmpty}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        LogCapture log;
        EXPECT_TRUE(ReceiveMessage(*node, c.first, c.second));
        EXPECT_NE(log.TakeLog().find("ProcessMessages()"), std::string::npos);
        EXPECT_TRUE(TakeSent(*node).empty());
    }
    // One peer receives both malformed messages, so a score from either would show in this sum.
    EXPECT_EQ(Score(*node), 0);
}

TEST_F(LightClientMessagesTest, WithoutTheChainStateEveryRequestFailsClosed)
{
    // The service bit from SetUp stays on, so the request gets past that check and meets the
    // missing service. The handler must log this and send nothing instead of using the null
    // pointer.
    SetLightClientService(nullptr);
    std::unique_ptr<CNode> node = HandshakenPeer();
    LogCapture log;
    EXPECT_TRUE(ReceiveMessage(*node, "accvalue", Payload(10, 5)));
    EXPECT_NE(log.TakeLog().find("the light-client service is not available"), std::string::npos);
    EXPECT_TRUE(TakeSent(*node).empty());
}
