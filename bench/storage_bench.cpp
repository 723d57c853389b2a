#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "blocktree.h"
#include "blocktreedb.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "coinsviewdb.h"
#include "hash.h"
#include "keyidscript.h"
#include "test/util/tempdir.h"
#include "util.h"

namespace fs = boost::filesystem;

namespace {

// One data directory for the benchmarks of this file, removed at exit.
class BenchDataDir
{
public:
    TemporaryDirectory dir{"zelq-bench"};
    const fs::path path = dir.Path();

    /** Points the options and the network at this directory again. */
    void Select() const
    {
        const std::string strArg = "-datadir=" + path.string();
        const char* argv[] = {"bench_zelquent", strArg.c_str()};
        ParseCommandLineOptions(2, argv);
        SelectParams(CBaseChainParams::UNITTEST);
        ResetDataDirectoryCache();
    }
};

// The data directories of this file's benchmarks, one each, so that no benchmark finds
// another's files (the batch writes wipe the coins database the lookups read). Each is
// selected again whenever a benchmark asks for it: the benchmarks before it may have
// pointed the options at directories of their own.
enum class BenchDir { BATCH_WRITE, LOOKUP, BLOCK_INDEX, COUNT };

const BenchDataDir& DataDir(BenchDir which)
{
    static const BenchDataDir dirs[static_cast<int>(BenchDir::COUNT)];
    const BenchDataDir& dir = dirs[static_cast<int>(which)];
    dir.Select();
    return dir;
}

uint256 CoinId(uint64_t n)
{
    return Hash(reinterpret_cast<const unsigned char*>(&n), reinterpret_cast<const unsigned char*>(&n + 1));
}

// A two-output pay-to-key-id record, as most of the chain state is.
CCoins BenchCoins(uint64_t n)
{
    const CScript script = KeyIdScript(n);
    CCoins coins;
    coins.nVersion = 1;
    coins.nHeight = static_cast<int>(n % 1000000);
    coins.vout.push_back(CTxOut(static_cast<CAmount>(n % 1000 + 1) * 1000000, script));
    coins.vout.push_back(CTxOut(static_cast<CAmount>(n % 77 + 1) * 100000000, script));
    return coins;
}

void FillMap(CCoinsMap& map, uint64_t nFirst, uint64_t nCount)
{
    for (uint64_t i = nFirst; i < nFirst + nCount; ++i) {
        CCoinsCacheEntry& entry = map[CoinId(i)];
        entry.coins = BenchCoins(i);
        entry.flags = CCoinsCacheEntry::DIRTY;
    }
}

constexpr uint64_t nBatchCoins = 100000;

// One flush of 100,000 changed records into the on-disk coins database.
void CoinsDBBatchWrite(benchmark::State& state)
{
    DataDir(BenchDir::BATCH_WRITE);
    std::unique_ptr<CCoinsViewDB> view(new CCoinsViewDB(size_t(100) << 20, false, true));
    uint64_t nRound = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CCoinsMap map;
        FillMap(map, nRound * nBatchCoins, nBatchCoins);
        state.ResumeTiming();
        benchmark::DoNotOptimize(view->BatchWrite(map, CoinId(nRound)));
        nRound++;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nBatchCoins));
}

// A coins database of 200,000 records on disk, written once per process.
constexpr uint64_t nLookupCoins = 200000;

void EnsureLookupDatabase()
{
    static bool fDone = [] {
        DataDir(BenchDir::LOOKUP);
        CCoinsViewDB view(size_t(100) << 20, false, true);
        CCoinsMap map;
        FillMap(map, 0, nLookupCoins);
        view.BatchWrite(map, CoinId(0));
        return true;
    }();
    (void)fDone;
}

constexpr int nLookups = 10000;

// Random lookups of existing records: cold opens the database afresh for each round, so
// every block comes from the files; warm repeats them over an open database whose cache
// holds the whole set.
void CoinsDBGetCoins(benchmark::State& state)
{
    const bool fWarm = state.range(0) != 0;
    EnsureLookupDatabase();
    DataDir(BenchDir::LOOKUP);
    std::unique_ptr<CCoinsViewDB> view;
    if (fWarm)
        view.reset(new CCoinsViewDB(size_t(64) << 20));
    std::vector<uint256> vIds;
    uint64_t nState = 12345;
    for (int i = 0; i < nLookups; ++i) {
        nState = nState * 6364136223846793005ULL + 1442695040888963407ULL;
        vIds.push_back(CoinId((nState >> 33) % nLookupCoins));
    }
    for (auto _ : state) {
        if (!fWarm) {
            state.PauseTiming();
            view.reset();
            view.reset(new CCoinsViewDB(size_t(64) << 20));
            state.ResumeTiming();
        }
        for (const uint256& id : vIds) {
            CCoins coins;
            benchmark::DoNotOptimize(view->GetCoins(id, coins));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nLookups));
}

constexpr int nIndexRecords = 200000;

// A block tree database of 200,000 chained 'b' records of one header version, written
// once per process. Heights lie past the last proof-of-work height, as most of the chain
// does, so the load recomputes each block hash but checks no work.
const fs::path& BlockTreeDatabase(int nVersion)
{
    static std::map<int, fs::path> mapPaths;
    auto it = mapPaths.find(nVersion);
    if (it != mapPaths.end())
        return it->second;
    const fs::path path = DataDir(BenchDir::BLOCK_INDEX).path / ("index-v" + std::to_string(nVersion));
    {
        CLevelDBWrapper db(path, size_t(8) << 20, false, true);
        CLevelDBBatch batch;
        uint256 hashPrev;
        for (int h = 0; h < nIndexRecords; ++h) {
            CDiskBlockIndex rec;
            rec.hashPrev = hashPrev;
            rec.nHeight = Params().LastProofOfWorkHeight() + 1 + h;
            rec.nVersion = nVersion;
            rec.hashMerkleRoot = CoinId(static_cast<uint64_t>(h));
            rec.nTime = 1600000000 + 60 * h;
            rec.nBits = 0x1e0fffff;
            rec.nStatus = BLOCK_VALID_SCRIPTS | BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO;
            rec.nTx = 2;
            rec.nFile = h / 1000;
            rec.nDataPos = 8 + 1000 * (h % 1000);
            rec.nUndoPos = 8 + 100 * (h % 1000);
            rec.nFlags = BLOCK_PROOF_OF_STAKE;
            rec.prevoutStake = COutPoint(CoinId(static_cast<uint64_t>(h) + 7), 1);
            rec.nStakeTime = rec.nTime;
            const uint256 hash = rec.GetBlockHash();
            batch.Write(std::make_pair('b', hash), rec);
            hashPrev = hash;
        }
        db.WriteBatch(batch, true);
    }
    return mapPaths[nVersion] = path;
}

void BlockIndexLoad(benchmark::State& state)
{
    const int nVersion = static_cast<int>(state.range(0));
    DataDir(BenchDir::BLOCK_INDEX);
    // The block tree opens "blocks/index" of the data directory: a link to the prepared
    // database of this version, so that it is written only once per process.
    const fs::path pathIndex = GetDataDirectory() / "blocks" / "index";
    fs::remove_all(pathIndex);
    fs::create_directories(pathIndex.parent_path());
    fs::create_symlink(BlockTreeDatabase(nVersion), pathIndex);
    std::unique_ptr<CBlockTreeDB> tree(new CBlockTreeDB(size_t(8) << 20));
    // The count below holds only if the index starts empty.
    UnloadBlockIndex();
    for (auto _ : state) {
        bool fOk = false;
        {
            LOCK(cs_main);
            fOk = tree->LoadBlockIndexGuts() && mapBlockIndex.size() == static_cast<size_t>(nIndexRecords);
        }
        if (!fOk)
            state.SkipWithError("load failed");
        state.PauseTiming();
        UnloadBlockIndex();
        state.ResumeTiming();
    }
    tree.reset();
    fs::remove(pathIndex);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nIndexRecords));
}

} // namespace

BENCHMARK(CoinsDBBatchWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(CoinsDBGetCoins)->Arg(0)->Arg(1)->ArgName("warm")->Unit(benchmark::kMillisecond);
// Header version 3 hashes with the chained 512-bit hash, version 5 with double SHA-256.
BENCHMARK(BlockIndexLoad)->Arg(3)->Arg(5)->ArgName("version")->Unit(benchmark::kMillisecond);
