// The zerocoin wallet's speed goals:
//   mint derivations per second (reported)
//   GenerateMintPool of 20 counts                  at most 2 s
//   SelectMintsFromList over 1,000 mints           at most 10 ms
//   ListMints over 1,000 mints                     at most 100 ms

#include <benchmark/benchmark.h>

#include <list>
#include <memory>
#include <string>

#include "chainlocks.h"
#include "chainparams.h"
#include "curve_contexts.h"
#include "key.h"
#include "wallet/deterministicmint.h"
#include "wallet/mintselection.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/zzelqtracker.h"
#include "wallet/zzelqwallet.h"
#include "walletbenchdir.h"

namespace {

const uint256 BENCH_SEED = uint256(std::string("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"));
const int LIST_MINTS = 1000;

/** A wallet on its own file with its zerocoin wallet on the benchmark seed. */
class ZerocoinBenchWallet
{
public:
    std::unique_ptr<CWallet> wallet;
    std::unique_ptr<CzZELQWallet> zwallet;

    explicit ZerocoinBenchWallet(const std::string& strFile)
    {
        EnsureCurveContexts();
        BenchDir();
        CWalletDB(strFile, "cr+");
        wallet.reset(new CWallet(strFile));
        LOCK2(cs_main, wallet->cs_wallet);
        zwallet.reset(new CzZELQWallet(*wallet));
        zwallet->SetMasterSeed(BENCH_SEED, true);
    }
};

ZerocoinDenomination DenomOf(int i)
{
    return zerocoinDenomList[static_cast<size_t>(i) % zerocoinDenomList.size()];
}

void BM_MintDerivation(benchmark::State& state)
{
    ZerocoinBenchWallet bench("zwallet_derive.dat");
    uint32_t nCount = 1;
    for (auto _ : state) {
        CBigNum bnValue, bnSerial, bnRandomness;
        CKey key;
        bench.zwallet->DeriveMintSecrets(bench.zwallet->DeriveMintSeed(nCount++), bnValue, bnSerial, bnRandomness,
                                         key);
        benchmark::DoNotOptimize(bnValue);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MintDerivation)->Unit(benchmark::kMillisecond);

void BM_GenerateMintPool20(benchmark::State& state)
{
    ZerocoinBenchWallet bench("zwallet_pool.dat");
    uint32_t nStart = 1;
    LOCK2(cs_main, bench.wallet->cs_wallet);
    for (auto _ : state) {
        bench.zwallet->GenerateMintPool(nStart, 20);
        nStart += 20;
    }
}
BENCHMARK(BM_GenerateMintPool20)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SelectMintsFromList1000(benchmark::State& state)
{
    std::list<CMintMeta> listMints;
    DenomCounts mapHeld;
    for (ZerocoinDenomination denom : zerocoinDenomList)
        mapHeld[denom] = 0;
    for (int i = 0; i < LIST_MINTS; i++) {
        CMintMeta meta;
        meta.denom = DenomOf(i);
        meta.hashPubcoin = uint256(static_cast<uint64_t>(i + 1));
        listMints.push_back(meta);
        mapHeld[meta.denom]++;
    }
    // Not an exact amount within the limit of 7 mints: the change is planned as well.
    const CAmount nTarget = 12345 * COIN;
    for (auto _ : state) {
        CAmount nSelected = 0;
        int nChange = 0;
        int nNeeded = 0;
        benchmark::DoNotOptimize(
            SelectMintsFromList(nTarget, nSelected, 7, true, nChange, listMints, mapHeld, nNeeded));
    }
}
BENCHMARK(BM_SelectMintsFromList1000)->Unit(benchmark::kMicrosecond);

void BM_ListMints1000(benchmark::State& state)
{
    ZerocoinBenchWallet bench("zwallet_list.dat");
    CzZELQTracker tracker("zwallet_list.dat");
    tracker.SetZerocoinWallet(bench.zwallet.get());
    for (int i = 0; i < LIST_MINTS; i++) {
        const uint64_t nId = static_cast<uint64_t>(i + 1);
        CDeterministicMint dMint(2, static_cast<uint32_t>(nId), bench.zwallet->GetMasterSeedHash(), uint256(nId),
                                 uint256(nId + 100000), uint256(nId + 200000));
        dMint.SetDenomination(DenomOf(i));
        dMint.SetHeight(i % 7 == 0 ? 0 : 100 + i);
        tracker.Add(dMint);
    }
    LOCK(cs_main);
    for (auto _ : state)
        benchmark::DoNotOptimize(tracker.ListMints(true, false, false));
}
BENCHMARK(BM_ListMints1000)->Unit(benchmark::kMillisecond);

} // namespace
