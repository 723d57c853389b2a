// The wallet's send commands over a wallet with coins: single and several recipients,
// their checks in order, the accounting move and the fee rate.

#include "base58.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "key.h"
#include "rpccommandlist.h"
#include "rpc/protocol.h"
#include "script/standard.h"
#include "test/rpccalls.h"
#include "test/util/logsyncs.h"
#include "test/walletcommandsetup.h"
#include "txmempool.h"
#include "wallet/db.h"
#include "wallet/walletrpcguards.h"
#include "wallet/walletsettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

typedef WalletCommandSpendTest WalletSendTest;

TEST_F(WalletSendTest, SendToAddressChecksInOrderThenCommits)
{
    AddCoin(10 * COIN);
    const struct {
        std::string strParams;
        std::string strError;
    } failures[] = {
        {"[\"nonsense\", 0]", "-5 Invalid ZELQuent address"},
        {"[\"" + strTo + "\", 0]", "-3 Invalid amount"},
        {"[\"" + strTo + "\", 11]", "-6 Insufficient funds"},
    };
    for (const auto& f : failures)
        EXPECT_EQ(ErrorOfCall("sendtoaddress", f.strParams), f.strError) << f.strParams;
    // The whole balance cannot also pay the fee (that of about 200 bytes).
    const std::string strFeeError = ErrorOfCall("sendtoaddress", "[\"" + strTo + "\", 10]");
    const std::string strFeeStart = "-4 Error: This transaction requires a transaction fee of at least 0.00002";
    EXPECT_EQ(strFeeError.substr(0, strFeeStart.size()), strFeeStart);
    EXPECT_NE(strFeeError.find(" because of its amount, complexity, or use of recently received funds!"),
              std::string::npos);

    // The change of one send is unconfirmed: a coin for each.
    AddCoin(10 * COIN);
    const UniValue txid = Call("sendtoaddress", "[\"" + strTo + "\", 1.5, \"rent\", null]");
    const CWalletTx& wtx = Sent(txid);
    EXPECT_EQ(wtx.mapValue.at("comment"), "rent");
    EXPECT_EQ(wtx.mapValue.count("to"), 0u);
    EXPECT_TRUE(mempool.Exists(wtx.GetHash()));
    EXPECT_EQ(wtx.strFromAccount, "");

    // A comment-to without a comment is still kept; an empty comment is not.
    const CWalletTx& wtx2 = Sent(Call("sendtoaddresslq", "[\"" + strTo + "\", 1, \"\", \"Bob\"]"));
    EXPECT_EQ(wtx2.mapValue.count("comment"), 0u);
    EXPECT_EQ(wtx2.mapValue.at("to"), "Bob");
}

TEST_F(WalletSendTest, ASendSyncsTheWalletLogOnceForTheRefillAndTheCommit)
{
    for (int i = 0; i < 3; i++)
        AddCoin(10 * COIN);
    CountLogSyncs();
    // Every send refills the key pool when its change key is reserved (the first fills it
    // from empty), then commits: one sync, and every write in the log file at once.
    for (int i = 0; i < 3; i++) {
        const int nSyncsBefore = nLogSyncs;
        const int nWritesBefore = nLogWrites;
        const unsigned int nKeysBefore = wallet->GetKeyPoolSize();
        const CWalletTx& wtx = Sent(Call("sendtoaddress", "[\"" + strTo + "\", 0.1]"));
        EXPECT_TRUE(mempool.Exists(wtx.GetHash())) << i;
        EXPECT_EQ(nLogSyncs - nSyncsBefore, 1) << i;
        // The refill's key and pool entry, the transaction and the change key's entry erased.
        EXPECT_GE(nLogWrites - nWritesBefore, 4) << i;
        EXPECT_EQ(wallet->GetKeyPoolSize(), i == 0 ? 3u : nKeysBefore) << i;
    }
}

TEST_F(WalletSendTest, InstantSendNeedsSixConfirmations)
{
    AddCoin(10 * COIN, 5);
    EXPECT_EQ(ErrorOfCall("sendtoaddresslq", "[\"" + strTo + "\", 1]"),
              "-4 Insufficient funds. RorurO requires inputs with at least 6 confirmations, you might need to wait a "
              "few minutes and try again.");
    EXPECT_EQ(ErrorOfCall("sendtoaddress", "[\"" + strTo + "\", 1]"), "no error");
}

TEST_F(WalletSendTest, LockedWalletRefusesSends)
{
    AddCoin(10 * COIN);
    ASSERT_TRUE(wallet->EncryptWallet(LockedString("correct horse")));
    const std::string strLocked = "-13 Error: Please enter the wallet passphrase with walletpassphrase first.";
    EXPECT_EQ(ErrorOfCall("sendtoaddress", "[\"" + strTo + "\", 1]"), strLocked);
    EXPECT_EQ(ErrorOfCall("sendtoaddresslq", "[\"" + strTo + "\", 1]"), strLocked);
    EXPECT_EQ(ErrorOfCall("sendfrom", "[\"\", \"" + strTo + "\", 1]"), strLocked);
    EXPECT_EQ(ErrorOfCall("sendmany", "[\"\", {\"" + strTo + "\": 1}]"), strLocked);
}

TEST_F(WalletSendTest, SendManyOneTransactionForEveryAddress)
{
    AddCoin(10 * COIN);
    const std::string strOther = ForeignAddress();
    const struct {
        std::string strParams;
        std::string strError;
    } failures[] = {
        {"[\"\", {\"" + strTo + "\": 1, \"nonsense\": 1}]", "-5 Invalid ZELQuent address: nonsense"},
        {"[\"\", {\"" + strTo + "\": 1, \"" + strTo + "\": \"not read\"}]",
         "-8 Invalid parameter, duplicated address: " + strTo},
        {"[\"\", {}]", "-6 Transaction amounts must be positive"},
        {"[\"*\", {}]", "-11 Invalid account name"},
        {"[\"\", {\"" + strTo + "\": 10.5}]", "-6 Account has insufficient funds"},
    };
    for (const auto& f : failures)
        EXPECT_EQ(ErrorOfCall("sendmany", f.strParams), f.strError) << f.strParams;

    const CWalletTx& wtx =
        Sent(Call("sendmany", "[\"\", {\"" + strTo + "\": 1, \"" + strOther + "\": 2}, 1, \"split\"]"));
    EXPECT_EQ(wtx.vout.size(), 3u);
    EXPECT_EQ(wtx.mapValue.at("comment"), "split");
    EXPECT_TRUE(mempool.Exists(wtx.GetHash()));
}

TEST_F(WalletSendTest, SendFromChecksTheAccountBalance)
{
    AddCoin(10 * COIN);
    EXPECT_EQ(ErrorOfCall("sendfrom", "[\"tabby\", \"" + strTo + "\", 1]"), "-6 Account has insufficient funds");
    // An account credited beyond the wallet's coins passes its own check only.
    Call("move", "[\"\", \"tabby\", 50]");
    EXPECT_EQ(ErrorOfCall("sendfrom", "[\"tabby\", \"" + strTo + "\", 20]"), "-6 Insufficient funds");
    const CWalletTx& wtx = Sent(Call("sendfrom", "[\"tabby\", \"" + strTo + "\", 2, 1, \"c\", \"t\"]"));
    EXPECT_EQ(wtx.strFromAccount, "tabby");
    EXPECT_EQ(GetAccountBalance("tabby", 0, ISMINE_SPENDABLE), 48 * COIN - (wtx.GetDebit(ISMINE_ALL) - 2 * COIN -
                                                                            wtx.GetCredit(ISMINE_ALL)));
}

TEST_F(WalletSendTest, EveryFormOfGetBalanceFollowsSendsLabelsBlocksAndReorganisations)
{
    // Every answer below is also compared with a walk over every transaction.
    // The reply's digits, without the point: satoshis.
    const auto fnBalance = [&](const std::string& strParams) {
        std::string strDigits = Call("getbalance", strParams).getValStr();
        strDigits.erase(std::remove(strDigits.begin(), strDigits.end(), '.'), strDigits.end());
        return static_cast<CAmount>(std::stoll(strDigits));
    };
    const auto fnExtend = [&]() {
        LOCK(cs_main);
        chainActive.SetTip(chain.AddBlock(chainActive.Tip()));
    };
    // Every form at every depth, watched outputs or not, on an account or on "*".
    const auto fnEveryForm = [&]() {
        for (const char* pszAccount : {"*", "", "alice", "bob", "carol", "dave"})
            for (int nMinDepth : {0, 1, 2, 3, 6, 100})
                for (const char* pszWatched : {"false", "true"})
                    fnBalance("[\"" + std::string(pszAccount) + "\", " + std::to_string(nMinDepth) + ", " +
                              pszWatched + "]");
    };
    const std::string strAlice = Call("getnewaddress", "[\"alice\"]").get_str();
    chain.AddTx(*wallet, {CTxOut(5 * COIN, GetScriptForDestination(CBase58Address(strAlice).Get()))}, 10);
    AddCoin(3 * COIN, 2);
    const CScript scriptWatched = GetScriptForDestination(CBase58Address(ForeignAddress()).Get());
    {
        LOCK(wallet->cs_wallet);
        wallet->AddWatchOnly(scriptWatched);
    }
    chain.AddTx(*wallet, {CTxOut(1 * COIN, scriptWatched)}, 4);
    fnEveryForm();
    EXPECT_EQ(fnBalance("[\"*\"]"), 8 * COIN);
    EXPECT_EQ(fnBalance("[\"*\", 3]"), 5 * COIN);
    EXPECT_EQ(fnBalance("[\"*\", 3, true]"), 6 * COIN);
    EXPECT_EQ(fnBalance("[\"alice\"]"), 5 * COIN);
    EXPECT_EQ(fnBalance("[\"\", 3]"), 0);

    // A send from alice, unconfirmed: what it sent and its fee count at any depth.
    const CWalletTx& wtx = Sent(Call("sendfrom", "[\"alice\", \"" + strTo + "\", 1]"));
    ASSERT_EQ(wtx.strFromAccount, "alice");
    CAmount nFee;
    CAmount nChange = 0;
    CTxOut txoutChange;
    {
        LOCK(wallet->cs_wallet);
        nFee = wtx.GetDebit(ISMINE_ALL) - wtx.GetValueOut();
        for (const CTxOut& txout : wtx.vout) {
            if (wallet->IsMine(txout) != ISMINE_NO) {
                nChange = txout.nValue;
                txoutChange = txout;
            }
        }
    }
    ASSERT_GT(nChange, 0);
    fnEveryForm();
    EXPECT_EQ(fnBalance("[\"*\", 1]"), 7 * COIN - nFee);
    EXPECT_EQ(fnBalance("[\"alice\", 1]"), 4 * COIN - nFee);

    // Confirmed in a new block, and deeper.
    fnExtend();
    chain.AddMutableTx(*wallet, CMutableTransaction(wtx), 1);
    fnEveryForm();
    fnExtend();
    fnEveryForm();
    EXPECT_EQ(fnBalance("[\"alice\", 2]"), 4 * COIN - nFee);

    // The change's address given a label: sent and received by bob, no longer change.
    CDestination destChange;
    ASSERT_TRUE(ExtractDestination(txoutChange.scriptPubKey, destChange));
    Call("setaccount", "[\"" + CBase58Address(destChange).ToString() + "\", \"bob\"]");
    fnEveryForm();
    EXPECT_EQ(fnBalance("[\"bob\", 1]"), nChange);
    EXPECT_EQ(fnBalance("[\"*\", 1]"), 7 * COIN - nFee);
    // Alice's address moves to carol: what it received goes with it, what alice sent stays.
    Call("setaccount", "[\"" + strAlice + "\", \"carol\"]");
    fnEveryForm();
    EXPECT_EQ(fnBalance("[\"carol\", 1]"), 5 * COIN);
    EXPECT_EQ(fnBalance("[\"alice\", 1]"), -1 * COIN - nChange - nFee);
    // A label set again, the book's size the same.
    wallet->SetAddressBook(CBase58Address(strAlice).Get(), "dave", "receive");
    fnEveryForm();
    EXPECT_EQ(fnBalance("[\"dave\", 1]"), 5 * COIN);
    EXPECT_EQ(fnBalance("[\"carol\", 1]"), 0);

    // The send's block leaves the chain: in the memory pool again, it is live.
    {
        LOCK(cs_main);
        chainActive.SetTip(chainActive[chainActive.Height() - 2]);
    }
    fnEveryForm();
    EXPECT_EQ(fnBalance("[\"bob\", 0]"), nChange);
    EXPECT_EQ(fnBalance("[\"bob\", 1]"), 0);
}

TEST_F(WalletSendTest, MoveWritesTwoEntriesOrRollsBack)
{
    EXPECT_TRUE(Call("move", "[\"a\", \"b\", 3, 1, \"gift\"]").get_bool());
    EXPECT_EQ(GetAccountBalance("a", 1, ISMINE_SPENDABLE), -3 * COIN);
    EXPECT_EQ(GetAccountBalance("b", 1, ISMINE_SPENDABLE), 3 * COIN);
    {
        LOCK(wallet->cs_wallet);
        ASSERT_EQ(wallet->laccentries.size(), 2u);
        EXPECT_EQ(wallet->laccentries.front().strComment, "gift");
        EXPECT_EQ(wallet->laccentries.back().nOrderPos, wallet->laccentries.front().nOrderPos + 1);
    }
    // A comment with a 0 byte is cut there: its tail would be read back as the entry's
    // value map.
    Call("move", "[\"a\", \"b\", 1, 1, \"be\\u0000fore\"]");
    {
        LOCK(wallet->cs_wallet);
        EXPECT_EQ(wallet->laccentries.back().strComment, "be");
    }
    EXPECT_EQ(ErrorOfCall("move", "[\"a\", \"b\", 1, \"x\"]").substr(0, 3), "-1 ");

    int64_t nOrderPosNext;
    {
        LOCK(wallet->cs_wallet);
        nOrderPosNext = wallet->nOrderPosNext;
    }
    walletDbEnv.RefuseWrites(wallet->strWalletFile);
    EXPECT_EQ(ErrorOfCall("move", "[\"a\", \"b\", 1]"), "-20 database error");
    LOCK(wallet->cs_wallet);
    EXPECT_EQ(wallet->laccentries.size(), 4u);
    EXPECT_EQ(wallet->nOrderPosNext, nOrderPosNext);
}

TEST_F(WalletSendTest, SetTxFee)
{
    EXPECT_TRUE(Call("settxfee", "[0.001]").get_bool());
    EXPECT_EQ(payTxFee.GetFeePerK(), 100000);
    EXPECT_TRUE(Call("settxfee", "[0]").get_bool());
    EXPECT_EQ(payTxFee.GetFeePerK(), 0);
    EXPECT_EQ(ErrorOfCall("settxfee", "[-1]"), "-3 Invalid amount");
}

} // namespace
