// The staking and reward settings commands and the multisend command: their arguments,
// errors, replies and what they keep in memory and in the wallet file.

#include "base58.h"
#include "chainparams.h"
#include "chainstate.h"
#include "rpc/protocol.h"
#include "test/rpccalls.h"
#include "test/walletcommandsetup.h"
#include "wallet/db.h"
#include "wallet/walletdb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Adds what the settings commands need beyond a spendable wallet: a clean reserve global after
// each test and a way to read the wallet file afresh.
class StakeSettingsCommandTest : public WalletCommandSpendTest
{
protected:
    void TearDown() override
    {
        // The reserve is a global, not part of the wallet object, so a value left by one test
        // would still be set in the next.
        nReserveBalance = 0;
        WalletCommandSpendTest::TearDown();
    }

    /** The wallet as a restart would find it in the file. */
    std::unique_ptr<CWallet> Reloaded()
    {
        // A second wallet object on the same file shows what was really written, whatever the live
        // wallet holds in memory. The caller owns it. A failed load is reported by the
        // expectation, but the object is still returned.
        std::unique_ptr<CWallet> reloaded(new CWallet("wallet.dat"));
        bool fFirstRun = false;
        EXPECT_EQ(reloaded->LoadWallet(fFirstRun), LOAD_OK);
        return reloaded;
    }
};

TEST_F(StakeSettingsCommandTest, AutoCombineRewards)
{
    const std::string strHelpStart = "-1 autocombinerewards enable ( threshold )\n";
    // ErrorOfCall puts the error code in front of the message, so help raised as an error starts
    // with "-1 ". Only the start is compared because the help text goes on. Enabling without a
    // threshold, as in the first row, is answered with the help as well.
    const struct {
        std::string strParams;
        std::string strError; // the start of it
    } failures[] = {
        {"[true]", strHelpStart},
        {"[]", strHelpStart},
        {"[\"yes\", 5]", "-1 JSON value is not a boolean as expected"},
        {"[true, 5, 6]", strHelpStart},
        // The threshold is multiplied by a coin: a negative one or one past the money
        // range is refused.
        {"[true, -1]", "-8 Invalid parameter, threshold out of range"},
    };
    for (const auto& f : failures)
        EXPECT_EQ(ErrorOfCall("autocombinerewards", f.strParams).substr(0, f.strError.size()), f.strError)
            << f.strParams;

    EXPECT_TRUE(Call("autocombinerewards", "[true, 500]").isNull());
    EXPECT_TRUE(wallet->fCombineDust);
    EXPECT_EQ(wallet->nAutoCombineThreshold.load(), 500);
    // Disabling stores a threshold of 0 whatever is given.
    Call("autocombinerewards", "[false, 500]");
    EXPECT_FALSE(wallet->fCombineDust);
    EXPECT_EQ(wallet->nAutoCombineThreshold.load(), 0);
    // The value 7 differs from both the 500 and the 0 stored before, so finding it after the
    // reload proves that this last call was written.
    Call("autocombinerewards", "[true, 7]");
    const auto reloaded = Reloaded();
    EXPECT_TRUE(reloaded->fCombineDust);
    EXPECT_EQ(reloaded->nAutoCombineThreshold.load(), 7);

    // A failed write keeps the new values in memory.
    walletDbEnv.RefuseWrites("wallet.dat");
    EXPECT_EQ(ErrorOfCall("autocombinerewards", "[true, 9]"),
              "-1 Changed settings in wallet but failed to save to database\n");
    // Memory is changed even though the save is refused: the wallet now works with 9, while the
    // last value saved was 7. The error therefore does not mean that the setting was undone.
    EXPECT_EQ(wallet->nAutoCombineThreshold.load(), 9);
}

TEST_F(StakeSettingsCommandTest, StakeSplitThreshold)
{
    // Both ends of the range, 0 and 999999, are accepted, and the values just outside share one
    // message. The row with 250 has to stay last, because the getter and the reloaded wallet are
    // compared with it afterwards.
    const struct {
        std::string strParams;
        std::string strError;
    } cases[] = {
        {"[1000000]", "-1 Value out of range, max allowed is 999999"},
        {"[-1]", "-1 Value out of range, max allowed is 999999"},
        {"[999999]", "no error"},
        {"[0]", "no error"},
        {"[250]", "no error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOfCall("setstakesplitthreshold", c.strParams), c.strError) << c.strParams;
    EXPECT_EQ(Call("getstakesplitthreshold", "[]").get_int(), 250);
    EXPECT_EQ(Reloaded()->nStakeSplitThreshold.load(), 250);

    const UniValue reply = Call("setstakesplitthreshold", "[0]");
    EXPECT_EQ(find_value(reply, "threshold").get_int(), 0);
    // "saved" is the text "true" and not a JSON boolean, so it has to be read as a string.
    EXPECT_EQ(find_value(reply, "saved").get_str(), "true");
}

TEST_F(StakeSettingsCommandTest, ReserveBalance)
{
    nReserveBalance = 5 * COIN; // as -reservebalance=5 leaves it
    // The rows share one global and run in order, so a row without arguments reports what the row
    // before it left. Amounts are cut down to whole hundredths: 0.019 becomes 0.01 and 12.345678
    // becomes 12.34. An amount of 0.005 is accepted but cut to 0, which reports the reserve as
    // off, whereas a plain 0 is refused.
    const struct {
        std::string strParams;
        std::string strReply; // or the error
    } cases[] = {
        {"[]", "{\"reserve\":true,\"amount\":5.00000000}"},
        {"[true, 0.019]", "{\"reserve\":true,\"amount\":0.01000000}"},
        {"[true, 0.005]", "{\"reserve\":false,\"amount\":0.00000000}"},
        {"[true]", "-1 must provide amount to reserve balance.\n"},
        {"[false, 1]", "-1 cannot specify amount to turn off reserve.\n"},
        {"[true, 12.345678]", "{\"reserve\":true,\"amount\":12.34000000}"},
        {"[]", "{\"reserve\":true,\"amount\":12.34000000}"}, // the value lasts
        {"[false]", "{\"reserve\":false,\"amount\":0.00000000}"},
        {"[true, 0]", "-3 Invalid amount"},
    };
    for (const auto& c : cases) {
        const std::string strError = ErrorOfCall("reservebalance", c.strParams);
        // ErrorOfCall has already run the command once, so a row that succeeds runs it twice. The
        // second run sets the same value again and is there to get the reply.
        const std::string strGot =
            strError == "no error" ? DaemonRPCTable().RunCommand("reservebalance", Params(c.strParams)).write()
                                   : strError;
        EXPECT_EQ(strGot, c.strReply) << c.strParams;
    }
}

// --- multisend --------------------------------------------------------------------------

class MultiSendCommandTest : public StakeSettingsCommandTest
{
protected:
    // Three addresses are enough for the cases below: two can fill the list to 100%, and the third
    // is for the entry that no longer fits and for the disabled list.
    void SetUp() override
    {
        StakeSettingsCommandTest::SetUp();
        for (int i = 0; i < 3; i++)
            vAddresses.push_back(ForeignAddress());
    }

    // The percentage travels as a JSON string, which is how texts such as "ten" or " 30%" reach
    // the command's own number parsing. The result is "no error" when the entry was added.
    std::string Add(int nAddress, const std::string& strPercent)
    {
        return ErrorOfCall("multisend", "[\"" + vAddresses[nAddress] + "\", \"" + strPercent + "\"]");
    }

    std::vector<std::string> vAddresses;
};

TEST_F(MultiSendCommandTest, AddingChecksTheAddressThePercentageAndTheSum)
{
    EXPECT_EQ(Add(0, "60"), "no error");
    EXPECT_EQ(Add(1, "40"), "no error");
    const std::string strSum = "-8 Failed to add to MultiSend vector, the sum of your MultiSend is greater than 100%";
    // 60 + 40 = 100 is still allowed; one more percent makes 101 and is refused.
    EXPECT_EQ(Add(2, "1"), strSum);
    // Removes the 40% entry at index 1, leaving 60% in use for the rows below.
    Call("multisend", "[\"delete\", \"1\"]");
    // The row with 95 reuses an address too, but 60 + 95 = 155 fails on the sum first; with 10 the
    // sum of 70 passes and the duplicate is found. 4294967297 is 2^32 + 1, which would become 1 if
    // cut to 32 bits, so it shows that large numbers are refused and not wrapped.
    const struct {
        int nAddress;
        std::string strPercent;
        std::string strError;
    } cases[] = {
        {0, "10", "-8 Failed to add to MultiSend vector, cannot use the same address twice"},
        {0, "95", strSum}, // the sum is tested first
        {1, "0", "-8 Sending 0% of stake is not valid"},
        {1, "-5", "-8 Invalid parameter, expected valid percentage"},
        {1, "ten", "-1 stoi"},
        {1, "99999999999", "-1 stoi"},
        {1, "4294967297", "-1 stoi"},
        {1, " 30%", "no error"}, // blanks before, and reading stops at the first non-digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(Add(c.nAddress, c.strPercent), c.strError) << c.strPercent;
    EXPECT_EQ(ErrorOfCall("multisend", "[\"nonsense\", \"10\"]"), "-5 Invalid ZELQ address");
    LOCK(wallet->cs_wallet);
    // Just the entry from the start and the last row are in the list: the refused rows left no
    // trace.
    EXPECT_EQ(wallet->vMultiSend,
              (std::vector<std::pair<std::string, int>>{{vAddresses[0], 60}, {vAddresses[1], 30}}));
}

TEST_F(MultiSendCommandTest, TheReportDeleteAndDisabledAddresses)
{
    // Two entries have the indexes 0 and 1, so the 2 tried below is the first one past the end.
    Add(0, "60");
    Add(1, "40");
    // A bad index changes nothing.
    for (const char* pszIndex : {"2", "-1"})
        EXPECT_EQ(ErrorOfCall("multisend", std::string("[\"delete\", \"") + pszIndex + "\"]"),
                  "-8 Invalid parameter, no multisend entry at that index")
            << pszIndex;
    EXPECT_EQ(ErrorOfCall("multisend", "[\"delete\", \"x\"]"), "-1 stoi");
    // The later entry moves up, which is why the report shows the second address as "Address 0".
    Call("multisend", "[\"delete\", \"0\"]");
    // Disabling the same address twice keeps it twice, in the report as well as in the file.
    Call("multisend", "[\"disable\", \"" + vAddresses[2] + "\"]");
    Call("multisend", "[\"disable\", \"" + vAddresses[2] + "\"]");
    EXPECT_EQ(ErrorOfCall("multisend", "[\"disable\", \"nonsense\"]"),
              "-5 address you want to disable is not valid");
    // The whole text is compared because the report repeats a key within one object, and a lookup
    // by key could not show both. The line "MultiSend Addresses to Send To:" stands as a bare
    // string between the objects.
    EXPECT_EQ(Call("multisend", "[\"print\"]").write(),
              "[{\"MultiSendStake Activated?\":false,\"MultiSendMasternode Activated?\":false},"
              "{\"Disabled From Sending\":\"" + vAddresses[2] + "\",\"Disabled From Sending\":\"" + vAddresses[2] +
                  "\"},"
                  "\"MultiSend Addresses to Send To:\",{\"Address 0\":\"" + vAddresses[1] + "\",\"Percent\":40}]");

    // Everything survives a restart.
    {
        const auto reloaded = Reloaded();
        EXPECT_EQ(reloaded->vMultiSend, (std::vector<std::pair<std::string, int>>{{vAddresses[1], 40}}));
        EXPECT_EQ(reloaded->vDisabledAddresses, (std::vector<std::string>{vAddresses[2], vAddresses[2]}));
    }

    // Clear keeps the disabled addresses; enableall drops them.
    EXPECT_EQ(Call("multisend", "[\"clear\"]").write(), "{\"Erased from database\":true,\"Erased from RAM\":true}");
    LOCK(wallet->cs_wallet);
    EXPECT_TRUE(wallet->vMultiSend.empty());
    EXPECT_EQ(wallet->vDisabledAddresses.size(), 2u);
    Call("multisend", "[\"enableall\"]");
    EXPECT_TRUE(wallet->vDisabledAddresses.empty());
}

TEST_F(MultiSendCommandTest, TheSwitches)
{
    // The list is still empty at this point, and sending cannot be switched on without an entry.
    EXPECT_EQ(ErrorOfCall("multisend", "[\"enablestake\"]"),
              "-32600 Unable to activate MultiSend, check MultiSend vector");
    // One entry of 10% is enough for both switches; the percentages need not add up to 100.
    Add(0, "10");
    Call("multisend", "[\"enablestake\"]");
    Call("multisend", "[\"activatemasternode\"]");
    EXPECT_TRUE(wallet->fMultiSendStake);
    EXPECT_TRUE(wallet->fMultiSendMasternodeReward);
    {
        const auto reloaded = Reloaded();
        EXPECT_TRUE(reloaded->fMultiSendStake);
        EXPECT_TRUE(reloaded->fMultiSendMasternodeReward);
    }
    // Without an address "disable" turns off both switches and replies with the report. With an
    // address, as in the test above, it adds to the disabled list instead.
    const UniValue report = Call("multisend", "[\"disable\"]");
    EXPECT_EQ(report[0].write(), "{\"MultiSendStake Activated?\":false,\"MultiSendMasternode Activated?\":false}");
    EXPECT_FALSE(Reloaded()->fMultiSendStake);

    // An unknown sub-command shows the help; so does a third argument.
    EXPECT_EQ(ErrorOfCall("multisend", "[\"enable\"]").substr(0, 23), "-1 multisend <command>\n");
    EXPECT_EQ(ErrorOfCall("multisend", "[\"print\", \"1\", \"2\"]").substr(0, 23), "-1 multisend <command>\n");

    // Adding needs an unlocked wallet; the other sub-commands do not.
    ASSERT_TRUE(wallet->EncryptWallet(LockedString("correct horse")));
    // Encrypting leaves the wallet locked, so no separate locking step is needed before this
    // refusal.
    EXPECT_EQ(Add(1, "10"), "-13 Error: Please enter the wallet passphrase with walletpassphrase first.");
    EXPECT_EQ(ErrorOfCall("multisend", "[\"enablestake\"]"), "no error");
}

TEST_F(MultiSendCommandTest, PrintAddressSumsTheSpendableOutputsPerAddress)
{
    // The key belongs to this wallet, which makes the outputs paid to it spendable and lets them
    // appear in the report.
    const CScript script = GetScriptForDestination(wallet->GenerateNewKey().GetID());
    // Two outputs to one script, 1.5 and 2.25 coins, have to be merged into a single row of 3.75.
    chain.AddTx(*wallet, {CTxOut(150000000, script), CTxOut(225000000, script)}, 10);
    const UniValue reply = Call("multisend", "[\"printaddress\"]");
    ASSERT_EQ(reply.size(), 1u);
    CDestination dest;
    ASSERT_TRUE(ExtractDestination(script, dest));
    // Both keys in the reply end in a blank; a lookup without it finds nothing.
    EXPECT_EQ(find_value(reply[0], "Address ").get_str(), CBase58Address(dest).ToString());
    EXPECT_DOUBLE_EQ(find_value(reply[0], "Balance ").get_real(), 3.75);
}

} // namespace
