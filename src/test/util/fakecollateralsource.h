#ifndef ZELQUENT_TEST_UTIL_FAKECOLLATERALSOURCE_H
#define ZELQUENT_TEST_UTIL_FAKECOLLATERALSOURCE_H

// The budget collateral checks' transaction source for tests and benchmarks: it serves the
// fee transactions put in mapTxs and answers every lock depth with nLockDepth.

#include "masternode/budgetcollateral.h"
#include "primitives/transaction.h"
#include "uint256.h"

#include <map>
#include <utility>

class FakeCollateralSource : public CBudgetCollateralSource
{
public:
    /** Fee transactions by id with the block that holds them (zero: unconfirmed). */
    std::map<uint256, std::pair<CTransaction, uint256>> mapTxs;
    int nLockDepth = 0;

    bool GetTransaction(const uint256& hash, CTransaction& tx, uint256& hashBlock) override
    {
        const auto it = mapTxs.find(hash);
        if (it == mapTxs.end())
            return false;
        tx = it->second.first;
        hashBlock = it->second.second;
        return true;
    }
    int GetTransactionLockDepth(const uint256&) override { return nLockDepth; }
};

#endif // ZELQUENT_TEST_UTIL_FAKECOLLATERALSOURCE_H
