// Alerts signed with the regression-test alert secret: acceptance, cancellation and
// expiry, the key-compromise rule, the string limits, the store's bound, relay choices
// and the one notification per stored alert.

#include "alert.h"

#include "alertnotify.h"
#include "clientversion.h"
#include "key.h"
#include "streams.h"
#include "test/data/regtestkeys.h"
#include "test/util/setup.h"
#include "utilstrencodings.h"
#include "utiltime.h"
#include "version.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <ios>
#include <string>
#include <vector>

namespace {

// Every time in these tests is an offset from this fixed instant, which the tests install as the
// mocked clock, so the expiry edges can be hit to the second.
const int64_t T = 1700000000;

// The store is global to the process, so alerts left by one test would otherwise be seen by the
// next.
void ResetAlerts()
{
    storedAlerts.Clear();
}

// An entry in setSubVer has to equal this string for the alert to be shown here, which the
// sub-version test checks from both sides.
std::string OwnSubVersion()
{
    return FormatClientSubversion(strClientName, nClientVersionNumber, std::vector<std::string>());
}

// An alert in force for 1000 s that applies to every version and sub-version.
CAlertBody Body(int nID)
{
    // nCancel, setCancel and setSubVer keep their defaults; a test that needs them sets them on
    // the returned copy.
    CAlertBody body;
    body.nRelayUntil = T + 1000;
    body.nExpiration = T + 1000;
    body.nID = nID;
    body.nMinVer = 0;
    body.nMaxVer = 999999;
    body.nPriority = 10;
    body.strStatusBar = "alert " + std::to_string(nID);
    return body;
}

// These bytes are what gets hashed and signed, so a change to them after signing breaks the
// signature.
std::vector<unsigned char> Serialized(const CAlertBody& body)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << body;
    return std::vector<unsigned char>(ss.begin(), ss.end());
}

CKey AlertKey()
{
    // The false passed to Set selects the uncompressed public key form.
    const std::vector<unsigned char> vchSecret = HexToBytes(REGTEST_ALERT_SECRET);
    CKey key;
    key.Set(vchSecret.begin(), vchSecret.end(), false);
    return key;
}

// The hash covers the serialized body alone, not the signature, so signing an equal body again
// gives the same hash. StoreKeepsTheHundredExpiringLast relies on that to look up a stored alert.
CRelayedAlert Signed(const CAlertBody& body)
{
    CRelayedAlert alert;
    alert.vchMsg = Serialized(body);
    alert.hash = Hash(alert.vchMsg.begin(), alert.vchMsg.end());
    EXPECT_TRUE(AlertKey().Sign(alert.hash, alert.vchSig));
    return alert;
}

// Hands over only the message and its signature, as the hash is not an argument of ProcessAlert. A
// stream error thrown on the way passes through to the caller.
AlertVerdict Process(const CAlertBody& body, bool fThread = false)
{
    const CRelayedAlert alert = Signed(body);
    return storedAlerts.ProcessAlert(alert.vchMsg, alert.vchSig, fThread);
}

// Collects ids through the relay walk, which skips expired alerts, so the result depends on the
// mocked time at the call. Version 0 lies in the range that Body and KeyCompromise set. The ids
// are sorted so that expectations need not know the order of the walk.
std::vector<int> StoredIds()
{
    std::vector<int> vIds;
    storedAlerts.ForEachAlertToRelay(0, "", [&](const CRelayedAlert& alert) {
        vIds.push_back(CAlert::FindByHash(alert.hash).nID);
    });
    std::sort(vIds.begin(), vIds.end());
    return vIds;
}

// Runs on regtest because the alerts are signed with the regtest secret, and registers the store's
// reset with the base fixture.
class AlertTest : public BasicTestingSetup
{
protected:
    AlertTest() { AddProcessStateReset(&ResetAlerts); }
    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }
};

// One step: at T + nAt, process the body and expect the verdict.
struct Step {
    // Seconds after T, not an absolute time.
    int64_t nAt;
    CAlertBody body;
    AlertVerdict verdict;
};

// Changes its own copy, so a table entry can vary one field of a fresh body. The plain function
// pointer accepts only lambdas without captures; they can still use T, a namespace constant.
CAlertBody With(CAlertBody body, void (*fnChange)(CAlertBody&))
{
    fnChange(body);
    return body;
}

// The one exact form in which this id is accepted. The cases below move a single field away from
// it, such as nCancel from ALERT_KEY_COMPROMISE_ID - 1 to one less, and expect a refusal.
CAlertBody KeyCompromise()
{
    CAlertBody body = Body(ALERT_KEY_COMPROMISE_ID);
    body.nExpiration = ALERT_KEY_COMPROMISE_ID;
    body.nCancel = ALERT_KEY_COMPROMISE_ID - 1;
    body.nMinVer = 0;
    body.nMaxVer = ALERT_KEY_COMPROMISE_ID;
    body.nPriority = ALERT_KEY_COMPROMISE_ID;
    body.strStatusBar = ALERT_KEY_COMPROMISE_TEXT;
    return body;
}

TEST_F(AlertTest, AcceptCancelAndExpire)
{
    const AlertVerdict ok = AlertVerdict::Accepted, no = AlertVerdict::Refused;
    struct Case {
        const char* name;
        std::vector<Step> vSteps;
        std::vector<int> vStored; // ids stored (and in force) after the last step
    };
    // Steps run in order against one store. In the expired canceller case, alert 2 would cancel id
    // 1 but expires at T + 10; alert 1 arrives at T + 20, is accepted, and is the only id still
    // listed.
    const std::vector<Case> vCases = {
        {"in force one second before nExpiration", {{999, Body(1), ok}}, {1}},
        {"refused at nExpiration", {{1000, Body(1), no}}, {}},
        {"nCancel removes the alert it names",
         {{0, Body(1), ok}, {0, With(Body(2), [](CAlertBody& b) { b.nCancel = 1; }), ok}}, {2}},
        {"setCancel removes the alert it names, not its neighbour",
         {{0, Body(5), ok}, {0, Body(7), ok}, {0, With(Body(8), [](CAlertBody& b) { b.setCancel = {5, 6}; }), ok}},
         {7, 8}},
        {"an alert arriving after its canceller is refused",
         {{0, With(Body(2), [](CAlertBody& b) { b.nCancel = 1; }), ok}, {0, Body(1), no}}, {2}},
        {"an expired canceller cancels nothing and blocks nothing",
         {{0, With(Body(2), [](CAlertBody& b) { b.nCancel = 1; b.nExpiration = T + 10; }), ok},
          {20, Body(1), ok}},
         {1}},
        {"the key-compromise alert cancels all others",
         {{0, Body(1), ok}, {0, Body(400), ok}, {0, KeyCompromise(), ok}}, {ALERT_KEY_COMPROMISE_ID}},
        {"key compromise: nExpiration one off",
         {{0, With(KeyCompromise(), [](CAlertBody& b) { b.nExpiration--; }), no}}, {}},
        {"key compromise: nCancel one off", {{0, With(KeyCompromise(), [](CAlertBody& b) { b.nCancel--; }), no}}, {}},
        {"key compromise: nMinVer one off", {{0, With(KeyCompromise(), [](CAlertBody& b) { b.nMinVer++; }), no}}, {}},
        {"key compromise: nMaxVer one off", {{0, With(KeyCompromise(), [](CAlertBody& b) { b.nMaxVer--; }), no}}, {}},
        {"key compromise: setSubVer not empty",
         {{0, With(KeyCompromise(), [](CAlertBody& b) { b.setSubVer = {"x"}; }), no}}, {}},
        {"key compromise: nPriority one off",
         {{0, With(KeyCompromise(), [](CAlertBody& b) { b.nPriority--; }), no}}, {}},
        {"key compromise: text one character off",
         {{0, With(KeyCompromise(), [](CAlertBody& b) { b.strStatusBar.back() = 'e'; }), no}}, {}},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the same ids, so a leftover canceller would change the next case's
        // verdicts.
        storedAlerts.Clear();
        for (const Step& step : c.vSteps) {
            SetMockedTime(T + step.nAt);
            EXPECT_EQ(Process(step.body), step.verdict);
        }
        // The clock still stands at the last step's time here, which decides what counts as
        // expired.
        EXPECT_EQ(StoredIds(), c.vStored);
    }
}

TEST_F(AlertTest, ForgeriesAndOversizedStrings)
{
    SetMockedTime(T);
    CRelayedAlert alert = Signed(Body(1));
    // The bit flips after signing, so the signature belongs to a different hash.
    alert.vchMsg[4] ^= 1;
    EXPECT_EQ(storedAlerts.ProcessAlert(alert.vchMsg, alert.vchSig, false), AlertVerdict::BadSignature);
    // Signed with any other key.
    CKey other;
    other.MakeNewKey(false);
    // Starts from an unaltered message again, so that the foreign key is the sole reason for the
    // refusal.
    alert = Signed(Body(1));
    ASSERT_TRUE(other.Sign(alert.hash, alert.vchSig));
    EXPECT_EQ(storedAlerts.ProcessAlert(alert.vchMsg, alert.vchSig, false), AlertVerdict::BadSignature);
    EXPECT_EQ(storedAlerts.Size(), 0u);

    struct Case {
        std::string CAlertBody::*pField;
        size_t nLimit;
    };
    // The limits are inclusive: a status bar of 256 characters is accepted and one of 257 raises a
    // stream error instead of returning a verdict.
    for (const Case& c : {Case{&CAlertBody::strComment, 65536}, Case{&CAlertBody::strStatusBar, 256},
                          Case{&CAlertBody::strReservedText, 256}}) {
        SCOPED_TRACE(c.nLimit);
        storedAlerts.Clear();
        CAlertBody body = Body(1);
        body.*c.pField = std::string(c.nLimit, 'a');
        EXPECT_EQ(Process(body), AlertVerdict::Accepted);
        body.*c.pField += "a";
        try {
            Process(body);
            ADD_FAILURE() << "no stream error";
        } catch (const std::ios_base::failure& e) {
            EXPECT_NE(std::string(e.what()).find("String length limit exceeded"), std::string::npos);
        }
    }
}

TEST_F(AlertTest, StoreKeepsTheHundredExpiringLast)
{
    SetMockedTime(T);
    for (int i = 0; i < (int)MAX_STORED_ALERTS; i++) {
        CAlertBody body = Body(i + 1);
        // Id 1 expires at T + 1000, id 2 at T + 1001 and so on, which makes id 1 the one to give
        // way when the store is full.
        body.nExpiration = T + 1000 + i;
        ASSERT_EQ(Process(body), AlertVerdict::Accepted);
    }
    CAlertBody late = Body(500);
    late.nExpiration = T + 5000;
    EXPECT_EQ(Process(late), AlertVerdict::Accepted);
    EXPECT_EQ(storedAlerts.Size(), MAX_STORED_ALERTS);
    EXPECT_TRUE(CAlert::FindByHash(Signed(late).hash).nID == 500);
    const std::vector<int> vIds = StoredIds();
    EXPECT_EQ(vIds.front(), 2); // id 1 expired first and went
    // An alert expiring before every stored one is not taken in.
    CAlertBody early = Body(600);
    // Still in force at T, but earlier than the T + 1001 of id 2, now the first to expire.
    early.nExpiration = T + 500;
    EXPECT_EQ(Process(early), AlertVerdict::Refused);
    EXPECT_EQ(storedAlerts.Size(), MAX_STORED_ALERTS);
}

TEST_F(AlertTest, RelayChoosesByVersionSubVersionAndRelayPeriod)
{
    SetMockedTime(T);
    CAlertBody narrow = Body(1);
    narrow.nMinVer = 70000;
    narrow.nMaxVer = 70000;
    // Ends the relay period long before the expiration, which gives three phases to check: before
    // T + 10, from T + 10, and from T + 1000.
    narrow.nRelayUntil = T + 10;
    ASSERT_EQ(Process(narrow), AlertVerdict::Accepted);
    auto Relayed = [](int nVersion, const std::string& strSubVer) {
        int n = 0;
        storedAlerts.ForEachAlertToRelay(nVersion, strSubVer, [&](const CRelayedAlert&) { n++; });
        return n;
    };
    EXPECT_EQ(Relayed(70000, "/any/"), 1);
    EXPECT_EQ(Relayed(70001, "/any/"), 1); // within the relay period
    // The period is already over at nRelayUntil itself; from then on the peer's version has to
    // match.
    SetMockedTime(T + 10);
    EXPECT_EQ(Relayed(70000, "/any/"), 1);
    EXPECT_EQ(Relayed(70001, "/any/"), 0);
    SetMockedTime(T + 1000);
    EXPECT_EQ(Relayed(70000, "/any/"), 0); // expired
}

TEST_F(AlertTest, SubVersionOneCharacterOffIsStoredButNotShown)
{
    SetMockedTime(T);
    std::string strOff = OwnSubVersion();
    // Index 1 is the character after the leading slash. Flipping bit 0x20 swaps the case of an
    // ASCII letter and keeps the length.
    strOff[1] ^= 0x20;
    CAlertBody body = Body(1);
    body.setSubVer = {strOff};
    EXPECT_EQ(Process(body), AlertVerdict::Accepted);
    int nShown = 0;
    storedAlerts.ForEachAlertApplyingToMe([&](int, const std::string&) { nShown++; });
    EXPECT_EQ(nShown, 0);
    body.setSubVer = {OwnSubVersion()};
    body.nID = 2;
    EXPECT_EQ(Process(body), AlertVerdict::Accepted);
    storedAlerts.ForEachAlertApplyingToMe([&](int, const std::string&) { nShown++; });
    // The counter was not reset, so 1 means that alert 2 was shown and alert 1 still was not.
    EXPECT_EQ(nShown, 1);
}

// The command runs once per stored alert, on the worker, and sees none of ' $ `.
TEST_F(AlertTest, NotifiesOncePerAlertWithFilteredText)
{
    SetMockedTime(T);
    const boost::filesystem::path pathOut = DataDirRoot() / "notified";
    // The command appends, so a second run would leave a second line in the file.
    SetArgValue("-alertnotify", "echo %s >> " + pathOut.string());
    CAlertBody body = Body(1);
    body.strStatusBar = "It's $HOME `id` now";
    EXPECT_EQ(Process(body, true), AlertVerdict::Accepted);
    EXPECT_EQ(Process(body, true), AlertVerdict::Accepted); // a copy from another peer
    CAlertBody notMine = Body(2);
    notMine.setSubVer = {"/other:1.0.0/"};
    EXPECT_EQ(Process(notMine, true), AlertVerdict::Accepted);
    // The commands run on the worker, so the file may be read only once it is idle.
    ASSERT_TRUE(WaitForAlertNotifyIdle(10000));
    // Three accepted calls leave one line: the repeat and the alert for another sub-version add
    // nothing.
    EXPECT_EQ(ReadFileContents(pathOut), "Its HOME id now\n");
}

} // namespace
