// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#include "limitedmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Exposes the value index so the tests can check it against the entries.
template <typename K, typename V>
class InspectableLimitedMap : public limitedmap<K, V>
{
public:
    using limitedmap<K, V>::limitedmap;

    // The keys in the order in which they would be evicted.
    std::vector<K> EvictionOrder() const
    {
        std::vector<K> vKeys;
        for (const auto& item : this->rmap)
            vKeys.push_back(item.second->first);
        return vKeys;
    }

    bool IndexMatchesEntries() const
    {
        if (this->rmap.size() != this->map.size()) return false;
        for (const auto& item : this->rmap) {
            if (item.first != item.second->second) return false;
        }
        return true;
    }
};

using IntMap = InspectableLimitedMap<int, int>;

} // namespace

TEST(LimitedMap, EvictsSmallestValueOfThoseAlreadyPresent)
{
    IntMap m(3);
    m.insert(1, 10);
    m.insert(2, 20);
    EXPECT_EQ(m.size(), 2u);
    // The map would hold 3: the smallest of the two present (10) goes, not the new 5.
    m.insert(3, 5);
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m.count(1), 0u);
    ASSERT_NE(m.find(3), m.end());
    EXPECT_EQ(m.find(3)->second, 5);
    EXPECT_EQ(m.find(2)->second, 20);
    EXPECT_TRUE(m.IndexMatchesEntries());
}

TEST(LimitedMap, InsertOfPresentKeyKeepsValue)
{
    IntMap m(3);
    m.insert(1, 10);
    m.insert(2, 20);
    m.insert(1, 99);
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m.find(1)->second, 10);
    EXPECT_TRUE(m.IndexMatchesEntries());
}

TEST(LimitedMap, EqualValuesLeaveInFilingOrder)
{
    IntMap m(0);
    m.insert(5, 7);
    m.insert(3, 7);
    m.insert(9, 7);
    m.insert(1, 8);
    EXPECT_EQ(m.EvictionOrder(), (std::vector<int>{5, 3, 9, 1}));

    // A new value, even an equal one, files the entry behind all others of that value.
    m.set_value(m.find(5), 7);
    EXPECT_EQ(m.EvictionOrder(), (std::vector<int>{3, 9, 5, 1}));
    m.set_value(m.find(1), 7);
    EXPECT_EQ(m.EvictionOrder(), (std::vector<int>{3, 9, 5, 1}));
    m.set_value(m.find(9), 2);
    EXPECT_EQ(m.EvictionOrder(), (std::vector<int>{9, 3, 5, 1}));
    EXPECT_EQ(m.find(9)->second, 2);
    EXPECT_TRUE(m.IndexMatchesEntries());
}

TEST(LimitedMap, EvictionFollowsLatestSetValue)
{
    IntMap m(4);
    m.insert(1, 10);
    m.insert(2, 10);
    m.insert(3, 30);
    m.set_value(m.find(1), 10); // 1 now stands after 2
    m.insert(4, 40);            // evicts 2
    EXPECT_EQ(m.count(2), 0u);
    m.insert(5, 50); // evicts 1
    EXPECT_EQ(m.count(1), 0u);
    EXPECT_EQ(m.EvictionOrder(), (std::vector<int>{3, 4, 5}));
    EXPECT_TRUE(m.IndexMatchesEntries());
}

TEST(LimitedMap, Erase)
{
    IntMap m(10);
    for (int i = 0; i < 5; i++)
        m.insert(i, i % 2);
    m.erase(42);
    EXPECT_EQ(m.size(), 5u);
    EXPECT_TRUE(m.IndexMatchesEntries());
    m.erase(2);
    m.erase(2);
    EXPECT_EQ(m.size(), 4u);
    EXPECT_EQ(m.find(2), m.end());
    EXPECT_TRUE(m.IndexMatchesEntries());
    EXPECT_EQ(m.EvictionOrder(), (std::vector<int>{0, 4, 1, 3}));
}

TEST(LimitedMap, BoundHoldsOneLessAndZeroMeansUnbounded)
{
    IntMap bounded(100);
    IntMap unbounded(0);
    for (int i = 0; i < 1000; i++) {
        // Values out of key order, so eviction order is not insertion order.
        bounded.insert(i, (i * 7919) % 1000);
        unbounded.insert(i, (i * 7919) % 1000);
        ASSERT_LE(bounded.size(), 99u);
    }
    EXPECT_EQ(bounded.size(), 99u);
    EXPECT_EQ(unbounded.size(), 1000u);
    EXPECT_TRUE(bounded.IndexMatchesEntries());
    EXPECT_TRUE(unbounded.IndexMatchesEntries());
}

// The first insert into a map of maximum 1 used to evict from an empty index.
TEST(LimitedMap, MaximumOfOneStaysBounded)
{
    IntMap m(1);
    for (int i = 0; i < 5; i++) {
        m.insert(i, 10 - i);
        ASSERT_EQ(m.size(), 1u) << i;
        EXPECT_NE(m.find(i), m.end()) << i; // the newest entry is the one kept
        EXPECT_TRUE(m.IndexMatchesEntries());
    }
}

TEST(LimitedMapDeathTest, SetValueOnEndStops)
{
    IntMap m(3);
    EXPECT_DEATH(m.set_value(m.end(), 1), "set_value on the end");
}
