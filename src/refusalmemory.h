#ifndef ZELQUENT_REFUSALMEMORY_H
#define ZELQUENT_REFUSALMEMORY_H

// The memory of blocks this node refused and does not judge again at every announcement:
// what it holds of each and how it stays bounded. The rules of each reason (when a refusal
// stands, when it is judged again) belong to its users (blockrefusals.h, payeerefusals.h).
//
// Invariant: each entry sits in exactly one pool, the one PoolOf its refusal names, in the
// order it entered the pool; a pool never holds more than its bound. mapVariants names, for
// a maker, a judged view refusal of one of its blocks, and goes with that entry. Insertions,
// lookups and removals cost a logarithm of the size: nothing walks the memory but the
// recheck.

#include "amount.h"
#include "peernetwork.h"
#include "primitives/transaction.h"
#include "uint256.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <vector>

/** Why a block was refused. */
enum class BlockRefusal : uint8_t {
    /** It lacks the masternode or budget payee this node's view elects. */
    PAYEE,
    /** When connected it created more than its value by what only a budget could pay. */
    VALUE,
    /** It forks off the active chain at or beyond the reorganisation limit. */
    DEEP_FORK,
    /** A proof of stake on a side branch that reaches the reorganisation limit. */
    LONG_BRANCH,
};

/** Whether the refusal rests on the budget and masternode view (judged again when it
 *  changes), rather than on the chain alone (lasting). */
bool DependsOnPayeeView(BlockRefusal reason);

/** A block refused when connected for creating more than its value: what it was allowed to
 *  create and what it created, as the value check was asked. */
struct CRefusedValue {
    CAmount nExpected;
    CAmount nMinted;
};

/**
 * Where a block comes from as far as its variants go: the output it stakes, or, for proof
 * of work, the peer that sent it and its height (a null stake). A maker can vary a block at
 * will (another coinbase output, another time, another parent); its signature or its work
 * binds it to the stake, not to one block.
 */
struct CBlockVariantKey {
    COutPoint stake;
    NodeId idSender = -1;
    int nHeight = 0;

    friend bool operator<(const CBlockVariantKey& a, const CBlockVariantKey& b);
};

/** What the memory holds of a refused block. */
struct CRefusedBlock {
    BlockRefusal reason = BlockRefusal::PAYEE;
    /** The block passed every check before the refusing one; false for a block remembered
     *  for the refused block it builds on, or as a variant of one, which any peer can make
     *  for nothing. */
    bool fChecked = false;
    /** The payee view the refusal was last made under (reasons that depend on it). */
    uint64_t nView = 0;
    /** The peers that sent or announced it, oldest first. */
    std::vector<NodeId> vSources;
    /** For a refusal of its value: the amounts the value check is asked again with. */
    std::optional<CRefusedValue> value;
    /** For a judged refusal of a block from a peer: its maker; one variant per maker is
     *  judged and stored. */
    std::optional<CBlockVariantKey> variant;
    /** For an unchecked block: the judged refusal it rests on (the refused block it builds
     *  on, or of which it is a variant). */
    uint256 hashRoot;
    /** The place in the order of first refusals: a parent comes before the blocks on it. */
    uint64_t nOrder = 0;
};

/** Most peers kept per refused block: those that sent or announced it last. */
static const size_t MAX_REFUSAL_SOURCES = 4;

/**
 * Refused blocks by hash, in three pools bounded on their own, each dropping its oldest
 * entry when a new one would overfill it: judged refusals that rest on the payee view,
 * judged lasting refusals, and unchecked entries. Blocks made for nothing thus never push
 * out a refusal of a block that passed every other check. Takes no lock.
 */
class CRefusalMemory
{
public:
    enum Pool { JUDGED_VIEW, JUDGED_LASTING, UNCHECKED, POOL_COUNT };
    static Pool PoolOf(const CRefusedBlock& refusal);

    /** nMaxPerPool: the bound of each pool (at least 1). */
    explicit CRefusalMemory(size_t nMaxPerPool);

    const CRefusedBlock* Find(const uint256& hashBlock) const;
    CRefusedBlock* Find(const uint256& hashBlock);

    /**
     * Remembers the block as refused, numbered after every entry before it. A block
     * already remembered keeps its place and order; its entry takes the new reason, view
     * and amounts (the sources stay), and moves to the judged pools when it is judged now.
     * The entry that leaves a full pool to make room is handed to evicted (else it is
     * reset). Returns the entry.
     */
    CRefusedBlock& Remember(const uint256& hashBlock, const CRefusedBlock& refusal,
                            std::optional<std::pair<uint256, CRefusedBlock>>& evicted);

    /** The peer sent or announced the block: it becomes its newest source. */
    void AddSource(const uint256& hashBlock, NodeId idPeer);

    void Forget(const uint256& hashBlock);

    /** The judged view refusal remembered for the maker, if any. */
    const uint256* FindVariant(const CBlockVariantKey& key) const;

    /** Every entry of the pool, in the order it entered (oldest first). */
    std::vector<uint256> PoolEntries(Pool pool) const;

    size_t size() const { return mapEntries.size(); }
    bool empty() const { return mapEntries.empty(); }
    size_t PoolSize(Pool pool) const { return lists[pool].size(); }
    void clear();

private:
    struct Entry {
        CRefusedBlock refusal;
        std::list<uint256>::iterator itPool;
    };

    void UnindexVariant(std::map<uint256, Entry>::iterator it);
    void IndexVariant(std::map<uint256, Entry>::iterator it);
    void Erase(std::map<uint256, Entry>::iterator it);

    const size_t nMaxPerPool;
    uint64_t nNextOrder = 0;
    std::map<uint256, Entry> mapEntries;
    std::list<uint256> lists[POOL_COUNT];
    std::map<CBlockVariantKey, uint256> mapVariants;
};

#endif // ZELQUENT_REFUSALMEMORY_H
