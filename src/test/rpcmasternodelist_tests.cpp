/*
 * Calls the masternode list, count, current winner, scores and winners commands as plain functions
 * against a chain with its tip at height 29 and the global masternode manager. Each test arranges
 * its own entries or payee texts and then reads the JSON replies for keys, order, filters and
 * errors. The height ranges in the scores and winners replies run from the tip minus the requested
 * count up to the tip plus 19, which is 48 here. The vote store stays uninstalled until the last
 * test puts a fake one in place halfway through.
 */
#include "base58.h"
#include "coins.h"
#include "masternode/masternodeman.h"
#include "masternode/paymentvotes.h"
#include "masternode/rpcmasternodelist.h"
#include "netbase.h"
#include "test/masternodelisttestutil.h"
#include "test/util/seamfakes.h"
#include "utilstrencodings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

// Takes UniValue elements, so a call can pass strings and numbers alike, as the case with the
// number 5 below does.
UniValue Args(std::vector<UniValue> vArgs)
{
    UniValue params(UniValue::VARR);
    for (const UniValue& v : vArgs)
        params.push_back(v);
    return params;
}

std::string ErrorOf(UniValue (*command)(const UniValue&, bool), const UniValue& params)
{
    try {
        command(params, false);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Serves fixed winner texts by height. A height without a text reads "Unknown", the same word the
// winners command shows when no store is installed.
class FakePayeeTexts : public CPaymentVotes
{
public:
    std::map<int, std::string> mapTexts;
    std::vector<CScript> PayeesWithVotes(int, int) const override { return {}; }
    bool IsScheduled(const CScript&, int) const override { return false; }
    std::string GetRequiredPaymentsString(int nBlockHeight) const override
    {
        const auto it = mapTexts.find(nBlockHeight);
        return it == mapTexts.end() ? "Unknown" : it->second;
    }
};

class MasternodeListCommandsTest : public MasternodeListTest
{
protected:
    CCoinsView viewEmpty;
    // Must stay below viewEmpty: the cache is built on its address, and members are initialized in
    // declaration order and destroyed in reverse.
    CCoinsViewCache coins{&viewEmpty};

    void SetUp() override
    {
        MasternodeListTest::SetUp();
        LOCK(cs_main);
        Chain(30); // tip 29
        pcoinsTip = &coins; // collaterals unknown; the fixture's reset clears it
    }
};

TEST_F(MasternodeListCommandsTest, AnEmptyListAndNoTip)
{
    EXPECT_EQ(0u, listmasternodes(Args({}), false).size());
    const UniValue count = getmasternodecount(Args({}), false);
    ASSERT_EQ(8u, count.size());
    for (const std::string& strKey : count.getKeys())
        EXPECT_EQ(0, count[strKey].get_int()) << strKey;
    // With no entry to win, this command fails with an error, while the scores command next to it
    // returns an empty reply.
    EXPECT_EQ("unknown", ErrorOf(masternodecurrent, Args({})));
    EXPECT_EQ(0u, getmasternodescores(Args({}), false).size());
    EXPECT_NE("", ErrorOf(getmasternodecount, Args({"x"}))) << "no parameter";
    EXPECT_NE("", ErrorOf(listmasternodes, Args({"a", "b"})));

    {
        LOCK(cs_main);
        // Without a tip both commands answer with a bare number instead of an array, so a caller
        // has to test the type before walking through the reply.
        chainActive.SetTip(nullptr);
    }
    EXPECT_TRUE(listmasternodes(Args({}), false).isNum());
    EXPECT_TRUE(getmasternodewinners(Args({}), false).isNum());
}

TEST_F(MasternodeListCommandsTest, TheRankedListShowsStatusNetworkAndFilters)
{
    // The three entries differ in their collateral hash, which serves as their name when the
    // replies are read: 51 has a public address, 52 a loopback one and 53 a private one with an
    // outdated ping.
    CMasternode routable = Entry(COutPoint(uint256(51), 1));
    ASSERT_TRUE(LookupNumeric("1.2.3.4:37017", routable.addr));
    CMasternode local = Entry(COutPoint(uint256(52), 0));
    ASSERT_TRUE(LookupNumeric("127.0.0.1:37017", local.addr));
    CMasternode expired = Entry(COutPoint(uint256(53), 0));
    ASSERT_TRUE(LookupNumeric("10.0.0.5:37017", expired.addr));
    // One second past the limit, which is enough for the status to become EXPIRED.
    expired.lastPing.sigTime -= CMasternode::EXPIRATION_SECONDS + 1;
    for (const CMasternode& mn : {routable, local, expired})
        ASSERT_TRUE(masternodeMan.Add(mn));

    const UniValue list = listmasternodes(Args({}), false);
    ASSERT_EQ(3u, list.size());
    const std::vector<std::string> vKeys = {"rank",    "network", "txhash",   "outidx",     "pubkey",
                                            "status",  "addr",    "version",  "lastseen",   "activetime",
                                            "lastpaid"};
    EXPECT_EQ(vKeys, list[0].getKeys());
    // The order of the two enabled entries is not assumed, so rows are looked up by hash. Only the
    // expired entry has a fixed place, the last, and it carries rank 0 while ranked entries start
    // at 1.
    std::map<std::string, UniValue> mapByHash;
    for (size_t i = 0; i < list.size(); i++)
        mapByHash[list[i]["txhash"].get_str()] = list[i];
    const UniValue& shown = mapByHash[uint256(51).ToString()];
    EXPECT_EQ("ipv4", shown["network"].get_str());
    EXPECT_EQ(1, shown["outidx"].get_int());
    EXPECT_EQ("ENABLED", shown["status"].get_str());
    EXPECT_GE(shown["rank"].get_int(), 1);
    EXPECT_EQ(BytesToHex(routable.pubKeyMasternode.begin(), routable.pubKeyMasternode.end()), shown["pubkey"].get_str());
    // The active time is the span between the entry's own signing time and its last ping; it does
    // not depend on the clock at the time of the call.
    EXPECT_EQ(routable.lastPing.sigTime - routable.sigTime, shown["activetime"].get_int64());
    EXPECT_EQ(0, shown["lastpaid"].get_int64());
    EXPECT_EQ("", mapByHash[uint256(52).ToString()]["network"].get_str()) << "local";
    const UniValue& notEnabled = mapByHash[uint256(53).ToString()];
    EXPECT_EQ("EXPIRED", notEnabled["status"].get_str());
    EXPECT_EQ(0, notEnabled["rank"].get_int());
    EXPECT_EQ("", notEnabled["network"].get_str()) << "private";
    EXPECT_EQ(uint256(53).ToString(), list[2]["txhash"].get_str()) << "not ENABLED: last";

    const std::string strAddress = shown["addr"].get_str();
    // Ten characters from the fourth on, so the match shows that the filter looks for a substring
    // and not just a prefix.
    const UniValue byAddress = listmasternodes(Args({strAddress.substr(3, 10)}), false);
    ASSERT_EQ(1u, byAddress.size()) << "a part of the collateral address";
    EXPECT_EQ(uint256(51).ToString(), byAddress[0]["txhash"].get_str());
    EXPECT_EQ(2u, listmasternodes(Args({"ENABLED"}), false).size());
    // The filter is case-sensitive: the upper-case word finds both enabled entries, the lower-case
    // one none.
    EXPECT_EQ(0u, listmasternodes(Args({"enabled"}), false).size());

    const UniValue count = getmasternodecount(Args({}), false);
    EXPECT_EQ(3, count["total"].get_int());
    EXPECT_EQ(2, count["enabled"].get_int());
    // Only the routable entry is counted, although all three addresses are IPv4, so the counts per
    // network need not add up to the total of 3.
    EXPECT_EQ(1, count["ipv4"].get_int());
    EXPECT_EQ(0, count["ipv6"].get_int());
}

TEST_F(MasternodeListCommandsTest, TheCurrentWinnerAndTheScoresPerHeight)
{
    CMasternode unpinged = Entry(COutPoint(uint256(61), 0));
    unpinged.lastPing = CMasternodePing();
    unpinged.fSkipCollateralTest = true;
    masternodeMan.Add(unpinged); // ENABLED as added, before any check
    // The stored entry is edited through the manager. With its last check time cleared, the check
    // made for the command below drops it and leaves the pinged entry to win.
    masternodeMan.Modify(unpinged.vin, [](CMasternode& mn) { mn.ClearLastCheckTime(); });
    const CMasternode pinged = Entry(COutPoint(uint256(62), 0));
    ASSERT_TRUE(masternodeMan.Add(pinged));

    const UniValue current = masternodecurrent(Args({}), false);
    EXPECT_EQ(uint256(62).ToString(), current["txhash"].get_str()) << "the unpinged entry is removed on its check";
    EXPECT_EQ(pinged.lastPing.sigTime - pinged.sigTime, current["activeseconds"].get_int64());
    CBase58Address address;
    // Here "pubkey" holds the Base58 address of the collateral key, whereas the list command puts
    // the hex of the masternode key under the same name.
    address.Set(pinged.pubKeyCollateralAddress.GetID());
    EXPECT_EQ(address.ToString(), current["pubkey"].get_str());

    struct Case {
        UniValue arg;
        std::string strError;
        // A ceiling for the number of heights in the reply, unused when an error is expected.
        // Where it is 0 the reply must be empty, otherwise it must hold at least one height.
        size_t nMaxKeys;
    };
    // The count is read from the leading digits, so "5x" means 5. A text that does not begin with
    // a number gets the command's own message, while one too large for an int surfaces as the bare
    // "stoi" of the standard library. A count of -30 moves the start to 29 + 30 = 59, past the end
    // at 48.
    const std::vector<Case> vCases = {
        {"5x", "", 25},                      // n = 5: heights 24 to 48
        {"x5", "Exception on param 2", 0},
        {"-30", "", 0},                      // from 59 to 48: none
        {"99999999999", "stoi", 0},
        {UniValue(5), "JSON value is not a string as expected", 0},
        {"2147483647", "", MAX_LIST_COMMAND_BLOCKS + 20}, // clamped
    };
    for (const Case& c : vCases) {
        EXPECT_EQ(c.strError, ErrorOf(getmasternodescores, Args({c.arg}))) << c.arg.write();
        if (!c.strError.empty())
            continue;
        const UniValue scores = getmasternodescores(Args({c.arg}), false);
        EXPECT_LE(scores.size(), c.nMaxKeys) << c.arg.write();
        if (c.nMaxKeys > 0) {
            EXPECT_GT(scores.size(), 0u) << c.arg.write();
        }
    }
    // A count of 0 starts at the tip itself, so the key "29" must be there.
    const UniValue scores = getmasternodescores(Args({"0"}), false);
    ASSERT_TRUE(scores.exists("29"));
    EXPECT_EQ(uint256(62).ToString(), scores["29"].get_str()) << "the one entry left wins";
}

TEST_F(MasternodeListCommandsTest, WinnersAreReadFromThePayeeTexts)
{
    EXPECT_EQ(30u, getmasternodewinners(Args({}), false).size()) << "heights 19 to 48";
    const UniValue unknown = getmasternodewinners(Args({"0"}), false);
    ASSERT_EQ(20u, unknown.size());
    EXPECT_EQ(29, unknown[0]["nHeight"].get_int());
    EXPECT_EQ("Unknown", unknown[0]["winner"]["address"].get_str()) << "no vote store yet";
    EXPECT_EQ(0, unknown[0]["winner"]["nVotes"].get_int());
    // A text without digits counts as 0 here and gives the 20 heights from 29 to 48, unlike the
    // scores command, which refuses "x5".
    EXPECT_EQ(20u, getmasternodewinners(Args({"abc"}), false).size());
    EXPECT_EQ(MAX_LIST_COMMAND_BLOCKS + 20u, getmasternodewinners(Args({"2147483647"}), false).size());

    FakePayeeTexts texts;
    // Installed only after the replies without a store have been read. The seam refers to the
    // object itself, so texts added afterwards are seen by the command.
    ScopedSeam installTexts(SetPaymentVotes, texts);
    // The text decides the shape of "winner": a comma makes it an array, a single pair makes it an
    // object, and a text without a colon becomes an address with 0 votes. Splitting happens at the
    // comma alone, which leaves the blank in front of the second address.
    texts.mapTexts[29] = "Zaddr1:3, Zaddr2:5";
    texts.mapTexts[30] = "Zaddr3:7";
    texts.mapTexts[31] = "unknown-budget";
    const UniValue winners = getmasternodewinners(Args({"0"}), false);
    ASSERT_TRUE(winners[0]["winner"].isArray());
    EXPECT_EQ("Zaddr1", winners[0]["winner"][0]["address"].get_str());
    EXPECT_EQ(" Zaddr2", winners[0]["winner"][1]["address"].get_str()) << "blanks are not trimmed";
    EXPECT_EQ(5, winners[0]["winner"][1]["nVotes"].get_int());
    EXPECT_EQ("Zaddr3", winners[1]["winner"]["address"].get_str());
    EXPECT_EQ(7, winners[1]["winner"]["nVotes"].get_int());
    EXPECT_EQ("unknown-budget", winners[2]["winner"]["address"].get_str());
    EXPECT_EQ(0, winners[2]["winner"]["nVotes"].get_int());

    // Of the 20 heights only 30 names this address, so one row is left. The filter applies with
    // exactly two arguments; a third switches it off and a fourth is refused.
    const UniValue filtered = getmasternodewinners(Args({"0", "Zaddr3"}), false);
    ASSERT_EQ(1u, filtered.size());
    EXPECT_EQ(30, filtered[0]["nHeight"].get_int());
    EXPECT_EQ(20u, getmasternodewinners(Args({"0", "Zaddr3", "x"}), false).size()) << "three: no filter";
    EXPECT_NE("", ErrorOf(getmasternodewinners, Args({"0", "a", "b", "c"})));
}

} // namespace
