/*
 * Checks two lists, of outpoints and of serials, from their embedded JSON texts through loading to
 * lookup. The loaders parse a text, the embedded one when called without an argument, and fill
 * setInvalidOutPoints or setInvalidSerials, which the Contains functions then answer from. Both
 * sets are global, so a lookup needs a load first and the fixture empties them around each test.
 * The entry counts are written out here, so a change to either list must change them too.
 */
#include "invalid.h"

#include "uint256.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Every case starts from empty sets, whatever ran before in this process.
class InvalidLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setInvalidOutPoints.clear();
        setInvalidSerials.clear();
    }
    // Clearing afterwards as well keeps the loaded entries from tests outside this fixture that
    // run later in the process.
    void TearDown() override { SetUp(); }
};

} // namespace

TEST_F(InvalidLists, EmbeddedListsLoadCompletely)
{
    EXPECT_TRUE(LoadInvalidOutPointSet());
    EXPECT_TRUE(LoadInvalidSerialSet());
    // These set sizes equal the array lengths checked in the next test, so no two list entries
    // collapse into one value.
    EXPECT_EQ(setInvalidOutPoints.size(), 1695u);
    EXPECT_EQ(setInvalidSerials.size(), 391u);

    // Loading again adds nothing.
    EXPECT_TRUE(LoadInvalidOutPointSet());
    EXPECT_TRUE(LoadInvalidSerialSet());
    EXPECT_EQ(setInvalidOutPoints.size(), 1695u);
    EXPECT_EQ(setInvalidSerials.size(), 391u);
}

// The texts keep the form the lists promise: ids, index range, order, digit lengths.
TEST_F(InvalidLists, EmbeddedTextsHaveTheirForm)
{
    const UniValue outpoints = ReadJsonArray(InvalidOutPointsJson());
    ASSERT_EQ(outpoints.size(), 1695u);
    std::set<std::string> txids;
    std::string strPrev;
    // With the empty strPrev, this start value lets the first entry pass the order check.
    int nPrevIndex = -1;
    for (size_t i = 0; i < outpoints.size(); i++) {
        const std::string& txid = find_value(outpoints[i], "txid").get_str();
        const int n = find_value(outpoints[i], "n").get_int();
        EXPECT_EQ(txid.size(), 64u);
        EXPECT_GE(n, 0);
        // OutPointLookups depends on this limit when it uses index 3 as one that is never listed.
        EXPECT_LE(n, 2);
        // Strictly ascending by txid, then by index, which also rules out duplicates: index 0
        // followed by 1 under one txid passes, 1 followed by 1 fails.
        EXPECT_TRUE(strPrev < txid || (strPrev == txid && nPrevIndex < n)) << i;
        strPrev = txid;
        nPrevIndex = n;
        txids.insert(txid);
    }
    // Fewer ids than the 1695 entries, since some transactions are listed with several indexes.
    EXPECT_EQ(txids.size(), 1053u);

    const UniValue serials = ReadJsonArray(InvalidSerialsJson());
    ASSERT_EQ(serials.size(), 391u);
    size_t nLong = 0;
    for (size_t i = 0; i < serials.size(); i++) {
        const std::string& s = find_value(serials[i], "s").get_str();
        EXPECT_GE(s.size(), 62u);
        EXPECT_LE(s.size(), 65u);
        EXPECT_EQ(s.find_first_not_of("0123456789abcdef"), std::string::npos) << s;
        // Without leading zeros the digit count tells the size of the value: 64 digits fit in 256
        // bits, 65 do not.
        EXPECT_NE(s[0], '0') << s;
        if (s.size() == 65) nLong++;
    }
    EXPECT_EQ(nLong, 145u);
}

TEST_F(InvalidLists, OutPointLookups)
{
    ASSERT_TRUE(LoadInvalidOutPointSet());
    const UniValue outpoints = ReadJsonArray(InvalidOutPointsJson());
    // The first, the middle and the last entry; 847 has 847 entries on either side.
    for (size_t i : {size_t(0), size_t(847), outpoints.size() - 1}) {
        const uint256 hash(find_value(outpoints[i], "txid").get_str());
        const uint32_t n = static_cast<uint32_t>(find_value(outpoints[i], "n").get_int());
        EXPECT_TRUE(ContainsInvalidOutPoint(COutPoint(hash, n)));
        // Same transaction, an index that no entry has.
        EXPECT_FALSE(ContainsInvalidOutPoint(COutPoint(hash, 3)));
    }
    EXPECT_FALSE(ContainsInvalidOutPoint(COutPoint(uint256(1), 0)));
    EXPECT_FALSE(ContainsInvalidOutPoint(COutPoint()));
}

TEST_F(InvalidLists, SerialLookups)
{
    ASSERT_TRUE(LoadInvalidSerialSet());
    const UniValue serials = ReadJsonArray(InvalidSerialsJson());
    std::string strLong;
    // Stops at the first serial of 65 digits, the kind too large for 256 bits.
    for (size_t i = 0; i < serials.size() && strLong.empty(); i++)
        if (find_value(serials[i], "s").get_str().size() == 65) strLong = find_value(serials[i], "s").get_str();
    ASSERT_FALSE(strLong.empty());

    CBigNum bn;
    ASSERT_EQ(bn.SetHex(strLong), 0);
    // 64 digits of 4 bits each, plus at least one bit from the nonzero leading digit, make 257.
    EXPECT_GE(bn.BitSize(), 257); // at least 2^256
    EXPECT_TRUE(ContainsInvalidSerial(bn));

    // A leading zero digit spells the same value.
    CBigNum bnPadded;
    ASSERT_EQ(bnPadded.SetHex("0" + strLong), 0);
    EXPECT_TRUE(ContainsInvalidSerial(bnPadded));

    // One above a listed value is not found, so the match is on the exact number.
    EXPECT_FALSE(ContainsInvalidSerial(bn + CBigNum(1)));
    EXPECT_FALSE(ContainsInvalidSerial(CBigNum(1)));
}

TEST_F(InvalidLists, BadTextsRefused)
{
    const std::string good = "{\"txid\": \"" + uint256(7).GetHex() + "\", \"n\": 1}";
    struct Case {
        std::string strJson;
        size_t nLoaded; // entries in the set afterwards
    };
    // Each text breaks one requirement, and an empty array counts as a failure too. 4294967296 is
    // 2^32, one past the largest 32-bit index; cut to 32 bits it would pass as 0.
    const Case outpointCases[] = {
        {"", 0},
        {"not json", 0},
        {"{\"txid\": \"01\", \"n\": 0}", 0}, // an object, not an array
        {"[]", 0},
        {"[{\"n\": 0}]", 0},
        {"[{\"txid\": 5, \"n\": 0}]", 0},
        {"[{\"txid\": \"" + uint256().GetHex() + "\", \"n\": 0}]", 0},
        {"[{\"txid\": \"" + uint256(7).GetHex() + "\"}]", 0},
        {"[{\"txid\": \"" + uint256(7).GetHex() + "\", \"n\": \"1\"}]", 0},
        {"[{\"txid\": \"" + uint256(7).GetHex() + "\", \"n\": -1}]", 0},
        {"[{\"txid\": \"" + uint256(7).GetHex() + "\", \"n\": 4294967296}]", 0},
        {"[{\"txid\": \"" + uint256(7).GetHex() + "\", \"n\": 1.5}]", 0},
        {"[\"" + uint256(7).GetHex() + "\"]", 0},
        // A bad element stops loading; the ones before it stay.
        {"[" + good + ", {\"n\": 0}]", 1},
    };
    for (const Case& c : outpointCases) {
        // A failed load keeps what it had already added, so each count is only meaningful from an
        // empty set.
        setInvalidOutPoints.clear();
        EXPECT_FALSE(LoadInvalidOutPointSet(c.strJson)) << c.strJson;
        EXPECT_EQ(setInvalidOutPoints.size(), c.nLoaded) << c.strJson;
    }

    // A serial must be a string of hex digits with a nonzero value: the number 171 is refused
    // although "ab" is accepted, and "0" and "00" both fail as zero.
    const Case serialCases[] = {
        {"", 0},
        {"{}", 0},
        {"[{\"x\": \"ab\"}]", 0},
        {"[{\"s\": 171}]", 0},
        {"[{\"s\": \"0\"}]", 0},
        {"[{\"s\": \"xyz\"}]", 0},
        {"[{\"s\": \"ab\"}, {\"s\": \"00\"}]", 1},
    };
    for (const Case& c : serialCases) {
        setInvalidSerials.clear();
        EXPECT_FALSE(LoadInvalidSerialSet(c.strJson)) << c.strJson;
        EXPECT_EQ(setInvalidSerials.size(), c.nLoaded) << c.strJson;
    }

    // The last outpoint case left this very entry in the set; without clearing, the lookup below
    // would succeed even if the load added nothing.
    setInvalidOutPoints.clear();
    // The good element loads by itself, so the mixed case above failed because of its second
    // element.
    EXPECT_TRUE(LoadInvalidOutPointSet("[" + good + "]"));
    EXPECT_TRUE(ContainsInvalidOutPoint(COutPoint(uint256(7), 1)));
}
