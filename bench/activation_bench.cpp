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

#include "benchchainstate.h"
#include "curve_contexts.h"
#include "test/regtestchainfile.h"

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstdlib>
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

// Import of a 100 MB block file (the whole proof-of-work chain with big transactions) with
// garbage between the records: scanned, stored, connected.
void ImportHundredMegabytes(benchmark::State& state)
{
    EnsureCurveContexts();
    SelectParams(CBaseChainParams::REGTEST);
    // About 710 transactions of 145,000 bytes each.
    static const std::vector<CBlock> vBlocks = BuildRegtestChain(Params().LastProofOfWorkHeight(), 2, 145000);
    const fs::path pathFile = fs::temp_directory_path() / fs::unique_path("zelq-bench-import-%%%%-%%%%.dat");
    uint32_t nNoise = 1;
    const auto garbage = [&](size_t) {
        // Up to 4 KB of noise in which the first byte of the message start turns up often.
        std::vector<unsigned char> v(nNoise % 4096);
        for (unsigned char& ch : v) {
            nNoise = nNoise * 1103515245 + 12345;
            ch = (nNoise >> 16) % 5 == 0 ? Params().MessageStart()[0] : static_cast<unsigned char>(nNoise >> 8);
        }
        return v;
    };
    if (!WriteImportFile(pathFile.string(), vBlocks, garbage))
        std::abort();
    const uintmax_t nFileBytes = fs::file_size(pathFile);

    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchChainState chain;
            FILE* file = std::fopen(pathFile.string().c_str(), "rb");
            state.ResumeTiming();
            if (!LoadExternalBlockFile(file))
                std::abort();
            state.PauseTiming();
            AbortUnlessTipIs(vBlocks.back());
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nFileBytes));
    state.counters["MB_per_second"] = benchmark::Counter(static_cast<double>(state.iterations() * nFileBytes) / 1e6,
                                                         benchmark::Counter::kIsRate);
    state.counters["file_MB"] = static_cast<double>(nFileBytes) / 1e6;
    boost::system::error_code ec;
    fs::remove(pathFile, ec);
}
BENCHMARK(ImportHundredMegabytes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
