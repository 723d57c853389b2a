// The mint pool: first add wins, counts of the last generated and last removed entry,
// the listing by count and the walk by hash.

#include "wallet/mintpool.h"

#include "wallet/walletdb.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

uint256 Hash(uint64_t n)
{
    return uint256(n);
}

TEST(MintPoolTest, FirstAddKeepsItsCountWhileTheLastGeneratedCountRises)
{
    CMintPool pool;
    pool.Add(MintPoolEntry(Hash(1), 5));
    pool.Add(MintPoolEntry(Hash(1), 9));
    EXPECT_EQ(pool.at(Hash(1)), 5u);
    EXPECT_EQ(pool.CountOfLastGenerated(), 9u);
    pool.Add(MintPoolEntry(Hash(2), 3));
    EXPECT_EQ(pool.CountOfLastGenerated(), 9u);
}

TEST(MintPoolTest, ListsByCountWithEqualCountsInHashOrder)
{
    CMintPool pool;
    pool.Add(MintPoolEntry(Hash(1), 7));
    pool.Add(MintPoolEntry(Hash(2), 3));
    pool.Add(MintPoolEntry(Hash(3), 5));
    pool.Add(MintPoolEntry(Hash(5), 4));
    pool.Add(MintPoolEntry(Hash(4), 4));
    std::vector<MintPoolEntry> vListed;
    for (const MintPoolEntry& entry : pool.ListByCount())
        vListed.push_back(entry);
    const std::vector<MintPoolEntry> vExpected = {
        {Hash(2), 3}, {Hash(4), 4}, {Hash(5), 4}, {Hash(3), 5}, {Hash(1), 7}};
    EXPECT_EQ(vListed, vExpected);
}

TEST(MintPoolTest, RemoveSetsTheLastRemovedCountOnlyForAPooledHash)
{
    CMintPool pool;
    pool.Add(MintPoolEntry(Hash(1), 8));
    pool.Add(MintPoolEntry(Hash(2), 2));
    pool.Remove(Hash(1));
    EXPECT_EQ(pool.CountOfLastRemoved(), 8u);
    pool.Remove(Hash(9));
    EXPECT_EQ(pool.CountOfLastRemoved(), 8u);
    pool.Remove(Hash(2));
    EXPECT_EQ(pool.CountOfLastRemoved(), 2u);
    EXPECT_TRUE(pool.empty());
    EXPECT_EQ(pool.CountOfLastGenerated(), 8u);
}

TEST(MintPoolTest, ByValueUsesThePubcoinHash)
{
    CMintPool pool;
    const CBigNum bnValue(123456789);
    EXPECT_FALSE(pool.Has(bnValue));
    pool.Add(bnValue, 4);
    ASSERT_TRUE(pool.Has(bnValue));
    EXPECT_EQ(pool.GetEntry(bnValue), MintPoolEntry(GetPubCoinHash(bnValue), 4u));
    pool.Remove(bnValue);
    EXPECT_FALSE(pool.Has(bnValue));
}

TEST(MintPoolTest, WalksByHashAndStopsAtTheLast)
{
    CMintPool pool;
    MintPoolEntry entry;
    EXPECT_FALSE(pool.First(entry));
    pool.Add(MintPoolEntry(Hash(3), 1));
    pool.Add(MintPoolEntry(Hash(1), 2));
    ASSERT_TRUE(pool.First(entry));
    EXPECT_EQ(entry, MintPoolEntry(Hash(1), 2u));
    ASSERT_TRUE(pool.NextAfter(entry));
    EXPECT_EQ(entry, MintPoolEntry(Hash(3), 1u));
    EXPECT_FALSE(pool.NextAfter(entry));
    EXPECT_EQ(entry, MintPoolEntry(Hash(3), 1u));
    MintPoolEntry absent(Hash(2), 0);
    EXPECT_FALSE(pool.NextAfter(absent));
}

TEST(MintPoolTest, ClearEmptiesAndZeroesBothCounts)
{
    CMintPool pool(12);
    EXPECT_EQ(pool.CountOfLastGenerated(), 12u);
    EXPECT_EQ(pool.CountOfLastRemoved(), 12u);
    pool.Add(MintPoolEntry(Hash(1), 13));
    EXPECT_TRUE(pool.HasCount(13));
    EXPECT_FALSE(pool.HasCount(12));
    pool.Clear();
    EXPECT_TRUE(pool.empty());
    EXPECT_EQ(pool.CountOfLastGenerated(), 0u);
    EXPECT_EQ(pool.CountOfLastRemoved(), 0u);
}

} // namespace
