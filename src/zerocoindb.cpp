/*
 * Keeps the zerocoin records in LevelDB under keys that pair a one-byte record type with either
 * the hash of a big number or a 32-bit checksum. Callers that hold the number itself go through
 * ZerocoinValueHash, so writes, reads and erasures agree on one key; callers that already hold the
 * hash skip that step. Mints and spends are written in batches and can be wiped by type with a key
 * scan, while accumulator values are written one at a time.
 */
#include "zerocoindb.h"

#include <memory>
#include <set>

#include <boost/thread/thread.hpp>

#include "hashwriter.h"
#include "logging.h"
#include "util.h"

CZerocoinDB* zerocoinDB = nullptr;

namespace {

// The type byte leads the key, so the records of one type lie together in key order, which
// WipeCoins relies on. Changing a letter would leave the records already on disk out of reach.
const char DB_MINT = 'm';
const char DB_SPEND = 's';
const char DB_ACCUMULATOR = '2';

bool WriteValueBatch(CZerocoinDB& db, char chType, const std::vector<std::pair<CBigNum, uint256>>& vInfo)
{
    CLevelDBBatch batch;
    // A number that occurs twice in vInfo gives the same key twice; the batch applies its writes
    // in order, so the later transaction id stays.
    for (const auto& info : vInfo)
        batch.Write(std::make_pair(chType, ZerocoinValueHash(info.first)), info.second);
    const unsigned int nCount = static_cast<unsigned int>(vInfo.size());
    if (chType == DB_MINT)
        LogIfCategory("zero", "Writing %u coin mints to db.\n", nCount);
    else
        LogIfCategory("zero", "Writing %u coin spends to db.\n", nCount);
    // Most blocks have neither: a synced empty batch would cost a disk sync and store nothing.
    if (vInfo.empty()) return true;
    return db.WriteBatch(batch, true);
}

} // namespace

// The result is part of the keys on disk: if a change here altered the bytes being hashed,
// existing records would no longer be found.
uint256 ZerocoinValueHash(const CBigNum& bn)
{
    CHashWriter ss(SER_TYPE_HASH, 0);
    ss << bn;
    return ss.GetHash();
}

CZerocoinDB::CZerocoinDB(size_t nCacheSize, bool fMemory, bool fWipe)
    : CLevelDBWrapper(GetDataDirectory() / "zerocoin", nCacheSize, fMemory, fWipe)
{
}

bool CZerocoinDB::WriteCoinMintBatch(const std::vector<std::pair<CBigNum, uint256>>& mintInfo)
{
    return WriteValueBatch(*this, DB_MINT, mintInfo);
}

bool CZerocoinDB::ReadCoinMint(const uint256& hashPubcoin, uint256& txHash) const
{
    return Read(std::make_pair(DB_MINT, hashPubcoin), txHash);
}

bool CZerocoinDB::ReadCoinMintByPubcoin(const CBigNum& bnPubcoin, uint256& txHash) const
{
    return ReadCoinMint(ZerocoinValueHash(bnPubcoin), txHash);
}

bool CZerocoinDB::EraseCoinMint(const CBigNum& bnPubcoin)
{
    return Erase(std::make_pair(DB_MINT, ZerocoinValueHash(bnPubcoin)));
}

bool CZerocoinDB::WriteCoinSpendBatch(const std::vector<std::pair<CBigNum, uint256>>& spendInfo)
{
    return WriteValueBatch(*this, DB_SPEND, spendInfo);
}

bool CZerocoinDB::ReadCoinSpend(const uint256& hashSerial, uint256& txHash) const
{
    return Read(std::make_pair(DB_SPEND, hashSerial), txHash);
}

bool CZerocoinDB::ReadCoinSpendBySerial(const CBigNum& bnSerial, uint256& txHash) const
{
    return ReadCoinSpend(ZerocoinValueHash(bnSerial), txHash);
}

bool CZerocoinDB::EraseCoinSpend(const CBigNum& bnSerial)
{
    return Erase(std::make_pair(DB_SPEND, ZerocoinValueHash(bnSerial)));
}

bool CZerocoinDB::WriteAccumulatorValue(uint32_t nChecksum, const CBigNum& bnValue)
{
    LogIfCategory("zero", "%s : checksum:%d val:%s\n", "WriteAccumulatorValue", nChecksum, bnValue.GetHex());
    return Write(std::make_pair(DB_ACCUMULATOR, nChecksum), bnValue);
}

bool CZerocoinDB::ReadAccumulatorValue(uint32_t nChecksum, CBigNum& bnValue) const
{
    // The record was written as a CBigNum, whose stored form is a byte vector with its length, so
    // it can be read back as a plain vector. The local vector keeps a failed read away from
    // bnValue.
    std::vector<unsigned char> vch;
    if (!Read(std::make_pair(DB_ACCUMULATOR, nChecksum), vch))
        return false;
    bnValue.SetByteVector(vch);
    return true;
}

bool CZerocoinDB::EraseAccumulatorValue(uint32_t nChecksum)
{
    LogIfCategory("zero", "%s : checksum:%d\n", "EraseAccumulatorValue", nChecksum);
    return Erase(std::make_pair(DB_ACCUMULATOR, nChecksum));
}

bool CZerocoinDB::WipeCoins(const std::string& strType)
{
    if (strType != "spends" && strType != "mints")
        return LogError("%s: did not recognize type %s", "WipeCoins", strType);
    const char chType = strType == "spends" ? DB_SPEND : DB_MINT;

    std::unique_ptr<leveldb::Iterator> pcursor(NewIterator());
    SeekToKey(*pcursor, std::make_pair(chType, uint256()));

    std::set<uint256> setDelete;
    try {
        for (; pcursor->Valid(); pcursor->Next()) {
            // An interruption leaves the function here: boost::thread_interrupted does not derive
            // from std::exception, so the catch below does not turn it into false. Nothing has
            // been erased at this point.
            boost::this_thread::interruption_point();
            CDataStream ssKey = DiskStream(pcursor->key());
            char chKeyType;
            ssKey >> chKeyType;
            // Keys come in sorted order, so the first key of another type ends the range: a wipe
            // of the mints stops at the first 's' key, if not before.
            if (chKeyType != chType)
                break;
            uint256 hash;
            ssKey >> hash;
            setDelete.insert(hash);
        }
    } catch (const std::exception& e) {
        return LogError("%s : Deserialize or I/O error - %s", "WipeCoins", e.what());
    }
    // An iterator also becomes invalid on a read error, so the end of the loop alone does not
    // prove that every key was seen. The erasures wait for this check.
    if (!ScanEndedCleanly(*pcursor, "WipeCoins"))
        return false;

    for (const uint256& hash : setDelete)
        Erase(std::make_pair(chType, hash));
    return true;
}
