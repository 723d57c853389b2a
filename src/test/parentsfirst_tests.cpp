#include "parentsfirst.h"

#include "primitives/transaction.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

/** Transactions named by one letter, each spending output 0 of the named parents (or an
 *  outpoint of no listed transaction when it has none); the value tells them apart. */
class Family
{
public:
    void Add(char name, const std::string& strParents)
    {
        CMutableTransaction tx;
        for (const char parent : strParents)
            tx.vin.emplace_back(COutPoint(mapTx.at(parent).GetHash(), 0));
        if (tx.vin.empty())
            tx.vin.emplace_back(COutPoint(uint256(), static_cast<uint32_t>(name)));
        tx.vout.emplace_back(1000 + name, CScript());
        mapTx.emplace(name, CTransaction(tx));
    }

    /** The names of the transactions listed in strList, in the order ParentsFirstOrder
     *  gives them. */
    std::string Order(const std::string& strList) const
    {
        std::vector<const CTransaction*> vtx;
        for (const char name : strList)
            vtx.push_back(&mapTx.at(name));
        std::string strOrder;
        for (const size_t nPos : ParentsFirstOrder(vtx))
            strOrder += strList.at(nPos);
        return strOrder;
    }

private:
    std::map<char, CTransaction> mapTx;
};

} // namespace

TEST(ParentsFirstOrder, ParentsMoveAheadOfTheirFirstChildAndTheRestKeepTheirOrder)
{
    Family family;
    // a -> b -> c; a -> d; b and d -> e (two parents); x and y unrelated; o spends a
    // transaction that is not listed.
    family.Add('a', "");
    family.Add('b', "a");
    family.Add('c', "b");
    family.Add('d', "a");
    family.Add('e', "bd");
    family.Add('x', "");
    family.Add('y', "");
    family.Add('o', "x");
    const struct {
        std::string strList, strOrder;
    } cases[] = {
        {"", ""},
        {"xy", "xy"},
        {"yx", "yx"},
        {"abc", "abc"},
        {"cba", "abc"},
        {"bca", "abc"},
        {"xcyba", "xabcy"},
        {"edcba", "abdec"},
        {"eadb", "abde"},
        {"o", "o"},
        {"oy", "oy"},
        // A transaction listed twice keeps both places.
        {"baa", "aba"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(family.Order(c.strList), c.strOrder) << c.strList;
}

TEST(ParentsFirstOrder, AChainLongerThanAnyCallStackComesOutParentsFirst)
{
    const size_t nLength = 100000;
    std::vector<CTransaction> vChain;
    vChain.reserve(nLength);
    CMutableTransaction tx;
    tx.vin.emplace_back(COutPoint(uint256(), 0));
    tx.vout.emplace_back(1, CScript());
    for (size_t i = 0; i < nLength; i++) {
        vChain.emplace_back(tx);
        tx.vin[0].prevout = COutPoint(vChain.back().GetHash(), 0);
    }
    std::vector<const CTransaction*> vtx;
    for (auto it = vChain.rbegin(); it != vChain.rend(); ++it)
        vtx.push_back(&*it);
    const std::vector<size_t> vOrder = ParentsFirstOrder(vtx);
    ASSERT_EQ(vOrder.size(), nLength);
    for (size_t i = 0; i < nLength; i++)
        ASSERT_EQ(vOrder[i], nLength - 1 - i) << i;
}
