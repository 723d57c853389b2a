#include "coinsviewdb.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blocktree.h"
#include "chain.h"
#include "hash.h"
#include "test/failingenv.h"
#include "test/util/outputcapture.h"
#include "test/util/storagesetup.h"
#include "utilstrencodings.h"
#include "chainlocks.h"

namespace {

// Exposes the database below the view, for looking at what landed on disk.
class CCoinsViewDBProbe : public CCoinsViewDB
{
public:
    using CCoinsViewDB::CCoinsViewDB;
    CLevelDBWrapper& Db() { return db; }

    // Every stored record as (key, value) bytes, in key order.
    std::vector<std::pair<std::string, std::string>> Records()
    {
        std::vector<std::pair<std::string, std::string>> v;
        std::unique_ptr<leveldb::Iterator> it(db.NewIterator());
        for (it->SeekToFirst(); it->Valid(); it->Next())
            v.emplace_back(it->key().ToString(), it->value().ToString());
        EXPECT_TRUE(it->status().ok());
        return v;
    }
};

uint256 Id(uint64_t n)
{
    CDataStream ss(SER_TYPE_DISK, 0);
    ss << n;
    return Hash(ss.begin(), ss.end());
}

CScript ScriptOf(const std::string& strHex)
{
    const std::vector<unsigned char> v = HexToBytes(strHex);
    return CScript(v.begin(), v.end());
}

const std::string strGx = "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
const std::string strGy = "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8";

// Output scripts of every stored shape: the four special forms (both parities of an
// uncompressed key) and scripts stored as they are.
std::vector<CScript> SampleScripts()
{
    return {
        ScriptOf("76a914" + std::string(40, 'a') + "88ac"),               // pay to key id
        ScriptOf("a914" + std::string(40, 'b') + "87"),                   // pay to script id
        ScriptOf("2102" + strGx + "ac"),                                  // compressed key
        ScriptOf("2103" + strGx + "ac"),                                  // compressed key, odd
        ScriptOf("4104" + strGx + strGy + "ac"),                          // uncompressed key, y even
        ScriptOf("51"),                                                   // OP_TRUE
        ScriptOf(""),                                                     // empty
        ScriptOf("6a" + std::string(300, 'c')),                           // long, length VarInt 2 bytes
    };
}

CAmount SampleAmount(uint64_t n)
{
    static const CAmount amounts[] = {0, 1, 100000000, 1234567890123, 50000, 2100000000000000, 999, 70};
    return amounts[n % (sizeof(amounts) / sizeof(amounts[0]))];
}

// A record with n outputs, some of them spent, flags and height varied by seed.
CCoins SampleCoins(uint64_t nSeed, size_t nOutputs)
{
    const std::vector<CScript> scripts = SampleScripts();
    CCoins coins;
    coins.fCoinBase = nSeed % 3 == 0;
    coins.fCoinStake = nSeed % 5 == 1;
    coins.nVersion = static_cast<int>(nSeed % 4) + 1;
    coins.nHeight = static_cast<int>(nSeed * 7919 % 3000000);
    for (size_t i = 0; i < nOutputs; ++i)
        coins.vout.push_back(CTxOut(SampleAmount(nSeed + i), scripts[(nSeed + i) % scripts.size()]));
    for (size_t i = 0; i < nOutputs; ++i)
        if ((nSeed + i) % 4 == 3)
            coins.vout[i].SetNull();
    coins.Cleanup();
    if (coins.IsPruned())
        coins.vout.assign(1, CTxOut(5, scripts[0]));
    return coins;
}

void AddEntry(CCoinsMap& map, const uint256& txid, const CCoins& coins, unsigned char flags)
{
    CCoinsCacheEntry& entry = map[txid];
    entry.coins = coins;
    entry.flags = flags;
}

class CoinsViewDBTest : public StorageTest
{
};

TEST_F(CoinsViewDBTest, FreshDatabaseIsEmpty)
{
    CCoinsViewDB view(1 << 20);
    EXPECT_EQ(view.GetBestBlock(), uint256());
    CCoins coins;
    EXPECT_FALSE(view.GetCoins(Id(1), coins));
    EXPECT_FALSE(view.HaveCoins(Id(1)));
    EXPECT_TRUE(boost::filesystem::is_directory(NetDir() / "chainstate"));
}

TEST_F(CoinsViewDBTest, BatchWriteLandsOnlyDirtyEntries)
{
    CCoinsViewDBProbe view(1 << 20);
    const uint256 hashFirst = Id(1000);
    {
        CCoinsMap map;
        AddEntry(map, Id(1), SampleCoins(1, 3), CCoinsCacheEntry::DIRTY);
        AddEntry(map, Id(2), SampleCoins(2, 3), CCoinsCacheEntry::DIRTY);
        ASSERT_TRUE(view.BatchWrite(map, hashFirst));
        EXPECT_TRUE(map.empty());
    }
    ASSERT_TRUE(view.HaveCoins(Id(2)));

    CCoinsMap map;
    AddEntry(map, Id(3), SampleCoins(3, 2), CCoinsCacheEntry::DIRTY | CCoinsCacheEntry::FRESH); // new
    AddEntry(map, Id(4), SampleCoins(4, 2), 0);                                                 // only read
    AddEntry(map, Id(5), SampleCoins(5, 2), CCoinsCacheEntry::FRESH);                           // not changed
    AddEntry(map, Id(2), CCoins(), CCoinsCacheEntry::DIRTY);                                    // spent
    CCoins changed = SampleCoins(1, 3);
    changed.vout[0].SetNull();
    AddEntry(map, Id(1), changed, CCoinsCacheEntry::DIRTY);                                     // partly spent
    // A spent entry that was FRESH as well: erasing an absent record is harmless.
    AddEntry(map, Id(6), CCoins(), CCoinsCacheEntry::DIRTY | CCoinsCacheEntry::FRESH);

    std::string strLog = CaptureLog([&] { ASSERT_TRUE(view.BatchWrite(map, uint256())); });
    EXPECT_EQ(strLog, "Committing 4 changed transactions (out of 6) to coin database...\n");
    EXPECT_TRUE(map.empty());

    CCoins coins;
    EXPECT_TRUE(view.GetCoins(Id(3), coins));
    EXPECT_EQ(coins, SampleCoins(3, 2));
    EXPECT_TRUE(view.GetCoins(Id(1), coins));
    EXPECT_EQ(coins, changed);
    EXPECT_FALSE(view.HaveCoins(Id(2)));
    EXPECT_FALSE(view.HaveCoins(Id(4)));
    EXPECT_FALSE(view.HaveCoins(Id(5)));
    EXPECT_FALSE(view.HaveCoins(Id(6)));
    // A zero hash leaves the stored best block alone.
    EXPECT_EQ(view.GetBestBlock(), hashFirst);

    // The exact records: three coins ('c' + 32-byte id, the record's disk form) and 'B'.
    const auto records = view.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].first, "B");
    EXPECT_EQ(records[0].second, std::string(reinterpret_cast<const char*>(hashFirst.begin()), 32));
    for (size_t i = 1; i < records.size(); ++i) {
        ASSERT_EQ(records[i].first.size(), 33u);
        EXPECT_EQ(records[i].first[0], 'c');
        uint256 id;
        std::copy(records[i].first.begin() + 1, records[i].first.end(), id.begin());
        ASSERT_TRUE(view.GetCoins(id, coins));
        CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
        ss << coins;
        EXPECT_EQ(records[i].second, ss.str());
    }
}

TEST_F(CoinsViewDBTest, BestBlockAloneIsWritten)
{
    CCoinsViewDBProbe view(1 << 20);
    CCoinsMap map;
    std::string strLog = CaptureLog([&] { ASSERT_TRUE(view.BatchWrite(map, Id(9))); });
    EXPECT_EQ(strLog, "Committing 0 changed transactions (out of 0) to coin database...\n");
    EXPECT_EQ(view.GetBestBlock(), Id(9));
    EXPECT_EQ(view.Records().size(), 1u);

    // The statistics of a set without coins hash only the best block.
    CCoinsStats stats;
    ASSERT_TRUE(view.GetStats(stats));
    EXPECT_EQ(stats.hashBlock, Id(9));
    EXPECT_EQ(stats.nTransactions, 0u);
    EXPECT_EQ(stats.nTransactionOutputs, 0u);
    EXPECT_EQ(stats.nSerializedSize, 0u);
    EXPECT_EQ(stats.nTotalAmount, 0);
    const uint256 hashBest = Id(9);
    EXPECT_EQ(stats.hashSerialized, Hash(hashBest.begin(), hashBest.end()));
    // The height is that of the best block's index entry.
    EXPECT_EQ(stats.nHeight, -1);
    {
        LOCK(cs_main);
        InsertBlockIndex(hashBest)->nHeight = 42;
    }
    ASSERT_TRUE(view.GetStats(stats));
    EXPECT_EQ(stats.nHeight, 42);
    UnloadBlockIndex();
}

// Runs the independent computation over a dump of the database and returns its lines.
std::vector<std::string> PythonStats(const boost::filesystem::path& pathDump)
{
    const std::string strCommand =
        std::string(ZELQ_PYTHON3) + " " + ZELQ_COINSTATS_SCRIPT + " " + pathDump.string();
    FILE* pipe = popen(strCommand.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string strOut;
    char buf[256];
    size_t n;
    while (pipe != nullptr && (n = fread(buf, 1, sizeof(buf), pipe)) > 0)
        strOut.append(buf, n);
    EXPECT_EQ(pipe != nullptr ? pclose(pipe) : -1, 0) << strOut;
    std::vector<std::string> vLines;
    std::istringstream ss(strOut);
    for (std::string strLine; std::getline(ss, strLine);)
        vLines.push_back(strLine);
    return vLines;
}

TEST_F(CoinsViewDBTest, StatsHashMatchesIndependentComputation)
{
    CCoinsViewDBProbe view(1 << 20);
    // Written in two batches, the second in reverse id order: the scan follows key
    // order, so the order of writing must not matter.
    for (int nRound = 0; nRound < 2; ++nRound) {
        CCoinsMap map;
        for (uint64_t i = 0; i < 150; ++i) {
            const uint64_t nSeed = nRound == 0 ? i : 299 - i;
            AddEntry(map, Id(nSeed), SampleCoins(nSeed, 1 + nSeed % 20), CCoinsCacheEntry::DIRTY);
        }
        ASSERT_TRUE(view.BatchWrite(map, Id(7777)));
    }

    CCoinsStats stats;
    ASSERT_TRUE(view.GetStats(stats));
    EXPECT_EQ(stats.nTransactions, 300u);

    const boost::filesystem::path pathDump = pathDataDir / "coins.dump";
    {
        std::ofstream dump(pathDump.string());
        for (const auto& record : view.Records())
            dump << BytesToHex(record.first) << " " << BytesToHex(record.second) << "\n";
    }
    const std::vector<std::string> vLines = PythonStats(pathDump);
    ASSERT_EQ(vLines.size(), 5u);
    EXPECT_EQ(stats.hashSerialized.GetHex(), vLines[0]);
    EXPECT_EQ(std::to_string(stats.nTransactions), vLines[1]);
    EXPECT_EQ(std::to_string(stats.nTransactionOutputs), vLines[2]);
    EXPECT_EQ(std::to_string(stats.nSerializedSize), vLines[3]);
    EXPECT_EQ(std::to_string(stats.nTotalAmount), vLines[4]);
}

TEST_F(CoinsViewDBTest, FailedCommitKeepsTheChangedEntries)
{
    FailingEnvScope failing;
    CCoinsViewDB view(1 << 20);
    CCoinsMap map;
    AddEntry(map, Id(1), SampleCoins(1, 3), CCoinsCacheEntry::DIRTY | CCoinsCacheEntry::FRESH);
    AddEntry(map, Id(2), CCoins(), CCoinsCacheEntry::DIRTY); // spent
    AddEntry(map, Id(3), SampleCoins(3, 2), 0);              // only read

    failing.env.FailLogWritesIn("chainstate");
    EXPECT_THROW(view.BatchWrite(map, Id(9)), leveldb_error);
    // Nothing reached the database, and the changes are still there to be written.
    failing.env.FailLogWritesIn("");
    EXPECT_EQ(view.GetBestBlock(), uint256());
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.count(Id(1)), 1u);
    EXPECT_EQ(map.count(Id(2)), 1u);

    ASSERT_TRUE(view.BatchWrite(map, Id(9)));
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(view.GetBestBlock(), Id(9));
    CCoins coins;
    EXPECT_TRUE(view.GetCoins(Id(1), coins));
    EXPECT_EQ(coins, SampleCoins(1, 3));
}

TEST_F(CoinsViewDBTest, ReadErrorDuringStatsFailsTheScan)
{
    FailingEnvScope failing;
    {
        CCoinsViewDB view(1 << 20);
        CCoinsMap map;
        for (uint64_t i = 0; i < 3000; ++i)
            AddEntry(map, Id(i), SampleCoins(i, 4), CCoinsCacheEntry::DIRTY);
        ASSERT_TRUE(view.BatchWrite(map, Id(1)));
    }
    // Reopening moves the records from the log into table files, where reads can fail.
    CCoinsViewDB view(1 << 20);
    CCoinsStats stats;
    ASSERT_TRUE(view.GetStats(stats));
    ASSERT_EQ(stats.nTransactions, 3000u);

    failing.env.Arm(8);
    CCoinsStats partial;
    bool fResult = true;
    std::string strLog = CaptureLog([&] { fResult = view.GetStats(partial); });
    failing.env.Disarm();
    EXPECT_FALSE(fResult);
    EXPECT_LT(partial.nTransactions, 3000u);
    EXPECT_NE(strLog.find("ERROR: GetStats : Deserialize or I/O error - IO error: injected read failure"),
              std::string::npos)
        << strLog;
}

TEST_F(CoinsViewDBTest, ShutdownRequestStopsTheStatsScan)
{
    CCoinsViewDB view(1 << 20);
    CCoinsMap map;
    AddEntry(map, Id(1), SampleCoins(1, 2), CCoinsCacheEntry::DIRTY);
    ASSERT_TRUE(view.BatchWrite(map, Id(2)));
    CCoinsStats stats;
    StartShutdown();
    std::string strLog;
    bool fResult = true;
    strLog = CaptureLog([&] { fResult = view.GetStats(stats); });
    fStopRequested = false;
    EXPECT_FALSE(fResult);
    EXPECT_NE(strLog.find("ERROR: GetStats : stopped, shutdown requested"), std::string::npos) << strLog;
    ASSERT_TRUE(view.GetStats(stats));
    EXPECT_EQ(stats.nTransactions, 1u);
}

} // namespace
