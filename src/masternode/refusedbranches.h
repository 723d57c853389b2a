#ifndef ZELQUENT_MASTERNODE_REFUSEDBRANCHES_H
#define ZELQUENT_MASTERNODE_REFUSEDBRANCHES_H

// The stored branches of the blocks lately refused for their payee or their value. A block
// is judged by the budgets whose fees its own branch confirms (CBranchCollateral); a budget
// whose fee only such a side branch holds would be refused by the active chain's collateral
// check, so the node would never hold it and never judge the branch with it: the heavier
// side of a healed partition would stay refused for good. The fees these branches confirm
// therefore count for the collateral check too. A few branches are kept, the latest first;
// their side blocks are read when a fee is first asked about after the tip moved.

#include "chainlocks.h"
#include "masternode/budgetcollateral.h"
#include "primitives/transaction.h"
#include "uint256.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class CBlockIndex;

class CRefusedBranches
{
public:
    /** Branches kept; a new one pushes out the one refused longest ago. */
    static constexpr size_t MAX_BRANCHES = 8;

    /** A block on pindexPrev was refused for its payee or value. A branch that grows an older
     *  one replaces it; one already covered changes nothing. */
    void Note(const CBlockIndex* pindexPrev) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

    /** The most confirmations a kept branch gives the fee in its own blocks off the active
     *  chain, with ptx the transaction; none when no kept branch holds it there. */
    std::optional<int> SideConfirmations(const uint256& nTxCollateralHash, CTransaction* ptx = nullptr)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main);

    /** The refused blocks' parents, oldest first. */
    std::vector<const CBlockIndex*> Parents() const EXCLUSIVE_LOCKS_REQUIRED(cs_main);

    /** Raised by each new or grown branch: the budgets waiting for their fees are tried again. */
    uint64_t Generation() const { return nGeneration.load(); }

    void Clear() EXCLUSIVE_LOCKS_REQUIRED(cs_main);

private:
    struct Branch {
        const CBlockIndex* pindexPrev;
        /** The active tip the fees were read under: another tip moves the fork. */
        const CBlockIndex* pindexTipRead = nullptr;
        std::optional<CBranchCollateral> fees;
    };
    /** Oldest first. */
    std::vector<Branch> vBranches GUARDED_BY(cs_main);
    std::atomic<uint64_t> nGeneration{0};
};

/** The branches of the blocks refused for their payee or value. Guard: cs_main. Owner: the
 *  payee rules note them, the collateral check reads them, the tests between cases clear them. */
extern CRefusedBranches refusedBranches;

#endif // ZELQUENT_MASTERNODE_REFUSEDBRANCHES_H
