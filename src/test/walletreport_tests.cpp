// The wallet's reporting commands over a wallet with coins: the balances in their three
// forms, what addresses and accounts received, and the unspent-output listing.

#include "script/standard.h"
#include "test/walletcommandsetup.h"
#include "chainstate.h"
#include "core_io.h"
#include "utilstrencodings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

// Sends the reporting commands to a wallet with a made-up transaction history and compares the
// replies, mostly as written JSON text. The fixtures put outputs into the wallet at chosen depths
// and label their addresses; the tests then query balances, received totals, unspent outputs and
// transaction listings. Results depend on three shared things: the address book, the depth of each
// transaction and the moves between accounts. Steps therefore build on one another, and a payment,
// label or move added earlier in a test changes the figures expected after it. The listing fixture
// starts its tests from a fixed history of two receipts, one send and one move.
class WalletReportTest : public WalletCommandSpendTest
{
protected:
    /** A new address of the wallet, labelled. */
    CDestination NewAddress(const std::string& strAccount)
    {
        const CDestination dest = wallet->GenerateNewKey().GetID();
        // EXPECT and not ASSERT: an ASSERT returns without a value, which a function with a return
        // value cannot do.
        EXPECT_TRUE(wallet->SetAddressBook(dest, strAccount, "receive"));
        return dest;
    }

    // Gives the address in the form the commands take as a parameter and print in their replies.
    static std::string Text(const CDestination& dest) { return CBase58Address(dest).ToString(); }

    std::string Json(const std::string& strMethod, const std::string& strParams)
    {
        // The comparison is on text, so the number format counts as well: "1.5" and "1.50000000"
        // are different results here.
        return Call(strMethod, strParams).write();
    }
};

TEST_F(WalletReportTest, BalancesAndReceivedAmounts)
{
    const CDestination tabby = NewAddress("tabby");
    // Every output to tabby shares this script, so the received amounts for the address add up
    // over three transactions.
    const CScript scriptTabby = GetScriptForDestination(tabby);
    // 1.5 and, in one transaction, twice 0.25 to tabby; 2 unconfirmed to tabby; 3 elsewhere.
    chain.AddTx(*wallet, {CTxOut(150000000, scriptTabby)}, 10);
    // One transaction with two equal outputs to the same address: both have to be counted, 0.25 +
    // 0.25 = 0.5, and not just one per transaction.
    chain.AddTx(*wallet, {CTxOut(25000000, scriptTabby), CTxOut(25000000, scriptTabby)}, 3);
    chain.AddTx(*wallet, {CTxOut(2 * COIN, scriptTabby)}, 0);
    // This coin pays an address without a label, so it shows up under the account "". At a minimum
    // depth of 5 the total is 1.5 + 3 = 4.5, which means its default depth is at least 5.
    AddCoin(3 * COIN);
    // Watch-only.
    const CScript scriptWatched = GetScriptForDestination(CKeyID(uint160(7)));
    // The script has to be watched before the payment to it is added, since the wallet holds no
    // key for it. The 4 coins then count only where watch-only outputs are asked for: 5 + 4 = 9.
    ASSERT_TRUE(wallet->AddWatchOnly(scriptWatched));
    chain.AddTx(*wallet, {CTxOut(4 * COIN, scriptWatched)}, 5);

    // The confirmed total is 1.5 + 0.5 + 3 = 5, and a minimum depth of 0 adds the 2 unconfirmed
    // for 7. For tabby a minimum of 4 leaves out the transaction at depth 3, giving 1.5, while 0
    // gives 1.5 + 0.5 + 2 = 4. The two commands on received amounts differ in format: by address
    // the reply has eight decimals, by account it has none beyond those needed.
    const struct {
        const char* pszMethod;
        std::string strParams;
        std::string strResult;
    } cases[] = {
        {"getbalance", "[]", "5.00000000"},
        {"getbalance", "[\"*\"]", "5.00000000"},
        {"getbalance", "[\"*\", 0]", "7.00000000"},
        {"getbalance", "[\"*\", 5]", "4.50000000"},
        {"getbalance", "[\"*\", 1, true]", "9.00000000"},
        {"getbalance", "[\"tabby\"]", "2.00000000"},
        {"getbalance", "[\"tabby\", 0]", "4.00000000"},
        {"getbalance", "[\"\"]", "3.00000000"},
        {"getunconfirmedbalance", "[]", "2.00000000"},
        {"getreceivedbyaddress", "[\"" + Text(tabby) + "\"]", "2.00000000"},
        {"getreceivedbyaddress", "[\"" + Text(tabby) + "\", 4]", "1.50000000"},
        {"getreceivedbyaddress", "[\"" + Text(tabby) + "\", 0]", "4.00000000"},
        {"getreceivedbyaddress", "[\"" + Text(CKeyID(uint160(7))) + "\"]", "4.00000000"},
        {"getreceivedbyaccount", "[\"tabby\", 4]", "1.5"},
        {"getreceivedbyaccount", "[\"nobody\"]", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Json(c.pszMethod, c.strParams), c.strResult) << c.pszMethod << " " << c.strParams;

    EXPECT_EQ(ErrorOfCall("getreceivedbyaddress", "[\"nonsense\"]"), "-5 Invalid ZELQuent address");
    // A well-formed address that is not the wallet's gets another error code than text that is no
    // address at all.
    EXPECT_EQ(ErrorOfCall("getreceivedbyaddress", "[\"" + strTo + "\"]"), "-4 Address not found in wallet");
    EXPECT_EQ(ErrorOfCall("getreceivedbyaccount", "[\"*\"]"), "-11 Invalid account name");
    // One parameter too many brings the help text. The first 25 characters are the code, a blank,
    // the 21 letters of the name and the line break.
    EXPECT_EQ(ErrorOfCall("getunconfirmedbalance", "[1]").substr(0, 25), "-1 getunconfirmedbalance\n");

    // A move counts in the accounts' balances only.
    Call("move", "[\"\", \"tabby\", 0.00000001]");
    // The move shifts the smallest unit from "" to tabby. The total over "*" stays 5, because the
    // two sides of a move cancel out.
    EXPECT_EQ(Json("getbalance", "[\"tabby\"]"), "2.00000001");
    EXPECT_EQ(Json("getbalance", "[\"*\"]"), "5.00000000");
}

TEST_F(WalletReportTest, AddressBookChangesMoveTheAmountsOfTheirOutputs)
{
    // Received by tabby; a send of it with an output to a key outside the book (change), one
    // to bob and one away; and a payment to another key outside the book, not from the wallet.
    const CDestination tabby = NewAddress("tabby");
    const CDestination bob = NewAddress("bob");
    // Neither this key nor the next gets an address-book entry. That is what makes an output of
    // the wallet's own send count as change, until a later step labels the address.
    const CDestination change = wallet->GenerateNewKey().GetID();
    const CDestination paid = wallet->GenerateNewKey().GetID();
    const CWalletTx& coin = chain.AddTx(*wallet, {CTxOut(10 * COIN, GetScriptForDestination(tabby))}, 10);
    CMutableTransaction send;
    // Spends the 10 coins tabby received, so the transaction counts as sent by the wallet.
    send.vin.emplace_back(COutPoint(coin.GetHash(), 0));
    send.vout.emplace_back(4 * COIN, GetScriptForDestination(CBase58Address(strTo).Get()));
    send.vout.emplace_back(3 * COIN, GetScriptForDestination(change));
    // 2.9 coins. Together with 4 and 3 that makes 9.9 of the 10 spent, which leaves a fee of 0.1.
    send.vout.emplace_back(290000000, GetScriptForDestination(bob));
    // Depth 5 lies below the minimum of 6 that one query uses: there the outputs of this send are
    // not counted as received, but what it spent is already taken off.
    chain.AddMutableTx(*wallet, send, 5);
    chain.AddTx(*wallet, {CTxOut(1 * COIN, GetScriptForDestination(paid))}, 3);

    // Each change after the balances were read once, so that the kept ones follow it.
    const struct {
        std::string strMethod;
        std::string strParams;
        // Worked through for the first row: the wallet keeps 3 + 2.9 + 1 = 6.9. At 6 deep it is 10
        // - 4 - 2.9 - 0.1 = 3, as change is not counted as sent. The account "" bears the send and
        // receives the unlabelled payment: -(4 + 2.9 + 0.1) + 1 = -6. Once the change has a label
        // it counts as sent too, which takes 3 more from "" and from the figure at 6 deep.
        const char* pszWhat;
        // "*", "*" at 6 deep, then the accounts tabby, bob, carol, dave and "".
        std::vector<std::string> vBalances;
    } steps[] = {
        {"", "", "before",
         {"6.90000000", "3.00000000", "10.00000000", "2.90000000", "0.00000000", "0.00000000", "-6.00000000"}},
        // A new entry: the send's output to it is no change: sent from "", received by carol.
        {"setaccount", "[\"" + Text(change) + "\", \"carol\"]", "change labelled",
         {"6.90000000", "0.00000000", "10.00000000", "2.90000000", "3.00000000", "0.00000000", "-9.00000000"}},
        {"setaccount", "[\"" + Text(tabby) + "\", \"bob\"]", "a label moved",
         {"6.90000000", "0.00000000", "0.00000000", "12.90000000", "3.00000000", "0.00000000", "-9.00000000"}},
        {"setaccount", "[\"" + Text(paid) + "\", \"dave\"]", "a payment labelled",
         {"6.90000000", "0.00000000", "0.00000000", "12.90000000", "3.00000000", "1.00000000", "-10.00000000"}},
        {"getnewaddress", "[\"dave\"]", "an address without outputs",
         {"6.90000000", "0.00000000", "0.00000000", "12.90000000", "3.00000000", "1.00000000", "-10.00000000"}},
        {"setaccount", "[\"" + Text(bob) + "\", \"\"]", "a label to the default account",
         {"6.90000000", "0.00000000", "0.00000000", "10.00000000", "3.00000000", "1.00000000", "-7.10000000"}},
    };
    // The order has to match that of the balances in each step, since both are read with the same
    // index.
    const std::vector<std::string> vQueries = {"[\"*\"]",   "[\"*\", 6]", "[\"tabby\"]", "[\"bob\"]",
                                               "[\"carol\"]", "[\"dave\"]", "[\"\"]"};
    // The steps build on each other: each row assumes the labels set by the rows before it, so
    // rows cannot be reordered or dropped on their own.
    for (const auto& step : steps) {
        // The first step runs no command. It reads the balances once, so that later steps meet
        // figures that were already computed.
        if (!step.strMethod.empty())
            Call(step.strMethod, step.strParams);
        // All seven queries are repeated after each change, so a label change that disturbs an
        // account it does not concern is noticed as well.
        for (size_t i = 0; i < vQueries.size(); i++)
            EXPECT_EQ(Json("getbalance", vQueries[i]), step.vBalances[i])
                << step.pszWhat << ": getbalance " << vQueries[i];
    }
}

TEST_F(WalletReportTest, RandomBookChangesPaymentsAndSendsAgainstTheWalk)
{
    // Every balance read is compared with the full walk, which stops the process at a
    // difference: labels set, moved and new, payments and sends with change, at depths
    // on both sides of the minimum depth read.
    std::mt19937 rng(81);
    // The seed is fixed, so a build repeats the same steps on each run and a failing step can be
    // found again.
    std::vector<CDestination> vKeys;
    for (int i = 0; i < 8; i++)
        vKeys.push_back(wallet->GenerateNewKey().GetID());
    // The default account "" is among the labels: setting it gives a key an entry, which is not
    // the same as a key without one.
    const std::vector<std::string> vLabels = {"", "a", "b", "c"};
    const CScript scriptForeign = GetScriptForDestination(CBase58Address(strTo).Get());
    // The coins not spent yet, with their depths: a send goes in a block of theirs or later.
    std::vector<std::pair<COutPoint, int>> vUnspent;
    // Adds one to three outputs of at least 1 and less than 2 coins. Keys are drawn with
    // repetition, so one transaction may pay the same key twice.
    const auto fnPay = [&](CMutableTransaction& mtx) {
        for (unsigned int n = 0, nOutputs = 1 + rng() % 3; n < nOutputs; n++)
            mtx.vout.emplace_back(COIN + rng() % COIN, GetScriptForDestination(vKeys[rng() % vKeys.size()]));
    };
    for (int nStep = 0; nStep < 150; nStep++) {
        const unsigned int nKind = rng() % 4;
        if (nKind == 0) {
            // The key may be new to the book or already labelled, so this covers both a new entry
            // and a moved label.
            wallet->SetAddressBook(vKeys[rng() % vKeys.size()], vLabels[rng() % vLabels.size()], "receive");
        } else if (nKind == 1) {
            // Adds a labelled address that has received nothing, which must leave the balances
            // alone.
            Call("getnewaddress", "[\"" + vLabels[rng() % vLabels.size()] + "\"]");
        } else if (nKind == 2 || vUnspent.empty()) {
            CMutableTransaction mtx;
            fnPay(mtx);
            // Depths run from 1 to 12, on both sides of the minimum depths 3 and 6 read below.
            const int nDepth = 1 + static_cast<int>(rng() % 12);
            const CWalletTx& wtx = chain.AddTx(*wallet, mtx.vout, nDepth);
            for (unsigned int n = 0; n < wtx.vout.size(); n++)
                vUnspent.emplace_back(COutPoint(wtx.GetHash(), n), nDepth);
        } else {
            // A send of one coin: to the wallet's keys (change or not by the book) and away.
            const size_t nCoin = rng() % vUnspent.size();
            // A copy, not a reference: the element is erased on the next line while the coin is
            // still needed for the input and the depth.
            const auto coin = vUnspent[nCoin];
            vUnspent.erase(vUnspent.begin() + static_cast<std::ptrdiff_t>(nCoin));
            CMutableTransaction mtx;
            mtx.vin.emplace_back(coin.first);
            fnPay(mtx);
            for (CTxOut& txout : mtx.vout)
                txout.nValue /= 4;
            // The foreign output goes last. The loop that collects new coins relies on this
            // position to leave it out.
            mtx.vout.emplace_back(CENT, scriptForeign);
            // Between 1 and the depth of the coin, so a send is never deeper than what it spends:
            // for a coin at depth 5 the result is 1 to 5. Stored depths are at least 1, so the
            // modulus is not zero.
            const int nDepth = 1 + static_cast<int>(rng() % static_cast<unsigned int>(coin.second));
            const CWalletTx& wtx = chain.AddMutableTx(*wallet, mtx, nDepth);
            // Stops one short of the end: the last output belongs to the foreign address and
            // cannot be spent by a later step.
            for (unsigned int n = 0; n + 1 < wtx.vout.size(); n++)
                vUnspent.emplace_back(COutPoint(wtx.GetHash(), n), nDepth);
        }
        // The replies are dropped on purpose, as the check happens while the balance is read.
        for (const std::string& strParams : {std::string("[\"*\"]"), std::string("[\"*\", 6]")})
            Call("getbalance", strParams);
        for (const std::string& strLabel : vLabels)
            Call("getbalance", "[\"" + strLabel + "\", 3]");
    }
}

TEST_F(WalletReportTest, ListUnspentFilters)
{
    const CDestination tabby = NewAddress("tabby");
    const CWalletTx& coin = chain.AddTx(*wallet, {CTxOut(150000000, GetScriptForDestination(tabby))}, 10);
    // An unconfirmed coin. A query with the default minimum depth does not list it; one with a
    // minimum of 0 does.
    const CWalletTx& young = AddCoin(2 * COIN, 0);
    (void)young;
    const CScript scriptWatched = GetScriptForDestination(CKeyID(uint160(7)));
    ASSERT_TRUE(wallet->AddWatchOnly(scriptWatched));
    chain.AddTx(*wallet, {CTxOut(4 * COIN, scriptWatched)}, 5);

    const UniValue all = Call("listunspent", "[]");
    ASSERT_EQ(all.size(), 1u) << all.write();
    // The whole entry is compared as text, so the names of the fields, their order and the eight
    // decimals of the amount are all part of the expectation.
    EXPECT_EQ(all[0].write(), "{\"txid\":\"" + coin.GetHash().GetHex() + "\",\"vout\":0,\"address\":\"" + Text(tabby) +
                                  "\",\"account\":\"tabby\",\"scriptPubKey\":\"" +
                                  BytesToHex(coin.vout[0].scriptPubKey.begin(), coin.vout[0].scriptPubKey.end()) +
                                  "\",\"amount\":1.50000000,\"confirmations\":10,\"spendable\":true}");
    // The unconfirmed output is not listed: it is not trusted, and AvailableCoins lists all.
    EXPECT_EQ(Call("listunspent", "[0]").size(), 2u);
    // The deepest coin has 10 confirmations, so a minimum of 11 finds nothing. A minimum above the
    // maximum, as in the next call, gives an empty list and no error.
    EXPECT_EQ(Call("listunspent", "[11]").size(), 0u);
    EXPECT_EQ(Call("listunspent", "[5, 4]").size(), 0u);
    // A minimum of 0 alone lists two outputs; the address filter leaves the one paid to tabby.
    EXPECT_EQ(Call("listunspent", "[0, 99, [\"" + Text(tabby) + "\"]]").size(), 1u);
    // The fourth parameter selects by ownership: 2 lists just the watched output, 3 lists it
    // together with the spendable one. An empty address list filters nothing.
    const UniValue watched = Call("listunspent", "[1, 99, [], 2]");
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_FALSE(find_value(watched[0], "spendable").get_bool());
    EXPECT_EQ(Call("listunspent", "[1, 99, [], 3]").size(), 2u);
    // Values outside the useful range still give one output, as many as the default does. The size
    // alone does not tell which output it is.
    for (const char* pszOdd : {"0", "4", "-1"})
        EXPECT_EQ(Call("listunspent", std::string("[1, 99, [], ") + pszOdd + "]").size(), 1u) << pszOdd;

    // A repeated address is refused and not merged, and the message names it.
    EXPECT_EQ(ErrorOfCall("listunspent", "[1, 9, [\"" + Text(tabby) + "\", \"" + Text(tabby) + "\"]]"),
              "-8 Invalid parameter, duplicated address: " + Text(tabby));
    EXPECT_EQ(ErrorOfCall("listunspent", "[1, 9, [\"nonsense\"]]"), "-5 Invalid ZELQuent address: nonsense");
    EXPECT_EQ(ErrorOfCall("listunspent", "[null]").substr(0, 3), "-3 ");
}

} // namespace

namespace {

class WalletListingTest : public WalletReportTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the steps below need its wallet and chain. Their order
        // is the order the listings expect: two receipts, the send, then the move.
        WalletReportTest::SetUp();
        tabby = NewAddress("tabby");
        received = chain.AddTx(*wallet, {CTxOut(10 * COIN, GetScriptForDestination(tabby))}, 10).GetHash();
        other = AddCoin(3 * COIN, 3).GetHash();
        uint256 hash;
        hash.SetHex(Call("sendtoaddress", "[\"" + strTo + "\", 1]").get_str());
        sent = hash;
        // Two coins from "" to tabby with a comment. In the listings it appears as two entries,
        // the debit before the credit.
        Call("move", "[\"\", \"tabby\", 2, 1, \"loan\"]");
    }

    /** "category amount" of each entry. */
    static std::string Summary(const UniValue& entries)
    {
        // Boils a listing down to a short text, so that its order, the signs and the number of
        // entries can be checked in one comparison.
        std::string str;
        for (size_t i = 0; i < entries.size(); i++)
            str += find_value(entries[i], "category").get_str() + " " + find_value(entries[i], "amount").write() + "; ";
        return str;
    }

    CDestination tabby;
    uint256 received;
    uint256 other;
    uint256 sent;
};

TEST_F(WalletListingTest, ListTransactionsPagesFromTheNewest)
{
    EXPECT_EQ(Summary(Call("listtransactions", "[]")),
              "receive 10.00000000; receive 3.00000000; send -1.00000000; move -2.00000000; move 2.00000000; ");
    // Skips the newest entry (the credit of the move) and takes the two before it; the reply still
    // runs from older to newer.
    EXPECT_EQ(Summary(Call("listtransactions", "[\"*\", 2, 1]")), "send -1.00000000; move -2.00000000; ");
    EXPECT_EQ(Summary(Call("listtransactions", "[\"*\", 0]")), "");
    // Starting past the five entries gives an empty list, unlike the negative values below, which
    // are errors.
    EXPECT_EQ(Summary(Call("listtransactions", "[\"*\", 5, 9]")), "");
    EXPECT_EQ(Summary(Call("listtransactions", "[\"tabby\"]")), "receive 10.00000000; move 2.00000000; ");
    EXPECT_EQ(Summary(Call("listtransactions", "[\"\"]")),
              "receive 3.00000000; send -1.00000000; move -2.00000000; ");
    EXPECT_EQ(ErrorOfCall("listtransactions", "[\"*\", -1]"), "-8 Negative count");
    EXPECT_EQ(ErrorOfCall("listtransactions", "[\"*\", 1, -1]"), "-8 Negative from");

    // The newest three are the send, the debit and the credit, so index 0 is the send and index 1
    // the debit.
    const UniValue entries = Call("listtransactions", "[\"*\", 3]");
    const UniValue& send = entries[0];
    EXPECT_EQ(find_value(send, "address").get_str(), strTo);
    EXPECT_LT(find_value(send, "fee").get_real(), 0);
    EXPECT_EQ(find_value(send, "confirmations").get_int(), 0);
    // The send is in no block yet: the field is missing from the entry altogether, which the
    // lookup reports as null.
    EXPECT_TRUE(find_value(send, "blockhash").isNull());
    EXPECT_EQ(find_value(send, "txid").get_str(), sent.GetHex());
    const UniValue& move = entries[1];
    EXPECT_EQ(find_value(move, "otheraccount").get_str(), "tabby");
    EXPECT_EQ(find_value(move, "comment").get_str(), "loan");
}

TEST_F(WalletListingTest, EveryPageIsItsSliceOfTheWholeListing)
{
    // A transaction of five entries beside those of one, so that pages begin and end
    // inside a transaction as well as between items.
    std::vector<CTxOut> vout;
    // The amounts 2 and 4 go to tabby; 1, 3 and 5 each go to a new address labelled "".
    for (int i = 1; i <= 5; i++)
        vout.emplace_back(i * COIN, GetScriptForDestination(i % 2 == 0 ? tabby : NewAddress("")));
    chain.AddTx(*wallet, vout, 2);
    Call("move", "[\"tabby\", \"\", 1]");
    for (const std::string strAccount : {"*", "tabby", ""}) {
        // A count of 1000 is far more than the entries there are (12 for "*"), so this is the full
        // listing the pages are cut from.
        const UniValue whole = Call("listtransactions", "[\"" + strAccount + "\", 1000]");
        const int nEntries = static_cast<int>(whole.size());
        ASSERT_GE(nEntries, 3) << strAccount;
        // Both loops run one past the number of entries, to include a start and a count beyond the
        // end.
        for (int nFrom = 0; nFrom <= nEntries + 1; nFrom++) {
            for (int nCount = 0; nCount <= nEntries + 1; nCount++) {
                // Counted from the newest; the reply is oldest first.
                const int nEnd = std::max(0, nEntries - nFrom);
                UniValue slice(UniValue::VARR);
                // With 12 entries, 2 skipped and 3 wanted, the end is 10 and the slice holds
                // indices 7, 8 and 9. Both bounds are kept at 0 or above, so a start past the
                // oldest entry gives an empty array.
                for (int i = std::max(0, nEnd - nCount); i < nEnd; i++)
                    slice.push_back(whole[i]);
                const std::string strParams =
                    "[\"" + strAccount + "\", " + std::to_string(nCount) + ", " + std::to_string(nFrom) + "]";
                EXPECT_EQ(Call("listtransactions", strParams).write(), slice.write()) << strParams;
            }
        }
    }
}

TEST_F(WalletListingTest, ListSinceBlockAndGetTransaction)
{
    const auto Txids = [](const UniValue& result) {
        // A set, so the order of the entries does not matter and a transaction with several
        // entries counts once.
        std::set<std::string> setTxids;
        const UniValue& txs = find_value(result, "transactions");
        for (size_t i = 0; i < txs.size(); i++)
            setTxids.insert(find_value(txs[i], "txid").get_str());
        return setTxids;
    };
    std::string strTip, strAtDepth5;
    {
        LOCK(cs_main);
        strTip = chainActive.Tip()->GetBlockHash().GetHex();
        // The tip has depth 1, so depth 5 is four blocks below it. The receipt of 10 coins is
        // deeper than that, the one of 3 coins is not. The chain is read under its lock.
        strAtDepth5 = chainActive[chainActive.Height() - 4]->GetBlockHash().GetHex();
    }
    EXPECT_EQ(Txids(Call("listsinceblock", "[]")),
              (std::set<std::string>{received.GetHex(), other.GetHex(), sent.GetHex()}));
    // Block b's own transactions and older ones are left out.
    const UniValue since = Call("listsinceblock", "[\"" + strAtDepth5 + "\"]");
    EXPECT_EQ(Txids(since), (std::set<std::string>{other.GetHex(), sent.GetHex()}));
    EXPECT_EQ(find_value(since, "lastblock").get_str(), strTip);
    // Asking for more confirmations than the chain has blocks leaves no block to name, and the
    // reply carries the zero hash.
    EXPECT_EQ(find_value(Call("listsinceblock", "[\"" + strTip + "\", 5000]"), "lastblock").get_str(),
              uint256().GetHex());
    EXPECT_EQ(ErrorOfCall("listsinceblock", "[\"" + strTip + "\", 0]"), "-8 Invalid parameter");

    const UniValue in = Call("gettransaction", "[\"" + received.GetHex() + "\"]");
    EXPECT_EQ(find_value(in, "amount").write(), "10.00000000");
    EXPECT_TRUE(find_value(in, "fee").isNull());
    EXPECT_EQ(find_value(in, "confirmations").get_int(), 10);
    EXPECT_EQ(Summary(find_value(in, "details")), "receive 10.00000000; ");
    const UniValue out = Call("gettransaction", "[\"" + sent.GetHex() + "\"]");
    // The amount is the 1 coin sent, without the fee, which is reported in a field of its own and
    // is negative.
    EXPECT_EQ(find_value(out, "amount").write(), "-1.00000000");
    EXPECT_LT(find_value(out, "fee").get_real(), 0);
    EXPECT_EQ(Summary(find_value(out, "details")), "send -1.00000000; ");
    CTransaction decoded;
    // The hex form must decode to the very same transaction, which equal hashes prove.
    ASSERT_TRUE(DecodeHexTx(decoded, find_value(out, "hex").get_str()));
    EXPECT_EQ(decoded.GetHash(), sent);
    EXPECT_EQ(ErrorOfCall("gettransaction", "[\"" + uint256().GetHex() + "\"]"),
              "-5 Invalid or non-wallet transaction id");
}

} // namespace

namespace {

TEST_F(WalletReportTest, ReceivedListingsTallyTheAddressBook)
{
    const CDestination tabby = NewAddress("tabby");
    // This address never receives anything; it serves to show when empty entries are listed.
    const CDestination cat = NewAddress("cat");
    const CScript scriptTabby = GetScriptForDestination(tabby);
    const uint256 first = chain.AddTx(*wallet, {CTxOut(150000000, scriptTabby)}, 10).GetHash();
    // The 0.5 comes in two outputs of one transaction, so its id is expected twice in the list of
    // ids.
    const uint256 twice =
        chain.AddTx(*wallet, {CTxOut(25000000, scriptTabby), CTxOut(25000000, scriptTabby)}, 3).GetHash();
    AddCoin(3 * COIN);
    const CDestination watched = CKeyID(uint160(7));
    ASSERT_TRUE(wallet->AddWatchOnly(GetScriptForDestination(watched)));
    ASSERT_TRUE(wallet->SetAddressBook(watched, "watch", "receive"));
    chain.AddTx(*wallet, {CTxOut(4 * COIN, GetScriptForDestination(watched))}, 5);

    // One id per output, in transaction-id order.
    const std::string strFirst = "\"" + first.GetHex() + "\"";
    const std::string strTwice = "\"" + twice.GetHex() + "\",\"" + twice.GetHex() + "\"";
    // The two ids depend on the generated keys, so which one sorts first is only known at run
    // time.
    const std::string strTxids = first < twice ? strFirst + "," + strTwice : strTwice + "," + strFirst;
    const UniValue byAddress = Call("listreceivedbyaddress", "[]");
    ASSERT_EQ(byAddress.size(), 1u) << "owned outputs without an entry are tallied but never reported";
    // The amount is 1.5 + 0.5, and the confirmations are those of the youngest payment, 3 and not
    // 10.
    EXPECT_EQ(byAddress[0].write(), "{\"address\":\"" + Text(tabby) +
                                        "\",\"account\":\"tabby\",\"amount\":2.00000000,\"confirmations\":3,"
                                        "\"bcconfirmations\":3,\"txids\":[" + strTxids + "]}");

    // The two flags add the empty address and the watched one to tabby, three in all. The loop
    // below picks entries by address, because their order depends on generated keys.
    const UniValue all = Call("listreceivedbyaddress", "[1, true, true]");
    ASSERT_EQ(all.size(), 3u);
    for (size_t i = 0; i < all.size(); i++) {
        const std::string strAddress = find_value(all[i], "address").get_str();
        if (strAddress == Text(cat)) {
            EXPECT_EQ(all[i].write(), "{\"address\":\"" + Text(cat) +
                                          "\",\"account\":\"cat\",\"amount\":0.00000000,\"confirmations\":0,"
                                          "\"bcconfirmations\":0,\"txids\":[]}");
        } else if (strAddress == Text(watched)) {
            EXPECT_TRUE(find_value(all[i], "involvesWatchonly").get_bool());
        }
    }
    // A minimum depth of 4 drops the transaction at depth 3 and leaves tabby the 1.5 from depth
    // 10.
    EXPECT_EQ(Call("listreceivedbyaddress", "[4]").size(), 1u);
    EXPECT_EQ(find_value(Call("listreceivedbyaddress", "[4]")[0], "amount").write(), "1.50000000");

    // Accounts come sorted by name, so this reply can be compared as a whole. Only the account
    // with watched coins carries the watch-only field.
    EXPECT_EQ(Call("listreceivedbyaccount", "[1, true, true]").write(),
              "[{\"account\":\"cat\",\"amount\":0.00000000,\"confirmations\":0,\"bcconfirmations\":0},"
              "{\"account\":\"tabby\",\"amount\":2.00000000,\"confirmations\":3,\"bcconfirmations\":3},"
              "{\"involvesWatchonly\":true,\"account\":\"watch\",\"amount\":4.00000000,\"confirmations\":5,"
              "\"bcconfirmations\":5}]");
    EXPECT_EQ(Call("listreceivedbyaccount", "[]").write(),
              "[{\"account\":\"tabby\",\"amount\":2.00000000,\"confirmations\":3,\"bcconfirmations\":3}]");
}

} // namespace
