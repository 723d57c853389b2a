/*
 * Keeps the persistent half of the block index as key-value records whose keys begin with a
 * one-byte tag. Lookups and writes of single records append an identifier to the tag where the
 * group needs one, while the two scans seek to the first key of their tag and walk forward until
 * the tag changes. The index load turns stored entries back into linked in-memory objects through
 * InsertBlockIndex and stops at the first record that breaks a check.
 */
#include "blocktreedb.h"

#include <map>
#include <memory>
#include <new>
#include <utility>

#include <boost/thread/thread.hpp>

#include "amount.h"
#include "blockfiles.h"
#include "blocktree.h"
#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "logging.h"
#include "pow.h"
#include "util.h"
#include "zerocoin/denominations.h"
#include "zzelq/accumulators.h"

CBlockTreeDB* pblocktree = nullptr;

namespace {

// Each tag is the first byte of keys already on disk, so changing one hides the existing records.
// LevelDB's default bytewise order puts 'b' keys before 'f' keys and 'r' keys before 't' keys,
// which lets a scan stop at the first foreign tag.
const char DB_BLOCK_INDEX = 'b';
const char DB_BLOCK_FILES = 'f';
const char DB_LAST_BLOCK = 'l';
const char DB_REINDEX_FLAG = 'R';
const char DB_FLAG = 'F';
const char DB_TXINDEX = 't';
const char DB_REFUSAL = 'r';

/**
 * Gives a denomination missing from a record the count 0, as a new entry has it; false
 * when a count is negative or the counts are worth more than all the money there can be,
 * which only damage gives and the supply sums would overflow on.
 */
bool ReadZerocoinSupply(std::map<ZerocoinDenomination, int64_t>& mapSupply)
{
    const CAmount nMaxMoney = Params().MaxMoneyOut();
    CAmount nTotal = 0;
    for (ZerocoinDenomination denomination : zerocoinDenomList) {
        // An existing count is left alone and its position returned, so one call covers both
        // cases. The caller's map gains the missing zeros even when a later check returns false.
        const int64_t nCount = mapSupply.insert(std::make_pair(denomination, int64_t(0))).first->second;
        const CAmount nValue = ZerocoinDenominationToAmount(denomination);
        // Dividing the limit instead of multiplying the count avoids overflow on a damaged count.
        // With a limit of 1000 and a value of 50, a count of 20 passes and 21 is refused before
        // any product is formed.
        if (nCount < 0 || nCount > nMaxMoney / nValue)
            return false;
        nTotal += nCount * nValue; // each term at most nMaxMoney, so is the sum before it
        if (nTotal > nMaxMoney)
            return false;
    }
    return true;
}

} // namespace

CBlockTreeDB::CBlockTreeDB(size_t nCacheSize, bool fMemory, bool fWipe)
    : CLevelDBWrapper(GetDataDirectory() / "blocks" / "index", nCacheSize, fMemory, fWipe)
{
    // The block-file bookkeeping is loaded from and flushed to this database: once one is
    // open, unloading the block index resets the bookkeeping with it.
    AddUnloadBlockIndexStep(UnloadBlockFileInfo);
}

bool CBlockTreeDB::WriteBlockIndex(const CDiskBlockIndex& blockindex)
{
    return Write(std::make_pair(DB_BLOCK_INDEX, blockindex.GetBlockHash()), blockindex);
}

bool CBlockTreeDB::WriteBlockFileInfo(int nFile, const CBlockFileInfo& info)
{
    return Write(std::make_pair(DB_BLOCK_FILES, static_cast<int32_t>(nFile)), info);
}

bool CBlockTreeDB::WriteBatchSync(const std::vector<std::pair<int, const CBlockFileInfo*>>& vFileInfo,
                                  int nLastFile, const std::vector<const CBlockIndex*>& vBlockIndex)
{
    CLevelDBBatch batch;
    for (const auto& file : vFileInfo)
        batch.Write(std::make_pair(DB_BLOCK_FILES, static_cast<int32_t>(file.first)), *file.second);
    if (!vFileInfo.empty())
        batch.Write(DB_LAST_BLOCK, static_cast<int32_t>(nLastFile));
    for (const CBlockIndex* pindex : vBlockIndex) {
        // Key and value come from the same record object, so the hash in the key matches the one a
        // load rebuilds from the value.
        const CDiskBlockIndex record(pindex);
        batch.Write(std::make_pair(DB_BLOCK_INDEX, record.GetBlockHash()), record);
    }
    return WriteBatch(batch, true);
}

bool CBlockTreeDB::ReadBlockFileInfo(int nFile, CBlockFileInfo& info) const
{
    return Read(std::make_pair(DB_BLOCK_FILES, static_cast<int32_t>(nFile)), info);
}

bool CBlockTreeDB::WriteLastBlockFile(int nFile)
{
    return Write(DB_LAST_BLOCK, static_cast<int32_t>(nFile));
}

bool CBlockTreeDB::ReadLastBlockFile(int& nFile) const
{
    // The local has the width the writers store, and nFile is assigned only after a successful
    // read, so a missing record leaves it untouched.
    int32_t n = 0;
    if (!Read(DB_LAST_BLOCK, n))
        return false;
    nFile = n;
    return true;
}

bool CBlockTreeDB::WriteReindexing(bool fReindexing)
{
    if (fReindexing)
        return Write(DB_REINDEX_FLAG, '1');
    return Erase(DB_REINDEX_FLAG);
}

bool CBlockTreeDB::ReadReindexing(bool& fReindexing) const
{
    fReindexing = Exists(DB_REINDEX_FLAG);
    return true;
}

bool CBlockTreeDB::WriteFlag(const std::string& name, bool fValue)
{
    return Write(std::make_pair(DB_FLAG, name), fValue ? '1' : '0');
}

bool CBlockTreeDB::ReadFlag(const std::string& name, bool& fValue) const
{
    char ch;
    if (!Read(std::make_pair(DB_FLAG, name), ch))
        return false;
    fValue = ch == '1';
    return true;
}

bool CBlockTreeDB::WriteTxIndex(const std::vector<std::pair<uint256, CDiskTxPos>>& list)
{
    CLevelDBBatch batch;
    for (const auto& entry : list)
        batch.Write(std::make_pair(DB_TXINDEX, entry.first), entry.second);
    return WriteBatch(batch);
}

bool CBlockTreeDB::ReadTxIndex(const uint256& txid, CDiskTxPos& pos) const
{
    return Read(std::make_pair(DB_TXINDEX, txid), pos);
}

bool CBlockTreeDB::WriteRefusal(const uint256& hashBlock, const CRefusalRecord& record)
{
    return Write(std::make_pair(DB_REFUSAL, hashBlock), record);
}

bool CBlockTreeDB::EraseRefusal(const uint256& hashBlock)
{
    return Erase(std::make_pair(DB_REFUSAL, hashBlock));
}

bool CBlockTreeDB::ReadRefusals(std::vector<std::pair<uint256, CRefusalRecord>>& vRecords) const
{
    std::unique_ptr<leveldb::Iterator> pcursor(NewIterator());
    SeekToKey(*pcursor, std::make_pair(DB_REFUSAL, uint256()));
    for (; pcursor->Valid(); pcursor->Next()) {
        CDataStream ssKey = DiskStream(pcursor->key());
        char chType;
        uint256 hashBlock;
        ssKey >> chType;
        if (chType != DB_REFUSAL)
            break;
        ssKey >> hashBlock;
        // Only the value is decoded inside the try block: the hash is already known, so the log
        // can name the block and the scan goes on with the next key.
        try {
            CDataStream ssValue = DiskStream(pcursor->value());
            CRefusalRecord record;
            ssValue >> record;
            vRecords.emplace_back(hashBlock, record);
        } catch (const std::exception& e) {
            // A damaged record only costs the memory of one refusal.
            LogFormatted("%s: refusal record of block %s unreadable: %s\n", "ReadRefusals", hashBlock.ToString(),
                         e.what());
        }
    }
    // A LevelDB iterator becomes invalid both at the end of the data and on a read error, so
    // leaving the loop does not by itself prove that every record was seen.
    return ScanEndedCleanly(*pcursor, "ReadRefusals");
}

// Entries inserted before a failure stay in mapBlockIndex, as nothing here removes them.
bool CBlockTreeDB::LoadBlockIndexGuts()
{
    AssertLockHeld(cs_main);
    std::unique_ptr<leveldb::Iterator> pcursor(NewIterator());
    SeekToKey(*pcursor, std::make_pair(DB_BLOCK_INDEX, uint256()));

    uint256 nPreviousCheckpoint;
    try {
        for (; pcursor->Valid(); pcursor->Next()) {
            // Boost's interruption exception is not derived from std::exception, so it passes the
            // handlers below and ends the load instead of being reported as a bad record.
            boost::this_thread::interruption_point();
            CDataStream ssKey = DiskStream(pcursor->key());
            char chType;
            ssKey >> chType;
            if (chType != DB_BLOCK_INDEX)
                break;

            CDataStream ssValue = DiskStream(pcursor->value());
            CDiskBlockIndex diskindex;
            ssValue >> diskindex;

            CBlockIndex* pindexNew = InsertBlockIndex(diskindex.GetBlockHash());
            // If a child is read first, this creates an empty parent entry; the parent's own
            // record later finds that same object and fills it, so the child's pointer stays
            // correct. A zero hashPrev gives a null pprev.
            pindexNew->pprev = InsertBlockIndex(diskindex.hashPrev);
            pindexNew->nHeight = diskindex.nHeight;
            pindexNew->nFile = diskindex.nFile;
            pindexNew->nDataPos = diskindex.nDataPos;
            pindexNew->nUndoPos = diskindex.nUndoPos;
            pindexNew->nVersion = diskindex.nVersion;
            pindexNew->hashMerkleRoot = diskindex.hashMerkleRoot;
            pindexNew->nTime = diskindex.nTime;
            pindexNew->nBits = diskindex.nBits;
            pindexNew->nNonce = diskindex.nNonce;
            pindexNew->nStatus = diskindex.nStatus;
            pindexNew->nTx = diskindex.nTx;
            pindexNew->nAccumulatorCheckpoint = diskindex.nAccumulatorCheckpoint;
            pindexNew->mapZerocoinSupply = diskindex.mapZerocoinSupply;
            if (!ReadZerocoinSupply(pindexNew->mapZerocoinSupply))
                return LogError("LoadBlockIndex() : zerocoin supply out of range: %s", pindexNew->ToString());
            pindexNew->vMintDenominationsInBlock = diskindex.vMintDenominationsInBlock;
            pindexNew->nMint = diskindex.nMint;
            pindexNew->nMoneySupply = diskindex.nMoneySupply;
            pindexNew->nFlags = diskindex.nFlags;
            pindexNew->nStakeModifier = diskindex.nStakeModifier;
            pindexNew->prevoutStake = diskindex.prevoutStake;
            pindexNew->nStakeTime = diskindex.nStakeTime;
            pindexNew->hashProofOfStake = diskindex.hashProofOfStake;

            // The bound is inclusive, so the block at exactly that height is still checked. The
            // test needs nHeight and nBits, and therefore follows the copying above.
            if (pindexNew->nHeight <= Params().LastProofOfWorkHeight() &&
                !CheckProofOfWork(pindexNew->GetBlockHash(), pindexNew->nBits))
                return LogError("LoadBlockIndex() : CheckProofOfWork failed: %s", pindexNew->ToString());

            // Only a checkpoint that differs from the record visited just before is loaded.
            if (pindexNew->nAccumulatorCheckpoint != uint256() &&
                pindexNew->nAccumulatorCheckpoint != nPreviousCheckpoint) {
                if (pindexNew->nHeight >= Params().ZerocoinV2Height())
                    LoadAccumulatorValuesFromDB(pindexNew->nAccumulatorCheckpoint);
                // Just one checkpoint is remembered: for records carrying A, A, B, A, all high
                // enough, the loads are A, B, A.
                nPreviousCheckpoint = pindexNew->nAccumulatorCheckpoint;
            }
        }
    } catch (const std::bad_alloc&) {
        // Out of memory, or a database that failed (named by the caller): no record is bad.
        throw;
    } catch (const leveldb_error&) {
        // The specific handlers must stand before the std::exception one, which would otherwise
        // catch a memory shortage and turn it into a false result.
        throw;
    } catch (const std::exception& e) {
        return LogError("%s : Deserialize or I/O error - %s", "LoadBlockIndexGuts", e.what());
    }
    return ScanEndedCleanly(*pcursor, "LoadBlockIndexGuts");
}
