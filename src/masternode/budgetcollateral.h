#ifndef ZELQUENT_MASTERNODE_BUDGETCOLLATERAL_H
#define ZELQUENT_MASTERNODE_BUDGETCOLLATERAL_H

// The fee (collateral) transaction that puts a proposal or a finalized budget before the
// network: an output of OP_RETURN, push(32) and the object's hash (stored byte order)
// holding at least the fee, every other output pay-to-public-key-hash or OP_RETURN, lock
// time 0, and the network's fee confirmations.

#include "amount.h"
#include "chainlocks.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "uint256.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class CBlockIndex;

/** Least value of the committing output of a proposal's and of a finalized budget's fee. */
static constexpr CAmount PROPOSAL_FEE_TX = 50 * COIN;
static constexpr CAmount BUDGET_FEE_TX = 5 * COIN;

/**
 * Where the collateral check finds fee transactions. The installed default asks the
 * memory pool, the transaction index and the block files (slow lookup allowed) and the
 * instant locks; tests install a fake.
 */
class CBudgetCollateralSource
{
public:
    virtual ~CBudgetCollateralSource() = default;
    /** The transaction and the hash of its block (zero when unconfirmed). */
    virtual bool GetTransaction(const uint256& hash, CTransaction& tx, uint256& hashBlock) = 0;
    virtual int GetTransactionLockDepth(const uint256& hash) = 0;
};
CBudgetCollateralSource& GetBudgetCollateralSource();
/** Null reinstalls the default. */
void SetBudgetCollateralSource(CBudgetCollateralSource* pSource);

/** OP_RETURN, push(32), the hash's 32 bytes. */
CScript BudgetCommitmentScript(const uint256& nExpectedHash);

/** The instant-lock depth of the fee transaction plus the depth of its block (nBlockHash,
 *  zero when unconfirmed) on the active chain; nTime becomes that block's time. */
int CollateralConfirmations(const uint256& nTxCollateralHash, const uint256& nBlockHash, int64_t& nTime)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * The fee transactions as a block whose parent is pindexPrev sees them: a fee counts when its
 * confirmations on that block's own branch (the instant-lock depth plus the depth of its block
 * below the parent, as the collateral check counts them on the active chain) reach the
 * network's fee confirmations. A fee transaction this node cannot find, or a branch whose
 * blocks it cannot read, leaves the fee counting: the collateral check admitted it. A fee found
 * only in the side blocks of a refused block's branch (refusedbranches.h) counts on that branch
 * alone.
 * For a block on the active tip this is the collateral check's own count. Lives for one
 * check, under cs_main; the side branch is read once, when a fee is first asked about.
 */
class CBranchCollateral
{
public:
    explicit CBranchCollateral(const CBlockIndex* pindexPrevIn) : pindexPrev(pindexPrevIn) {}
    bool Counts(const uint256& nTxCollateralHash) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** A fee in one of the branch's own blocks off the active chain: its confirmations as Counts
     *  counts them, and with ptx the transaction; none for a fee anywhere else, or while the
     *  branch cannot be read. */
    std::optional<int> SideConfirmations(const uint256& nTxCollateralHash, CTransaction* ptx = nullptr)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main);

private:
    const CBlockIndex* pindexPrev;
    bool fBranchRead = false;
    /** The branch's highest entry on the active chain; null while the side blocks below
     *  pindexPrev could not all be read. */
    const CBlockIndex* pindexFork = nullptr;
    /** Transactions of the side blocks -> the height of their block. */
    std::map<uint256, int> mapSideHeights;
    std::map<uint256, bool> mapCounts;

    void ReadBranch() EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    bool Confirmed(const uint256& nTxCollateralHash) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** The instant-lock depth plus the depth below the block of a fee at nHeightFee (-1: in no
     *  block of the branch). */
    int ConfirmationsAt(const uint256& nTxCollateralHash, int nHeightFee) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
};

/** What the collateral check found: a fee that may still come (not found, or found and
 *  committing but confirmed too few times) is not refused for good. */
enum class BudgetCollateralStatus {
    Valid,
    NotFound,
    Unconfirmed,
    Invalid,
};

/**
 * Whether nTxCollateralHash names a fee transaction committing to nExpectedHash with
 * enough confirmations (the finalized-budget fee when fBudgetFinalization, else the
 * proposal fee). nTime becomes the fee block's time once that block is on the active
 * chain; nConf the confirmations counted (the instant-lock depth plus the block depth).
 * Failures set strError, except a transaction without outputs or with a lock time. A fee the
 * active chain confirms too few times (or not at all) counts when a branch kept in
 * refusedBranches confirms it enough in its own blocks; a fee found nowhere else is read from
 * those blocks.
 */
BudgetCollateralStatus CheckBudgetCollateral(const uint256& nTxCollateralHash, const uint256& nExpectedHash,
                                             std::string& strError, int64_t& nTime, int& nConf,
                                             bool fBudgetFinalization) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** CheckBudgetCollateral found a valid fee. */
bool IsBudgetCollateralValid(const uint256& nTxCollateralHash, const uint256& nExpectedHash, std::string& strError,
                             int64_t& nTime, int& nConf, bool fBudgetFinalization) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_MASTERNODE_BUDGETCOLLATERAL_H
