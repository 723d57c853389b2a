#ifndef ZELQUENT_TXMEMPOOL_H
#define ZELQUENT_TXMEMPOOL_H

// The memory pool: the loose transactions this node accepted that no block of the active
// chain holds yet. The pool enforces no rule of its own; acceptance (mempoolaccept.h)
// decides what enters, the chain code removes what blocks confirm or invalidate.

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "amount.h"
#include "chainlocks.h"
#include "feerate.h"
#include "poolzerocoinindex.h"
#include "primitives/transaction.h"
#include "sync.h"
#include "uint256.h"
#include "zerocoin/bignum.h"

class CAutoFile;
class CCoins;
class CCoinsViewCache;
class CMempoolTxSource;
class CPolicyEstimator;

/** The relay fee rate the process-wide pool is built with (base units per 1,000 bytes). */
static const CAmount DEFAULT_MIN_RELAY_TX_FEE = 10000;

/** The height the coins of pool transactions carry in pool-aware coins views. */
static const unsigned int MEMPOOL_HEIGHT = 0x7FFFFFFF;

/**
 * One pool entry: a full copy of the transaction and what acceptance learnt about it.
 * nTxSize is the transaction's serialized size; nModSize the size the priority formula
 * divides by (CTransaction::GetModifiedSize). nHeight is the active height at entry.
 */
class CTxMemPoolEntry
{
private:
    CTransaction tx;
    CAmount nFee;
    uint64_t nTxSize;
    uint64_t nModSize;
    int64_t nTime;
    double dPriority;
    unsigned int nHeight;

public:
    CTxMemPoolEntry(const CTransaction& txIn, const CAmount& nFeeIn, int64_t nTimeIn, double dPriorityIn,
                    unsigned int nHeightIn);
    CTxMemPoolEntry();

    const CTransaction& GetTx() const { return tx; }
    // The entry priority grown by value x age since entry, per modified byte. The age is
    // an unsigned 32-bit difference: a height below the entry height gives a huge one.
    double GetPriority(unsigned int currentHeight) const;
    CAmount GetFee() const { return nFee; }
    size_t GetTxSize() const { return static_cast<size_t>(nTxSize); }
    int64_t GetTime() const { return nTime; }
    unsigned int GetHeight() const { return nHeight; }
};

/** Which pool transaction spends an outpoint: the entry's own copy and the input index. */
struct CSpendingInput {
    const CTransaction* ptx;
    uint32_t n;

    CSpendingInput() : ptx(nullptr), n(0) {}
    CSpendingInput(const CTransaction* ptxIn, uint32_t nIn) : ptx(ptxIn), n(nIn) {}
};

/**
 * The pool. Every operation takes cs for its whole run (the lock is recursive, so the
 * removals call one another); callers that also hold cs_main take cs_main first.
 *
 * Invariants (verified by Check when fCheckPool is on):
 * - every mapNextTx value points at the transaction copy held by a mapTx entry, names a
 *   valid input of it, and its key is that input's previous outpoint; the pointers stay
 *   valid because a map entry never moves while it is in the map;
 * - every input of a pool transaction without zerocoin-spend inputs has its mapNextTx
 *   entry; zerocoin-spend transactions have none (their serials are judged elsewhere);
 * - totalTxSize is the sum of the entries' nTxSize;
 * - every holder in serials is a mapTx entry spending that zerocoin serial, every holder
 *   in mints one with a mint output of that coin value; each serial and each coin value
 *   has at most one holder in the pool.
 * Iteration follows txid order (mapTx) and outpoint order (mapNextTx).
 *
 * mapDeltas holds prioritisation (priority delta, fee delta) per txid, whether or not
 * the transaction is in the pool; only a connected block containing it clears it.
 */
class CTxMemPool
{
private:
    // Written by start-up, read by every thread that runs Check.
    std::atomic<bool> fCheckPool;
    // A copy of the relay rate fixed at construction; -minrelaytxfee does not reach it.
    const CFeeRate minRelayFeeRate;

public:
    /** Taken after cs_main where both are needed (doc/lockorder.md). */
    mutable CCriticalSection cs ACQUIRED_AFTER(cs_main);

private:
    unsigned int nTransactionsUpdated GUARDED_BY(cs);
    std::unique_ptr<CPolicyEstimator> pEstimator GUARDED_BY(cs);
    uint64_t totalTxSize GUARDED_BY(cs);

public:
    std::map<uint256, CTxMemPoolEntry> mapTx GUARDED_BY(cs);
    std::map<COutPoint, CSpendingInput> mapNextTx GUARDED_BY(cs);
    std::map<uint256, std::pair<double, CAmount>> mapDeltas GUARDED_BY(cs);

private:
    // The zerocoin serials pool transactions spend, and the coin values they mint.
    CPoolZerocoinIndex serials GUARDED_BY(cs);
    CPoolZerocoinIndex mints GUARDED_BY(cs);
    // Removes (into removed) the pool transactions holding one of the values.
    void RemoveHolders(const CPoolZerocoinIndex& index, const std::vector<CBigNum>& vValues,
                       std::list<CTransaction>& removed) EXCLUSIVE_LOCKS_REQUIRED(cs);

public:

    explicit CTxMemPool(const CFeeRate& minRelayFee);
    ~CTxMemPool();
    CTxMemPool(const CTxMemPool&) = delete;
    CTxMemPool& operator=(const CTxMemPool&) = delete;

    void SetCheckPool(bool fCheck) { fCheckPool = fCheck; }

    // Stores a copy of the entry under hash, which must not be present yet, with the
    // zerocoin serials it spends and the coin values it mints. Always true.
    bool AddUnchecked(const uint256& hash, const CTxMemPoolEntry& entry,
                      const std::vector<CBigNum>& vSerials = std::vector<CBigNum>(),
                      const std::vector<CBigNum>& vMints = std::vector<CBigNum>());
    // The pool transaction spending the serial, or minting the coin value; false when
    // none does.
    bool LookupSerial(const CBigNum& bnSerial, uint256& hashTx) const;
    bool LookupMint(const CBigNum& bnValue, uint256& hashTx) const;
    // Removes (into removed) the pool transactions that spend one of the serials, or
    // mint one of the coin values: a connected block holds them.
    void RemoveSerials(const std::vector<CBigNum>& vSerials, std::list<CTransaction>& removed);
    void RemoveMints(const std::vector<CBigNum>& vMints, std::list<CTransaction>& removed);
    // Removes tx and, when fRecursive, every pool transaction that spends its outputs,
    // breadth-first (parents before children, each once), appending them to removed.
    // With fRecursive the descendants go even when tx itself is not in the pool.
    void Remove(const CTransaction& tx, std::list<CTransaction>& removed, bool fRecursive = false);
    // Removes, with their descendants, the pool transactions that spend an input of tx.
    void RemoveConflicts(const CTransaction& tx, std::list<CTransaction>& removed);
    // After a block is connected: feeds the estimator with the entries the block
    // confirmed, then removes the block's transactions (not their pool children), their
    // conflicts (into conflicts) and their prioritisation.
    void RemoveForBlock(const std::vector<CTransaction>& vtx, unsigned int nBlockHeight,
                        std::list<CTransaction>& conflicts);
    // After a block is disconnected: removes, with their descendants, the transactions
    // that spend a coin missing from pcoins or an immature coinbase or coinstake output
    // at nMemPoolHeight, into removed.
    void RemoveCoinbaseSpends(const CCoinsViewCache* pcoins, unsigned int nMemPoolHeight,
                              std::list<CTransaction>& removed);
    // Empties the transactions; prioritisation and the estimator stay.
    void Clear();
    // The pool as built: no transactions, no prioritisation, a new estimator, the check
    // off (the tests between cases).
    void Reset();
    // Verifies the invariants and that every transaction connects to pcoins plus the
    // pool; does nothing (takes no lock) unless fCheckPool is on. A broken invariant
    // stops the process.
    void Check(const CCoinsViewCache* pcoins) const EXCLUSIVE_LOCKS_REQUIRED(cs_main);

    bool Exists(const uint256& hash) const;
    bool Lookup(const uint256& hash, CTransaction& result) const;
    // The pool's transaction with this id in place, or null; the caller holds cs for as
    // long as it reads it.
    const CTransaction* Find(const uint256& hash) const EXCLUSIVE_LOCKS_REQUIRED(cs);
    void QueryHashes(std::vector<uint256>& vtxid) const;
    void GetTransactions(std::set<uint256>& setTxid) const;
    // Spends, in coins, the outputs of txid that pool transactions spend.
    void PruneSpent(const uint256& hash, CCoins& coins) const;

    unsigned int GetTransactionsUpdated() const;
    void AddTransactionsUpdated(unsigned int n);
    unsigned long Size() const;
    uint64_t GetTotalTxSize() const;

    CFeeRate EstimateFee(int nBlocks) const;
    double EstimatePriority(int nBlocks) const;
    // fee_estimates.dat: int32 version needed to read (120000), int32 writer's client
    // version, then the estimator. Both log and return false on a file fault.
    bool WriteFeeEstimates(CAutoFile& fileout) const;
    bool ReadFeeEstimates(CAutoFile& filein);

    // Prioritisation: adds the deltas recorded for hash to the caller's values.
    void PrioritiseTransaction(const uint256& hash, const std::string& strHash, double dPriorityDelta,
                               const CAmount& nFeeDelta);
    void ApplyDeltas(const uint256& hash, double& dPriorityDelta, CAmount& nFeeDelta) const;
    void ClearPrioritisation(const uint256& hash);
};

/**
 * The process-wide pool. Built before main (empty, check off, with the default relay
 * rate of 10,000 base units per 1,000 bytes), guarded by its own lock mempool.cs; start-up
 * sets the check switch and reads the fee estimates, shutdown writes them; lives until
 * process exit. The tests between cases reset it (Reset).
 */
extern CTxMemPool mempool;

/** Makes UnloadBlockIndex empty the process-wide pool as well. Owner: start-up, once. */
void AddMemPoolUnloadStep();

/** The process-wide pool as transaction lookups (GetTransaction) see it; start-up
 *  installs it (SetMempoolTxSource, blockrecords.h). Lives until process exit. */
CMempoolTxSource& ProcessMemPoolTxSource();

#endif // ZELQUENT_TXMEMPOOL_H
