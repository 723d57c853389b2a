// The zerocoin wallet's speed goals:
//   mint derivations per second (reported)
//   GenerateMintPool of 20 counts                  at most 2 s
//   SelectMintsFromList over 1,000 mints           at most 10 ms
//   ListMints over 1,000 mints                     at most 100 ms
//   a public spend of 7 mints: inputs built in value order, then checked (reported)

#include <benchmark/benchmark.h>

#include <list>
#include <map>
#include <stdexcept>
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
#include "script/standard.h"
#include "wallet/mintzerocoin.h"
#include "wallet/zerocoinmint.h"
#include "wallet/zzelqwallet.h"
#include "zerocoin/coin.h"
#include "zzelq/publiccoinspend.h"
#include "zzelq/zerocoinlookups.h"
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
        // The parameter sets take longer to derive than a mint: built here, outside the timing.
        Params(CBaseChainParams::MAIN).GetZerocoinParams(false);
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


// The spend flow's own work for 7 mints, from the outputs hash to inputs a node accepts:
// one public spend input per mint in ascending order of coin value, then each input
// parsed and checked against its mint output as a verifier does. The mint transactions'
// look-up (the transaction index) is left out.
void BM_PublicSpendOfSevenMints(benchmark::State& state)
{
    ZerocoinBenchWallet bench("zwallet_spend.dat");
    std::map<CBigNum, CZerocoinMint> mapMints;
    std::map<CBigNum, CTxOut> mapMintOutputs;
    {
        LOCK2(cs_main, bench.wallet->cs_wallet);
        while (mapMints.size() < 7) {
            zerocoin::PrivateCoin coin(Params().GetZerocoinParams(false), ZQ_TEN, false);
            CDeterministicMint dMint;
            CZerocoinMint mint;
            if (!bench.zwallet->GenerateNextMint(ZQ_TEN, coin, dMint) || !bench.zwallet->RegenerateMint(dMint, mint))
                throw std::runtime_error("no mint derived");
            bench.zwallet->IncrementCount();
            if (!MintScriptHoldsValue(mint.GetValue()))
                continue;
            mapMintOutputs[mint.GetValue()] = CTxOut(10 * COIN, zzelq::ZerocoinMintScript(mint.GetValue()));
            mapMints[mint.GetValue()] = mint;
        }
    }
    CKey keyPayee;
    keyPayee.MakeNewKey(true);
    for (auto _ : state) {
        CMutableTransaction txNew;
        txNew.vout.push_back(CTxOut(70 * COIN, GetScriptForDestination(keyPayee.GetPubKey().GetID())));
        const uint256 hashTxOut = txNew.GetHash();
        for (const auto& entry : mapMints) {
            CTxIn in;
            if (!zzelq::createInput(in, entry.second, hashTxOut))
                throw std::runtime_error("no public spend input");
            txNew.vin.push_back(in);
        }
        const CTransaction tx(txNew);
        size_t i = 0;
        for (const auto& entry : mapMintOutputs) {
            PublicCoinSpend publicSpend(Params().GetZerocoinParams(false));
            if (!zzelq::validateInput(tx.vin[i++], entry.second, tx, publicSpend))
                throw std::runtime_error("public spend input does not check");
        }
        benchmark::DoNotOptimize(tx);
    }
    state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(BM_PublicSpendOfSevenMints)->Unit(benchmark::kMillisecond);

} // namespace
