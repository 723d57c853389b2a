// The wallet's transaction map: its walk lists exactly the map's entries, in the map's
// order, after every kind of change.

#include "wallet/wallettxmap.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

uint256 Id(unsigned int n)
{
    // Ids whose order is not the order of n.
    return uint256(n * 2654435761u % 1000003u) | (uint256(n % 7) << 200);
}

/** The map's entries as its iterators list them, and as its walk does. */
void ExpectWalkListsTheMap(const CWalletTxMap& map, const std::string& strStep)
{
    std::vector<const CWalletTxMap::value_type*> vIterated;
    for (const CWalletTxMap::value_type& entry : map)
        vIterated.push_back(&entry);
    std::vector<const CWalletTxMap::value_type*> vWalked;
    std::vector<const CWalletTxMap::value_type*> vAsked;
    map.Walk([&](const CWalletTxMap::value_type& entry) { vWalked.push_back(&entry); },
             [&](const CWalletTxMap::value_type& entry) { vAsked.push_back(&entry); });
    ASSERT_EQ(vWalked, vIterated) << strStep;
    // Every entry but the first few is announced before it is walked.
    const std::size_t nAsked = vIterated.size() > CWalletTxMap::POINTEES_AHEAD
                                   ? vIterated.size() - CWalletTxMap::POINTEES_AHEAD
                                   : 0;
    ASSERT_EQ(vAsked, std::vector<const CWalletTxMap::value_type*>(vIterated.end() - nAsked, vIterated.end()))
        << strStep;
}

TEST(WalletTxMapTest, EveryChangeKeepsTheWalkEqualToTheMap)
{
    CWalletTxMap map;
    ExpectWalkListsTheMap(map, "empty");
    // Each way in: a new id, a known id (no new entry), operator[] new and known, a node.
    for (unsigned int n = 0; n < 40; n++)
        map.try_emplace(Id(n));
    EXPECT_FALSE(map.try_emplace(Id(3)).second);
    map[Id(100)].nTimeReceived = 7;
    map[Id(3)].nTimeReceived = 8;
    // A node made elsewhere: a new id is taken in as it is, a known one is left to it.
    for (const unsigned int n : {200u, 5u}) {
        CWalletTxMap::Map mapOne;
        CWalletTx* pwtx = &mapOne[Id(n)];
        pwtx->nTimeReceived = 9;
        CWalletTxMap::node_type node = mapOne.extract(mapOne.begin());
        const auto it = map.insert(map.end(), std::move(node));
        EXPECT_EQ(it->first, Id(n));
        EXPECT_EQ(node.empty(), n == 200u);
        EXPECT_EQ(&it->second == pwtx, n == 200u);
    }
    EXPECT_EQ(map.size(), 42u);
    EXPECT_EQ(map.find(Id(5))->second.nTimeReceived, 0u);
    ExpectWalkListsTheMap(map, "inserted");
    // Erased: the first, the last and one between.
    map.erase(map.begin());
    map.erase(std::prev(map.end()));
    map.erase(map.find(Id(20)));
    EXPECT_EQ(map.size(), 39u);
    ExpectWalkListsTheMap(map, "erased");
    map.clear();
    ExpectWalkListsTheMap(map, "cleared");
    map.try_emplace(Id(5));
    ExpectWalkListsTheMap(map, "after the clear");
}

TEST(WalletTxMapTest, RandomChangesAgainstTheMap)
{
    std::mt19937 rng(62);
    CWalletTxMap map;
    for (int nStep = 0; nStep < 3000; nStep++) {
        const uint256 id = Id(rng() % 300);
        const unsigned int nKind = rng() % 10;
        if (nKind < 5) {
            map.try_emplace(id);
        } else if (nKind < 7) {
            map[id].nTimeReceived = static_cast<uint32_t>(nStep);
        } else if (nKind < 9 || map.size() > 200) {
            const auto it = map.find(id);
            if (it != map.end())
                map.erase(it);
        } else if (rng() % 50 == 0) {
            map.clear();
        }
        ExpectWalkListsTheMap(map, "step " + std::to_string(nStep));
    }
}

TEST(WalletTxMapTest, ChangesBetweenWalksAreListedByTheNext)
{
    // Runs of insertions and erasures between two walks: a few among many entries (each
    // one's place searched), and more than a sixteenth of them (the tree listed again).
    std::mt19937 rng(81);
    CWalletTxMap map;
    unsigned int nNext = 0;
    for (const unsigned int nRun : {1u, 2u, 5u, 40u, 1u, 300u, 3u, 1000u, 7u, 64u, 2u}) {
        for (unsigned int i = 0; i < nRun; i++) {
            map.try_emplace(Id(nNext++));
            // Now and then one goes again before the walk: the new one, or an older one.
            const auto it = map.find(Id(nNext - 1 - (rng() % 2 == 0 ? 0 : rng() % nNext)));
            if (rng() % 8 == 0 && it != map.end())
                map.erase(it);
        }
        ExpectWalkListsTheMap(map, "a run of " + std::to_string(nRun));
    }
    EXPECT_GT(map.size(), 1000u);
}

} // namespace
