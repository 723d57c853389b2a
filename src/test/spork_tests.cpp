/*
 * Checks how signed spork messages are accepted, stored, served to peers, loaded and issued by the
 * process-wide spork manager. A fixture gives each test a chain tip and a fresh spork database,
 * and resets the masternode state afterwards. Its helpers sign a message, feed it to the node as
 * if a peer had sent it, and decode what the node sends back. Tests then judge the outcome by the
 * spork's value, the database record, the peer's score or the captured log. Some skip the network
 * and call the manager directly, which exercises its rules without any peer.
 */
#include "base58.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "crypto/chainedhash512.h"
#include "masternode/masternodesettings.h"
#include "masternode/obfuscationsigner.h"
#include "masternode/rpcspork.h"
#include "masternode/sporkmanager.h"
#include "masternode/sporkmessages.h"
#include "payeerefusals.h"
#include "sporkdb.h"
#include "test/data/regtestkeys.h"
#include "test/p2pmessagetestutil.h"
#include "test/util/masternodesetup.h"
#include "test/util/outputcapture.h"
#include "test/util/options.h"
#include "utilstrencodings.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

namespace
{

/** A regression-test node with a tip, the spork manager installed and a spork database in memory. */
class SporkTest : public MessageHandlingTest
{
protected:
    SporkTest() { AddProcessStateReset(&ResetMasternodeState); }

    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }

    void SetUp() override
    {
        // The base class goes first, because the header added below and the peers of the tests
        // build on its setup.
        MessageHandlingTest::SetUp();
        SetMessageHandoff(HandoffSlot::Sporks, &sporkHandoff);
        SetSporkSource(&sporkManager);
        {
            LOCK(cs_main);
            // Without a tip every incoming spork is ignored, so the tests that send messages
            // depend on this header.
            chainActive.SetTip(AddHeader(nullptr));
        }
        pSporkDB = new CSporkDB(0, true);
    }
    void TearDown() override
    {
        // The database is a raw owning global: it is deleted and nulled here so that the next
        // SetUp neither leaks it nor leaves a dangling pointer between tests.
        delete pSporkDB;
        pSporkDB = nullptr;
        ResetMasternodeState();
        MessageHandlingTest::TearDown();
    }

    // Builds a key from its hexadecimal secret. The last argument of Set marks it as uncompressed,
    // which has to agree with the public key the signatures are checked against.
    static CKey Key(const char* pszSecretHex)
    {
        const std::vector<unsigned char> vch = HexToBytes(pszSecretHex);
        CKey key;
        key.Set(vch.begin(), vch.end(), false);
        return key;
    }

    // Builds a message signed with the given secret. The fields are filled in first because the
    // signed text is made from them. The secret need not be a spork key, so passing another one
    // yields a well-formed message whose signature the node must refuse.
    static CSporkMessage Spork(int nSporkId, int64_t nValue, int64_t nSignedTime,
                               const char* pszSecret = REGTEST_SPORK_SECRET)
    {
        CSporkMessage spork;
        spork.nSporkId = nSporkId;
        spork.nValue = nValue;
        spork.nSignedTime = nSignedTime;
        std::string strError;
        EXPECT_TRUE(CObfuScationSigner::SignMessage(spork.GetSignedText(), strError, spork.vchSignature, Key(pszSecret)));
        return spork;
    }

    // Serializes the message and delivers it as coming from node. A true result does not mean that
    // the spork was accepted: ignored and forged ones return true as well, so callers must look at
    // the value, the score or the log.
    static bool Send(CNode& node, const CSporkMessage& spork)
    {
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ss << spork;
        return ReceiveMessage(node, "spork", ss);
    }

    // Takes the messages waiting for node and decodes them as sporks, in sending order. Any other
    // command fails the expectation, so callers should empty the queue of unrelated messages
    // first.
    static std::vector<CSporkMessage> SentSporks(CNode& node)
    {
        std::vector<CSporkMessage> vSporks;
        for (SentMessage& msg : TakeSent(node)) {
            EXPECT_EQ("spork", msg.strCommand);
            CSporkMessage spork;
            msg.payload >> spork;
            vSporks.push_back(spork);
        }
        return vSporks;
    }

    /** The regression-test secret of the spork key as base58 text (uncompressed). */
    static std::string SporkSecretText(const char* pszSecret = REGTEST_SPORK_SECRET)
    {
        CBase58Secret secret;
        secret.SetKey(Key(pszSecret));
        return secret.ToString();
    }
};

const int64_t NEW_KEY_TIME = 1623089845;  // regtest's NewSporkKeyTime
const int64_t OLD_KEY_END = 1522454400;   // regtest's OldSporkKeyEndTime

TEST_F(SporkTest, DefaultsAndUnknownIds)
{
    EXPECT_TRUE(IsSporkActive(SPORK_2_VEXLITX));
    EXPECT_TRUE(IsSporkActive(SPORK_3_VEXLITX_BLOCK_FILTERING));
    EXPECT_FALSE(IsSporkActive(SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT));
    EXPECT_EQ(1000, GetSporkValue(SPORK_5_MAX_VALUE));
    LogCapture log;
    // An unknown id gives -1. It must not count as active, although small values do: 500 makes
    // spork 10007 active in a later test.
    EXPECT_EQ(-1, GetSporkValue(10003));
    EXPECT_FALSE(IsSporkActive(10003));
    EXPECT_NE(std::string::npos, log.TakeLog().find("GetSporkValue : Unknown Spork 10003\n"));
    EXPECT_EQ(10007, CSporkManager::GetSporkIDByName("SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT"));
    // Names are matched with their exact case, so the lower-case form is as unknown as a made-up
    // name.
    EXPECT_EQ(-1, CSporkManager::GetSporkIDByName("spork_8_masternode_payment_enforcement"));
    EXPECT_EQ(-1, CSporkManager::GetSporkIDByName("Unknown"));
}

TEST_F(SporkTest, HashCoversIdValueAndTimeWithFourZeroBytesAndNotTheSignature)
{
    CSporkMessage spork = Spork(10007, 0x0102030405060708LL, 1600000000);
    // Little-endian layout: 10007 is 0x2717, giving 17 27 0 0, then four zero bytes, then the
    // value from 08 down to 01, then 1600000000, which is 0x5f5e1000, giving 00 10 5e 5f and four
    // zeros. Together that is 4 + 4 + 8 + 8 = 24 bytes. A change to this layout changes the hash
    // under which nodes announce and request sporks.
    const unsigned char bytes[24] = {0x17, 0x27, 0, 0, 0, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1,
                                     0x00, 0x10, 0x5e, 0x5f, 0, 0, 0, 0};
    EXPECT_EQ(ChainedHash512(bytes, bytes + sizeof(bytes)), spork.GetHash());
    const uint256 hash = spork.GetHash();
    spork.vchSignature[10] ^= 1;
    EXPECT_EQ(hash, spork.GetHash());
    // The signed text is the id, value and time in decimal, joined without separators;
    // 72623859790382856 is 0x0102030405060708. The literals are split only to show the three
    // parts.
    EXPECT_EQ("10007" "72623859790382856" "1600000000", spork.GetSignedText());
    // A negative value keeps its sign, which lands directly behind the id.
    spork.nValue = -5;
    EXPECT_EQ("10007-51600000000", spork.GetSignedText());
}

TEST_F(SporkTest, AcceptanceByKeyEnforceTimeAndDeadline)
{
    struct Case {
        const char* pszSecret;
        int64_t nSignedTime;
        int64_t nNow;
        bool fValid;
    };
    // The current key is good for any signed time, even one before its enforce time. The old key
    // needs both a signed time below NEW_KEY_TIME and a clock below OLD_KEY_END; the two rows
    // after its valid one each move just one of these onto its bound. As OLD_KEY_END is the
    // earlier moment, that valid row is signed far ahead of the mocked clock, so validity does not
    // compare the signed time with the clock.
    const Case cases[] = {
        {REGTEST_SPORK_SECRET, NEW_KEY_TIME + 100, OLD_KEY_END + 100, true},
        {REGTEST_SPORK_SECRET, 1000, OLD_KEY_END - 100, true},
        {REGTEST_SPORK_OLD_SECRET, NEW_KEY_TIME - 1, OLD_KEY_END - 1, true},
        {REGTEST_SPORK_OLD_SECRET, NEW_KEY_TIME, OLD_KEY_END - 1, false},   // at the enforce time
        {REGTEST_SPORK_OLD_SECRET, NEW_KEY_TIME - 1, OLD_KEY_END, false},   // at the deadline
        {REGTEST_COIN_SECRETS[0], 1000, OLD_KEY_END - 100, false},
    };
    for (const Case& c : cases) {
        SetMockedTime(c.nNow);
        EXPECT_EQ(c.fValid, sporkManager.IsValidSpork(Spork(10007, 1, c.nSignedTime, c.pszSecret)))
            << c.nSignedTime << " at " << c.nNow;
    }
    CSporkMessage shortSig = Spork(10007, 1, 1000);
    // A signature one byte short must make the check return false, even though the rest of the
    // message is genuine.
    shortSig.vchSignature.pop_back();
    EXPECT_FALSE(sporkManager.IsValidSpork(shortSig));
}

TEST_F(SporkTest, NewerSporksReplaceEqualAndOlderOnesAreIgnored)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    const int64_t nTime = GetTimeOrMock();
    ASSERT_TRUE(Send(*node, Spork(10007, 500, nTime)));
    EXPECT_EQ(500, GetSporkValue(10007));
    EXPECT_TRUE(IsSporkActive(10007));
    CSporkMessage stored;
    // Acceptance also writes the database, which is what lets a value survive a restart.
    ASSERT_TRUE(pSporkDB->ReadSpork(10007, stored));
    EXPECT_EQ(500, stored.nValue);

    // Capturing starts after the first acceptance, so a "new" line in the log could only come from
    // the two stale messages.
    LogCapture log;
    ASSERT_TRUE(Send(*node, Spork(10007, 4070908800LL, nTime)));     // equal time, other value
    ASSERT_TRUE(Send(*node, Spork(10007, 4070908800LL, nTime - 1))); // older
    EXPECT_EQ(500, GetSporkValue(10007));
    EXPECT_EQ(std::string::npos, log.TakeLog().find("ProcessSpork : new")) << "ignored before any check";
    // One second more is enough: the signed time alone decides which message is newer, whatever
    // the values are.
    ASSERT_TRUE(Send(*node, Spork(10007, 600, nTime + 1)));
    EXPECT_EQ(600, GetSporkValue(10007));
    ASSERT_TRUE(pSporkDB->ReadSpork(10007, stored));
    EXPECT_EQ(600, stored.nValue);
    // Repeating a stale spork costs the peer nothing, since honest peers may relay old messages.
    EXPECT_EQ(0, Score(*node));
}

// Sporks 8, 9 and 13 decide a block's payee: a newer message of one of them that changes
// its value changes the payee view, so that blocks refused under the old value are checked
// again; the other sporks, and a new message of the same value, leave it.
TEST_F(SporkTest, ANewValueOfAPayeeSporkChangesThePayeeView)
{
    const int64_t nTime = GetTimeOrMock();
    struct Case {
        int nSporkId;
        int64_t nValue;
        int64_t nSignedTime;
        bool fChanges;
    };
    // The rows run in order against the same manager, so each builds on the ones before. Spork
    // 10007 goes from its default to 1, keeps 1 with a later time, and then refuses a 2 signed
    // earlier. For 10008 the first message merely states the default, so holding it for the first
    // time changes nothing.
    const Case vCases[] = {
        {10007, 1, nTime, true},
        {10007, 1, nTime + 1, false},            // the same value signed later
        {10007, 2, nTime - 1, false},            // older: not accepted
        {10008, 4070908800LL, nTime, false},     // the default value
        {10008, 2, nTime + 1, true},
        {10012, 3, nTime, true},
        {10012, 4070908800LL, nTime + 1, true},  // back to the default
        {10009, 5, nTime, false},
        {10014, 6, nTime, false},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(testing::Message() << c.nSporkId << " " << c.nValue << " " << c.nSignedTime - nTime);
        // Only a difference is tested, not its size, so the counter may move by any step.
        const uint64_t nViewBefore = nPayeeView.load();
        // The result is deliberately not asserted, because the row with the older time is refused.
        sporkManager.Accept(Spork(c.nSporkId, c.nValue, c.nSignedTime));
        EXPECT_EQ(c.fChanges, nPayeeView.load() != nViewBefore);
    }
}

TEST_F(SporkTest, RefusedSporksAreNotHeldNorServed)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    const int64_t nTime = GetTimeOrMock();

    // Id 10010 is no spork: ignored without score or log line.
    LogCapture logUnknown;
    ASSERT_TRUE(Send(*node, Spork(10010, 1, nTime)));
    EXPECT_EQ("", logUnknown.TakeLog());
    EXPECT_EQ(0, Score(*node));

    // A forgery carries the hash of the genuine message; it must not take its place.
    const CSporkMessage genuine = Spork(10008, 1, nTime);
    const CSporkMessage forged = Spork(10008, 1, nTime, REGTEST_COIN_SECRETS[0]);
    // The hash leaves out the signature, so both messages share one inventory entry. Were the
    // forgery held, the node would claim to have the genuine message and never fetch it.
    ASSERT_EQ(genuine.GetHash(), forged.GetHash());
    LogCapture log;
    ASSERT_TRUE(Send(*node, forged));
    EXPECT_NE(std::string::npos, log.TakeLog().find("ProcessSpork : Invalid Signature\n"));
    EXPECT_EQ(100, Score(*node));
    {
        LOCK(cs_main);
        // These calls are made under cs_main, here and below.
        EXPECT_FALSE(sporkHandoff.AlreadyHave(CInv(MSG_SPORK, genuine.GetHash())));
        EXPECT_FALSE(sporkHandoff.ProcessGetData(node.get(), CInv(MSG_SPORK, genuine.GetHash())));
    }
    EXPECT_FALSE(pSporkDB->SporkExists(10008));

    std::unique_ptr<CNode> honest = HandshakenPeer(true, "2.3.4.5");
    ASSERT_TRUE(Send(*honest, genuine));
    EXPECT_EQ(1, GetSporkValue(10008));
    {
        LOCK(cs_main);
        EXPECT_TRUE(sporkHandoff.AlreadyHave(CInv(MSG_SPORK, genuine.GetHash())));
        EXPECT_TRUE(sporkHandoff.ProcessGetData(honest.get(), CInv(MSG_SPORK, genuine.GetHash())));
    }
    const std::vector<CSporkMessage> vServed = SentSporks(*honest);
    ASSERT_EQ(1u, vServed.size());
    // Equal hashes could not tell the two messages apart; only the signature proves that the
    // genuine one is served.
    EXPECT_EQ(genuine.vchSignature, vServed[0].vchSignature);
}

TEST_F(SporkTest, NoTipOrLiteModeIgnoresEverySpork)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    fLiteMode = true;
    // This message is correctly signed and would set the value to 5, so lite mode alone explains
    // why the default stays.
    ASSERT_TRUE(Send(*node, Spork(10007, 5, GetTimeOrMock())));
    EXPECT_EQ(4070908800LL, GetSporkValue(10007));
    // Lite mode is switched off again so that only the missing tip can account for the second
    // result.
    fLiteMode = false;
    {
        LOCK(cs_main);
        chainActive.SetTip(nullptr);
    }
    // Signed with a wrong key on purpose: with a tip this would score 100, so a score of 0 shows
    // that the message is dropped before its signature is looked at.
    ASSERT_TRUE(Send(*node, Spork(10007, 5, GetTimeOrMock(), REGTEST_COIN_SECRETS[0])));
    EXPECT_EQ(4070908800LL, GetSporkValue(10007));
    EXPECT_EQ(0, Score(*node)) << "not even checked";
}

TEST_F(SporkTest, GetSporksSendsALinkEachValueOnceInIdOrder)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    // With no spork held the request gets no answer at all, not even an empty one.
    ASSERT_TRUE(ReceiveMessage(*node, "getsporks", CDataStream(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION)));
    EXPECT_TRUE(TakeSent(*node).empty());

    int64_t nTime = GetTimeOrMock();
    // Accepted out of id order, so that the sorted answer below cannot come from the order of
    // arrival.
    for (int nSporkId : {10015, 10001, 10008})
        ASSERT_TRUE(sporkManager.Accept(Spork(nSporkId, nSporkId, nTime)));
    const auto ids = [](const std::vector<CSporkMessage>& vSporks) {
        std::vector<int> vIds;
        for (const CSporkMessage& spork : vSporks)
            vIds.push_back(spork.nSporkId);
        return vIds;
    };
    const CDataStream empty(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    // The main network and the test networks alike.
    for (CBaseChainParams::Network network : {Network(), CBaseChainParams::MAIN}) {
        SelectParams(network);
        // What was already sent is remembered per peer, so each round needs a new one. In the
        // second round 10008 has been accepted twice, yet only its newest message is sent.
        std::unique_ptr<CNode> other = HandshakenPeer(true, network == Network() ? "2.3.4.5" : "3.4.5.6");
        ASSERT_TRUE(ReceiveMessage(*other, "getsporks", empty));
        EXPECT_EQ((std::vector<int>{10001, 10008, 10015}), ids(SentSporks(*other))) << network;
        // Each answer costs a message per spork: asking again brings nothing new.
        ASSERT_TRUE(ReceiveMessage(*other, "getsporks", empty));
        EXPECT_TRUE(TakeSent(*other).empty()) << network;
        EXPECT_EQ(0, Score(*other));
        // A value signed since then comes with the next answer, the ones sent do not.
        ASSERT_TRUE(sporkManager.Accept(Spork(10008, 7, ++nTime)));
        // In the second round the new message repeats the value 7 with a later time. It is still
        // sent, so what counts as already sent is the message and not its value.
        ASSERT_TRUE(ReceiveMessage(*other, "getsporks", empty));
        const std::vector<CSporkMessage> vNewer = SentSporks(*other);
        ASSERT_EQ(std::vector<int>{10008}, ids(vNewer)) << network;
        EXPECT_EQ(7, vNewer[0].nValue);
        ASSERT_TRUE(ReceiveMessage(*other, "getsporks", empty));
        EXPECT_TRUE(TakeSent(*other).empty()) << network;
    }
    // The selected network is process-wide, so it is put back for whatever runs next.
    SelectParams(Network());
}

// A node that stored the protocol sporks once still asks each new peer: a value signed
// while it was cut off reaches it only that way.
TEST_F(SporkTest, EveryHandshakeAsksForSporksWhateverTheDatabaseHolds)
{
    int64_t nTime = GetTimeOrMock();
    int64_t nValue = 4070900000LL;
    std::unique_ptr<CNode> first = HandshakenPeer(true, "2.3.4.5");
    ASSERT_TRUE(Send(*first, Spork(10015, nValue, nTime)));
    ASSERT_TRUE(pSporkDB->SporkExists(10015));

    for (bool fInbound : {true, false, true}) {
        // The peer is created without a handshake, so that the test itself sends the version
        // message and sees the node's replies to it.
        std::unique_ptr<CNode> node = NewPeer(fInbound, fInbound ? "3.4.5.6" : "3.4.5.7");
        ASSERT_TRUE(ReceiveMessage(*node, "version", VersionPayload()));
        const std::vector<std::string> vCommands = Commands(TakeSent(*node));
        // Spork 10015 is already in the database, so a node that asked only for missing sporks
        // would give 0 here. Inbound and outbound peers are both asked, exactly once.
        EXPECT_EQ(1, std::count(vCommands.begin(), vCommands.end(), "getsporks")) << fInbound;
        // The answer's newer value replaces the stored one.
        ASSERT_TRUE(Send(*node, Spork(10015, ++nValue, ++nTime)));
        EXPECT_EQ(nValue, GetSporkValue(10015));
    }
}

TEST_F(SporkTest, LoadKeepsOnlySignedRecordsAndLogsTimesAsDates)
{
    // The records are written straight to the database, past every signature check, so loading has
    // to do the checking. The third is signed with a key that is no spork key.
    pSporkDB->WriteSpork(10004, Spork(10004, 1000000, 1600000000));
    pSporkDB->WriteSpork(10007, Spork(10007, 1000001, 1600000000));
    pSporkDB->WriteSpork(10008, Spork(10008, 7, 1600000000, REGTEST_COIN_SECRETS[0]));
    LogCapture log;
    LoadSporksFromDB();
    const std::string strLog = log.TakeLog();
    EXPECT_NE(std::string::npos, strLog.find("LoadSporksFromDB : loaded spork SPORK_5_MAX_VALUE with value 1000000\n"));
    const time_t nTime = 1000001;
    char buf[64];
    // The expected date is made with the same local time zone as the log. The text from ctime_r
    // ends in a newline, which is why the expected line adds none.
    ASSERT_NE(nullptr, ctime_r(&nTime, buf));
    EXPECT_NE(std::string::npos,
              strLog.find("LoadSporksFromDB : loaded spork SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT with value 1000001 : " +
                          std::string(buf)));
    EXPECT_NE(std::string::npos,
              strLog.find("LoadSporksFromDB : no previous value for SPORK_2_VEXLITX found in database\n"));
    EXPECT_EQ(1000000, GetSporkValue(10004));
    EXPECT_EQ(1000001, GetSporkValue(10007));
    EXPECT_EQ(4070908800LL, GetSporkValue(10008)) << "a record that fails the key is dropped";
}

TEST_F(SporkTest, SignerKeyMustBeTheNetworksCurrentKey)
{
    EXPECT_FALSE(sporkManager.IssueSpork(10007, 1)) << "no key";
    // The old key may still validate early messages, but it cannot be used to issue new ones.
    EXPECT_FALSE(sporkManager.SetPrivKey(SporkSecretText(REGTEST_SPORK_OLD_SECRET).c_str()));
    EXPECT_FALSE(sporkManager.SetPrivKey("garbage"));
    LogCapture log;
    ASSERT_TRUE(sporkManager.SetPrivKey(SporkSecretText().c_str()));
    EXPECT_NE(std::string::npos, log.TakeLog().find("Successfully initialized as spork signer"));

    // The mocked clock becomes the signed time of the issued message, and it stands still for the
    // rest of the test.
    SetMockedTime(1700000000);
    ASSERT_TRUE(sporkManager.IssueSpork(10007, 1234));
    EXPECT_EQ(1234, GetSporkValue(10007));
    std::vector<CSporkMessage> vHeld = sporkManager.GetNewestSporks();
    ASSERT_EQ(1u, vHeld.size());
    EXPECT_EQ(1700000000, vHeld[0].nSignedTime);
    EXPECT_TRUE(sporkManager.IsValidSpork(vHeld[0]));
    EXPECT_FALSE(pSporkDB->SporkExists(10007)) << "the issuing node learns its sporks back from its peers";
    // The clock has not moved, so this message would carry the same signed time, 1700000000, and
    // equal times do not replace.
    EXPECT_FALSE(sporkManager.IssueSpork(10007, 99)) << "not newer than the one just issued";
}

TEST_F(SporkTest, SporkCommand)
{
    // Calls the command as the RPC server would, with the arguments as a JSON array and the help
    // flag off.
    auto call = [](std::vector<UniValue> vArgs) {
        UniValue params(UniValue::VARR);
        for (const UniValue& v : vArgs)
            params.push_back(v);
        return spork(params, false);
    };
    const UniValue show = call({"show"});
    ASSERT_EQ(11u, show.size());
    EXPECT_EQ("SPORK_2_VEXLITX", show.getKeys().front());
    EXPECT_EQ("SPORK_16_ZEROCOIN_MAINTENANCE_MODE", show.getKeys().back());
    EXPECT_EQ(1000, show["SPORK_5_MAX_VALUE"].get_int64());
    const UniValue active = call({"active"});
    EXPECT_TRUE(active["SPORK_2_VEXLITX"].get_bool());
    EXPECT_FALSE(active["SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT"].get_bool());

    // An unknown name and a failed issue come back as plain strings rather than exceptions, so a
    // caller has to read the result.
    EXPECT_EQ("Invalid spork name", call({"SPORK_99", int64_t(1)}).get_str());
    // No signer key is set yet; the same call succeeds once SetPrivKey has run.
    EXPECT_EQ("failure", call({"SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT", int64_t(1)}).get_str());
    ASSERT_TRUE(sporkManager.SetPrivKey(SporkSecretText().c_str()));
    EXPECT_EQ("success", call({"SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT", int64_t(1)}).get_str());
    EXPECT_EQ(1, call({"show"})["SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT"].get_int64());

    // A missing argument and a single word that is neither "show" nor "active" both raise the help
    // text. The case of the word matters.
    for (const std::vector<UniValue>& vBad : {std::vector<UniValue>{}, std::vector<UniValue>{"Show"}}) {
        try {
            call(vBad);
            ADD_FAILURE() << "no help error";
        } catch (const std::runtime_error& e) {
            // Position 0 means that the text starts with the usage line.
            EXPECT_EQ(0u, std::string(e.what()).find("spork \"name\" ( value )\n"));
        }
    }
    // Arguments of the wrong JSON type throw: a number in place of the name, then text in place of
    // the value.
    EXPECT_ANY_THROW(call({int64_t(1)}));
    EXPECT_ANY_THROW(call({"SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT", "soon"}));
}

} // namespace
