// Denomination selection: the worked examples, then random held sets against the
// properties every selection must keep.

#include "wallet/mintselection.h"

#include "amount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

CMintMeta Mint(int nFace, uint64_t nId, bool fUsed = false)
{
    CMintMeta meta;
    meta.denom = ZerocoinDenominationFromInt(nFace);
    meta.hashPubcoin = uint256(nId);
    meta.hashSerial = uint256(nId);
    meta.isUsed = fUsed;
    return meta;
}

/** The list of the faces in order, every mint held. */
std::list<CMintMeta> MintsOf(const std::vector<int>& vFaces)
{
    std::list<CMintMeta> listMints;
    uint64_t nId = 1;
    for (int nFace : vFaces)
        listMints.push_back(Mint(nFace, nId++));
    return listMints;
}

DenomCounts HeldOf(const std::list<CMintMeta>& listMints)
{
    DenomCounts mapHeld;
    for (ZerocoinDenomination denom : zerocoinDenomList)
        mapHeld[denom] = 0;
    for (const CMintMeta& mint : listMints) {
        if (!mint.isUsed)
            mapHeld[mint.denom]++;
    }
    return mapHeld;
}

std::vector<int> FacesOf(const std::vector<CMintMeta>& vMints)
{
    std::vector<int> vFaces;
    for (const CMintMeta& mint : vMints)
        vFaces.push_back(ZerocoinDenominationToInt(mint.denom));
    return vFaces;
}

int CountOf(const DenomCounts& mapCounts)
{
    int n = 0;
    for (const auto& item : mapCounts)
        n += static_cast<int>(item.second);
    return n;
}

TEST(MintSelectionTest, WorkedExamples)
{
    struct Case {
        const char* name;
        std::vector<int> vFaces;
        int nTarget;
        int nLimit;
        bool fMinimize;
        std::vector<int> vExpected;
        int nChange;
        int nNeeded;
    };
    const std::vector<Case> cases = {
        {"exact", {10, 5, 5, 1}, 11, 7, false, {10, 1}, 0, 0},
        {"one coin covers", {10, 5}, 7, 7, false, {10}, 3, 0},
        {"one coin covers, minimised", {10, 5}, 7, 7, true, {10}, 3, 0},
        {"the 50 without minimising", {50, 10, 10, 10, 10, 5}, 26, 7, false, {50}, 6, 0},
        {"three 10s minimised", {50, 10, 10, 10, 10, 5}, 26, 7, true, {10, 10, 10}, 4, 0},
        {"no single coin covers", {10, 10, 10, 10, 5}, 26, 7, false, {10, 10, 10}, 4, 0},
        {"no single coin covers, minimised", {10, 10, 10, 10, 5}, 26, 7, true, {10, 10, 10}, 4, 0},
        {"exact over the limit", std::vector<int>(12, 1), 12, 7, false, {}, 0, 12},
        {"held mints short of the target", {10, 5}, 20, 7, false, {}, 0, 0},
        {"nothing to spend", {10}, 0, 7, false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        const std::list<CMintMeta> listMints = MintsOf(c.vFaces);
        CAmount nSelected = -1;
        int nChange = -1;
        int nNeeded = -1;
        const std::vector<CMintMeta> vSelected = SelectMintsFromList(
            c.nTarget * COIN, nSelected, c.nLimit, c.fMinimize, nChange, listMints, HeldOf(listMints), nNeeded);
        EXPECT_EQ(FacesOf(vSelected), c.vExpected) << c.name;
        EXPECT_EQ(nChange, c.nChange) << c.name;
        EXPECT_EQ(nNeeded, c.nNeeded) << c.name;
        if (!vSelected.empty() || c.nTarget == 0) {
            int nSum = 0;
            for (int nFace : c.vExpected)
                nSum += nFace;
            EXPECT_EQ(nSelected, nSum * COIN) << c.name;
        }
    }
}

/** The fewest held mints that meet the target exactly; -1 when none do. */
int FewestExact(const DenomCounts& mapHeld, int nTarget)
{
    const int INF = 1 << 29;
    std::vector<int> vBest(nTarget + 1, INF);
    vBest[0] = 0;
    for (const auto& item : mapHeld) {
        const int nFace = ZerocoinDenominationToInt(item.first);
        for (int64_t k = 0; k < item.second; k++) {
            for (int a = nTarget; a >= nFace; a--) {
                if (vBest[a - nFace] + 1 < vBest[a])
                    vBest[a] = vBest[a - nFace] + 1;
            }
        }
    }
    return vBest[nTarget] >= INF ? -1 : vBest[nTarget];
}

TEST(MintSelectionTest, RandomHeldSetsKeepTheSelectionsProperties)
{
    const int faces[] = {1, 5, 10, 50, 100};
    std::mt19937_64 rng(42);
    auto randrange = [&rng](uint64_t n) { return rng() % n; };
    for (int nRound = 0; nRound < 10000; nRound++) {
        std::list<CMintMeta> listMints;
        uint64_t nId = 1;
        for (int nFace : faces) {
            const int nMints = static_cast<int>(randrange(5));
            for (int i = 0; i < nMints; i++)
                listMints.push_back(Mint(nFace, nId++, randrange(5) == 0));
        }
        std::vector<CMintMeta> vShuffled(listMints.begin(), listMints.end());
        std::shuffle(vShuffled.begin(), vShuffled.end(), rng);
        listMints.assign(vShuffled.begin(), vShuffled.end());
        const DenomCounts mapHeld = HeldOf(listMints);
        const int nTarget = 1 + static_cast<int>(randrange(400));
        const int nLimit = 1 + static_cast<int>(randrange(8));
        const bool fMinimize = randrange(2) == 1;
        const std::string strCase = "round " + std::to_string(nRound);

        CAmount nSelected = 0;
        int nChange = -1;
        int nNeeded = -1;
        const std::vector<CMintMeta> vSelected = SelectMintsFromList(nTarget * COIN, nSelected, nLimit, fMinimize,
                                                                     nChange, listMints, mapHeld, nNeeded);

        const int nFewest = FewestExact(mapHeld, nTarget);
        if (nFewest != -1 && nFewest <= nLimit) {
            ASSERT_EQ(static_cast<int>(vSelected.size()), nFewest) << strCase;
            ASSERT_EQ(nSelected, nTarget * COIN) << strCase;
            ASSERT_EQ(nChange, 0) << strCase;
        }
        if (vSelected.empty())
            continue;

        std::set<uint256> setSeen;
        CAmount nSum = 0;
        for (const CMintMeta& mint : vSelected) {
            ASSERT_FALSE(mint.isUsed) << strCase;
            ASSERT_TRUE(setSeen.insert(mint.hashPubcoin).second) << strCase;
            nSum += ZerocoinDenominationToAmount(mint.denom);
        }
        ASSERT_EQ(nSum, nSelected) << strCase;
        ASSERT_GE(nSelected, nTarget * COIN) << strCase;
        ASSERT_EQ(nChange, CountOf(ChangeForAmount(nSelected - nTarget * COIN))) << strCase;
    }
}

} // namespace
