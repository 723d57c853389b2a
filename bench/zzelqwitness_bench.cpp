// Accumulator witness steps against their goals:
//   ZzelqWitnessStep/k / ZzelqWitnessStepRawPowm/k   (goal <= 1.2: a block with k mints of
//                                                     the denomination costs its read and k
//                                                     exponentiations mod N)
//   ZzelqWitnessStepOtherDenomination                (reads no block)
//   ZzelqWitnessThousandMints                        (a witness over 1,000 mints from scratch)
//   ZzelqLightWorkerRequests                         (requests served per minute: one per
//                                                     2 s plus the computation, here a
//                                                     rejection, so the figure is the bound)
// The blocks are held serialized in memory and read back through the walk's reader.

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <chrono>
#include <thread>
#include <vector>

#include "bloom.h"
#include "chainparams.h"
#include "lightpeer.h"
#include "net.h"
#include "nodelist.h"
#include "curve_contexts.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "streams.h"
#include "test/zerocoinchaincoins.h"
#include "zerocoin/accumulator.h"
#include "zzelq/accumulatorwitnesses.h"
#include "zzelq/lightwitnessrequest.h"
#include "zzelq/lightworker.h"
#include "zzelq/zerocoinlookups.h"

namespace
{
const zerocoin::ZerocoinParams* ParamsV2()
{
    return Params().GetZerocoinParams(false);
}

/** A block of k mints of denomination 1 (the chain coins of that denomination in turn),
 *  serialized, and its snapshot entry. */
struct MintBlock {
    std::vector<char> vchBlock;
    zzelq::WitnessChainBlock entry;
    std::vector<CBigNum> vValues;

    MintBlock(int k, int nHeight)
    {
        EnsureCurveContexts();
        SelectParams(CBaseChainParams::REGTEST);
        std::vector<const zerocoin::PublicCoin*> vCoins;
        for (const zerocoin::PrivateCoin& coin : ChainCoins())
            if (coin.GetPublicCoin().GetDenomination() == ZQ_ONE)
                vCoins.push_back(&coin.GetPublicCoin());
        CMutableTransaction tx;
        tx.vin.push_back(CTxIn(uint256(static_cast<uint64_t>(nHeight)), 0));
        for (int i = 0; i < k; ++i) {
            const zerocoin::PublicCoin& coin = *vCoins[static_cast<size_t>(i) % vCoins.size()];
            tx.vout.push_back(CTxOut(ZerocoinDenominationToAmount(ZQ_ONE), zzelq::ZerocoinMintScript(coin.GetValue())));
            vValues.push_back(coin.GetValue());
            entry.vMintDenominations.push_back(ZQ_ONE);
        }
        CBlock block;
        block.vtx.push_back(CTransaction(tx));
        CDataStream ss(SER_TYPE_DISK, 0);
        ss << block;
        vchBlock.assign(ss.begin(), ss.end());
        entry.nHeight = nHeight;
    }

    bool Read(CBlock& block) const
    {
        CDataStream ss(vchBlock, SER_TYPE_DISK, 0);
        ss >> block;
        return true;
    }
};

/** The witnessed coin: one of denomination 1 that no block holds (a fresh value). */
const zerocoin::PublicCoin& WitnessedCoin()
{
    static const zerocoin::PublicCoin coin(ParamsV2(), CBigNum(7), ZQ_ONE);
    return coin;
}

void ZzelqWitnessStep(benchmark::State& state)
{
    const MintBlock block(static_cast<int>(state.range(0)), 400);
    const zzelq::WitnessBlockReader reader = [&block](const zzelq::WitnessChainBlock&, CBlock& out) {
        return block.Read(out);
    };
    zerocoin::Accumulator accumulator(ParamsV2(), ZQ_ONE);
    for (auto _ : state)
        benchmark::DoNotOptimize(zzelq::AccumulateBlockMints(WitnessedCoin(), 300, block.entry, accumulator, reader));
}
BENCHMARK(ZzelqWitnessStep)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The floor: the block read and k exponentiations modulo N.
void ZzelqWitnessStepRawPowm(benchmark::State& state)
{
    const MintBlock block(static_cast<int>(state.range(0)), 400);
    const CBigNum& N = ParamsV2()->accumulatorParams.accumulatorModulus;
    CBigNum value = ParamsV2()->accumulatorParams.accumulatorBase;
    for (auto _ : state) {
        CBlock blockRead;
        block.Read(blockRead);
        benchmark::DoNotOptimize(blockRead);
        for (const CBigNum& bnCoin : block.vValues)
            mpz_powm(value.bn, value.bn, bnCoin.bn, N.bn);
    }
}
BENCHMARK(ZzelqWitnessStepRawPowm)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void ZzelqWitnessStepOtherDenomination(benchmark::State& state)
{
    const MintBlock block(100, 400);
    int nReads = 0;
    const zzelq::WitnessBlockReader reader = [&](const zzelq::WitnessChainBlock&, CBlock& out) {
        ++nReads;
        return block.Read(out);
    };
    const zerocoin::PublicCoin coinFive(ParamsV2(), CBigNum(7), ZQ_FIVE);
    zerocoin::Accumulator accumulator(ParamsV2(), ZQ_FIVE);
    for (auto _ : state)
        benchmark::DoNotOptimize(zzelq::AccumulateBlockMints(coinFive, 300, block.entry, accumulator, reader));
    if (nReads != 0)
        state.SkipWithError("a block without the denomination was read");
}
BENCHMARK(ZzelqWitnessStepOtherDenomination);

void ZzelqWitnessThousandMints(benchmark::State& state)
{
    std::vector<MintBlock> vBlocks;
    for (int h = 0; h < 100; ++h)
        vBlocks.emplace_back(10, 400 + h);
    const zzelq::WitnessBlockReader reader = [&vBlocks](const zzelq::WitnessChainBlock& entry, CBlock& out) {
        return vBlocks[static_cast<size_t>(entry.nHeight - 400)].Read(out);
    };
    for (auto _ : state) {
        zerocoin::Accumulator accumulator(ParamsV2(), ZQ_ONE);
        int nMints = 0;
        for (const MintBlock& block : vBlocks)
            nMints += zzelq::AccumulateBlockMints(WitnessedCoin(), 300, block.entry, accumulator, reader);
        if (nMints != 1000)
            state.SkipWithError("the walk must add 1,000 mints");
        zerocoin::AccumulatorWitness witness(ParamsV2(), accumulator, WitnessedCoin());
        benchmark::DoNotOptimize(witness.GetValue());
    }
}
BENCHMARK(ZzelqWitnessThousandMints)->Unit(benchmark::kMillisecond)->Iterations(3);

// One request queued as the last is answered, as a client that waits for each reply: the
// worker's two-second pause, the queue, the chain lookup and the reply (a rejection: no
// chain is loaded).
void ZzelqLightWorkerRequests(benchmark::State& state)
{
    SelectParams(CBaseChainParams::REGTEST);
    CNode node(INVALID_SOCKET, CAddress(CService(CNetAddr("10.0.0.1"), 37020), NODE_NETWORK), "", true);
    const CLightWitnessRequest request(CBloomFilter(10, 0.0001, 7, BLOOM_UPDATE_NONE), 400, ZQ_ONE, 1,
                                       ParamsV2()->accumulatorParams.accumulatorBase);
    lightWitnessWorker.Start();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        CLightWitnessRequest queued = request;
        queued.SetPeer(HoldLightPeer(&node));
        if (!lightWitnessWorker.AddRequest(queued))
            state.SkipWithError("the request was not queued");
        queued.SetPeer(nullptr);
        while (true) {
            {
                LOCK(cs_vNodes);
                if (node.GetRefCount() == 0)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    lightWitnessWorker.Stop();
    state.counters["requests_per_minute"] = 60.0 * static_cast<double>(state.iterations()) / elapsed.count();
}
BENCHMARK(ZzelqLightWorkerRequests)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
} // namespace
