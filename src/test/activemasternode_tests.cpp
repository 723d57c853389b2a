/*
 * Drives the local masternode and its RPC commands against a fake wallet, a mocked clock and a
 * short chain of headers, then checks status, pings, broadcasts and what is sent or queued for
 * peers. The fixture installs the wallet and a masternode key; a test then adds a list entry, a
 * collateral or configuration lines and calls the code under test. The masternode, its list, its
 * configuration and the peer list are process-wide, so the fixture registers a state reset and
 * tests that add a peer take it out again. Time moves when a test sets it, which makes ping times
 * and intervals exact.
 */
#include "masternode/activemasternode.h"

#include "addrman.h"
#include "base58.h"
#include "chainparams.h"
#include "keystore.h"
#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "masternode/masternodeconfig.h"
#include "masternode/masternodekey.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodesync.h"
#include "masternode/masternodesettings.h"
#include "masternode/obfuscationpool.h"
#include "masternode/obfuscationsigner.h"
#include "masternode/spork.h"
#include "masternode/rpcmasternodelocal.h"
#include "masternode/rpcmasternodestart.h"
#include "networkclock.h"
#include "script/standard.h"
#include "streams.h"
#include "utilstrencodings.h"
#include "utiltime.h"
#include "validationstate.h"

#include "test/p2ppeertestutil.h"
#include "test/rpccalls.h"
#include "test/util/chainsetup.h"
#include "test/util/masternodesetup.h"
#include "test/util/outputcapture.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// The tests state intervals as offsets from this fixed time, such as NOW + 300.
const int64_t NOW = 1700000000;

/** A wallet as the local masternode sees it, with what it was asked. */
class FakeMasternodeWallet : public CMasternodeWallet
{
public:
    // Answers both IsLocked and IsUnlockedForSigning, so the two cannot disagree.
    bool fLocked = false;
    // Lets a test see whether a command locked the wallet again after its work.
    int nLockCalls = 0;
    CAmount nBalance = 0;
    // Makes the listing return no value at all, which is distinct from an empty list of outputs.
    bool fBusy = false;
    std::vector<CWalletCollateralOutput> vOutputs;
    CBasicKeyStore keys;
    // Holds the request of the latest listing, replacing the one before. It is mutable because the
    // listing is a const method.
    mutable std::vector<COutPoint> vUnlockAsked;
    std::vector<COutPoint> vLocked;

    // The case without a wallet is tested by installing a null wallet and not through this answer.
    bool HasWallet() const override { return true; }
    bool IsUnlockedForSigning() const override { return !fLocked; }
    // Counts the call and leaves fLocked alone, so a later step in the same test still finds the
    // wallet in the state the test chose.
    void Lock() override { nLockCalls++; }
    bool IsLocked() const override { return fLocked; }
    CAmount GetBalance() const override { return nBalance; }
    std::optional<std::vector<CWalletCollateralOutput>> ListSpendableOutputs(
        const std::vector<COutPoint>& vUnlock) const override
    {
        // Recorded before the busy check, so the request is known even when the listing gives
        // nothing.
        vUnlockAsked = vUnlock;
        if (fBusy)
            return std::nullopt;
        return vOutputs;
    }
    // Finds the keys a test put into the key store. An output whose key was not added there cannot
    // be signed for.
    bool GetKey(const CKeyID& keyId, CKey& keyOut) const override { return keys.GetKey(keyId, keyOut); }
    void LockCoin(const COutPoint& outpoint) override { vLocked.push_back(outpoint); }
};

class ActiveMasternodeTest : public BlockTreeTest
{
protected:
    FakeMasternodeWallet wallet;
    CKey keyMasternode;

    ActiveMasternodeTest()
    {
        // The constructor runs before SetUp, so the reset is registered and the clock fixed before
        // BlockTreeTest::SetUp starts.
        AddProcessStateReset(&ResetMasternodeState);
        SetMockedTime(NOW);
    }

    void SetUp() override
    {
        BlockTreeTest::SetUp();
        // The wallet is handed over by address, so a test can change its balance or lock state
        // afterwards and the next call sees the change.
        SetMasternodeWallet(&wallet);
        keyMasternode.MakeNewKey(true);
        std::string strError;
        ASSERT_TRUE(SetMasternodeKey(SecretText(keyMasternode).c_str(), strError)) << strError;
        // The secret was set as text and the public key is set here separately. Both must come
        // from one key, because OwnEntry puts this public key in its entries and their pings are
        // verified against it.
        activeMasternode.SetPubKeyMasternode(keyMasternode.GetPubKey());
        LOCK(cs_main);
        CBlockIndex* pindex = nullptr;
        // Each header becomes the parent of the next, with null for the first, so the tip ends at
        // height 29.
        for (int i = 0; i < 30; i++)
            pindex = AddHeader(pindex);
        chainActive.SetTip(pindex);
    }

    void TearDown() override
    {
        // The address manager is shared by the whole process, so addresses left in it would carry
        // over into the next test.
        GetAddrMan().Clear();
        BlockTreeTest::TearDown();
    }

    // The base58 form in which the masternode key setting, CreateBroadcast and the configuration
    // lines take a secret.
    static std::string SecretText(const CKey& key)
    {
        CBase58Secret secret;
        secret.SetKey(key);
        return secret.ToString();
    }

    /** A collateral of the wallet at outpoint, paying a new key of the wallet; the key. */
    CKey FundCollateral(const COutPoint& outpoint)
    {
        CKey key;
        key.MakeNewKey(true);
        wallet.keys.AddKey(key);
        // Replaces the wallet's outputs, so a second call drops the earlier collateral. The script
        // pays the new key's hash, which is what lets the wallet's key store supply the key for
        // it.
        wallet.vOutputs = {Output(outpoint, MASTERNODE_COLLATERAL, GetScriptForDestination(key.GetPubKey().GetID()))};
        return key;
    }

    /** An address on the network's default port. */
    static std::string DefaultPortService()
    {
        // CreateBroadcast and the start commands get this address because an address on another
        // port stops a start attempt, as StartAttemptReasons shows.
        return "10.1.2.3:" + std::to_string(Params().DefaultPort());
    }

    /** An ENABLED list entry of our masternode key, pinged now. */
    CMasternode OwnEntry(const COutPoint& outpoint) const
    {
        CMasternode mn;
        mn.vin = CTxIn(outpoint);
        mn.addr = CService("10.1.2.3:37020");
        // The outpoints the tests pass are made up and on no chain, so the entry is marked to do
        // without the collateral test.
        mn.fSkipCollateralTest = true;
        mn.sigTime = GetAdjustedTime() - 10000;
        mn.lastPing.vin = mn.vin;
        mn.lastPing.blockHash = uint256(1);
        // The ping is 400 seconds old, past the 300-second minimum, so a new one may go out at
        // once. It also lies 9600 seconds after the entry's signature time;
        // OwnPingEnablesTheOwnEntryAtOnce shows that a distance of 300 is too short for the entry
        // to be enabled.
        mn.lastPing.sigTime = GetAdjustedTime() - 400;
        mn.pubKeyMasternode = keyMasternode.GetPubKey();
        mn.pubKeyCollateralAddress = keyMasternode.GetPubKey();
        return mn;
    }

    static CWalletCollateralOutput Output(const COutPoint& outpoint, CAmount nValue, const CScript& script = CScript())
    {
        return {outpoint, CTxOut(nValue, script)};
    }
};

} // namespace

TEST_F(ActiveMasternodeTest, WithoutTheMasternodeOptionTheTickDoesNothing)
{
    // A balance is given so that the unset option, and not an empty wallet, accounts for the
    // unchanged status.
    wallet.nBalance = 10 * COIN;
    activeMasternode.ManageStatus();
    EXPECT_EQ(activeMasternode.GetStatusCode(), ACTIVE_MASTERNODE_INITIAL);
    EXPECT_EQ(activeMasternode.GetStatus(), "Node just started, not yet activated");
    EXPECT_FALSE(activeMasternode.EnableHotColdMasterNode(CTxIn(COutPoint(uint256(1), 0)), CService()));
    EXPECT_EQ(activeMasternode.GetStatusCode(), ACTIVE_MASTERNODE_INITIAL);
}

TEST_F(ActiveMasternodeTest, StartAttemptReasons)
{
    fMasterNode = true;
    // The balance is ample here, so the lock is the one obstacle. The next step swaps the two
    // conditions to reach the balance check.
    wallet.fLocked = true;
    wallet.nBalance = 10 * COIN;
    activeMasternode.ManageStatus();
    EXPECT_EQ(activeMasternode.GetStatusCode(), ACTIVE_MASTERNODE_NOT_CAPABLE);
    EXPECT_EQ(activeMasternode.GetStatus(), "Not capable masternode: Wallet is locked.");

    wallet.fLocked = false;
    wallet.nBalance = 0;
    activeMasternode.ManageStatus();
    EXPECT_EQ(activeMasternode.GetStatus(), "Not capable masternode: Hot node, waiting for remote activation.");

    // No wallet at all answers as an empty one: only a start from elsewhere can follow.
    SetMasternodeWallet(nullptr);
    activeMasternode.ManageStatus();
    EXPECT_EQ(activeMasternode.GetStatus(), "Not capable masternode: Hot node, waiting for remote activation.");

    // A configured address off the network's port stops the attempt with no reason.
    SetMasternodeWallet(&wallet);
    wallet.nBalance = 10 * COIN;
    strMasterNodeAddr = "10.1.2.3:1234";
    CaptureLog([] { activeMasternode.ManageStatus(); });
    EXPECT_EQ(activeMasternode.GetStatus(), "Not capable masternode: ");
    // The configured address has been taken over as the service even though the attempt stopped on
    // it.
    EXPECT_EQ(activeMasternode.GetService().ToString(), "10.1.2.3:1234");
}

TEST_F(ActiveMasternodeTest, HotColdStartThenPingsAtLeastFiveMinutesApart)
{
    fMasterNode = true;
    const COutPoint outpoint(uint256(9), 1);
    // The wallet is empty in this test, so the start can come from this list entry alone, which
    // carries our masternode key.
    ASSERT_TRUE(masternodeMan.Add(OwnEntry(outpoint)));

    activeMasternode.ManageStatus();
    ASSERT_EQ(activeMasternode.GetStatusCode(), ACTIVE_MASTERNODE_STARTED) << activeMasternode.GetStatus();
    EXPECT_EQ(activeMasternode.GetVin().prevout, outpoint);
    EXPECT_EQ(activeMasternode.GetService().ToString(), "10.1.2.3:37020");
    // The tick that started it also pinged: the entry holds our signed ping, the seen pings too.
    const std::optional<CMasternode> mn = masternodeMan.Find(CTxIn(outpoint));
    ASSERT_TRUE(mn);
    EXPECT_EQ(mn->lastPing.sigTime, GetAdjustedTime());
    CValidationState state;
    EXPECT_TRUE(mn->lastPing.VerifySignature(keyMasternode.GetPubKey(), state));
    EXPECT_TRUE(masternodeMan.HasSeenPing(mn->lastPing.GetHash()));

    std::string strError;
    // The starting tick pinged at NOW, so 299 seconds is one short of the interval and 300 is just
    // enough.
    SetMockedTime(NOW + 299);
    EXPECT_FALSE(activeMasternode.SendMasternodePing(strError));
    EXPECT_EQ(strError, "Too early to send Masternode Ping");
    SetMockedTime(NOW + 300);
    EXPECT_TRUE(activeMasternode.SendMasternodePing(strError)) << strError;

    // Gone from the list: pinging stops and the next tick tries a start again.
    masternodeMan.Remove(CTxIn(outpoint));
    // The clock still stands at the time of the last ping, yet the error names the missing entry
    // and not the interval.
    EXPECT_FALSE(activeMasternode.SendMasternodePing(strError));
    EXPECT_EQ(activeMasternode.GetStatusCode(), ACTIVE_MASTERNODE_NOT_CAPABLE);
    // Searching backwards from position 0 matches at the start of the text only, so this is a
    // prefix check and the rest of the message is left open.
    EXPECT_EQ(strError.rfind("Obfuscation Masternode List doesn't include our Masternode", 0), 0u);
}

TEST_F(ActiveMasternodeTest, CollateralSelectionKeepsExactAmountsAndAsksForTheConfiguredOnes)
{
    CKey keyCollateral;
    keyCollateral.MakeNewKey(true);
    wallet.keys.AddKey(keyCollateral);
    const CScript scriptOwn = GetScriptForDestination(keyCollateral.GetPubKey().GetID());
    const COutPoint confOutpoint(uint256(0x22), 3);
    // The first output is one unit over the collateral, the second is exact and also named in the
    // configuration, and the third is exact but pays a script without a key address.
    wallet.vOutputs = {Output(COutPoint(uint256(0x11), 0), MASTERNODE_COLLATERAL + 1, scriptOwn),
                       Output(confOutpoint, MASTERNODE_COLLATERAL, scriptOwn),
                       Output(COutPoint(uint256(0x33), 1), MASTERNODE_COLLATERAL, CScript() << OP_TRUE)};
    masternodeConfig.add("mn1", "10.1.2.3:37020", "k", confOutpoint.hash.GetHex(), "3");
    masternodeConfig.add("bad", "10.1.2.4:37020", "k", uint256(0x44).GetHex(), "x");

    std::vector<CWalletCollateralOutput> vSelected;
    CaptureLog([&] { vSelected = activeMasternode.SelectCoinsMasternode(); });
    // Selection goes by the amount alone, so the output without a key address is still a candidate
    // here and is refused later, when its key is needed.
    ASSERT_EQ(vSelected.size(), 2u);
    EXPECT_EQ(vSelected[0].outpoint, confOutpoint);
    // The configured collateral is listed although locked; the bad index is skipped.
    EXPECT_EQ(wallet.vUnlockAsked, std::vector<COutPoint>{confOutpoint});

    CTxIn vin;
    CPubKey pubkey;
    CKey key;
    // Without a hash and an index, the first candidate is taken.
    EXPECT_TRUE(activeMasternode.GetMasterNodeVin(vin, pubkey, key));
    EXPECT_EQ(vin.prevout, confOutpoint);
    EXPECT_EQ(pubkey, keyCollateral.GetPubKey());

    // The rows fail at successive steps: an index that is no number, an output the wallet does not
    // list, and a listed output whose script gives no key address.
    const struct {
        std::string strTxHash, strIndex, strLog;
    } refusals[] = {
        {confOutpoint.hash.GetHex(), "x", "GetMasterNodeVin: stoi on strOutputIndex\n"},
        {uint256(0x55).GetHex(), "0", "CActiveMasternode::GetMasterNodeVin - Could not locate valid vin\n"},
        {uint256(0x33).GetHex(), "1", "CActiveMasternode::GetMasterNodeVin - Address does not refer to a key\n"},
    };
    for (const auto& r : refusals) {
        // Starts out true, so the false expected below has to come from the call itself.
        bool fFound = true;
        const std::string strLog =
            CaptureLog([&] { fFound = activeMasternode.GetMasterNodeVin(vin, pubkey, key, r.strTxHash, r.strIndex); });
        EXPECT_FALSE(fFound) << r.strLog;
        EXPECT_NE(strLog.find(r.strLog), std::string::npos) << strLog;
    }

    // A busy wallet gives no candidates rather than waiting.
    wallet.fBusy = true;
    EXPECT_FALSE(activeMasternode.GetMasterNodeVin(vin, pubkey, key));
}

TEST_F(ActiveMasternodeTest, BroadcastFromTextsIsSignedByBothKeys)
{
    const COutPoint outpoint(uint256(0x22), 0);
    // The first failing call has this good collateral and a bad key, the second a good key and an
    // unknown collateral, so each error has one cause.
    const CKey keyCollateral = FundCollateral(outpoint);
    const std::string strKey = SecretText(keyMasternode);
    const std::string strService = DefaultPortService();

    std::string strError;
    CMasternodeBroadcast mnb;
    CaptureLog([&] {
        EXPECT_FALSE(
            activeMasternode.CreateBroadcast(strService, "notakey", outpoint.hash.GetHex(), "0", strError, mnb, true));
    });
    EXPECT_EQ(strError.rfind("Can't find keys for masternode " + strService + " - ", 0), 0u) << strError;
    CaptureLog([&] {
        EXPECT_FALSE(
            activeMasternode.CreateBroadcast(strService, strKey, uint256(5).GetHex(), "0", strError, mnb, true));
    });
    EXPECT_EQ(strError, "Could not allocate vin " + uint256(5).GetHex() + ":0 for masternode " + strService);

    ASSERT_TRUE(activeMasternode.CreateBroadcast(strService, strKey, outpoint.hash.GetHex(), "0", strError, mnb, true))
        << strError;
    EXPECT_EQ(mnb.vin.prevout, outpoint);
    EXPECT_EQ(mnb.pubKeyCollateralAddress, keyCollateral.GetPubKey());
    EXPECT_EQ(mnb.pubKeyMasternode, keyMasternode.GetPubKey());
    EXPECT_EQ(mnb.nProtocolVersion, ACTIVE_MASTERNODE_PROTOCOL_VERSION);
    EXPECT_TRUE(mnb.VerifySignature());
    // The ping inside the broadcast is signed with the masternode key, so it is checked against
    // that public key and not the collateral's.
    CValidationState state;
    EXPECT_TRUE(mnb.lastPing.VerifySignature(keyMasternode.GetPubKey(), state));
}

namespace {

/** What the handler throws, as "code message" (a runtime error is code -1, as the dispatcher makes it). */
template <typename Fn>
std::string CommandError(Fn fn)
{
    // A text such as "runtime error: This is not a masternode" becomes "-1 This is not a
    // masternode". Other errors, such as "-8 ...", already begin with their code and pass through
    // unchanged.
    const std::string strError = ErrorOf(fn);
    const std::string strRuntime = "runtime error: ";
    return strError.rfind(strRuntime, 0) == 0 ? "-1 " + strError.substr(strRuntime.size()) : strError;
}

} // namespace

TEST_F(ActiveMasternodeTest, StatusCommands)
{
    const UniValue none(UniValue::VARR);
    EXPECT_EQ(CommandError([&] { getmasternodestatus(none, false); }), "-1 This is not a masternode");
    fMasterNode = true;
    EXPECT_EQ(CommandError([&] { getmasternodestatus(none, false); }),
              "-1 Masternode not found in the list of available masternodes. Current status: Node just started, not "
              "yet activated");
    // Synchronised (the default sync state), status 0 and no collateral in the wallet.
    EXPECT_EQ(CommandError([&] { masternodedebug(none, false); }),
              "-1 Missing masternode input, please look at the documentation for instructions on masternode "
              "creation\n");

    const COutPoint outpoint(uint256(9), 1);
    ASSERT_TRUE(masternodeMan.Add(OwnEntry(outpoint)));
    // One tick finds our entry in the list and starts the masternode. The commands below report
    // that state and do not start anything themselves.
    activeMasternode.ManageStatus();
    const UniValue status = getmasternodestatus(none, false);
    EXPECT_EQ(status["txhash"].get_str(), outpoint.hash.ToString());
    EXPECT_EQ(status["outputidx"].get_int(), 1);
    EXPECT_EQ(status["netaddr"].get_str(), "10.1.2.3:37020");
    EXPECT_EQ(status["status"].get_int(), ACTIVE_MASTERNODE_STARTED);
    EXPECT_EQ(status["message"].get_str(), "Masternode successfully started");
    EXPECT_EQ(masternodedebug(none, false).get_str(), "Masternode successfully started");

    // Two calls, two keys; each the version byte and 32 bytes, no compression marker.
    const std::string strKey = createmasternodekey(none, false).get_str();
    EXPECT_NE(strKey, createmasternodekey(none, false).get_str());
    // The text is decoded again because compression is a property of the key it holds. The
    // fixture's own key, by contrast, is made compressed.
    CBase58Secret secret;
    ASSERT_TRUE(secret.SetString(strKey));
    EXPECT_FALSE(secret.GetKey().IsCompressed());
}

TEST_F(ActiveMasternodeTest, ListMasternodeConfShowsTheFileAndTheListState)
{
    const COutPoint listed(uint256(9), 1);
    ASSERT_TRUE(masternodeMan.Add(OwnEntry(listed)));
    // The index "01" is read as the number 1 to find the list entry, yet the result shows it as it
    // was written.
    masternodeConfig.add("mn1", "10.1.2.3:37020", "key1", listed.hash.GetHex(), "01");
    masternodeConfig.add("mn2", "10.1.2.4:37020", "key2", uint256(8).GetHex(), "0");
    masternodeConfig.add("bad", "10.1.2.5:37020", "key3", uint256(7).GetHex(), "x");

    UniValue all;
    CaptureLog([&] { all = listmasternodeconf(UniValue(UniValue::VARR), false); });
    // Two of the three lines are shown: the one whose index is no number is left out and does not
    // make the command fail.
    ASSERT_EQ(all.size(), 2u);
    // Comparing the written JSON fixes the names and order of the fields as well as their values.
    EXPECT_EQ(all[0].write(), "{\"alias\":\"mn1\",\"address\":\"10.1.2.3:37020\",\"privateKey\":\"key1\",\"txHash\":\"" +
                                  listed.hash.GetHex() + "\",\"outputIndex\":\"01\",\"status\":\"ENABLED\"}");
    EXPECT_EQ(all[1]["status"].get_str(), "MISSING");

    UniValue filtered;
    // The filter matches the status column here, which leaves the entry that is not in the
    // masternode list.
    CaptureLog([&] { filtered = listmasternodeconf(ArrayOf({"MISSING"}), false); });
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0]["alias"].get_str(), "mn2");
    EXPECT_EQ(CommandError([&] { listmasternodeconf(ArrayOf({1}), false); }),
              "-1 JSON value is not a string as expected");
}

TEST_F(ActiveMasternodeTest, StartCommandParameters)
{
    // The rows cover an alias set without its name, a parameter too many, a boolean where a string
    // is needed, and a local start without the masternode option.
    const struct {
        std::vector<UniValue> vParams;
        std::string strErrorStart;
    } cases[] = {
        {{"alias", "true"}, "-1 startmasternode \"local|all|many|missing|disabled|alias\""},
        {{"all", "false", "x"}, "-1 startmasternode \"local|all|many|missing|disabled|alias\""},
        {{"many", true}, "-1 JSON value is not a string as expected"},
        {{"local", "true"}, "-1 you must set masternode=1 in the configuration\n"},
    };
    for (const auto& c : cases) {
        const std::string strError = CommandError([&] { startmasternode(ArrayOf(c.vParams), false); });
        // Only the beginning is compared, since the usage text goes on after the first line.
        EXPECT_EQ(strError.rfind(c.strErrorStart, 0), 0u) << strError;
    }
    wallet.fLocked = true;
    EXPECT_EQ(CommandError([&] { startmasternode(ArrayOf({"start-many", "false"}), false); }),
              "-13 Error: Please enter the wallet passphrase with walletpassphrase first.");
    // A missing wallet is reported as a disabled method, unlike a locked one, which asks for the
    // passphrase.
    SetMasternodeWallet(nullptr);
    EXPECT_EQ(CommandError([&] { createmasternodebroadcast(ArrayOf({"all"}), false); }),
              "-32601 Method not found (disabled)");

    // An empty masternode.conf: nothing tried; "TRUE" is not "true".
    SetMasternodeWallet(&wallet);
    wallet.fLocked = false;
    EXPECT_EQ(startmasternode(ArrayOf({"start-many", "TRUE"}), false).write(),
              "{\"overall\":\"Successfully started 0 masternodes, failed to start 0, total 0\",\"detail\":[]}");
    // The second parameter asks for the wallet to be locked afterwards. "TRUE" does not count as a
    // yes, so no lock was requested.
    EXPECT_EQ(wallet.nLockCalls, 0);
    // "missing" and "disabled" wait for the list: up to its sync asset, and after a failure.
    EXPECT_EQ(CommandError([&] { startmasternode(ArrayOf({"missing", "true"}), false); }),
              "-1 You can't use this command until masternode list is synced\n");
    // One call for each value from the initial stage up to MASTERNODE_SYNC_MNW moves the sync far
    // enough for "missing" to be accepted.
    for (int nAsset = MASTERNODE_SYNC_INITIAL; nAsset < MASTERNODE_SYNC_MNW; nAsset++)
        masternodeSync.GetNextAsset();
    startmasternode(ArrayOf({"missing", "true"}), false);
    // A count of 1 shows that the accepted command locks the wallet even with nothing to start,
    // and that the refused one just before did not.
    EXPECT_EQ(wallet.nLockCalls, 1);
}

// Every set takes what it starts into the list and announces it, and names each entry it
// could not start, one whose output index is no number included.
TEST_F(ActiveMasternodeTest, StartedMasternodesAreListedAndAnnounced)
{
    const COutPoint outpoint(uint256(0x24), 0);
    FundCollateral(outpoint);
    // Both lines name the same collateral and key. The second differs in its index, which is no
    // number, so exactly one of the two can start.
    masternodeConfig.add("mn1", DefaultPortService(), SecretText(keyMasternode), outpoint.hash.GetHex(), "0");
    masternodeConfig.add("mn2", DefaultPortService(), SecretText(keyMasternode), outpoint.hash.GetHex(), "x");
    // The node has no socket, so what is meant for it stays in its queues, where the test can read
    // it. The test owns the node and deletes it at the end.
    CNode* pnode = new CNode(INVALID_SOCKET, CAddress(CService("10.0.0.1:1"), NODE_NETWORK));
    // Set by hand because no version handshake takes place with this peer.
    pnode->nVersion = NETWORK_PROTOCOL_VERSION;
    {
        LOCK(cs_vNodes);
        vNodes.push_back(pnode);
    }
    for (const char* pszSet : {"many", "all"}) {
        SCOPED_TRACE(pszSet);
        // The list and the peer's queue are emptied for each set. Otherwise the entry and
        // announcement left by "many" could make "all" pass without doing anything.
        masternodeMan.Clear();
        {
            LOCK(pnode->cs_inventory);
            pnode->vInventoryToSend.clear();
        }
        const UniValue result = startmasternode(ArrayOf({pszSet, "false"}), false);
        EXPECT_EQ(result["overall"].get_str(), "Successfully started 1 masternodes, failed to start 1, total 2");
        ASSERT_EQ(result["detail"].size(), 2u) << result.write();
        EXPECT_EQ(result["detail"][0]["result"].get_str(), "success");
        EXPECT_EQ(result["detail"][1]["alias"].get_str(), "mn2");
        EXPECT_EQ(result["detail"][1]["result"].get_str(), "failed");
        EXPECT_NE(result["detail"][1]["error"].get_str(), "");

        const std::optional<CMasternode> mn = masternodeMan.Find(CTxIn(outpoint));
        ASSERT_TRUE(mn) << "mn1 is listed";
        LOCK(pnode->cs_inventory);
        // One item means that the failed entry was not announced.
        ASSERT_EQ(pnode->vInventoryToSend.size(), 1u);
        EXPECT_EQ(pnode->vInventoryToSend[0].type, 14) << "mn announce";
        // The hash is rebuilt from the list entry, so this ties what the peer is told to what the
        // list holds.
        EXPECT_EQ(pnode->vInventoryToSend[0].hash, CMasternodeBroadcast(*mn).GetHash());
    }
    {
        // The node leaves the shared list before it is deleted, so that the list does not keep a
        // dangling pointer.
        LOCK(cs_vNodes);
        vNodes.clear();
    }
    delete pnode;
}

TEST_F(ActiveMasternodeTest, BroadcastTextRoundTripAndRelayChecks)
{
    const COutPoint outpoint(uint256(0x22), 0);
    const CKey keyCollateral = FundCollateral(outpoint);
    // The command looks the broadcast's address, key and collateral up under this alias, so the
    // wallet must hold the matching output.
    masternodeConfig.add("mn1", DefaultPortService(), SecretText(keyMasternode), outpoint.hash.GetHex(), "0");

    const UniValue created = createmasternodebroadcast(ArrayOf({"alias", "mn1"}), false);
    ASSERT_TRUE(created["success"].get_bool()) << created.write();
    const std::string strHex = created["hex"].get_str();
    const UniValue decoded = decodemasternodebroadcast(ArrayOf({strHex}), false);
    EXPECT_EQ(decoded["vin"].get_str(), outpoint.ToString());
    EXPECT_EQ(decoded["addr"].get_str(), DefaultPortService());
    EXPECT_EQ(decoded["pubkeycollateral"].get_str(), CBase58Address(keyCollateral.GetPubKey().GetID()).ToString());
    EXPECT_EQ(decoded["protocolversion"].get_int(), ACTIVE_MASTERNODE_PROTOCOL_VERSION);
    EXPECT_EQ(decoded["lastping"]["vin"].get_str(), outpoint.ToString());
    // Upper-case digits decode, a trailing byte is ignored, an odd length is no broadcast.
    std::string strUpper = strHex;
    std::transform(strUpper.begin(), strUpper.end(), strUpper.begin(), ::toupper);
    // The two extra digits make one whole byte after the broadcast, while the single digit in the
    // next check leaves half a byte and spoils the text.
    EXPECT_EQ(decodemasternodebroadcast(ArrayOf({strUpper + "00"}), false).write(), decoded.write());
    EXPECT_EQ(CommandError([&] { decodemasternodebroadcast(ArrayOf({strHex + "0"}), false); }),
              "-22 Masternode broadcast message decode failed");
    // A hundred digits are 50 bytes, so the stream runs out in the middle of the broadcast.
    EXPECT_EQ(CommandError([&] { relaymasternodebroadcast(ArrayOf({strHex.substr(0, 100)}), false); }),
              "-22 Masternode broadcast message decode failed");
    CMasternodeBroadcast mnbTampered;
    {
        // The broadcast is decoded, changed in one field and encoded again. The format therefore
        // stays valid, and the failure is the signature error -8 and not the decoding error -22.
        const std::vector<unsigned char> vch = HexToBytes(strHex);
        CDataStream ss(vch, SER_TYPE_NETWORK, ACTIVE_MASTERNODE_PROTOCOL_VERSION);
        ss >> mnbTampered;
    }
    // The signature covers this time, so one second more is enough to invalidate it.
    mnbTampered.sigTime++;
    CDataStream ssTampered(SER_TYPE_NETWORK, ACTIVE_MASTERNODE_PROTOCOL_VERSION);
    ssTampered << mnbTampered;
    const std::string strTampered = BytesToHex(ssTampered.begin(), ssTampered.end());
    EXPECT_EQ(CommandError([&] { decodemasternodebroadcast(ArrayOf({strTampered}), false); }),
              "-8 Masternode broadcast signature verification failed");

    // Well signed, but its collateral is on no chain: a peer's broadcast would be refused,
    // and so is this one; the list stays empty.
    std::string strError;
    CaptureLog([&] { strError = CommandError([&] { relaymasternodebroadcast(ArrayOf({strHex}), false); }); });
    EXPECT_EQ(strError.rfind("-8 Masternode broadcast refused", 0), 0u) << strError;
    EXPECT_EQ(masternodeMan.size(), 0u);
}

// Until spork 10 a new broadcast also goes to every peer as an older node's "mxee", signed
// with the collateral key over the announcement's fields.
TEST_F(ActiveMasternodeTest, LegacyAnnounceGoesToEveryPeerUntilSporkTen)
{
    const COutPoint outpoint(uint256(0x23), 0);
    const CKey keyCollateral = FundCollateral(outpoint);
    CNode* pnode = new CNode(INVALID_SOCKET, CAddress(CService("10.0.0.1:1"), NODE_NETWORK));
    {
        // The peer must be listed before the broadcast is created, because creating it already
        // sends the legacy message.
        LOCK(cs_vNodes);
        vNodes.push_back(pnode);
    }
    std::string strError;
    CMasternodeBroadcast mnb;
    ASSERT_TRUE(activeMasternode.CreateBroadcast(DefaultPortService(), SecretText(keyMasternode), outpoint.hash.GetHex(),
                                                 "0", strError, mnb, true))
        << strError;
    std::vector<SentMessage> vSent = TakeSentMessages(*pnode);
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0].strCommand, "mxee");
    CTxIn vin;
    CService addr;
    std::vector<unsigned char> vchSig;
    int64_t sigTime = 0, nLastUpdated = 0;
    CPubKey pubKeyCollateral, pubKeyMasternode;
    // The two counters and the donation percentage start at values other than those expected, so a
    // field that was not read would show.
    int32_t nCount = 0, nCurrent = 0, nProtocolVersion = 0, nDonationPercentage = 1;
    CScript donationAddress;
    // The order of these reads is the message's layout. The empty payload checked next shows that
    // no further field follows.
    vSent[0].payload >> vin >> addr >> vchSig >> sigTime >> pubKeyCollateral >> pubKeyMasternode >> nCount >>
        nCurrent >> nLastUpdated >> nProtocolVersion >> donationAddress >> nDonationPercentage;
    EXPECT_TRUE(vSent[0].payload.empty());
    EXPECT_EQ(vin.prevout, outpoint);
    EXPECT_EQ(addr, mnb.addr);
    EXPECT_EQ(pubKeyCollateral, keyCollateral.GetPubKey());
    EXPECT_EQ(pubKeyMasternode, keyMasternode.GetPubKey());
    EXPECT_EQ(nCount, -1);
    EXPECT_EQ(nCurrent, -1);
    EXPECT_EQ(nLastUpdated, sigTime);
    EXPECT_EQ(nProtocolVersion, ACTIVE_MASTERNODE_PROTOCOL_VERSION);
    EXPECT_TRUE(donationAddress.empty());
    EXPECT_EQ(nDonationPercentage, 0);
    // This text must match the signed one byte for byte: the times and version as decimal digits,
    // the public keys as raw bytes and not as hex.
    const std::string strSigned = addr.ToString() + std::to_string(sigTime) +
                                  std::string(pubKeyCollateral.begin(), pubKeyCollateral.end()) +
                                  std::string(pubKeyMasternode.begin(), pubKeyMasternode.end()) +
                                  std::to_string(nProtocolVersion) + "0";
    EXPECT_TRUE(CObfuScationSigner::VerifyMessage(pubKeyCollateral, vchSig, strSigned, strError)) << strError;
    {
        LOCK(cs_vNodes);
        vNodes.clear();
    }
    delete pnode;
}

// A new masternode's own ping, the first one past the interval after its broadcast, enables
// its entry in its own list at once, as it does on every peer, even when the list checked
// the entry a moment before (a check that is not forced waits for its interval).
TEST_F(ActiveMasternodeTest, OwnPingEnablesTheOwnEntryAtOnce)
{
    fMasterNode = true;
    const COutPoint outpoint(uint256(9), 1);
    CMasternode mn = OwnEntry(outpoint);
    // With the entry signed 700 seconds ago and its last ping 400 seconds ago, the two are 300
    // apart and the entry is not yet enabled. A ping sent now makes the distance 700, which is
    // enough.
    mn.sigTime = GetAdjustedTime() - 700;
    ASSERT_TRUE(masternodeMan.Add(mn));
    // This check counts as the recent one, so an ordinary check right after the ping would be put
    // off and the entry would stay as it is.
    masternodeMan.CheckEntry(mn.vin);
    ASSERT_FALSE(masternodeMan.Find(mn.vin)->IsEnabled()) << masternodeMan.Find(mn.vin)->StatusText();
    // Starts the masternode directly, because a ManageStatus tick would also send a ping and leave
    // the explicit one below too early.
    ASSERT_TRUE(activeMasternode.EnableHotColdMasterNode(mn.vin, mn.addr));
    std::string strError;
    ASSERT_TRUE(activeMasternode.SendMasternodePing(strError)) << strError;
    EXPECT_TRUE(masternodeMan.Find(mn.vin)->IsEnabled()) << masternodeMan.Find(mn.vin)->StatusText();
}

TEST_F(ActiveMasternodeTest, LegacyPingGoesToEveryPeerUntilSporkTen)
{
    fMasterNode = true;
    const COutPoint outpoint(uint256(9), 1);
    CMasternode mn = OwnEntry(outpoint);
    ASSERT_TRUE(masternodeMan.Add(mn));
    // Also started directly, so that the first ping goes out through the call below, once the peer
    // is listed.
    ASSERT_TRUE(activeMasternode.EnableHotColdMasterNode(mn.vin, mn.addr));
    CNode* pnode = new CNode(INVALID_SOCKET, CAddress(CService("10.0.0.1:1"), NODE_NETWORK));
    {
        LOCK(cs_vNodes);
        vNodes.push_back(pnode);
    }
    std::string strError;
    EXPECT_TRUE(activeMasternode.SendMasternodePing(strError)) << strError;
    std::vector<SentMessage> vSent = TakeSentMessages(*pnode);
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0].strCommand, "mxeep");
    CTxIn vin;
    std::vector<unsigned char> vchSig;
    int64_t nTime = 0;
    // Starts out true, so the false expected below must have been read from the message.
    bool fStop = true;
    vSent[0].payload >> vin >> vchSig >> nTime >> fStop;
    EXPECT_TRUE(vSent[0].payload.empty());
    EXPECT_EQ(vin.prevout, outpoint);
    EXPECT_EQ(nTime, GetAdjustedTime());
    EXPECT_FALSE(fStop);
    // A ping is signed with the masternode key, unlike the legacy announcement, which the
    // collateral key signs.
    EXPECT_TRUE(CObfuScationSigner::VerifyMessage(keyMasternode.GetPubKey(), vchSig,
                                                  mn.addr.ToString() + std::to_string(nTime) + "0", strError));

    // Once spork 10 is active only the new-style relay remains: inventory, queued for the
    // peer's next send rather than pushed as a message.
    FakeSporkSource sporks;
    sporks.mapValues[SPORK_10_MASTERNODE_PAY_UPDATED_NODES] = 0;
    // The fake is declared before this guard and so is destroyed after it, which keeps it alive
    // for as long as it is installed.
    ScopedSeam<CSporkSource> installSporks(SetSporkSource, sporks);
    // The previous ping went out at NOW. Without this step the next would be refused as too early,
    // and an empty message list would prove nothing about the spork.
    SetMockedTime(NOW + 300);
    EXPECT_TRUE(activeMasternode.SendMasternodePing(strError)) << strError;
    // The first ping's message was already taken out above, so anything found here would come from
    // the second ping.
    EXPECT_TRUE(TakeSentMessages(*pnode).empty());
    {
        LOCK(cs_vNodes);
        vNodes.clear();
    }
    delete pnode;
}
