/*
 * Checks the getinfo reply and the text form of the service bits by calling both functions
 * directly. The fixture puts a two-header chain with a chosen money supply in place, and a fake
 * wallet hands out whatever status the test has stored in its public field. The main test goes
 * through three states in order, no tip, a tip without a wallet and a tip with one, and compares
 * the whole key list in each. A key that is added, dropped or moved in the reply therefore fails
 * it.
 */
#include "keystore.h"
#include "rpcgetinfo.h"
#include "test/rpccalls.h"
#include "test/util/chainsetup.h"
#include "test/util/seamfakes.h"
#include "wallet/walletinterface.h"
#include "zerocoin/denominations.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

class StatusWallet : public FakeWallet
{
public:
    CWalletStatus status;
    // Each view copies the status as it stands at this call, so a test can change the field
    // between two getinfo calls and the next reply shows it.
    std::unique_ptr<CWalletKeysView> ViewKeys() override { return std::make_unique<View>(status); }

private:
    class View : public CWalletKeysView
    {
    public:
        explicit View(const CWalletStatus& statusIn) : status(statusIn) {}
        const CKeyStore& KeyStore() const override { return keystore; }
        int IsMine(const CDestination&) const override { return 0; }
        bool GetLabel(const CDestination&, std::string&) const override { return false; }
        void EnsureUnlocked() const override {}
        CWalletStatus GetStatus() const override { return status; }

    private:
        CWalletStatus status;
        CBasicKeyStore keystore;
    };
};

// Only exceptions derived from std::exception are turned into text; anything else passes through
// and fails the calling test.
std::string ErrorOf(const UniValue& params)
{
    try {
        getinfo(params, false);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class GetInfoTest : public BlockTreeTest
{
protected:
    /** A tip at height 1 holding 2 coins of each denomination and 1,000 ZELQ in all. */
    CBlockIndex* Tip() EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        // The inner call makes a header without a parent at height 0 and the outer one builds on
        // it, hence the 1 expected under "blocks".
        CBlockIndex* pindex = AddHeader(AddHeader(nullptr));
        pindex->nMoneySupply = 1000 * COIN;
        for (const ZerocoinDenomination denom : zerocoinDenomList)
            pindex->mapZerocoinSupply[denom] = 2;
        chainActive.SetTip(pindex);
        return pindex;
    }
};

TEST(GetInfo, ServicesTextNamesEachOfTheLowEightBits)
{
    EXPECT_EQ("", ServicesText(0));
    EXPECT_EQ("NETWORK/BLOOM/", ServicesText(1 | 4));
    // Bits 4 and 5 share one name, so it appears twice; each set bit adds its own entry.
    EXPECT_EQ("BLOOM_ZC/BLOOM_ZC/", ServicesText(16 | 32));
    // Five bits are set but four names come back: 256 is bit 8, outside the low eight, and adds
    // nothing.
    EXPECT_EQ("UNKNOWN/UNKNOWN/UNKNOWN/UNKNOWN/", ServicesText(2 | 8 | 64 | 128 | 256));
}

TEST_F(GetInfoTest, KeysWithAndWithoutTipAndWallet)
{
    EXPECT_NE("", ErrorOf(Params("[1]"))) << "no parameters";
    const UniValue bare = getinfo(Params("[]"), false);
    const std::vector<std::string> vBare = {"version", "protocolversion", "services", "blocks", "timeoffset",
                                            "connections", "proxy", "difficulty", "testnet", "status"};
    EXPECT_EQ(vBare, bare.getKeys());
    EXPECT_EQ(1000000, bare["version"].get_int());
    EXPECT_EQ(70916, bare["protocolversion"].get_int());
    EXPECT_EQ("Blockchain information not yet available", bare["status"].get_str());

    // Kept outside the locked block because the last step edits this same index entry.
    CBlockIndex* pindex;
    {
        LOCK(cs_main);
        pindex = Tip();
    }
    const UniValue noWallet = getinfo(Params("[]"), false);
    const std::vector<std::string> vNoWallet = {"version",    "protocolversion", "services",  "blocks",
                                                "timeoffset", "connections",     "proxy",     "difficulty",
                                                "testnet",    "moneysupply",     "zZELQsupply", "paytxfee",
                                                "relayfee",   "staking status",  "errors"};
    EXPECT_EQ(vNoWallet, noWallet.getKeys());
    EXPECT_EQ(1, noWallet["blocks"].get_int());
    EXPECT_EQ("1000.00000000", noWallet["moneysupply"].getValStr());
    const UniValue& zzelq = noWallet["zZELQsupply"];
    // An entry is the number of coins times their face value: 2 x 5 = 10 here and 2 x 5,000 =
    // 10,000 below. The total may exceed the money supply of 1,000 because the fixture sets the
    // two independently.
    EXPECT_EQ("10.00000000", zzelq["5"].getValStr());
    EXPECT_EQ("10000.00000000", zzelq["5000"].getValStr());
    EXPECT_EQ("13332.00000000", zzelq["total"].getValStr()); // 2 x 6,666
    EXPECT_EQ("Staking Not Active", noWallet["staking status"].get_str());

    StatusWallet wallet;
    wallet.status.nVersion = 61000;
    wallet.status.nBalance = 5 * COIN;
    wallet.status.nKeyPoolSize = 7;
    // The wallet is declared before the seam, so it is still alive when the seam is undone at the
    // end of the test.
    ScopedSeam<CWalletInterface> installWallet{SetWalletInterface, wallet};
    EXPECT_FALSE(getinfo(Params("[]"), false).exists("unlocked_until")) << "not encrypted";
    wallet.status.fEncrypted = true;
    wallet.status.nUnlockedUntil = 1234;
    const UniValue withWallet = getinfo(Params("[]"), false);
    const std::vector<std::string> vWallet = {
        "version",     "protocolversion", "services",      "walletversion", "balance",     "zerocoinbalance",
        "blocks",      "timeoffset",      "connections",   "proxy",         "difficulty",  "testnet",
        "moneysupply", "zZELQsupply",     "keypoololdest", "keypoolsize",   "unlocked_until", "paytxfee",
        "relayfee",    "staking status",  "errors"};
    EXPECT_EQ(vWallet, withWallet.getKeys());
    EXPECT_EQ(61000, withWallet["walletversion"].get_int());
    EXPECT_EQ(7, withWallet["keypoolsize"].get_int());
    EXPECT_EQ(1234, withWallet["unlocked_until"].get_int64());

    {
        // With one denomination gone from the tip's map, getinfo throws from the lookup instead of
        // reporting zero coins. The text compared below is what libstdc++ gives for a missing key.
        LOCK(cs_main);
        pindex->mapZerocoinSupply.erase(ZQ_FIFTY);
    }
    EXPECT_EQ("map::at", ErrorOf(Params("[]")));
}

} // namespace
