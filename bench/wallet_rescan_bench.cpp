// The wallet core's rescan goal: the chain tool's 299-block chain, plain and padded, read
// back from a node's block files for a file-backed wallet holding the tool's test keys in
// at most 1 s, counted in blocks per second. Apart from wallet_bench.cpp because it needs
// the tests' chain library.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "blockaccept.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "key.h"
#include "pubkey.h"
#include "primitives/block.h"
#include "script/script.h"
#include "test/regtestblocks.h"
#include "test/regtestchainfile.h"
#include "validationstate.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"

#include "benchchainstate.h"
#include "curve_contexts.h"
#include "walletbenchdir.h"

namespace {

const int RESCAN_BLOCKS = 299;

/** What the padded chain adds to each transaction of its mined part: about 100 MB in all. */
const size_t RESCAN_PAD_BYTES = 145000;

/** The chain tool's chain, built once per padding (before any block index: the tool runs
 *  a node of its own). */
const std::vector<CBlock>& RescanChain(bool fPadded)
{
    EnsureCurveContexts();
    SelectParams(CBaseChainParams::REGTEST);
    if (fPadded) {
        static const std::vector<CBlock> vPadded = BuildRegtestChain(RESCAN_BLOCKS, 0, RESCAN_PAD_BYTES);
        return vPadded;
    }
    static const std::vector<CBlock> vPlain = BuildRegtestChain(RESCAN_BLOCKS);
    return vPlain;
}

/** The chain's transactions that pay a test key (to its hash, or to the key itself as
 *  coin stakes do): those a rescan must find. */
size_t TransactionsPayingTestKeys(const std::vector<CBlock>& vBlocks)
{
    std::set<CScript> setScripts;
    for (size_t n = 0; n < RegtestCoinKeyCount(); n++) {
        setScripts.insert(RegtestCoinScript(n));
        const CPubKey pubkey = RegtestCoinKey(n).GetPubKey();
        setScripts.insert(CScript() << std::vector<unsigned char>(pubkey.begin(), pubkey.end()) << OP_CHECKSIG);
    }
    size_t nPaying = 0;
    for (const CBlock& block : vBlocks)
        for (const CTransaction& tx : block.vtx)
            for (const CTxOut& out : tx.vout)
                if (setScripts.count(out.scriptPubKey) != 0) {
                    nPaying++;
                    break;
                }
    return nPaying;
}

/** The wallets' directory made before a node (it selects the main network, the node then
 *  regtest) and selected again once the node has gone, for the benchmarks that follow. */
struct WalletDirAroundNode {
    WalletDirAroundNode() { BenchDir(); }
    ~WalletDirAroundNode() { BenchDir().Select(); }
};

/** A regression-test node in a directory of its own, then the wallets' again. */
struct RescanNode {
    WalletDirAroundNode walletDir; // built before the chain state, destroyed after it
    BenchChainState chain;
};

void RescanRegtestChain(benchmark::State& state, bool fPadded)
{
    const std::vector<CBlock>& vBlocks = RescanChain(fPadded);
    const size_t nExpected = TransactionsPayingTestKeys(vBlocks);
    const RescanNode node;
    for (const CBlock& block : vBlocks) {
        CValidationState validation;
        if (!ProcessNewBlock(validation, nullptr, &block)) {
            std::fprintf(stderr, "block %s refused: %s\n", block.GetHash().ToString().c_str(),
                         validation.GetRejectReason().c_str());
            std::abort();
        }
    }
    CBlockIndex* pindexGenesis = nullptr;
    {
        LOCK(cs_main);
        if (chainActive.Height() != RESCAN_BLOCKS)
            std::abort();
        pindexGenesis = chainActive.Genesis();
    }

    static int nFile = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh file each run: a wallet that already holds the transactions adds none.
        const std::string strFile = "rescan" + std::to_string(nFile++) + ".dat";
        CWalletDB(strFile, "cr+");
        CWallet wallet(strFile);
        for (size_t n = 0; n < RegtestCoinKeyCount(); n++) {
            const CKey key = RegtestCoinKey(n);
            wallet.AddKeyPubKey(key, key.GetPubKey());
        }
        state.ResumeTiming();
        const int nFound = wallet.ScanForWalletTransactions(pindexGenesis, true);
        state.PauseTiming();
        size_t nHeld = 0;
        {
            LOCK(wallet.cs_wallet);
            nHeld = wallet.mapWallet.size();
        }
        if (nFound < 0 || static_cast<size_t>(nFound) != nExpected || nHeld != nExpected) {
            const std::string strError = "the rescan found " + std::to_string(nFound) + " transactions, the wallet holds " +
                                         std::to_string(nHeld) + ", of " + std::to_string(nExpected);
            state.SkipWithError(strError.c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["blocks_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * vBlocks.size()), benchmark::Counter::kIsRate);
    state.counters["transactions"] = static_cast<double>(nExpected);
}

// The plain chain: coinbases, a spend or two in each mined block, then staked blocks.
void WalletRescan299Blocks(benchmark::State& state) { RescanRegtestChain(state, false); }
BENCHMARK(WalletRescan299Blocks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same chain with every transaction of its mined part padded to about 145 KB.
void WalletRescan299BlocksPadded(benchmark::State& state) { RescanRegtestChain(state, true); }
BENCHMARK(WalletRescan299BlocksPadded)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
