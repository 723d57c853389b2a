/*
 * Keeps orphan transactions in two maps that must change together: one by their own hash, one from
 * each parent hash to the orphans spending it. Every removal here goes through EraseOrphanTx,
 * which keeps the two in step.
 */
#include "orphantxs.h"

#include "logging.h"
#include "random.h"
#include "serialize.h"
#include "util.h"
#include "version.h"

#include <algorithm>
#include <limits>

std::map<uint256, COrphanEntry> mapOrphanTxs;
std::map<uint256, std::set<uint256>> mapOrphanTxsByPrev;

bool AddOrphanTx(const CTransaction& tx, NodeId nFromPeer)
{
    const uint256 hash = tx.GetHash();
    if (mapOrphanTxs.count(hash))
        return false;
    const size_t nSize = GetSerializeSize(tx, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    if (nSize > MAX_ORPHAN_TX_SIZE) {
        LogIfCategory("mempool", "ignoring large orphan tx (size: %u, hash: %s)\n", nSize, hash.ToString());
        return false;
    }
    mapOrphanTxs[hash] = COrphanEntry{tx, nFromPeer};
    for (const CTxIn& txin : tx.vin)
        mapOrphanTxsByPrev[txin.prevout.hash].insert(hash);
    LogIfCategory("mempool", "stored orphan tx %s (mapsz %u prevsz %u)\n", hash.ToString(), mapOrphanTxs.size(),
                  mapOrphanTxsByPrev.size());
    return true;
}

void EraseOrphanTx(const uint256& hash)
{
    const auto it = mapOrphanTxs.find(hash);
    if (it == mapOrphanTxs.end())
        return;
    for (const CTxIn& txin : it->second.tx.vin) {
        // Two inputs may spend the same parent. The first then removes the hash and perhaps the
        // whole entry, so the second may find nothing.
        const auto itPrev = mapOrphanTxsByPrev.find(txin.prevout.hash);
        if (itPrev == mapOrphanTxsByPrev.end())
            continue;
        itPrev->second.erase(hash);
        if (itPrev->second.empty())
            mapOrphanTxsByPrev.erase(itPrev);
    }
    // Last, because the loop reads this entry's inputs and the caller's hash may be a reference to
    // its key.
    mapOrphanTxs.erase(it);
}

unsigned int LimitOrphanTxSize(unsigned int nMaxOrphans)
{
    unsigned int nEvicted = 0;
    while (mapOrphanTxs.size() > nMaxOrphans) {
        // Picks the first orphan at or after a random hash, wrapping to the smallest when the hash
        // lies beyond the largest. With 103 orphans and a limit of 100, three rounds run.
        auto it = mapOrphanTxs.lower_bound(GetRandUint256());
        if (it == mapOrphanTxs.end())
            it = mapOrphanTxs.begin();
        EraseOrphanTx(it->first);
        nEvicted++;
    }
    return nEvicted;
}

void RemoveOrphansOfPeer(NodeId id)
{
    int nErased = 0;
    auto it = mapOrphanTxs.begin();
    while (it != mapOrphanTxs.end()) {
        // Step on before erasing: a map erase invalidates only the iterator of the erased element.
        const auto itThis = it++;
        if (itThis->second.nFromPeer == id) {
            EraseOrphanTx(itThis->first);
            nErased++;
        }
    }
    if (nErased > 0)
        LogIfCategory("mempool", "Erased %d orphan tx from peer %d\n", nErased, id);
}

unsigned int MaxOrphanTransactions()
{
    const int64_t nMax = GetArgInt64("-maxorphantx", DEFAULT_MAX_ORPHAN_TRANSACTIONS);
    return static_cast<unsigned int>(std::clamp<int64_t>(nMax, 0, std::numeric_limits<unsigned int>::max()));
}
