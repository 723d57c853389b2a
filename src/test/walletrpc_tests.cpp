// The wallet commands: their rows and guards, the pass phrase of the wallet core
// (encryption, unlocking, change and the round-count calibration), the encryption-state
// commands with the relock timer, the output locks and the wallet information.

#include "rpccommandlist.h"
#include "rpc/protocol.h"
#include "base58.h"
#include "chainparams.h"
#include "key.h"
#include "script/standard.h"
#include "utilstrencodings.h"
#include "rpc/valuehelpers.h"
#include "txmempool.h"
#include "wallet/accountingentry.h"
#include "shutdown.h"
#include "test/rpccalls.h"
#include "test/util/walletrecords.h"
#include "test/util/walletsetup.h"
#include "utiltime.h"
#include "wallet/dumpfileformat.h"
#include "wallet/rpcdumpfile.h"
#include "wallet/roundcount.h"
#include "wallet/walletdb.h"
#include "wallet/walletrpcguards.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// Drives the wallet commands through the daemon's command table, checks their replies and error
// texts, and looks into the wallet object and its file for what they left behind. One shared list
// of command cases feeds the tests of help, parameter counts, the disabled state and the unlock
// guard. The fixtures build on each other: plain calls, then payments, then a second wallet, then
// dump files. Commands act on whichever wallet is published at the seam, so publishing another one
// redirects the calls that follow. Encryption, the mocked clock and the published wallet carry
// over from one step to the next, which makes statement order matter.
const std::string PASSPHRASE_NOTE = "\nRequires wallet passphrase to be set with walletpassphrase call.";

/** The records of the file whose type (the key's leading text) is strType. */
size_t CountRecords(const std::string& strFile, const std::string& strType)
{
    // A record key starts with its type as a length byte and the text. Matching the length too
    // keeps types apart: "key" becomes a 3 followed by "key", which matches neither "ckey" nor a
    // longer type that begins with "key".
    const std::string strPrefix = std::string(1, static_cast<char>(strType.size())) + strType;
    size_t nCount = 0;
    // Reads the records from the file and not from the wallet object, so the count shows what was
    // really stored.
    for (const auto& record : ReadAllRecords(strFile))
        nCount += record.first.compare(0, strPrefix.size(), strPrefix) == 0 ? 1 : 0;
    return nCount;
}

/** Whether the text has a line that starts with the command's usage. */
bool HasUsageLine(const std::string& strText, const std::string& strName)
{
    // The added line break lets the first line match like any other. The name must be followed by
    // a blank or a line break, so "getaccount" is not found in a line for "getaccountaddress".
    const std::string strLines = "\n" + strText;
    return strLines.find("\n" + strName + " ") != std::string::npos ||
           strLines.find("\n" + strName + "\n") != std::string::npos;
}

/** The text the handler throws for a help request, or "" when it answers. */
std::string HelpOf(const CRPCCommand& cmd)
{
    try {
        // Calls the handler directly, past the table, with the help flag set. Help arrives as a
        // runtime_error; an exception of another type is not caught here and fails the test.
        cmd.pfnHandler(NullUniValue, true);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    // An empty text stands for a normal return, which is what the commands do that are hidden in
    // the wallet's present encryption state.
    return std::string();
}

UniValue Nulls(size_t nCount)
{
    // Nulls are enough to test a parameter count, because a command with too many parameters must
    // refuse before it looks at any of their types.
    UniValue params(UniValue::VARR);
    for (size_t i = 0; i < nCount; i++)
        params.push_back(NullUniValue);
    return params;
}

// One row per built wallet command: the most parameters it takes, whether its help
// carries the pass-phrase note, when it answers help (encryption group) and, for the
// commands that use keys, parameters that get them as far as the unlock guard.
enum class HelpState { ALWAYS, ENCRYPTED, PLAIN };
// Marks rows for which the test of one parameter too many is left out.
const size_t ANY_COUNT = 1000; // the command takes any number of parameters
struct CommandCase {
    std::string strName;
    size_t nMaxParams;
    bool fPassphraseNote;
    HelpState helpState;
    // "[]" is not the same as empty: it marks a command that reaches the guard without parameters,
    // such as getzzelqseed. With an empty text the guard test passes the row over, even where the
    // help carries the note, as for sendtoaddress.
    std::string strUnlockParams; // empty: the command does not need an unlocked wallet
};

// Built at the first call and shared by the tests. A new wallet command needs a row here, else the
// check of the built rows fails.
const std::vector<CommandCase>& CommandCases()
{
    // The placeholder parameters are mostly not valid values. That is intended: the guard has to
    // answer before the command examines them.
    static const std::vector<CommandCase> cases = {
        {"addmultisigaddress", 3, false, HelpState::ALWAYS, ""},
        {"backupwallet", 1, false, HelpState::ALWAYS, ""},
        {"dumpprivkey", 1, true, HelpState::ALWAYS, "[\"x\"]"},
        {"dumpwallet", 1, true, HelpState::ALWAYS, "[\"x\"]"},
        {"bip38encrypt", 2, true, HelpState::ALWAYS, "[\"x\", \"p\"]"},
        {"bip38decrypt", 2, true, HelpState::ALWAYS, "[\"x\", \"p\"]"},
        {"encryptwallet", 1, false, HelpState::PLAIN, ""},
        {"getaccountaddress", 1, false, HelpState::ALWAYS, ""},
        {"getaccount", 1, false, HelpState::ALWAYS, ""},
        {"getaddressesbyaccount", 1, false, HelpState::ALWAYS, ""},
        {"getbalance", 3, false, HelpState::ALWAYS, ""},
        {"getnewaddress", 1, false, HelpState::ALWAYS, ""},
        {"getrawchangeaddress", 1, false, HelpState::ALWAYS, ""},
        {"getreceivedbyaccount", 2, false, HelpState::ALWAYS, ""},
        {"getreceivedbyaddress", 2, false, HelpState::ALWAYS, ""},
        {"gettransaction", 2, false, HelpState::ALWAYS, ""},
        {"getunconfirmedbalance", 0, false, HelpState::ALWAYS, ""},
        {"getwalletinfo", 0, false, HelpState::ALWAYS, ""},
        {"getstakingstatus", 0, false, HelpState::ALWAYS, ""},
        {"importprivkey", 3, true, HelpState::ALWAYS, "[\"x\"]"},
        {"importwallet", 1, true, HelpState::ALWAYS, "[\"x\"]"},
        {"importaddress", 3, false, HelpState::ALWAYS, ""},
        {"keypoolrefill", 1, true, HelpState::ALWAYS, "[5]"},
        {"listaccounts", 2, false, HelpState::ALWAYS, ""},
        {"listaddressgroupings", ANY_COUNT, false, HelpState::ALWAYS, ""},
        {"listlockunspent", 0, false, HelpState::ALWAYS, ""},
        {"listreceivedbyaccount", 3, false, HelpState::ALWAYS, ""},
        {"listreceivedbyaddress", 3, false, HelpState::ALWAYS, ""},
        {"listsinceblock", ANY_COUNT, false, HelpState::ALWAYS, ""},
        {"listtransactions", 4, false, HelpState::ALWAYS, ""},
        {"listunspent", 4, false, HelpState::ALWAYS, ""},
        {"lockunspent", 2, false, HelpState::ALWAYS, ""},
        {"move", 5, false, HelpState::ALWAYS, ""},
        {"sendfrom", 6, true, HelpState::ALWAYS, ""},
        {"sendmany", 4, true, HelpState::ALWAYS, ""},
        {"sendtoaddress", 4, true, HelpState::ALWAYS, ""},
        {"sendtoaddresslq", 4, true, HelpState::ALWAYS, ""},
        {"setaccount", 2, false, HelpState::ALWAYS, ""},
        {"settxfee", 1, false, HelpState::ALWAYS, ""},
        {"signmessage", 2, true, HelpState::ALWAYS, "[\"x\", \"m\"]"},
        {"walletlock", 0, false, HelpState::ENCRYPTED, ""},
        {"walletpassphrasechange", 2, false, HelpState::ENCRYPTED, ""},
        {"walletpassphrase", 3, false, HelpState::ENCRYPTED, ""},
        {"enableautomintaddress", 1, false, HelpState::ALWAYS, ""},
        {"createautomintaddress", 0, true, HelpState::ALWAYS, "[]"},
        {"getzerocoinbalance", 0, true, HelpState::ALWAYS, ""},
        {"listmintedzerocoins", 2, true, HelpState::ALWAYS, ""},
        {"listspentzerocoins", 0, true, HelpState::ALWAYS, ""},
        {"listzerocoinamounts", 0, true, HelpState::ALWAYS, ""},
        {"resetmintzerocoin", 1, true, HelpState::ALWAYS, ""},
        {"resetspentzerocoin", 0, false, HelpState::ALWAYS, ""},
        {"getarchivedzerocoin", 0, true, HelpState::ALWAYS, "[]"},
        {"importzerocoins", ANY_COUNT, true, HelpState::ALWAYS, "[[]]"},
        {"exportzerocoins", 2, true, HelpState::ALWAYS, "[false]"},
        {"reconsiderzerocoins", 0, true, HelpState::ALWAYS, ""},
        {"getzzelqseed", 0, true, HelpState::ALWAYS, "[]"},
        {"setzzelqseed", 1, true, HelpState::ALWAYS, "[\"x\"]"},
        {"generatemintlist", 2, true, HelpState::ALWAYS, "[1, 1]"},
        {"searchdzzelq", 3, true, HelpState::ALWAYS, "[1, 1, 1]"},
        {"dzzelqstate", 0, true, HelpState::ALWAYS, ""},
        {"clearspendcache", 0, true, HelpState::ALWAYS, "[]"},
        // Refused off the regression-test network before its unlock guard.
        {"mintzerocoin", 2, true, HelpState::ALWAYS, ""},
        {"spendzerocoin", 5, true, HelpState::ALWAYS, "[1, false, false]"},
        {"spendzerocoinmints", 2, true, HelpState::ALWAYS, "[[]]"},
        {"spendrawzerocoin", 5, false, HelpState::ALWAYS, "[\"ab\", \"cd\", 1, \"x\"]"},
        {"createrawzerocoinstake", 1, true, HelpState::ALWAYS, "[\"ab\"]"},
        {"createrawzerocoinpublicspend", 2, true, HelpState::ALWAYS, "[\"ab\"]"},
        // Reads its first parameter as a boolean before it counts them.
        {"autocombinerewards", ANY_COUNT, false, HelpState::ALWAYS, ""},
        {"getstakesplitthreshold", 0, false, HelpState::ALWAYS, ""},
        {"setstakesplitthreshold", 1, true, HelpState::ALWAYS, "[10]"},
        {"multisend", 2, false, HelpState::ALWAYS, ""},
    };
    return cases;
}

class WalletRPCTest : public WalletRPCTestingSetup
{
protected:
    UniValue Call(const std::string& strMethod, const std::string& strParams = "[]")
    {
        // Goes through the table like a real request, so the table's own checks (disabled wallet,
        // start-up) apply as well as the handler's.
        return DaemonRPCTable().RunCommand(strMethod, Params(strParams));
    }
    std::string ErrorOfCall(const std::string& strMethod, const std::string& strParams = "[]")
    {
        // Gives the error as its code and message in one text, or "no error" when the command
        // succeeds.
        return ErrorOf([&]() { Call(strMethod, strParams); });
    }

    void Encrypt(const std::string& strPassphrase = "correct horse")
    {
        // A failed ASSERT in a helper leaves the helper only; the calling test goes on.
        ASSERT_TRUE(wallet->EncryptWallet(LockedString(strPassphrase.c_str())));
    }

    const CRPCCommand& Row(const std::string& strName)
    {
        // Looks the command up by name, and names it in the failure if the table has no such row.
        const CRPCCommand* pcmd = DaemonRPCTable()[strName];
        EXPECT_NE(pcmd, nullptr) << strName;
        return *pcmd;
    }
};

// --- The rows and guards ----------------------------------------------------------------

TEST_F(WalletRPCTest, EveryBuiltRowHasACase)
{
    // Checks one direction: a wallet row of the table without a case fails here. A case without a
    // row is caught where Row looks it up.
    std::set<std::string> setCases;
    for (const CommandCase& c : CommandCases())
        setCases.insert(c.strName);
    for (const CRPCCommand& cmd : DaemonRPCTable().Rows()) {
        // Commands that do not need the wallet are passed over, as the list of cases covers wallet
        // commands only.
        if (cmd.fNeedsWallet) {
            EXPECT_EQ(setCases.count(cmd.strName), 1u) << cmd.strName;
        }
    }
}

TEST_F(WalletRPCTest, HelpArityAndPassphraseNote)
{
    // The plain pass has to come first: the second one encrypts the wallet, and there is no step
    // back to a plain wallet.
    for (const bool fEncrypted : {false, true}) {
        if (fEncrypted)
            Encrypt();
        for (const CommandCase& c : CommandCases()) {
            SCOPED_TRACE(c.strName + (fEncrypted ? " encrypted" : " plain"));
            // The second comparison covers both restricted states. For walletlock (ENCRYPTED) it
            // is true == fEncrypted, so help comes with an encrypted wallet; for encryptwallet
            // (PLAIN) it is false == fEncrypted, so help comes with a plain one.
            const bool fAnswersHelp = c.helpState == HelpState::ALWAYS ||
                                      (c.helpState == HelpState::ENCRYPTED) == fEncrypted;
            const std::string strHelp = HelpOf(Row(c.strName));
            if (!fAnswersHelp) {
                EXPECT_EQ(strHelp, "");
                // A command that is hidden in this state returns true for a help request and
                // throws nothing.
                EXPECT_TRUE(Row(c.strName).pfnHandler(NullUniValue, true).get_bool());
                continue;
            }
            EXPECT_EQ(strHelp.find(c.strName), 0u) << strHelp;
            // The cut keeps the line break of the first line, because a command without parameters
            // is recognised by the break right after its name.
            EXPECT_TRUE(HasUsageLine(strHelp.substr(0, strHelp.find('\n') + 1), c.strName)) << strHelp;
            // getunconfirmedbalance's whole help is two lines.
            if (c.strName != "getunconfirmedbalance") {
                EXPECT_NE(strHelp.find("\nExamples:\n"), std::string::npos);
            }
            // The note needs both: a command that uses keys and an encrypted wallet. With a plain
            // wallet no help text may contain it.
            EXPECT_EQ(strHelp.find(PASSPHRASE_NOTE) != std::string::npos, c.fPassphraseNote && fEncrypted);
            // One parameter too many: -1 with the help text, through the table.
            if (c.nMaxParams == ANY_COUNT)
                continue;
            // One more null than the command takes: for walletlock, which takes none, a single
            // null. The reply must carry the same help text that was read above.
            const UniValue objError = CallError(DaemonRPCTable(), c.strName, Nulls(c.nMaxParams + 1));
            ExpectError(objError, RPC_MISC_ERROR, strHelp);
        }
    }
}

TEST_F(WalletRPCTest, WithoutAWalletEveryRowIsDisabledAndUnlisted)
{
    ScopedRPCTable installed(DaemonRPCTable());
    // Taken while the wallet is still published, as the list to compare with once it is gone.
    const std::string strListed = Call("help").get_str();
    walletSeam.Publish(nullptr);
    // Two separate settings: no wallet is published, and wallets are switched off. Only with both
    // do the commands answer as disabled; the end of the test shows the other combination.
    walletSeam.SetEnabled(false);
    const std::string strUnlisted = Call("help").get_str();
    // encryptwallet is expected in the earlier list and walletlock is not, as the wallet was plain
    // when that list was taken.
    for (const CommandCase& c : CommandCases()) {
        EXPECT_EQ(ErrorOfCall(c.strName), "-32601 Method not found (disabled)") << c.strName;
        EXPECT_FALSE(HasUsageLine(strUnlisted, c.strName)) << c.strName;
        // With the plain wallet, the commands of the encrypted state stay out of the list.
        EXPECT_EQ(HasUsageLine(strListed, c.strName), c.helpState != HelpState::ENCRYPTED) << c.strName;
    }
    // While start-up still loads the wallet, the commands wait like any other.
    walletSeam.SetEnabled(true);
    // Enabled but not published means the wallet is still to come: the code is -28 and no longer
    // -32601.
    EXPECT_EQ(ErrorOfCall("getwalletinfo").substr(0, 4), "-28 ");
}

TEST_F(WalletRPCTest, UnlockGuard)
{
    const std::string strLocked = "-13 Error: Please enter the wallet passphrase with walletpassphrase first.";
    // A plain wallet always passes.
    EXPECT_EQ(ErrorOf([]() { EnsureWalletIsUnlocked(false); }), "no error");

    Encrypt();
    // While the wallet is locked, the flag for the limited unlock makes no difference.
    for (const bool fAllowAnonymizeOnly : {false, true})
        EXPECT_EQ(ErrorOf([&]() { EnsureWalletIsUnlocked(fAllowAnonymizeOnly); }), strLocked);
    for (const CommandCase& c : CommandCases()) {
        if (!c.strUnlockParams.empty()) {
            // Getting this error for placeholder parameters shows that the guard runs before the
            // parameters are examined. A command that checked them first would answer with another
            // code.
            EXPECT_EQ(ErrorOfCall(c.strName, c.strUnlockParams), strLocked) << c.strName;
        }
    }

    // Unlocked for staking and anonymization only: only the callers that allow it pass.
    ASSERT_TRUE(wallet->Unlock(LockedString("correct horse"), true));
    EXPECT_EQ(ErrorOf([]() { EnsureWalletIsUnlocked(true); }), "no error");
    EXPECT_EQ(ErrorOf([]() { EnsureWalletIsUnlocked(false); }), strLocked);
    // The same commands again: an unlock limited to staking and anonymization must not open any of
    // them.
    for (const CommandCase& c : CommandCases()) {
        if (!c.strUnlockParams.empty()) {
            EXPECT_EQ(ErrorOfCall(c.strName, c.strUnlockParams), strLocked) << c.strName;
        }
    }

    // Unlocking again with the flag off lifts the limit, without a lock in between.
    ASSERT_TRUE(wallet->Unlock(LockedString("correct horse"), false));
    EXPECT_EQ(ErrorOf([]() { EnsureWalletIsUnlocked(false); }), "no error");
}

TEST_F(WalletRPCTest, AccountFromValue)
{
    EXPECT_EQ(AccountFromValue(UniValue("")), "");
    EXPECT_EQ(AccountFromValue(UniValue("savings")), "savings");
    // "*" stands for all accounts in the queries, so it cannot be the name of one.
    EXPECT_EQ(ErrorOf([]() { AccountFromValue(UniValue("*")); }), "-11 Invalid account name");
    // A number is refused by the JSON library itself, so just the start of the text is compared
    // and not the library's wording.
    EXPECT_EQ(ErrorOf([]() { AccountFromValue(UniValue(5)); }).substr(0, 15), "runtime error: ");
}

TEST_F(WalletRPCTest, SecretParamStopsAtTheFirstNul)
{
    // The explicit length of 7 matters: without it the string would already end at the zero byte
    // and the test would prove nothing.
    EXPECT_EQ(SecretParam(UniValue(std::string("abc\0def", 7))), LockedString("abc"));
    // Room for 100 characters is there even for an empty secret.
    EXPECT_GE(SecretParam(UniValue("")).capacity(), 100u);
}

// --- The pass phrase of the wallet core -------------------------------------------------

TEST(RoundCount, Calibration)
{
    // The timings are of two trial runs. The first scales the count to 100 ms: 25,000 rounds in 10
    // ms give 25,000 × 100 / 10 = 250,000. The second run corrects it by an average: at 100 ms
    // this is (250,000 + 250,000) / 2, the same again. Results below 25,000 are raised to it.
    struct Case {
        uint32_t nFirstRounds;
        int64_t nFirstMillis;
        int64_t nSecondMillis;
        uint32_t nExpected;
    } cases[] = {
        {25000, 10, 100, 250000},
        {25000, 0, 100, 25000},         // a clock too coarse: the floor
        {25000, 10, 0, 25000},
        {25000, 1000, 100, 25000},      // a slow machine: raised to the floor
        {25000, 100, 100, 25000},       // exactly the floor
        {25000, 1, 100, 2500000},        // N1 = 2,500,000, then (2,500,000 + 2,500,000) / 2
        // A fast machine's N1 × 100 passes 2^32: in 32 bits the count would be 28,525,163.
        {50000000, 100, 100, 50000000},
    };
    for (const Case& c : cases) {
        // The function takes timings as arguments and reads no clock, so the results do not depend
        // on the machine the test runs on.
        EXPECT_EQ(RoundCountFromTimings(c.nFirstRounds, c.nFirstMillis, c.nSecondMillis), c.nExpected)
            << c.nFirstRounds << " " << c.nFirstMillis << " " << c.nSecondMillis;
    }
}

TEST_F(WalletRPCTest, EncryptWalletConvertsEveryKeyAndLocks)
{
    wallet->GenerateNewKey();
    // Fills the key pool, so that the encryption also has pool keys to convert.
    ASSERT_TRUE(wallet->TopUpKeyPool());
    const size_t nKeysBefore = CountRecords("wallet.dat", "key");
    ASSERT_EQ(nKeysBefore, 2u + 4u); // the fixture's key, this one and the pool
    std::set<CKeyID> setKeysBefore;
    // Remembered to show afterwards that no key was lost on the way.
    wallet->GetKeys(setKeysBefore);

    Encrypt();
    EXPECT_TRUE(wallet->IsCrypted());
    EXPECT_TRUE(wallet->IsLocked());
    EXPECT_FALSE(wallet->fWalletUnlockAnonymizeOnly);
    // No record of a plain key may remain; encrypted keys have a type of their own, "ckey".
    EXPECT_EQ(CountRecords("wallet.dat", "key"), 0u);
    EXPECT_EQ(CountRecords("wallet.dat", "mkey"), 1u);
    // The old keys plus a new pool of -keypool keys.
    EXPECT_EQ(CountRecords("wallet.dat", "ckey"), nKeysBefore + 3u);
    EXPECT_EQ(wallet->GetKeyPoolSize(), 3u);
    std::set<CKeyID> setKeysAfter;
    wallet->GetKeys(setKeysAfter);
    for (const CKeyID& keyid : setKeysBefore)
        EXPECT_EQ(setKeysAfter.count(keyid), 1u);
    // ASSERT, because the next line reads the first element, which an empty map does not have.
    ASSERT_FALSE(wallet->mapMasterKeys.empty());
    EXPECT_GE(wallet->mapMasterKeys.begin()->second.nDeriveIterations, MIN_DERIVE_ITERATIONS);

    // A second encryption is refused and changes nothing.
    const std::map<std::string, std::string> mapRecords = ReadAllRecords("wallet.dat");
    EXPECT_FALSE(wallet->EncryptWallet(LockedString("another")));
    EXPECT_EQ(wallet->mapMasterKeys.size(), 1u);
    EXPECT_EQ(ReadAllRecords("wallet.dat"), mapRecords);
}

TEST_F(WalletRPCTest, NoPlainKeyBytesSurviveEncryption)
{
    // More keys than the database cache holds: the rewrite reads every page of the
    // original, whose free space still holds the plain keys the encryption erased.
    {
        // One open database handle for all 2000 keys. The inner block closes it before the
        // encryption begins.
        CWalletDB walletdb("wallet.dat");
        for (int n = 0; n < 2000; n++)
            wallet->GenerateNewKey(&walletdb);
    }
    std::set<CKeyID> setKeys;
    wallet->GetKeys(setKeys);
    std::vector<std::string> vSecrets;
    for (const CKeyID& keyid : setKeys) {
        CKey key;
        ASSERT_TRUE(wallet->GetKey(keyid, key));
        // The raw bytes of the key, as they would lie in the file. The text form of a key would
        // not be found there.
        vSecrets.emplace_back(reinterpret_cast<const char*>(key.begin()), key.size());
    }

    Encrypt();
    // The rewritten wallet file is not the only place to look: the files in the database directory
    // are searched too, where there are any.
    std::vector<fs::path> vFiles = {DataDir() / "wallet.dat"};
    if (fs::is_directory(DataDir() / "database")) {
        for (fs::directory_iterator it(DataDir() / "database"), end; it != end; ++it)
            vFiles.push_back(it->path());
    }
    for (const fs::path& path : vFiles) {
        std::ifstream file(path.string(), std::ios::binary);
        // The extra parentheses are needed: without them the line would declare a function instead
        // of reading the file.
        const std::string strBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        size_t nFound = 0;
        // Counts how many of the keys turn up in the file, so a failure tells whether it is one or
        // all of them.
        for (const std::string& strSecret : vSecrets)
            nFound += strBytes.find(strSecret) != std::string::npos ? 1 : 0;
        EXPECT_EQ(nFound, 0u) << path.string();
    }
}

TEST_F(WalletRPCTest, UnlockAndPassphraseChange)
{
    Encrypt("old phrase");
    // The failed attempt must leave the wallet locked, as it was.
    EXPECT_FALSE(wallet->Unlock(LockedString("wrong")));
    EXPECT_TRUE(wallet->IsLocked());
    EXPECT_TRUE(wallet->Unlock(LockedString("old phrase"), true));
    EXPECT_FALSE(wallet->IsLocked());
    EXPECT_TRUE(wallet->fWalletUnlockAnonymizeOnly);
    // Unlocking an unlocked wallet is allowed and replaces the limited mode by the full one.
    EXPECT_TRUE(wallet->Unlock(LockedString("old phrase"), false));
    EXPECT_FALSE(wallet->fWalletUnlockAnonymizeOnly);

    // A wrong old pass phrase locks the wallet, unlocked as it was.
    EXPECT_FALSE(wallet->ChangeWalletPassphrase(LockedString("wrong"), LockedString("new phrase")));
    EXPECT_TRUE(wallet->IsLocked());

    // The right one keeps the lock state, either way, and writes the one master key.
    for (const bool fUnlockedBefore : {false, true}) {
        const std::string strOld = fUnlockedBefore ? "new phrase" : "old phrase";
        const std::string strNew = fUnlockedBefore ? "newer phrase" : "new phrase";
        if (fUnlockedBefore) {
            ASSERT_TRUE(wallet->Unlock(LockedString(strOld.c_str())));
        }
        EXPECT_TRUE(wallet->ChangeWalletPassphrase(LockedString(strOld.c_str()), LockedString(strNew.c_str())));
        // The change has to unlock the wallet for a moment; afterwards it must be locked again
        // exactly if it was locked before.
        EXPECT_EQ(wallet->IsLocked(), !fUnlockedBefore);
        EXPECT_EQ(CountRecords("wallet.dat", "mkey"), 1u);
        // Compares the stored bytes of master key 1 with the object in memory, so a change made in
        // memory only would be noticed.
        EXPECT_EQ(ReadAllRecords("wallet.dat")[WalletBytes(std::make_pair(std::string("mkey"), 1u))],
                  WalletBytes(wallet->mapMasterKeys[1]));
        // Locked first, so that the two attempts that follow really test the phrases.
        wallet->Lock();
        EXPECT_FALSE(wallet->Unlock(LockedString(strOld.c_str())));
        EXPECT_TRUE(wallet->Unlock(LockedString(strNew.c_str())));
        // The next pass expects a locked wallet to start from.
        wallet->Lock();
    }
}

// --- The encryption-state commands and the relock ---------------------------------------

TEST_F(WalletRPCTest, EncryptionStateRefusals)
{
    // These calls pass no parameters, and still the answer is about the encryption state and not
    // the usage: the state is checked first.
    const std::string strPlain = "-15 Error: running with an unencrypted wallet, but ";
    EXPECT_EQ(ErrorOfCall("walletpassphrase"), strPlain + "walletpassphrase was called.");
    EXPECT_EQ(ErrorOfCall("walletlock"), strPlain + "walletlock was called.");
    EXPECT_EQ(ErrorOfCall("walletpassphrasechange"), strPlain + "walletpassphrasechange was called.");
    // An empty phrase is treated like a wrong call and answered with the usage, so no wallet gets
    // encrypted with it.
    EXPECT_EQ(ErrorOfCall("encryptwallet", "[\"\"]"),
              "-1 encryptwallet <passphrase>\nEncrypts the wallet with <passphrase>.");

    // Cleared first, as the flag is global: the check below must see that this very command has
    // set it.
    fStopRequested = false;
    EXPECT_EQ(Call("encryptwallet", "[\"correct horse\"]").get_str(),
              "wallet encrypted; zelquent server stopping, restart to run with encrypted wallet. The keypool has "
              "been flushed, you need to make a new backup.");
    EXPECT_TRUE(fStopRequested.load());
    EXPECT_TRUE(wallet->IsLocked());
    // Again the state comes before the parameter count, which would be wrong here too.
    EXPECT_EQ(ErrorOfCall("encryptwallet"),
              "-15 Error: running with an encrypted wallet, but encryptwallet was called.");
    EXPECT_EQ(ErrorOfCall("walletpassphrasechange", "[\"\", \"x\"]"),
              "-1 walletpassphrasechange <oldpassphrase> <newpassphrase>\nChanges the wallet passphrase from "
              "<oldpassphrase> to <newpassphrase>.");
    EXPECT_EQ(ErrorOfCall("walletpassphrase", "[\"wrong\", 10]"),
              "-14 Error: The wallet passphrase entered was incorrect.");
    // Unlike for a change of the phrase, an empty phrase is not a usage error here; it simply does
    // not match.
    EXPECT_EQ(ErrorOfCall("walletpassphrase", "[\"\", 10]"), "-14 Error: The wallet passphrase entered was incorrect.");
    // The timeout is checked before the pass phrase is tried.
    EXPECT_EQ(ErrorOfCall("walletpassphrase", "[\"wrong\", -1]"), "-8 Timeout cannot be negative.");
    // The timeout has to be a number; a number in quotes is refused.
    EXPECT_EQ(ErrorOfCall("walletpassphrase", "[\"correct horse\", \"10\"]").substr(0, 3), "-1 ");
}

TEST_F(WalletRPCTest, TimedUnlockAndRelock)
{
    Encrypt();
    // With the clock stopped, the deadline can be compared to the second.
    SetMockedTime(1700000000);
    Call("walletpassphrase", "[\"correct horse\", 200000000]");
    EXPECT_FALSE(wallet->IsLocked());
    // Cut to 100,000,000 seconds, deadline and timer alike.
    EXPECT_EQ(find_value(Call("getwalletinfo"), "unlocked_until").get_int64(), 1700000000 + 100000000);
    ASSERT_NE(timers.pLast, nullptr);
    // 100,000,000,000 milliseconds do not fit in 32 bits, so the delay has to be computed and
    // passed on in 64.
    EXPECT_EQ(timers.pLast->nMillis, 100000000LL * 1000);

    // Timeout 0 moves neither: the earlier relock still comes.
    ManualRPCTimers::Timer* pEarlier = timers.pLast;
    Call("walletpassphrase", "[\"correct horse\", 0]");
    // The same timer as before: timeout 0 has scheduled none, so the first one stays the latest.
    EXPECT_EQ(timers.pLast, pEarlier);
    EXPECT_EQ(WalletUnlockedUntil(), 1700000000 + 100000000);
    // The test fires the timer by hand, so nothing waits for real time to pass.
    timers.FireLast();
    EXPECT_TRUE(wallet->IsLocked());
    EXPECT_EQ(find_value(Call("getwalletinfo"), "unlocked_until").get_int64(), 0);

    // walletlock, then the earlier timer: locked, no deadline.
    Call("walletpassphrase", "[\"correct horse\", 60]");
    EXPECT_EQ(timers.pLast->nMillis, 60000);
    Call("walletlock");
    EXPECT_TRUE(wallet->IsLocked());
    // Locking by command clears the deadline at once and does not leave that to the timer.
    EXPECT_EQ(WalletUnlockedUntil(), 0);
    // The timer of the earlier unlock may still fire afterwards. It must find nothing to do and
    // must not bring back a deadline.
    timers.FireLast();
    EXPECT_TRUE(wallet->IsLocked());
    EXPECT_EQ(WalletUnlockedUntil(), 0);
    // The mocked clock is global, so it is put back for the tests that follow.
    SetMockedTime(0);
}

TEST_F(WalletRPCTest, AnonymizeOnlyUnlocks)
{
    Encrypt();
    // Timeout 0 means no relock is scheduled, so the mode stays until a later command changes it.
    Call("walletpassphrase", "[\"correct horse\", 0, true]");
    EXPECT_TRUE(wallet->fWalletUnlockAnonymizeOnly);
    // Asking for the limited mode while it is already on is an error; asking for the full mode, as
    // in the next call, is not.
    EXPECT_EQ(ErrorOfCall("walletpassphrase", "[\"correct horse\", 0, true]"), "-17 Error: Wallet is already unlocked.");
    Call("walletpassphrase", "[\"correct horse\", 0]");
    EXPECT_FALSE(wallet->fWalletUnlockAnonymizeOnly);
    // The way back works too: a full unlock can be narrowed to the limited one without locking
    // first.
    Call("walletpassphrase", "[\"correct horse\", 0, true]");
    EXPECT_TRUE(wallet->fWalletUnlockAnonymizeOnly);
    // A wrong pass phrase leaves an unlocked wallet as it was.
    EXPECT_EQ(ErrorOfCall("walletpassphrase", "[\"wrong\", 0]"), "-14 Error: The wallet passphrase entered was incorrect.");
    EXPECT_FALSE(wallet->IsLocked());
    EXPECT_TRUE(wallet->fWalletUnlockAnonymizeOnly);
}

TEST_F(WalletRPCTest, APassPhraseCountsUpToItsFirstNul)
{
    Encrypt("abc");
    UniValue params(UniValue::VARR);
    // Seven bytes with a zero in the middle. The wallet was encrypted with the three before it, so
    // the unlock succeeds only if the rest is ignored.
    params.push_back(std::string("abc\0def", 7));
    params.push_back(0);
    DaemonRPCTable().RunCommand("walletpassphrase", params);
    EXPECT_FALSE(wallet->IsLocked());
}

TEST_F(WalletRPCTest, FailuresLeaveNoUnlockWithoutItsDeadline)
{
    Encrypt();
    SetMockedTime(1700000000);
    Call("walletpassphrase", "[\"correct horse\", 600]");
    // ASSERT: without a deadline set here, the check for 0 further down would prove nothing.
    ASSERT_EQ(WalletUnlockedUntil(), 1700000000 + 600);

    // A failed change locks the wallet: the deadline goes with the unlock.
    EXPECT_EQ(ErrorOfCall("walletpassphrasechange", "[\"wrong\", \"new\"]"),
              "-14 Error: The wallet passphrase entered was incorrect.");
    EXPECT_TRUE(wallet->IsLocked());
    // A deadline left behind would describe an unlock that no longer exists.
    EXPECT_EQ(WalletUnlockedUntil(), 0);

    // Without a timer the unlock does not stay.
    SetRPCTimerFactory(nullptr);
    EXPECT_EQ(ErrorOfCall("walletpassphrase", "[\"correct horse\", 600]"),
              "-32603 No timer handler registered for RPC");
    EXPECT_TRUE(wallet->IsLocked());
    EXPECT_EQ(WalletUnlockedUntil(), 0);
    SetMockedTime(0);
}

// --- Output locks and the wallet information --------------------------------------------

TEST_F(WalletRPCTest, LockUnspent)
{
    // Both ids are written out to 64 digits, the form in which the list prints them.
    const std::string strTxidA = std::string(62, '0') + "0a";
    const std::string strTxidB = std::string(63, '0') + "b";
    // False means lock and true means unlock. Without a list of outputs, locking does nothing and
    // still succeeds.
    EXPECT_TRUE(Call("lockunspent", "[false]").get_bool());
    EXPECT_EQ(Call("listlockunspent").size(), 0u);

    // Four elements but three outputs: one is named twice and counts once. The short id "0a" is
    // filled up with zeros on the left.
    EXPECT_TRUE(Call("lockunspent", "[false, [{\"txid\": \"" + strTxidB + "\", \"vout\": 2}, {\"txid\": \"" + strTxidB +
                                        "\", \"vout\": 0}, {\"txid\": \"0a\", \"vout\": 5}, {\"txid\": \"" + strTxidB +
                                        "\", \"vout\": 0}]]")
                    .get_bool());
    // The list is sorted by id and then by output number, not in the order of locking: ...0a
    // before ...0b, and 0 before 2.
    EXPECT_EQ(Call("listlockunspent").write(),
              "[{\"txid\":\"" + strTxidA + "\",\"vout\":5},{\"txid\":\"" + strTxidB + "\",\"vout\":0},{\"txid\":\"" +
                  strTxidB + "\",\"vout\":2}]");

    // "abc" consists of hex digits and is refused all the same, while the two digits of "0a" are
    // accepted. The last two cases fail on a wrong type and on a missing field.
    struct Case {
        std::string strElement;
        std::string strError;
    } cases[] = {
        {"5", "-8 Invalid parameter, expected object"},
        {"{\"txid\": \"abc\", \"vout\": 1}", "-8 Invalid parameter, expected hex txid"},
        {"{\"txid\": \"0a\", \"vout\": -1}", "-8 Invalid parameter, vout must be positive"},
        {"{\"txid\": \"0a\", \"vout\": \"1\"}", "-3 Expected type number for vout, got string"},
        {"{\"vout\": 1}", "-3 Missing txid"},
    };
    for (const Case& c : cases) {
        // The elements before the failing one take effect.
        EXPECT_EQ(ErrorOfCall("lockunspent", "[true, [{\"txid\": \"0a\", \"vout\": 5}, " + c.strElement + "]]"),
                  c.strError);
        // Three outputs were locked and the first element has released one before the second
        // failed, so two remain. The next call locks it again, to give each case the same start.
        EXPECT_EQ(Call("listlockunspent").size(), 2u);
        Call("lockunspent", "[false, [{\"txid\": \"0a\", \"vout\": 5}]]");
    }
    EXPECT_EQ(ErrorOfCall("lockunspent", "[\"true\"]"), "-3 Expected type bool, got string");

    // Unlocking what is not locked changes nothing; true alone unlocks everything.
    Call("lockunspent", "[true, [{\"txid\": \"0a\", \"vout\": 6}]]");
    EXPECT_EQ(Call("listlockunspent").size(), 3u);
    // Without a list, true releases all locks at once, whereas false above did nothing.
    EXPECT_TRUE(Call("lockunspent", "[true]").get_bool());
    EXPECT_EQ(Call("listlockunspent").size(), 0u);
}

TEST_F(WalletRPCTest, GetWalletInfo)
{
    // In the smallest unit, 12345 is 0.00012345 coins, the value expected further down.
    payTxFee = CFeeRate(12345);
    ASSERT_TRUE(wallet->TopUpKeyPool());
    UniValue info = Call("getwalletinfo");
    std::vector<std::string> vKeys = info.getKeys();
    // For a plain wallet the field for the unlock deadline is missing altogether. The order of the
    // names is compared too.
    EXPECT_EQ(vKeys, (std::vector<std::string>{"walletversion", "balance", "unconfirmed_balance", "immature_balance",
                                               "txcount", "keypoololdest", "keypoolsize", "paytxfee",
                                               "automintaddresses"}));
    EXPECT_EQ(find_value(info, "keypoolsize").get_int(), 4);
    EXPECT_EQ(find_value(info, "txcount").get_int(), 0);
    EXPECT_EQ(find_value(info, "paytxfee").getValStr(), "0.00012345");
    EXPECT_TRUE(find_value(info, "automintaddresses").get_bool());

    Encrypt();
    SetMockedTime(1700000000);
    Call("walletpassphrase", "[\"correct horse\", 60]");
    info = Call("getwalletinfo");
    // 1,700,000,000 + 60. The field appears once the wallet is encrypted.
    EXPECT_EQ(find_value(info, "unlocked_until").get_int64(), 1700000060);
    EXPECT_EQ(find_value(info, "walletversion").get_int(), FEATURE_LATEST);
    SetMockedTime(0);

    // The node's general status reads the same figures through the wallet seam.
    CWalletStatus status;
    {
        // The status is read under the chain lock, so that it does not change while it is put
        // together.
        LOCK(cs_main);
        status = GetWalletInterface().ViewKeys()->GetStatus();
    }
    EXPECT_EQ(status.nVersion, FEATURE_LATEST);
    EXPECT_TRUE(status.fEncrypted);
    // The deadline is still the one from the unlock, although the clock has been put back
    // meanwhile: it is stored as a point in time and not worked out again.
    EXPECT_EQ(status.nUnlockedUntil, 1700000060);
    EXPECT_EQ(status.nKeyPoolSize, wallet->GetKeyPoolSize());
    EXPECT_EQ(status.nPayTxFeePerK, 12345);
    // Without a published wallet the seam hands out a null view, which callers have to check for.
    walletSeam.Publish(nullptr);
    EXPECT_EQ(GetWalletInterface().ViewKeys(), nullptr);
}

// --- Addresses and accounts ---------------------------------------------------------------

class WalletAddressTest : public WalletRPCTest
{
protected:
    /** Adds an unconfirmed wallet transaction paying nValue to the address. */
    void Pay(const std::string& strAddress, CAmount nValue)
    {
        CMutableTransaction mtx;
        mtx.vin.resize(1);
        // The counter gives each payment an input of its own. Two payments of the same amount to
        // the same address would otherwise be one and the same transaction.
        mtx.vin[0].prevout = COutPoint(uint256(++nPayments), 0);
        mtx.vout.emplace_back(nValue, GetScriptForDestination(CBase58Address(strAddress).Get()));
        const CTransaction tx(mtx);
        // Unconfirmed but in the memory pool: depth 0, not conflicted.
        mempool.AddUnchecked(tx.GetHash(), CTxMemPoolEntry(tx, 0, 0, 0, 1));
        // The transaction went into the memory pool first; without that the wallet would take it
        // for a conflicted one.
        ASSERT_TRUE(wallet->AddToWallet(CWalletTx(wallet.get(), tx)));
    }
    std::string Str(const std::string& strMethod, const std::string& strParams = "[]")
    {
        // For commands that reply with a plain text; a reply of another type throws.
        return Call(strMethod, strParams).get_str();
    }

    void TearDown() override
    {
        // The memory pool is global, so the payments of this test must not remain for the next
        // one.
        mempool.Clear();
        WalletRPCTest::TearDown();
    }

    uint32_t nPayments = 0;
};

TEST_F(WalletAddressTest, AccountAddressStaysUntilPaid)
{
    const std::string strFirst = Str("getaccountaddress", "[\"savings\"]");
    // Asking again gives the same address as long as nothing has been paid to it.
    EXPECT_EQ(Str("getaccountaddress", "[\"savings\"]"), strFirst);
    EXPECT_EQ(Str("getaccount", "[\"" + strFirst + "\"]"), "savings");
    EXPECT_EQ(wallet->mapAddressBook[CBase58Address(strFirst).Get()].purpose, "receive");
    // The account's current address is kept in a record of its own, so it would outlast a restart.
    EXPECT_EQ(CountRecords("wallet.dat", "acc"), 1u);

    // An unconfirmed payment is enough to count the address as used.
    Pay(strFirst, 5 * COIN);
    const std::string strSecond = Str("getaccountaddress", "[\"savings\"]");
    EXPECT_NE(strSecond, strFirst);
    EXPECT_EQ(Str("getaccount", "[\"" + strSecond + "\"]"), "savings");
    // The used address stays with the account and only stops being its current one.
    EXPECT_EQ(Call("getaddressesbyaccount", "[\"savings\"]").size(), 2u);
    EXPECT_EQ(ErrorOfCall("getaccountaddress", "[\"*\"]"), "-11 Invalid account name");
}

TEST_F(WalletAddressTest, SetAccount)
{
    const std::string strCurrent = Str("getaccountaddress", "[\"old\"]");
    // Moving an account's current address draws a new one for the old account.
    Call("setaccount", "[\"" + strCurrent + "\", \"new\"]");
    EXPECT_EQ(Str("getaccount", "[\"" + strCurrent + "\"]"), "new");
    const std::string strReplacement = Str("getaccountaddress", "[\"old\"]");
    EXPECT_NE(strReplacement, strCurrent);
    // The old account holds just its replacement; the moved address is no longer listed under it.
    EXPECT_EQ(Call("getaddressesbyaccount", "[\"old\"]").write(), "[\"" + strReplacement + "\"]");

    // Only the address: the default account.
    Call("setaccount", "[\"" + strCurrent + "\"]");
    EXPECT_EQ(Str("getaccount", "[\"" + strCurrent + "\"]"), "");
    EXPECT_EQ(Call("getaddressesbyaccount", "[\"\"]").write(), "[\"" + strCurrent + "\"]");
    EXPECT_EQ(Call("getaddressesbyaccount", "[\"nobody\"]").write(), "[]");

    CKey key;
    // A key that never enters the wallet, for an address that is valid but foreign.
    key.MakeNewKey(true);
    const std::string strForeign = CBase58Address(key.GetPubKey().GetID()).ToString();
    EXPECT_EQ(ErrorOfCall("setaccount", "[\"" + strForeign + "\", \"x\"]"),
              "-1 setaccount can only be used with own address");
    // Asking for the account of a foreign address is not an error; the reply is empty, the same as
    // for the default account.
    EXPECT_EQ(Str("getaccount", "[\"" + strForeign + "\"]"), "");
    EXPECT_EQ(ErrorOfCall("setaccount", "[\"notanaddress\", \"x\"]"), "-5 Invalid ZELQuent address");
    EXPECT_EQ(ErrorOfCall("getaccount", "[\"notanaddress\"]"), "-5 Invalid ZELQuent address");

    // A multisig address of the wallet's own keys is "send" until it is given an account.
    const CPubKey pubkey = wallet->GenerateNewKey();
    const std::string strMultisig =
        Str("addmultisigaddress", "[1, [\"" + BytesToHex(pubkey.begin(), pubkey.end()) + "\"], \"shared\"]");
    const CDestination multisig = CBase58Address(strMultisig).Get();
    EXPECT_EQ(wallet->mapAddressBook[multisig].purpose, "send");
    EXPECT_EQ(wallet->mapAddressBook[multisig].name, "shared");
    // The name stays the same; only the purpose changes, from "send" to "receive".
    Call("setaccount", "[\"" + strMultisig + "\", \"shared\"]");
    EXPECT_EQ(wallet->mapAddressBook[multisig].purpose, "receive");
    EXPECT_EQ(ErrorOfCall("addmultisigaddress", "[0, []]").substr(0, 3), "-1 ");
}

TEST_F(WalletAddressTest, NewAndChangeAddressesUseThePool)
{
    const std::string strNew = Str("getnewaddress", "[\"label\"]");
    EXPECT_EQ(Str("getaccount", "[\"" + strNew + "\"]"), "label");
    EXPECT_EQ(wallet->GetKeyPoolSize(), 3u); // topped up to 4, one taken
    const std::string strChange = Str("getrawchangeaddress");
    // Change addresses get no book entry, and that is how the wallet later tells change from a
    // payment received.
    EXPECT_EQ(wallet->mapAddressBook.count(CBase58Address(strChange).Get()), 0u);
    EXPECT_EQ(ErrorOfCall("getnewaddress", "[\"*\"]"), "-11 Invalid account name");

    // A locked wallet hands out pool keys until the pool is empty.
    Encrypt();
    // The size after the encryption, which has filled the pool anew. The locked wallet cannot add
    // to it.
    const unsigned int nPool = wallet->GetKeyPoolSize();
    // Both commands draw from the same pool, so they are used in turn until it is empty.
    for (unsigned int i = 0; i < nPool; i++)
        Str(i % 2 ? "getnewaddress" : "getrawchangeaddress");
    const std::string strRanOut = "-12 Error: Keypool ran out, please call keypoolrefill first";
    EXPECT_EQ(ErrorOfCall("getnewaddress"), strRanOut);
    EXPECT_EQ(ErrorOfCall("getrawchangeaddress"), strRanOut);
    // An account without an address needs a fresh key as well, so it fails in the same way.
    EXPECT_EQ(ErrorOfCall("getaccountaddress", "[\"fresh\"]"), strRanOut);
}

TEST_F(WalletAddressTest, KeypoolRefill)
{
    Call("keypoolrefill");
    // The pool ends up one above the size asked for: 3 gives 4 here, and 6 gives 7 below.
    EXPECT_EQ(wallet->GetKeyPoolSize(), 4u);
    Call("keypoolrefill", "[0]");
    // A smaller size than the present one is accepted and leaves the pool as it is.
    EXPECT_EQ(wallet->GetKeyPoolSize(), 4u);
    Call("keypoolrefill", "[6]");
    EXPECT_EQ(wallet->GetKeyPoolSize(), 7u);
    Call("keypoolrefill", "[2]"); // nothing is ever removed
    EXPECT_EQ(wallet->GetKeyPoolSize(), 7u);
    EXPECT_EQ(ErrorOfCall("keypoolrefill", "[-1]"), "-8 Invalid parameter, expected valid size.");
    // The first value above the limit of 100,000 is refused before any key is made.
    EXPECT_EQ(ErrorOfCall("keypoolrefill", "[100001]"), "-8 Invalid parameter, size above 100000.");
}

TEST_F(WalletAddressTest, ListAccountsAndGroupings)
{
    const std::string strSavings = Str("getnewaddress", "[\"savings\"]");
    const std::string strSpare = Str("getnewaddress", "[\"spare\"]");
    Pay(strSavings, 3 * COIN);
    // Unconfirmed: counted only from minconf 0; the own account is listed anyway.
    // The default account is there too, from transactions sent by none.
    EXPECT_EQ(Call("listaccounts").write(), "{\"\":0.00000000,\"savings\":0.00000000,\"spare\":0.00000000}");
    EXPECT_EQ(Call("listaccounts", "[0]").write(), "{\"\":0.00000000,\"savings\":3.00000000,\"spare\":0.00000000}");

    // A move between accounts leaves the total unchanged.
    CAccountingEntry debit;
    // Debit and credit carry opposite amounts of 1 coin: savings goes from 3 to 2 and spare from 0
    // to 1. No transaction is involved.
    debit.strAccount = "savings";
    debit.nCreditDebit = -COIN;
    debit.nTime = 1;
    // Copied for the time; account and amount are then replaced.
    CAccountingEntry credit = debit;
    credit.strAccount = "spare";
    credit.nCreditDebit = COIN;
    CWalletDB walletdb("wallet.dat");
    ASSERT_TRUE(wallet->AddAccountingEntry(debit, walletdb));
    ASSERT_TRUE(wallet->AddAccountingEntry(credit, walletdb));
    EXPECT_EQ(Call("listaccounts", "[0]").write(), "{\"\":0.00000000,\"savings\":2.00000000,\"spare\":1.00000000}");

    // Watch-only addresses count only when asked for.
    CKey key;
    key.MakeNewKey(true);
    const CScript watched = GetScriptForDestination(key.GetPubKey().GetID());
    // Watched without its key, so the 7 coins paid below are visible but cannot be spent.
    ASSERT_TRUE(wallet->AddWatchOnly(watched));
    const std::string strWatched = CBase58Address(key.GetPubKey().GetID()).ToString();
    wallet->SetAddressBook(key.GetPubKey().GetID(), "watched", "receive");
    Pay(strWatched, 7 * COIN);
    // The account is left out altogether and not shown with zero.
    EXPECT_EQ(find_value(Call("listaccounts", "[0]"), "watched").isNull(), true);
    EXPECT_EQ(find_value(Call("listaccounts", "[0, true]"), "watched").getValStr(), "7.00000000");

    // An address only ever paid to is a grouping of its own, with its account.
    const UniValue groupings = Call("listaddressgroupings");
    bool fFound = false;
    for (size_t i = 0; i < groupings.size(); i++) {
        // Three levels: group, address within the group, and the address text as its first field.
        // The position of the group is not known in advance, so the loop searches for it.
        if (groupings[i][0][0].get_str() == strSavings) {
            // The amount is read from the wallet itself, so the test checks the shape of the entry
            // and that both sources agree.
            const CAmount nBalance = wallet->GetAddressBalances()[CBase58Address(strSavings).Get()];
            EXPECT_EQ(groupings[i].write(),
                      "[[\"" + strSavings + "\"," + ValueFromAmount(nBalance).write() + ",\"savings\"]]");
            fFound = true;
        }
    }
    // Without this check the test would pass when the loop found no matching group at all.
    EXPECT_TRUE(fFound) << groupings.write();
}

TEST_F(WalletAddressTest, AccountBalance)
{
    const std::string strAddress = Str("getnewaddress", "[\"acct\"]");
    Pay(strAddress, 5 * COIN); // in the memory pool: depth 0
    // Neither in a block nor in the memory pool: conflicted, depth -1.
    CMutableTransaction conflicted;
    conflicted.vin.resize(1);
    // The input differs from those of Pay, so the transaction is a new one. It is deliberately not
    // put into the memory pool.
    conflicted.vin[0].prevout = COutPoint(uint256(999), 0);
    conflicted.vout.emplace_back(7 * COIN, GetScriptForDestination(CBase58Address(strAddress).Get()));
    ASSERT_TRUE(wallet->AddToWallet(CWalletTx(wallet.get(), CTransaction(conflicted))));

    // 5 and not 12: the 7 coins of the conflicted transaction do not count even at a minimum depth
    // of 0.
    EXPECT_EQ(GetAccountBalance("acct", 0, ISMINE_SPENDABLE), 5 * COIN);
    // Below minDepth nothing is received.
    EXPECT_EQ(GetAccountBalance("acct", 1, ISMINE_SPENDABLE), 0);

    // A spend of that output from the account: sent amount and fee count at any depth.
    const CWalletTx* pfunding = nullptr;
    // Found by its amount, as Pay does not return the transaction; the conflicted one has 7 coins
    // and is not taken.
    for (const auto& entry : wallet->mapWallet) {
        if (entry.second.vout[0].nValue == 5 * COIN)
            pfunding = &entry.second;
    }
    ASSERT_NE(pfunding, nullptr);
    CMutableTransaction spend;
    spend.vin.emplace_back(COutPoint(pfunding->GetHash(), 0));
    CKey foreign;
    foreign.MakeNewKey(true);
    // To a key the wallet does not hold, so the 4 coins count as sent and not as change. The
    // remaining 1 coin of the 5 spent is the fee.
    spend.vout.emplace_back(4 * COIN, GetScriptForDestination(foreign.GetPubKey().GetID()));
    const CTransaction txSpend(spend);
    mempool.AddUnchecked(txSpend.GetHash(), CTxMemPoolEntry(txSpend, 0, 0, 0, 1));
    CWalletTx wtxSpend(wallet.get(), txSpend);
    // Names the account that is charged for the amount and the fee.
    wtxSpend.strFromAccount = "acct";
    ASSERT_TRUE(wallet->AddToWallet(wtxSpend));
    // Sent 4, fee 1.
    EXPECT_EQ(GetAccountBalance("acct", 0, ISMINE_SPENDABLE), 0);
    // At a minimum depth of 1 the unconfirmed receipt of 5 is left out, but the 4 sent and the fee
    // of 1 still count, hence -5.
    EXPECT_EQ(GetAccountBalance("acct", 1, ISMINE_SPENDABLE), -5 * COIN);

    // Accounting entries count whatever the depth.
    CAccountingEntry credit;
    credit.strAccount = "acct";
    credit.nCreditDebit = 2 * COIN;
    credit.nTime = 1;
    CWalletDB walletdb("wallet.dat");
    ASSERT_TRUE(wallet->AddAccountingEntry(credit, walletdb));
    // -5 from the spend plus 2 from the entry. This overload reads through a database handle that
    // is already open.
    EXPECT_EQ(GetAccountBalance(walletdb, "acct", 100, ISMINE_SPENDABLE), -3 * COIN);
}

// --- Key import and export, message signing and backups ---------------------------------

class WalletKeyTest : public WalletAddressTest
{
protected:
    /** A wallet of its own on another file, published in place of the fixture's. */
    std::unique_ptr<CWallet> PublishSecondWallet()
    {
        // Creates the database file. The temporary object closes it again at the end of the
        // statement, before the wallet is opened on it.
        CWalletDB("wallet2.dat", "cr+");
        std::unique_ptr<CWallet> pwallet(new CWallet("wallet2.dat"));
        // The seam gets a plain pointer while the caller keeps the ownership, so the returned
        // wallet must live as long as commands may use it.
        walletSeam.Publish(pwallet.get());
        return pwallet;
    }
    void TearDown() override
    {
        // The second wallet was local to the test body and no longer exists here. The seam must
        // point to the fixture's wallet again before the base class cleans up.
        walletSeam.Publish(wallet.get());
        WalletAddressTest::TearDown();
    }

    // Adds the quotes and escapes nothing, so it suits addresses, keys and simple paths, but no
    // text with quotes or backslashes.
    static std::string Quoted(const std::string& str) { return "\"" + str + "\""; }

    std::string ForeignAddress()
    {
        CKey key;
        // The key is dropped after use, so nobody holds it: good for an address that is valid but
        // unknown to the wallet.
        key.MakeNewKey(true);
        return CBase58Address(key.GetPubKey().GetID()).ToString();
    }
    // A script address does not stand for a single key, so commands that need one have to refuse
    // it.
    std::string ScriptAddress() { return CBase58Address(CScriptID(CScript() << OP_TRUE)).ToString(); }
};

TEST_F(WalletKeyTest, DumpAndImportAPrivateKey)
{
    const std::string strAddress = Str("getnewaddress", "[\"mine\"]");
    const std::string strSecret = Str("dumpprivkey", "[" + Quoted(strAddress) + "]");
    CBase58Secret secret;
    ASSERT_TRUE(secret.SetString(strSecret));
    const bool fCompressed = secret.GetKey().IsCompressed();

    // From here on the commands act on the second wallet, which does not hold the key yet.
    std::unique_ptr<CWallet> other = PublishSecondWallet();
    // The last parameter switches the rescan off.
    EXPECT_TRUE(Call("importprivkey", "[" + Quoted(strSecret) + ", \"imported\", false]").isNull());
    CKeyID keyID;
    ASSERT_TRUE(CBase58Address(strAddress).GetKeyID(keyID));
    CKey key;
    ASSERT_TRUE(other->GetKey(keyID, key));
    // The form of the public key decides the address, so a lost compression flag would make the
    // imported key belong to another address.
    EXPECT_EQ(key.IsCompressed(), fCompressed);
    EXPECT_EQ(other->mapAddressBook[keyID].name, "imported");
    EXPECT_EQ(other->mapAddressBook[keyID].purpose, "receive");
    // No birthday known: before every block, and later scans skip nothing.
    EXPECT_EQ(other->mapKeyMetadata[keyID].nCreateTime, 1);
    EXPECT_EQ(other->nTimeFirstKey, 1);

    // A held key: only the label changes ("" without one).
    EXPECT_TRUE(Call("importprivkey", "[" + Quoted(strSecret) + "]").isNull());
    // Importing a held key again is no error, but a call without a label overwrites the old one
    // with "".
    EXPECT_EQ(other->mapAddressBook[keyID].name, "");

    // An address is encoded like a key but with another prefix and length, so it is refused as a
    // key too.
    struct Case {
        std::string strParams;
        std::string strError;
    } cases[] = {
        {"[\"notakey\"]", "-5 Invalid private key encoding"},
        {"[" + Quoted(strAddress) + "]", "-5 Invalid private key encoding"},
        {"[" + Quoted(strSecret) + ", \"x\", \"yes\"]", "-1 JSON value is not a boolean as expected"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOfCall("importprivkey", c.strParams), c.strError) << c.strParams;

    // 32 zero bytes are not a secret key.
    std::vector<unsigned char> vchZero = Params().Base58Prefix(CChainParams::SECRET_KEY);
    vchZero.resize(vchZero.size() + 32, 0);
    vchZero.push_back(1);
    EXPECT_EQ(ErrorOfCall("importprivkey", "[" + Quoted(EncodeBase58Check(vchZero)) + "]"),
              "-5 Private key outside allowed range");
}

TEST_F(WalletKeyTest, DumpPrivKeyRefusals)
{
    CKey key;
    key.MakeNewKey(true);
    const std::string strWatched = CBase58Address(key.GetPubKey().GetID()).ToString();
    // The wallet knows this address but not its key, which is the third refusal below.
    ASSERT_TRUE(wallet->AddWatchOnly(GetScriptForDestination(key.GetPubKey().GetID())));
    for (const std::string strMethod : {"dumpprivkey", "bip38encrypt"}) {
        // bip38encrypt also needs a phrase; without it the call would fail on its usage and not on
        // the address.
        const std::string strPass = strMethod == "bip38encrypt" ? ", \"p\"" : "";
        EXPECT_EQ(ErrorOfCall(strMethod, "[\"notanaddress\"" + strPass + "]"), "-5 Invalid ZELQuent address");
        EXPECT_EQ(ErrorOfCall(strMethod, "[" + Quoted(ScriptAddress()) + strPass + "]"),
                  "-3 Address does not refer to a key");
        EXPECT_EQ(ErrorOfCall(strMethod, "[" + Quoted(strWatched) + strPass + "]"),
                  "-4 Private key for address " + strWatched + " is not known");
    }
}

TEST_F(WalletKeyTest, ImportAddress)
{
    EXPECT_EQ(ErrorOfCall("importaddress", "[\"\"]"), "-5 Invalid ZELQuent address or script");
    EXPECT_EQ(ErrorOfCall("importaddress", "[\"abc\"]"), "-5 Invalid ZELQuent address or script");
    // 20,002 hex digits are 10,001 bytes, one more than allowed.
    EXPECT_EQ(ErrorOfCall("importaddress", "[" + Quoted(std::string(20002, 'a')) + "]"),
              "-8 Invalid parameter, script above 10000 bytes");

    // A raw script is watched without an address-book entry, whatever the label.
    const size_t nBook = wallet->mapAddressBook.size();
    // Hex 51 is the one-byte script OP_TRUE. It is not an address, so there is nothing a label
    // could be attached to.
    EXPECT_TRUE(Call("importaddress", "[\"51\", \"label\", false]").isNull());
    EXPECT_TRUE(wallet->HaveWatchOnly(CScript() << OP_TRUE));
    EXPECT_EQ(wallet->mapAddressBook.size(), nBook);
    // A watched script has no known birthday either. The value 1 keeps later scans from skipping
    // blocks.
    EXPECT_EQ(wallet->nTimeFirstKey, 1);

    // An address watched again: the label changes, nothing else.
    const std::string strForeign = ForeignAddress();
    Call("importaddress", "[" + Quoted(strForeign) + ", \"first\", false]");
    // The second call does not switch the rescan off. For an address that is already watched it
    // just changes the label.
    Call("importaddress", "[" + Quoted(strForeign) + ", \"second\"]");
    EXPECT_EQ(Str("getaccount", "[" + Quoted(strForeign) + "]"), "second");

    // An address whose key the wallet holds is refused before its label is touched.
    const std::string strOwn = Str("getnewaddress", "[\"own\"]");
    EXPECT_EQ(ErrorOfCall("importaddress", "[" + Quoted(strOwn) + ", \"other\", false]"),
              "-4 The wallet already contains the private key for this address or script");
    EXPECT_EQ(Str("getaccount", "[" + Quoted(strOwn) + "]"), "own");
}

TEST_F(WalletKeyTest, Bip38RoundTrip)
{
    const std::string strAddress = Str("getnewaddress", "[\"mine\"]");
    const UniValue encrypted = Call("bip38encrypt", "[" + Quoted(strAddress) + ", \"bip pass\"]");
    // The reply spells its first name "Addess", and callers look it up by exactly that text, so
    // the test holds on to it.
    EXPECT_EQ(encrypted.getKeys(), (std::vector<std::string>{"Addess", "Encrypted Key"}));
    EXPECT_EQ(find_value(encrypted, "Addess").get_str(), strAddress);
    const std::string strEncrypted = find_value(encrypted, "Encrypted Key").get_str();

    // The wallet holds the key: the label goes to "", then the refusal.
    EXPECT_EQ(ErrorOfCall("bip38decrypt", "[" + Quoted(strEncrypted) + ", \"bip pass\"]"),
              "-4 Key already held by wallet");
    // The command has set the label before it refuses, so the call is not without effect although
    // it fails.
    EXPECT_EQ(Str("getaccount", "[" + Quoted(strAddress) + "]"), "");

    std::unique_ptr<CWallet> other = PublishSecondWallet();
    // A wrong phrase is noticed when decrypting, before anything is added to the wallet.
    EXPECT_EQ(ErrorOfCall("bip38decrypt", "[" + Quoted(strEncrypted) + ", \"wrong\"]"), "-4 Failed To Decrypt");
    const UniValue decrypted = Call("bip38decrypt", "[" + Quoted(strEncrypted) + ", \"bip pass\"]");
    EXPECT_EQ(decrypted.getKeys(), (std::vector<std::string>{"privatekey", "Address"}));
    EXPECT_EQ(find_value(decrypted, "Address").get_str(), strAddress);
    CKeyID keyID;
    ASSERT_TRUE(CBase58Address(strAddress).GetKeyID(keyID));
    CKey key;
    ASSERT_TRUE(other->GetKey(keyID, key));
    // This reply gives the key as the hex digits of its bytes, not in the encoded form that
    // dumpprivkey uses.
    EXPECT_EQ(find_value(decrypted, "privatekey").get_str(), BytesToHex(key.begin(), key.end()));
}

TEST_F(WalletKeyTest, SignMessage)
{
    const std::string strAddress = Str("getnewaddress");
    const std::string strSignature = Str("signmessage", "[" + Quoted(strAddress) + ", \"my message\"]");
    // A signature has 65 bytes: 21 full groups of three and a rest of two make 22 groups of four
    // characters, 88 in all.
    EXPECT_EQ(strSignature.size(), 88u);
    const std::vector<unsigned char> vchSig = Base64ToBytes(strSignature.c_str());
    ASSERT_EQ(vchSig.size(), 65u);
    // The header tells the key's form: 31 to 34 for a compressed public key, else 27 to 30.
    CKeyID keyID;
    ASSERT_TRUE(CBase58Address(strAddress).GetKeyID(keyID));
    CKey key;
    ASSERT_TRUE(wallet->GetKey(keyID, key));
    // The four values above the base carry the recovery number from 0 to 3, with which the public
    // key is found from the signature.
    const int nFirst = key.IsCompressed() ? 31 : 27;
    EXPECT_GE(vchSig[0], nFirst);
    EXPECT_LE(vchSig[0], nFirst + 3);
    EXPECT_TRUE(Call("verifymessage", "[" + Quoted(strAddress) + ", " + Quoted(strSignature) + ", \"my message\"]")
                    .get_bool());
    // One letter is different, so the signature must not fit.
    EXPECT_FALSE(Call("verifymessage", "[" + Quoted(strAddress) + ", " + Quoted(strSignature) + ", \"my massage\"]")
                     .get_bool());
    // An empty message is signed like any other.
    const std::string strEmpty = Str("signmessage", "[" + Quoted(strAddress) + ", \"\"]");
    EXPECT_TRUE(Call("verifymessage", "[" + Quoted(strAddress) + ", " + Quoted(strEmpty) + ", \"\"]").get_bool());

    EXPECT_EQ(ErrorOfCall("signmessage", "[\"notanaddress\", \"m\"]"), "-3 Invalid address");
    // Three different refusals: text that is no address, an address without a single key, and a
    // key the wallet does not have.
    EXPECT_EQ(ErrorOfCall("signmessage", "[" + Quoted(ScriptAddress()) + ", \"m\"]"),
              "-3 Address does not refer to key");
    EXPECT_EQ(ErrorOfCall("signmessage", "[" + Quoted(ForeignAddress()) + ", \"m\"]"), "-4 Private key not available");
}

TEST_F(WalletKeyTest, BackupWallet)
{
    Encrypt(); // a locked wallet backs up like any other
    const boost::filesystem::path pathDir = DataDir() / "backups-here";
    boost::filesystem::create_directory(pathDir);
    // For a directory as the target, the copy goes into it under the name of the wallet file.
    EXPECT_TRUE(Call("backupwallet", "[" + Quoted(pathDir.string()) + "]").isNull());
    EXPECT_TRUE(boost::filesystem::is_regular_file(pathDir / "wallet.dat"));
    const boost::filesystem::path pathFile = DataDir() / "copy.dat";
    EXPECT_TRUE(Call("backupwallet", "[" + Quoted(pathFile.string()) + "]").isNull());
    // Both copies come from the same unchanged wallet, so their sizes have to agree.
    EXPECT_EQ(boost::filesystem::file_size(pathFile), boost::filesystem::file_size(pathDir / "wallet.dat"));
    // The wallet's own file as the target is refused; copying a file onto itself could destroy it.
    EXPECT_EQ(ErrorOfCall("backupwallet", "[" + Quoted((DataDir() / "wallet.dat").string()) + "]"),
              "-4 Error: Wallet backup failed!");
}

// --- The dump file ------------------------------------------------------------------------

TEST(DumpFileFormat, TimesAndLabels)
{
    struct TimeCase {
        std::string strTime;
        int64_t nTime;
    } times[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2009-01-03T18:15:05Z", 1231006505},
        {"2038-01-19T03:14:08Z", 2147483648LL}, // past 32 bits
        {"2106-02-07T06:28:16Z", 4294967296LL},
        {"2024-02-29T12:00:00Z", 1709208000},
    };
    // Each pair is checked in both directions, so the reader and the writer cannot drift apart.
    for (const TimeCase& c : times) {
        EXPECT_EQ(ParseDumpTime(c.strTime), c.nTime) << c.strTime;
        EXPECT_EQ(FormatDumpTime(c.nTime), c.strTime);
    }
    // Unreadable times give 0, the same value as the start of 1970. Among them are a 29 February
    // in a year without one, month 13, hour 24 and a sign in place of a digit.
    for (const std::string strBad : {"", "2009-01-03T18:15:05", "2009-01-03 18:15:05Z", "2023-02-29T00:00:00Z",
                                      "2009-13-03T18:15:05Z", "2009-01-03T24:00:00Z", "+009-01-03T18:15:05Z"})
        EXPECT_EQ(ParseDumpTime(strBad), 0) << strBad;

    // Blanks and control characters below them have to be encoded, because a blank separates the
    // fields of a line. "%" is encoded as it starts an escape, and bytes from 0x80 on as well;
    // 0x7f stays as it is.
    struct LabelCase {
        std::string strLabel;
        std::string strEncoded;
    } labels[] = {
        {"", ""},
        {"a b%c", "a%20b%25c"},
        {"tab\tdel\x7f", "tab%09del\x7f"},
        {"\xc3\xa9!~", "%c3%a9!~"},
    };
    for (const LabelCase& c : labels) {
        EXPECT_EQ(EncodeDumpString(c.strLabel), c.strEncoded);
        EXPECT_EQ(DecodeDumpString(c.strEncoded), c.strLabel);
    }
    // A "%" without two characters after it stays; upper-case digits decode too.
    EXPECT_EQ(DecodeDumpString("50%"), "50%");
    // Just one character follows the "%", so this is no escape and the text stays as it is.
    EXPECT_EQ(DecodeDumpString("5%2"), "5%2");
    EXPECT_EQ(DecodeDumpString("%2A%2a"), "**");
}

class WalletDumpTest : public WalletKeyTest
{
protected:
    // Inside the data directory of the test, so files of different tests do not meet.
    std::string Path(const std::string& strName) { return (DataDir() / strName).string(); }

    /** Address, name and purpose of every address-book entry. */
    static std::vector<std::string> BookOf(const CWallet& w)
    {
        // The entries follow the order of the map's keys, so two wallets with the same book give
        // equal lists.
        std::vector<std::string> vEntries;
        for (const auto& entry : w.mapAddressBook)
            vEntries.push_back(CBase58Address(entry.first).ToString() + " " + entry.second.name + " " +
                               entry.second.purpose);
        return vEntries;
    }
    static std::vector<std::string> Lines(const std::string& strFile)
    {
        std::ifstream file(strFile);
        std::vector<std::string> vLines;
        std::string strLine;
        while (std::getline(file, strLine))
            vLines.push_back(strLine);
        return vLines;
    }
    static void WriteFile(const std::string& strFile, const std::string& strContent)
    {
        // The stream is a temporary object: the file is written out and closed when the statement
        // ends, so a command can read it right after.
        std::ofstream(strFile) << strContent;
    }
    std::string Secret(const CKey& key)
    {
        // Encodes a key the way dump lines carry it, for files made by hand.
        CBase58Secret secret;
        secret.SetKey(key);
        return secret.ToString();
    }
};

TEST_F(WalletDumpTest, DumpOfAWalletWithoutKeys)
{
    std::unique_ptr<CWallet> other = PublishSecondWallet();
    // Past the range of signed 32-bit seconds, so the file's date shows that the time is kept in
    // 64 bits.
    SetMockedTime(2208988800LL); // 2040
    Call("dumpwallet", "[" + Quoted(Path("empty.txt")) + "]");
    SetMockedTime(0);
    const std::vector<std::string> vLines = Lines(Path("empty.txt"));
    // Four lines of header, two empty ones and the end mark: with no keys, nothing comes between
    // the empty lines.
    ASSERT_EQ(vLines.size(), 7u);
    EXPECT_EQ(vLines[0].compare(0, 35, "# Wallet dump created by ZELQuent v"), 0) << vLines[0];
    EXPECT_EQ(vLines[1], "# * Created on 2040-01-01T00:00:00Z");
    // The test has no chain, so the height is -1 and the block time on the next line is the start
    // of 1970.
    EXPECT_EQ(vLines[2].compare(0, 39, "# * Best block at time of backup was -1"), 0) << vLines[2];
    EXPECT_EQ(vLines[3], "#   mined on 1970-01-01T00:00:00Z");
    EXPECT_EQ(vLines[4], "");
    EXPECT_EQ(vLines[5], "");
    EXPECT_EQ(vLines[6], "# End of dump");
}

TEST_F(WalletDumpTest, TheDumpFileIsNewAndPrivate)
{
    const std::string strFile = Path("dump.txt");
    const UniValue reply = Call("dumpwallet", "[" + Quoted(strFile) + "]");
    EXPECT_EQ(find_value(reply, "filename").get_str(), strFile);
    struct stat st;
    ASSERT_EQ(stat(strFile.c_str(), &st), 0);
    // The file holds private keys in readable form, so only its owner may read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An existing file, or a symlink to one (wallet.dat here), is never written.
    const std::string strWallet = Path("wallet.dat");
    // Compared after the refusals, to show that the wallet file was not cut or overwritten through
    // the link.
    const auto nWalletSize = boost::filesystem::file_size(strWallet);
    const std::string strLink = Path("link.txt");
    ASSERT_EQ(symlink(strWallet.c_str(), strLink.c_str()), 0);
    const std::string strDangling = Path("dangling.txt");
    // The target of this link does not exist. An open that followed the link would create it,
    // which the check further down rules out.
    ASSERT_EQ(symlink(Path("nothing-here").c_str(), strDangling.c_str()), 0);
    for (const std::string& strTarget : {strFile, strLink, strDangling, strWallet})
        EXPECT_EQ(ErrorOfCall("dumpwallet", "[" + Quoted(strTarget) + "]"), "-8 Cannot open wallet dump file")
            << strTarget;
    EXPECT_EQ(boost::filesystem::file_size(strWallet), nWalletSize);
    EXPECT_FALSE(boost::filesystem::exists(Path("nothing-here")));

    // A relative name is the working directory's, and reported absolute.
    const std::string strRelative = "zelq-dump-" + std::to_string(getpid()) + ".txt";
    const UniValue relative = Call("dumpwallet", "[" + Quoted(strRelative) + "]");
    EXPECT_EQ(find_value(relative, "filename").get_str(), boost::filesystem::absolute(strRelative).string());
    EXPECT_TRUE(boost::filesystem::remove(strRelative));

    // Locked: refused before the file is made.
    Encrypt();
    // The lock is checked before the file is opened, so a refused dump leaves no empty file
    // behind.
    EXPECT_EQ(ErrorOfCall("dumpwallet", "[" + Quoted(Path("locked.txt")) + "]").substr(0, 4), "-13 ");
    EXPECT_FALSE(boost::filesystem::exists(Path("locked.txt")));
}

TEST_F(WalletDumpTest, DumpAndImportKeepKeysLabelsAndTimes)
{
    // Gives the new keys a known birth time, 2023-11-14T22:13:20Z in the dump.
    SetMockedTime(1700000000);
    // The label holds a blank, a percent sign and the character 0x7f, to follow each of them
    // through the dump and back.
    const std::string strLabelled = Str("getnewaddress", "[\"my savings 100%\\u007f\"]");
    const std::string strUnlabelled = Str("getnewaddress", "[\"\"]");
    const std::string strChange = Str("getrawchangeaddress");
    SetMockedTime(0);
    const std::string strFile = Path("dump.txt");
    Call("dumpwallet", "[" + Quoted(strFile) + "]");

    const std::vector<std::string> vLines = Lines(strFile);
    // Finds the line by the address at its end. The size check comes first, as the subtraction
    // would wrap around for a shorter line.
    auto LineOf = [&](const std::string& strAddress) {
        for (const std::string& strLine : vLines) {
            if (strLine.size() > strAddress.size() &&
                strLine.compare(strLine.size() - strAddress.size(), strAddress.size(), strAddress) == 0)
                return strLine;
        }
        return std::string();
    };
    const std::string strLabelledLine = LineOf(strLabelled);
    // The blank and the percent sign appear as %20 and %25, the byte 0x7f as itself.
    EXPECT_NE(strLabelledLine.find(" 2023-11-14T22:13:20Z label=my%20savings%20100%25\x7f # addr=" + strLabelled),
              std::string::npos)
        << strLabelledLine;
    EXPECT_NE(LineOf(strUnlabelled).find(" label= # addr="), std::string::npos);
    // A change address has no book entry, so the line is marked as change instead of carrying an
    // empty label.
    EXPECT_NE(LineOf(strChange).find(" change=1 # addr="), std::string::npos);
    size_t nReserve = 0;
    for (const std::string& strLine : vLines)
        nReserve += strLine.find(" reserve=1 # addr=") != std::string::npos ? 1 : 0;
    // Each key still waiting in the pool must have its mark, so an import does not take it for an
    // address in use.
    EXPECT_EQ(nReserve, wallet->GetKeyPoolSize());
    // Ordered by birth time.
    std::vector<std::string> vTimes;
    for (const std::string& strLine : vLines) {
        // Skips comments and empty lines, then takes the 20 characters after the key. Times in
        // this form sort as text just as they do as times.
        if (!strLine.empty() && strLine[0] != '#')
            vTimes.push_back(strLine.substr(strLine.find(' ') + 1, 20));
    }
    EXPECT_TRUE(std::is_sorted(vTimes.begin(), vTimes.end()));

    std::unique_ptr<CWallet> other = PublishSecondWallet();
    EXPECT_TRUE(Call("importwallet", "[" + Quoted(strFile) + "]").isNull());
    std::set<CKeyID> setKeys;
    wallet->GetKeys(setKeys);
    // The pool keys are in the set too, so the import has to bring over more than the labelled
    // addresses.
    for (const CKeyID& keyid : setKeys)
        EXPECT_TRUE(other->HaveKey(keyid));
    EXPECT_EQ(BookOf(*other), BookOf(*wallet));
    CKeyID keyid;
    ASSERT_TRUE(CBase58Address(strLabelled).GetKeyID(keyid));
    EXPECT_EQ(other->mapKeyMetadata[keyid].nCreateTime, 1700000000);

    // The key records carry the dump's times: a reload finds them.
    other.reset();
    walletSeam.Publish(wallet.get());
    CWallet reloaded("wallet2.dat");
    bool fFirstRun = false;
    ASSERT_EQ(reloaded.LoadWallet(fFirstRun), LOAD_OK);
    EXPECT_EQ(reloaded.mapKeyMetadata[keyid].nCreateTime, 1700000000);

    // A second import of the same file skips every key.
    walletSeam.Publish(&reloaded);
    // Run on the reloaded wallet, which holds all the keys already: the command still succeeds.
    EXPECT_TRUE(Call("importwallet", "[" + Quoted(strFile) + "]").isNull());
    // The reloaded wallet is local to this test, so the seam must let go of it before it is
    // destroyed.
    walletSeam.Publish(wallet.get());
}

TEST_F(WalletDumpTest, ImportIntoAnEncryptedWalletKeepsLabelsAndTakesOverWatchedAddresses)
{
    const std::string strLabelled = Str("getnewaddress", "[\"kept\"]");
    const std::string strFile = Path("dump.txt");
    Call("dumpwallet", "[" + Quoted(strFile) + "]");
    CKeyID keyid;
    ASSERT_TRUE(CBase58Address(strLabelled).GetKeyID(keyid));

    std::unique_ptr<CWallet> other = PublishSecondWallet();
    other->GenerateNewKey();
    // Watched first: the import's key takes the address over inside its own transaction.
    Call("importaddress", "[" + Quoted(strLabelled) + ", \"watched\", false]");
    ASSERT_TRUE(other->EncryptWallet(LockedString("other phrase")));
    // Encrypting leaves the wallet locked, and the import needs it unlocked to store keys.
    ASSERT_TRUE(other->Unlock(LockedString("other phrase")));
    EXPECT_TRUE(Call("importwallet", "[" + Quoted(strFile) + "]").isNull());
    // Checked in memory here and once more after the reload, since the entry has to vanish from
    // the file as well.
    EXPECT_FALSE(other->HaveWatchOnly(GetScriptForDestination(keyid)));
    other.reset();
    walletSeam.Publish(wallet.get());

    CWallet reloaded("wallet2.dat");
    bool fFirstRun = false;
    ASSERT_EQ(reloaded.LoadWallet(fFirstRun), LOAD_OK);
    EXPECT_TRUE(reloaded.HaveKey(keyid));
    EXPECT_FALSE(reloaded.HaveWatchOnly(GetScriptForDestination(keyid)));
    // The label from the dump has replaced "watched", the one set by hand.
    EXPECT_EQ(reloaded.mapAddressBook[keyid].name, "kept");
    // The import must store its keys encrypted: a single plain record would give a key away.
    EXPECT_EQ(CountRecords("wallet2.dat", "key"), 0u);
    std::set<CKeyID> setKeys;
    wallet->GetKeys(setKeys);
    for (const CKeyID& id : setKeys)
        EXPECT_TRUE(reloaded.HaveKey(id));
}

TEST_F(WalletDumpTest, ImportLineForms)
{
    std::vector<CKey> vKeys(8);
    for (CKey& key : vKeys)
        key.MakeNewKey(true);
    const std::string strFile = Path("hand-made.txt");
    // Lines that are comments, empty or without a readable key are passed over and do not stop the
    // import. On the others the fields may come in any order, and "#" ends the line.
    WriteFile(strFile, "# a comment\n"
                       "\n"
                       "notakey 2020-01-01T00:00:00Z label=x\n" +
                           Secret(vKeys[0]) + " 2020-01-01T00:00:00Z\n" +
                           Secret(vKeys[1]) + " 2020-01-01T00:00:00Z change=1 label=back # addr=ignored\n" +
                           Secret(vKeys[2]) + " 2020-01-01T00:00:00Z label=gone reserve=1\n" +
                           Secret(vKeys[3]) + "  2020-01-01T00:00:00Z label=a\n" +
                           Secret(vKeys[4]) + " 2999-01-01T00:00:00Z label=%41%2\n" +
                           Secret(vKeys[5]) + " 2020-01-01T00:00:00Z # label=comment\n" +
                           Secret(vKeys[6]) + "\n");
    // Sets the "now" that the birth time in the year 2999 is compared with.
    SetMockedTime(1800000000);
    EXPECT_TRUE(Call("importwallet", "[" + Quoted(strFile) + "]").isNull());
    SetMockedTime(0);
    // 1,577,836,800 is the start of 2020. A label after change=1 still makes an entry, while
    // reserve=1 after a label takes it away. "%41%2" becomes "A%2", as the second escape is
    // incomplete. A time that cannot be read ends up as 1, the value for an unknown birthday.
    struct Expected {
        size_t nKey;
        bool fInBook;
        std::string strLabel;
        int64_t nTime;
    } expected[] = {
        {0, true, "", 1577836800},
        {1, true, "back", 1577836800},
        {2, false, "", 1577836800},
        {3, true, "a", 1},          // two blanks: the time token is empty
        {4, true, "A%2", 1800000000}, // a later time is cut to now
        {5, true, "", 1577836800},
    };
    for (const Expected& e : expected) {
        const CKeyID keyid = vKeys[e.nKey].GetPubKey().GetID();
        SCOPED_TRACE(e.nKey);
        EXPECT_TRUE(wallet->HaveKey(keyid));
        // A reserve key is imported but gets no entry, so it is not shown as an address in use.
        EXPECT_EQ(wallet->mapAddressBook.count(keyid), e.fInBook ? 1u : 0u);
        if (e.fInBook) {
            EXPECT_EQ(wallet->mapAddressBook[keyid].name, e.strLabel);
            EXPECT_EQ(wallet->mapAddressBook[keyid].purpose, "receive");
        }
        EXPECT_EQ(wallet->mapKeyMetadata[keyid].nCreateTime, e.nTime);
    }
    // A key alone on its line has fewer than two tokens.
    EXPECT_FALSE(wallet->HaveKey(vKeys[6].GetPubKey().GetID()));
}

TEST_F(WalletDumpTest, AnOverlongLineIsSkipped)
{
    std::vector<CKey> vKeys(4);
    for (CKey& key : vKeys)
        key.MakeNewKey(true);
    // A key line padded past the line limit, a comment past it, and one at the end of a
    // file without a line break: each is skipped, the lines around them are imported.
    const std::string strFile = Path("long.txt");
    // The last line has no line break, so the limit must also hold where the file ends and not
    // just where a break is found.
    WriteFile(strFile, Secret(vKeys[0]) + " 2020-01-01T00:00:00Z label=before\n" + Secret(vKeys[1]) +
                           " 2020-01-01T00:00:00Z label=" + std::string(100000, 'x') + "\n# " +
                           std::string(MAX_DUMP_LINE_SIZE, 'y') + "\n" + Secret(vKeys[2]) +
                           " 2020-01-01T00:00:00Z label=after\n" + Secret(vKeys[3]) + " 2020-01-01T00:00:00Z " +
                           std::string(MAX_DUMP_LINE_SIZE, 'z'));
    EXPECT_TRUE(Call("importwallet", "[" + Quoted(strFile) + "]").isNull());
    EXPECT_EQ(wallet->mapAddressBook[vKeys[0].GetPubKey().GetID()].name, "before");
    // The key at the start of the line is complete and valid, yet none of the line may be used
    // once it is too long.
    EXPECT_FALSE(wallet->HaveKey(vKeys[1].GetPubKey().GetID()));
    // Shows that reading starts again right at the next line, after two overlong lines in a row.
    EXPECT_EQ(wallet->mapAddressBook[vKeys[2].GetPubKey().GetID()].name, "after");
    EXPECT_FALSE(wallet->HaveKey(vKeys[3].GetPubKey().GetID()));
}

TEST_F(WalletDumpTest, ImportRefusals)
{
    const std::string strFifo = Path("fifo");
    // Opening a pipe for reading normally waits for a writer. None comes here, so the command has
    // to refuse it without waiting, or the test would hang.
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    for (const std::string& strTarget : {Path("missing.txt"), DataDir().string(), strFifo})
        EXPECT_EQ(ErrorOfCall("importwallet", "[" + Quoted(strTarget) + "]"), "-8 Cannot open wallet dump file")
            << strTarget;
}

// --- The wallet's share of the node's address commands ------------------------------------

TEST_F(WalletKeyTest, ValidateAddressAndCreateMultisigReadTheWallet)
{
    const std::string strOwn = Str("getnewaddress", "[\"own\"]");
    UniValue info = Call("validateaddress", "[" + Quoted(strOwn) + "]");
    EXPECT_TRUE(find_value(info, "ismine").get_bool());
    EXPECT_FALSE(find_value(info, "iswatchonly").get_bool());
    CKeyID keyID;
    ASSERT_TRUE(CBase58Address(strOwn).GetKeyID(keyID));
    CPubKey pubkey;
    ASSERT_TRUE(wallet->GetPubKey(keyID, pubkey));
    // The public key is shown because the wallet holds it; from the address alone it cannot be
    // derived.
    EXPECT_EQ(find_value(info, "pubkey").get_str(), BytesToHex(pubkey.begin(), pubkey.end()));
    EXPECT_EQ(find_value(info, "iscompressed").get_bool(), pubkey.IsCompressed());
    EXPECT_EQ(find_value(info, "account").get_str(), "own");

    const std::string strWatched = ForeignAddress();
    Call("importaddress", "[" + Quoted(strWatched) + ", \"seen\", false]");
    info = Call("validateaddress", "[" + Quoted(strWatched) + "]");
    EXPECT_FALSE(find_value(info, "ismine").get_bool());
    EXPECT_TRUE(find_value(info, "iswatchonly").get_bool());
    // The wallet watches the address without knowing its key, so this field is left out.
    EXPECT_TRUE(find_value(info, "pubkey").isNull());
    EXPECT_EQ(find_value(info, "account").get_str(), "seen");

    // A 2-of-3 script of wallet addresses, held by the wallet.
    const std::string strKeys =
        "[" + Quoted(strOwn) + ", " + Quoted(Str("getnewaddress")) + ", " + Quoted(Str("getnewaddress")) + "]";
    const UniValue created = Call("createmultisig", "[2, " + strKeys + "]");
    const std::string strMultisig = Str("addmultisigaddress", "[2, " + strKeys + "]");
    // Both commands get the same keys in the same order and must arrive at the same address. Only
    // the second one stores the script in the wallet.
    EXPECT_EQ(find_value(created, "address").get_str(), strMultisig);
    info = Call("validateaddress", "[" + Quoted(strMultisig) + "]");
    EXPECT_EQ(find_value(info, "script").get_str(), "multisig");
    EXPECT_EQ(find_value(info, "addresses").size(), 3u);
    EXPECT_EQ(find_value(info, "sigsrequired").get_int(), 2);
    // The wallet can show the script because it was added; it equals the one createmultisig has
    // returned.
    EXPECT_EQ(find_value(info, "hex").get_str(), find_value(created, "redeemScript").get_str());

    EXPECT_EQ(ErrorOfCall("createmultisig", "[1, [" + Quoted(ScriptAddress()) + "]]"),
              "-1 " + ScriptAddress() + " does not refer to a key");
    const std::string strForeign = ForeignAddress();
    // The address is well formed, but a script needs the public key itself, which the wallet
    // cannot supply here.
    EXPECT_EQ(ErrorOfCall("createmultisig", "[1, [" + Quoted(strForeign) + "]]"),
              "-1 no full public key for address " + strForeign);
    // Without a wallet an address is no key at all.
    walletSeam.Publish(nullptr);
    // The same address worked above, while the wallet could look up its key. Now it is read as a
    // public key in hex and fails. The message begins with a blank, hence the two after the code.
    EXPECT_EQ(ErrorOfCall("createmultisig", "[1, [" + Quoted(strOwn) + "]]"), "-1  Invalid public key: " + strOwn);
    info = Call("validateaddress", "[" + Quoted(strOwn) + "]");
    EXPECT_FALSE(find_value(info, "ismine").get_bool());
    // Without a wallet the command still answers, but leaves out what it would have read from the
    // address book.
    EXPECT_TRUE(find_value(info, "account").isNull());
}

TEST(WipeJSONValue, EveryTextAndNumberIsZeroed)
{
    // Nested on purpose: texts, a number, a boolean and an object inside an array, so the wiping
    // has to go down through the levels.
    const UniValue request = Params("{\"method\":\"walletpassphrase\",\"params\":[\"secret phrase\",60,true,{\"k\":\"v\"}]}");
    WipeJSONValue(request);
    EXPECT_EQ(find_value(request, "method").isStr(), false); // the key is wiped too
    // With the names wiped, a lookup by name finds nothing any more, so the values are reached by
    // position.
    const std::vector<UniValue>& vValues = request.getValues();
    ASSERT_EQ(vValues.size(), 2u);
    // The length is kept and each character is zero: 16 for the command name, 13 for the phrase
    // and 2 for the digits of 60.
    EXPECT_EQ(vValues[0].get_str(), std::string(16, '\0'));
    EXPECT_EQ(vValues[1][0].get_str(), std::string(13, '\0'));
    EXPECT_EQ(vValues[1][1].getValStr(), std::string(2, '\0'));
    EXPECT_EQ(vValues[1][3].getValues()[0].get_str(), std::string(1, '\0'));
}

} // namespace
