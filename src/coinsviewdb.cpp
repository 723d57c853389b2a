/*
 * Stores the unspent-output records and the best-block hash in one LevelDB database. Lookups build
 * a key from a prefix byte and the txid and read the database directly, with no cache in this
 * class. BatchWrite takes a cache's entries and commits the changed ones together with the new
 * best block. GetStats walks the whole database, totals the figures and hashes the set.
 */
#include "coinsviewdb.h"

#include <memory>
#include <utility>

#include <boost/thread/thread.hpp>

#include "chain.h"
#include "chainstate.h"
#include "hashwriter.h"
#include "logging.h"
#include "shutdown.h"
#include "util.h"
#include "version.h"

namespace {

// 'B' sorts before 'c', so a full scan meets the best-block record too and has to tell records
// apart by this byte.
const char DB_COINS = 'c';
const char DB_BEST_BLOCK = 'B';

} // namespace

CCoinsViewDB::CCoinsViewDB(size_t nCacheSize, bool fMemory, bool fWipe)
    : db(GetDataDirectory() / "chainstate", nCacheSize, fMemory, fWipe)
{
}

bool CCoinsViewDB::GetCoins(const uint256& txid, CCoins& coins) const
{
    return db.Read(std::make_pair(DB_COINS, txid), coins);
}

// Tests only that the key exists. That is enough because BatchWrite erases pruned records instead
// of storing them.
bool CCoinsViewDB::HaveCoins(const uint256& txid) const
{
    return db.Exists(std::make_pair(DB_COINS, txid));
}

uint256 CCoinsViewDB::GetBestBlock() const
{
    uint256 hashBestChain;
    if (!db.Read(DB_BEST_BLOCK, hashBestChain))
        return uint256();
    return hashBestChain;
}

bool CCoinsViewDB::BatchWrite(CCoinsMap& mapCoins, const uint256& hashBlock)
{
    CLevelDBBatch batch;
    unsigned int nChanged = 0;
    unsigned int nCount = 0;
    // Erasing invalidates the erased iterator, so the loop advances either by erase's result or by
    // ++it.
    for (CCoinsMap::iterator it = mapCoins.begin(); it != mapCoins.end();) {
        nCount++;
        if (!(it->second.flags & CCoinsCacheEntry::DIRTY)) {
            // Unchanged: the database already holds what the entry says.
            it = mapCoins.erase(it);
            continue;
        }
        if (it->second.coins.IsPruned())
            batch.Erase(std::make_pair(DB_COINS, it->first));
        else
            batch.Write(std::make_pair(DB_COINS, it->first), it->second.coins);
        nChanged++;
        ++it;
    }
    // A zero hash names no block, and the stored best block then stays as it was.
    if (hashBlock != uint256())
        batch.Write(DB_BEST_BLOCK, hashBlock);

    LogIfCategory("coindb", "Committing %u changed transactions (out of %u) to coin database...\n", nChanged, nCount);
    // The changed entries leave the map only once they are committed: a failed commit
    // throws and leaves them with the cache above, whose next flush writes them again
    // instead of a coin set that lacks them.
    const bool fOk = db.WriteBatch(batch);
    mapCoins.clear();
    return fOk;
}

bool CCoinsViewDB::GetStats(CCoinsStats& stats) const
{
    stats = CCoinsStats();
    std::unique_ptr<leveldb::Iterator> pcursor(db.NewIterator());
    pcursor->SeekToFirst();

    // The digest depends on the exact field order and encodings below; changing either gives
    // another hash for the same coins.
    CHashWriter ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    stats.hashBlock = GetBestBlock();
    ss << stats.hashBlock;
    CAmount nTotalAmount = 0;
    try {
        for (; pcursor->Valid(); pcursor->Next()) {
            // An interruption throws boost::thread_interrupted, which is not a std::exception, so
            // it passes the catch below and leaves the function.
            boost::this_thread::interruption_point();
            // The walk can take minutes on a large set; a shutdown must not wait for it.
            if (ShutdownRequested())
                return LogError("%s : stopped, shutdown requested", "GetStats");
            CDataStream ssKey = DiskStream(pcursor->key());
            char chType;
            ssKey >> chType;
            if (chType != DB_COINS)
                continue;
            // The slice is valid only until the iterator moves, so its size must be used before
            // Next.
            const leveldb::Slice slValue = pcursor->value();
            CDataStream ssValue = DiskStream(slValue);
            CCoins coins;
            ssValue >> coins;
            uint256 txhash;
            // The prefix byte is already consumed, so what remains of the key is the txid.
            ssKey >> txhash;
            ss << txhash;
            ss << VARINT(coins.nVersion);
            ss << (coins.fCoinBase ? 'c' : 'n');
            ss << VARINT(coins.nHeight);
            stats.nTransactions++;
            for (unsigned int i = 0; i < coins.vout.size(); i++) {
                const CTxOut& out = coins.vout[i];
                if (out.IsNull())
                    continue;
                stats.nTransactionOutputs++;
                // The index is written plus one so that zero can end the list: live outputs 0 and
                // 2 are hashed with 1 and 3, then 0.
                ss << VARINT(i + 1);
                ss << out;
                nTotalAmount += out.nValue;
            }
            stats.nSerializedSize += 32 + slValue.size();
            ss << VARINT(0u);
        }
    } catch (const std::exception& e) {
        return LogError("%s : Deserialize or I/O error - %s", "GetStats", e.what());
    }
    // Valid also turns false on a read error, so the loop's end alone does not prove that the
    // whole set was seen.
    if (!ScanEndedCleanly(*pcursor, "GetStats"))
        return false;
    {
        // -1 when the best block is not in the index (the callers never ask then).
        LOCK(cs_main);
        // The lock is taken only for this lookup and is not held during the long walk.
        const CBlockIndex* pindex = LookupBlockIndex(stats.hashBlock);
        stats.nHeight = pindex != nullptr ? pindex->nHeight : -1;
    }
    stats.hashSerialized = ss.GetHash();
    stats.nTotalAmount = nTotalAmount;
    return true;
}
