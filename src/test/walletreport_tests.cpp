// The wallet's reporting commands over a wallet with coins: the balances in their three
// forms, what addresses and accounts received, and the unspent-output listing.

#include "script/standard.h"
#include "test/walletcommandsetup.h"
#include "utilstrencodings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class WalletReportTest : public WalletCommandSpendTest
{
protected:
    /** A new address of the wallet, labelled. */
    CDestination NewAddress(const std::string& strAccount)
    {
        const CDestination dest = wallet->GenerateNewKey().GetID();
        EXPECT_TRUE(wallet->SetAddressBook(dest, strAccount, "receive"));
        return dest;
    }

    static std::string Text(const CDestination& dest) { return CBase58Address(dest).ToString(); }

    std::string Json(const std::string& strMethod, const std::string& strParams)
    {
        return Call(strMethod, strParams).write();
    }
};

TEST_F(WalletReportTest, BalancesAndReceivedAmounts)
{
    const CDestination tabby = NewAddress("tabby");
    const CScript scriptTabby = GetScriptForDestination(tabby);
    // 1.5 and, in one transaction, twice 0.25 to tabby; 2 unconfirmed to tabby; 3 elsewhere.
    chain.AddTx(*wallet, {CTxOut(150000000, scriptTabby)}, 10);
    chain.AddTx(*wallet, {CTxOut(25000000, scriptTabby), CTxOut(25000000, scriptTabby)}, 3);
    chain.AddTx(*wallet, {CTxOut(2 * COIN, scriptTabby)}, 0);
    AddCoin(3 * COIN);
    // Watch-only.
    const CScript scriptWatched = GetScriptForDestination(CKeyID(uint160(7)));
    ASSERT_TRUE(wallet->AddWatchOnly(scriptWatched));
    chain.AddTx(*wallet, {CTxOut(4 * COIN, scriptWatched)}, 5);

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
    EXPECT_EQ(ErrorOfCall("getreceivedbyaddress", "[\"" + strTo + "\"]"), "-4 Address not found in wallet");
    EXPECT_EQ(ErrorOfCall("getreceivedbyaccount", "[\"*\"]"), "-11 Invalid account name");
    EXPECT_EQ(ErrorOfCall("getunconfirmedbalance", "[1]").substr(0, 25), "-1 getunconfirmedbalance\n");

    // A move counts in the accounts' balances only.
    Call("move", "[\"\", \"tabby\", 0.00000001]");
    EXPECT_EQ(Json("getbalance", "[\"tabby\"]"), "2.00000001");
    EXPECT_EQ(Json("getbalance", "[\"*\"]"), "5.00000000");
}

TEST_F(WalletReportTest, ListUnspentFilters)
{
    const CDestination tabby = NewAddress("tabby");
    const CWalletTx& coin = chain.AddTx(*wallet, {CTxOut(150000000, GetScriptForDestination(tabby))}, 10);
    const CWalletTx& young = AddCoin(2 * COIN, 0);
    (void)young;
    const CScript scriptWatched = GetScriptForDestination(CKeyID(uint160(7)));
    ASSERT_TRUE(wallet->AddWatchOnly(scriptWatched));
    chain.AddTx(*wallet, {CTxOut(4 * COIN, scriptWatched)}, 5);

    const UniValue all = Call("listunspent", "[]");
    ASSERT_EQ(all.size(), 1u) << all.write();
    EXPECT_EQ(all[0].write(), "{\"txid\":\"" + coin.GetHash().GetHex() + "\",\"vout\":0,\"address\":\"" + Text(tabby) +
                                  "\",\"account\":\"tabby\",\"scriptPubKey\":\"" +
                                  BytesToHex(coin.vout[0].scriptPubKey.begin(), coin.vout[0].scriptPubKey.end()) +
                                  "\",\"amount\":1.50000000,\"confirmations\":10,\"spendable\":true}");
    // The unconfirmed output is not listed: it is not trusted, and AvailableCoins lists all.
    EXPECT_EQ(Call("listunspent", "[0]").size(), 2u);
    EXPECT_EQ(Call("listunspent", "[11]").size(), 0u);
    EXPECT_EQ(Call("listunspent", "[5, 4]").size(), 0u);
    EXPECT_EQ(Call("listunspent", "[0, 99, [\"" + Text(tabby) + "\"]]").size(), 1u);
    const UniValue watched = Call("listunspent", "[1, 99, [], 2]");
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_FALSE(find_value(watched[0], "spendable").get_bool());
    EXPECT_EQ(Call("listunspent", "[1, 99, [], 3]").size(), 2u);
    for (const char* pszOdd : {"0", "4", "-1"})
        EXPECT_EQ(Call("listunspent", std::string("[1, 99, [], ") + pszOdd + "]").size(), 1u) << pszOdd;

    EXPECT_EQ(ErrorOfCall("listunspent", "[1, 9, [\"" + Text(tabby) + "\", \"" + Text(tabby) + "\"]]"),
              "-8 Invalid parameter, duplicated address: " + Text(tabby));
    EXPECT_EQ(ErrorOfCall("listunspent", "[1, 9, [\"nonsense\"]]"), "-5 Invalid ZELQuent address: nonsense");
    EXPECT_EQ(ErrorOfCall("listunspent", "[null]").substr(0, 3), "-3 ");
}

} // namespace
