// Block processing on a regression-test node with its chain state on disk: connecting
// blocks, a reorganisation, and importing a block file.

#include "blockaccept.h"
#include "blockdbinit.h"
#include "blockfiles.h"
#include "blockimport.h"
#include "blocktree.h"
#include "blocktreedb.h"
#include "chainactivation.h"
#include "chainparams.h"
#include "chainstate.h"
#include "coinsviewdb.h"
#include "flushstate.h"
#include "logging.h"
#include "txmempool.h"
#include "util.h"
#include "validationstate.h"
#include "zerocoindb.h"
#include "zzelq/zerocoinchainstate.h"

#include "benchchainstate.h"
#include "curve_contexts.h"
#include "signaturefloor.h"
#include "test/regtestchainfile.h"

#include "primitives/transaction.h"
#include "streams.h"
#include "version.h"

#include <benchmark/benchmark.h>
#include <secp256k1.h>

#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

/** Every proof-of-work block the regression-test network allows, with spends. */
const std::vector<CBlock>& FullPowChain()
{
    EnsureCurveContexts();
    SelectParams(CBaseChainParams::REGTEST);
    static const std::vector<CBlock> vBlocks = BuildRegtestChain(Params().LastProofOfWorkHeight());
    return vBlocks;
}

void AbortUnlessTipIs(const CBlock& block)
{
    LOCK(cs_main);
    if (chainActive.Tip() == nullptr || chainActive.Tip()->GetBlockHash() != block.GetHash())
        std::abort();
}

void ProcessOrAbort(const CBlock& block)
{
    CValidationState state;
    if (!ProcessNewBlock(state, nullptr, &block))
        std::abort();
}

/**
 * The floor under block processing: the work no implementation can skip, done straight on
 * the libraries, with everything serialized beforehand. The hashing is the crypto
 * library's double SHA-256 over each header, each transaction, the Merkle nodes and each
 * input's signature hash image; the signatures are libsecp256k1's parse and verify.
 */
class ChainFloor
{
    std::vector<std::vector<unsigned char>> vHeaders;
    std::vector<std::vector<std::vector<unsigned char>>> vBlockTxs;
    SignatureFloor signatures;

public:
    explicit ChainFloor(const std::vector<CBlock>& vBlocks)
    {
        std::map<uint256, CTransaction> mapTx;
        for (const CBlock& block : vBlocks) {
            CDataStream header(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
            header << static_cast<const CBlockHeader&>(block);
            vHeaders.emplace_back(header.begin(), header.end());
            vBlockTxs.emplace_back();
            for (const CTransaction& tx : block.vtx) {
                CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
                ss << tx;
                vBlockTxs.back().emplace_back(ss.begin(), ss.end());
                mapTx[tx.GetHash()] = tx;
                if (tx.IsCoinBase()) continue;
                for (unsigned int i = 0; i < tx.vin.size(); i++)
                    signatures.Add(tx, i, mapTx.at(tx.vin[i].prevout.hash).vout[tx.vin[i].prevout.n].scriptPubKey);
            }
            signatures.AddBlock(block);
        }
    }

    void Hash() const
    {
        unsigned char out[32];
        for (const auto& header : vHeaders) FloorDoubleSha256(header.data(), header.size(), out);
        std::vector<unsigned char> level;
        for (const auto& vtx : vBlockTxs) {
            level.clear();
            for (const auto& tx : vtx) {
                FloorDoubleSha256(tx.data(), tx.size(), out);
                level.insert(level.end(), out, out + 32);
            }
            while (level.size() > 32) {
                if (level.size() % 64) level.insert(level.end(), level.end() - 32, level.end());
                for (size_t i = 0; i < level.size(); i += 64) FloorDoubleSha256(&level[i], 64, &level[i / 2]);
                level.resize(level.size() / 2);
            }
        }
        signatures.HashImages(out);
        benchmark::DoNotOptimize(out);
    }

    /** Verifies every signature against its image's hash; false if one fails. */
    bool Verify(const secp256k1_context* ctx) const { return signatures.Verify(ctx); }

    size_t Signatures() const { return signatures.Signatures(); }
};

// 1,000 blocks through ProcessNewBlock: stored, connected, flushed as needed. The network
// ends proof of work at height 250, so four fresh nodes take 250 blocks each. Connection
// logs its "bench" lines (-debug=bench) to each node's debug.log; those of the last block
// (with the totals over all blocks so far) are shown on the console once.
void ConnectThousandRegtestBlocks(benchmark::State& state)
{
    const std::vector<CBlock>& vBlocks = FullPowChain();
    const int nRounds = 4;
    static bool fShownBenchLines = false;
    for (auto _ : state) {
        state.PauseTiming();
        for (int nRound = 0; nRound < nRounds; nRound++) {
            BenchChainState chain(true);
            const bool fShow = !fShownBenchLines && nRound == nRounds - 1;
            state.ResumeTiming();
            for (size_t i = 0; i < vBlocks.size(); i++) {
                fLogToConsole = fShow && i + 1 == vBlocks.size();
                ProcessOrAbort(vBlocks[i]);
            }
            fLogToConsole = false;
            state.PauseTiming();
            fShownBenchLines = fShownBenchLines || fShow;
        }
        state.ResumeTiming();
    }
    state.counters["blocks_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * nRounds * vBlocks.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(ConnectThousandRegtestBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

// The limit beside it: the signatures of the same 1,000 blocks (with their signature
// hashes), checked straight on the libraries.
void ConnectThousandRegtestBlocksSignatureFloor(benchmark::State& state)
{
    const ChainFloor floor(FullPowChain());
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_VERIFY);
    const int nRounds = 4;
    for (auto _ : state) {
        for (int nRound = 0; nRound < nRounds; nRound++)
            if (!floor.Verify(ctx)) state.SkipWithError("a signature failed");
    }
    secp256k1_context_destroy(ctx);
    state.counters["blocks_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * nRounds * FullPowChain().size()), benchmark::Counter::kIsRate);
    state.counters["signatures"] = static_cast<double>(nRounds * floor.Signatures());
}
BENCHMARK(ConnectThousandRegtestBlocksSignatureFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// A reorganisation of 50 blocks: the active branch of 50 blocks (with spends) gives way to
// a stored branch of 51 from the genesis block; the disconnected transactions are offered
// to the memory pool.
void ReorganiseFiftyBlocks(benchmark::State& state)
{
    EnsureCurveContexts();
    SelectParams(CBaseChainParams::REGTEST);
    static const std::vector<CBlock> vActive = BuildRegtestChain(50, 0);
    static const std::vector<CBlock> vBranch = BuildRegtestChain(51, 1);
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchChainState chain;
            for (const CBlock& block : vActive)
                ProcessOrAbort(block);
            {
                LOCK(cs_main);
                for (const CBlock& block : vBranch) {
                    CValidationState stateStore;
                    CBlockIndex* pindex = nullptr;
                    if (!AcceptBlock(block, stateStore, &pindex, nullptr, false))
                        std::abort();
                }
            }
            state.ResumeTiming();
            CValidationState stateReorg;
            if (!ActivateBestChain(stateReorg))
                std::abort();
            state.PauseTiming();
            AbortUnlessTipIs(vBranch.back());
        } // the node goes while the clock stands
        state.ResumeTiming();
    }
}
BENCHMARK(ReorganiseFiftyBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

/** The whole proof-of-work chain with big transactions: about 710 of 145,000 bytes each. */
const std::vector<CBlock>& HundredMegabyteChain()
{
    EnsureCurveContexts();
    SelectParams(CBaseChainParams::REGTEST);
    static const std::vector<CBlock> vBlocks = BuildRegtestChain(Params().LastProofOfWorkHeight(), 2, 145000);
    return vBlocks;
}

/** A chain as an import file (with what filler puts between the records), for one
 *  benchmark run. */
struct BenchImportFile {
    const fs::path path = fs::temp_directory_path() / fs::unique_path("zelq-bench-import-%%%%-%%%%.dat");
    uintmax_t nBytes = 0;

    explicit BenchImportFile(const std::vector<CBlock>& vBlocks, const ImportFileFiller& filler = nullptr)
    {
        if (!WriteImportFile(path.string(), vBlocks, filler))
            std::abort();
        nBytes = fs::file_size(path);
    }

    ~BenchImportFile()
    {
        boost::system::error_code ec;
        fs::remove(path, ec);
    }
};

/** The 100 MB chain's import file: garbage between the records. */
struct HundredMegabyteImportFile : BenchImportFile {
    HundredMegabyteImportFile() : BenchImportFile(HundredMegabyteChain(), Garbage()) {}

    static ImportFileFiller Garbage()
    {
        return [nNoise = uint32_t{1}](size_t) mutable {
            // Up to 4 KB of noise in which the first byte of the message start turns up often.
            std::vector<unsigned char> v(nNoise % 4096);
            for (unsigned char& ch : v) {
                nNoise = nNoise * 1103515245 + 12345;
                ch = (nNoise >> 16) % 5 == 0 ? Params().MessageStart()[0] : static_cast<unsigned char>(nNoise >> 8);
            }
            return v;
        };
    }
};

/** Imports the file on a fresh node, with the clock running only for the import. */
void ImportEachIteration(benchmark::State& state, const BenchImportFile& file, const CBlock& blockTip)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchChainState chain;
            FILE* pfile = std::fopen(file.path.string().c_str(), "rb");
            state.ResumeTiming();
            if (!LoadExternalBlockFile(pfile))
                std::abort();
            state.PauseTiming();
            AbortUnlessTipIs(blockTip);
        }
        state.ResumeTiming();
    }
}

// Import of a 100 MB block file (the whole proof-of-work chain with big transactions) with
// garbage between the records: scanned, stored, connected.
void ImportHundredMegabytes(benchmark::State& state)
{
    const HundredMegabyteImportFile file;
    ImportEachIteration(state, file, HundredMegabyteChain().back());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.nBytes));
    state.counters["MB_per_second"] = benchmark::Counter(static_cast<double>(state.iterations() * file.nBytes) / 1e6,
                                                         benchmark::Counter::kIsRate);
    state.counters["file_MB"] = static_cast<double>(file.nBytes) / 1e6;
}
BENCHMARK(ImportHundredMegabytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The limit beside it: the hashing and the signatures of the same chain on the libraries,
// per byte of the import file.
void ImportHundredMegabytesFloor(benchmark::State& state)
{
    const ChainFloor floor(HundredMegabyteChain());
    const uintmax_t nFileBytes = HundredMegabyteImportFile().nBytes;
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_VERIFY);
    for (auto _ : state) {
        floor.Hash();
        if (!floor.Verify(ctx)) state.SkipWithError("a signature failed");
    }
    secp256k1_context_destroy(ctx);
    state.counters["MB_per_second"] = benchmark::Counter(static_cast<double>(state.iterations() * nFileBytes) / 1e6,
                                                         benchmark::Counter::kIsRate);
}
BENCHMARK(ImportHundredMegabytesFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

/**
 * The chain of the import benchmark: ZELQ_BENCH_IMPORT_BLOCKS blocks (5,000 unless set),
 * staked past the last proof-of-work height (250), with the accumulator checkpoints from
 * height 300 on; building it derives the zerocoin parameter sets, so the import does not.
 */
const std::vector<CBlock>& StakedChain()
{
    EnsureCurveContexts();
    SelectParams(CBaseChainParams::REGTEST);
    static const std::vector<CBlock> vBlocks = [] {
        const char* pszBlocks = std::getenv("ZELQ_BENCH_IMPORT_BLOCKS");
        return BuildRegtestChain(pszBlocks != nullptr ? std::atoi(pszBlocks) : 5000);
    }();
    return vBlocks;
}

// Import of the staked chain (the block index's consistency walk off, as with
// -checkblockindex=0): every block read from the file, checked, stored and connected.
void ImportStakedChain(benchmark::State& state)
{
    const std::vector<CBlock>& vBlocks = StakedChain();
    const BenchImportFile file(vBlocks);
    // Blocks from the zerocoin height on need the zerocoin chain state start-up installs.
    zzelq::InstallZerocoinChainState();
    ImportEachIteration(state, file, vBlocks.back());
    zzelq::RemoveZerocoinChainState();
    state.counters["blocks_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * vBlocks.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(ImportStakedChain)->Unit(benchmark::kMillisecond)->UseRealTime();

// The limit beside it: the same chain's signatures (inputs and proof-of-stake blocks),
// checked straight on the libraries.
void ImportStakedChainSignatureFloor(benchmark::State& state)
{
    const ChainFloor floor(StakedChain());
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_VERIFY);
    for (auto _ : state)
        if (!floor.Verify(ctx)) state.SkipWithError("a signature failed");
    secp256k1_context_destroy(ctx);
    state.counters["blocks_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * StakedChain().size()), benchmark::Counter::kIsRate);
    state.counters["signatures"] = static_cast<double>(floor.Signatures());
}
BENCHMARK(ImportStakedChainSignatureFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
