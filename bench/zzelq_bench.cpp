// The zerocoin chain state's costs against their goals:
//   ZzelqJunkMintBlockRefused, ZzelqThousandMintPoolTxRefused  (goal < 50 ms each)
//   ZzelqPublicSpendHugeRandomness / ZzelqPublicSpendHonest     (goal <= 2)
//   ZzelqCheckpointHundredMints / ZzelqCheckpointRawPowm        (goal <= 1.2)
// The refusals run on a regression-test node whose tip is the block before the public-spend
// height; the coins are the fixed ones of the zerocoin test chains.

#include "blockaccept.h"
#include "chainactivation.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "key.h"
#include "mempoolaccept.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "streams.h"
#include "txmempool.h"
#include "validationstate.h"
#include "version.h"
#include "wallet/zerocoinmint.h"
#include "zerocoin/coin.h"
#include "zzelq/accumulatormap.h"
#include "zzelq/checkpointcalculation.h"
#include "zzelq/publiccoinspend.h"
#include "zzelq/zerocoinchainstate.h"
#include "zzelq/zerocoinlookups.h"

#include "benchchainstate.h"
#include "curve_contexts.h"
#include "test/regtestchainfile.h"
#include "test/zerocoinchaincoins.h"

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const zerocoin::ZerocoinParams* ParamsV2()
{
    return Params().GetZerocoinParams(false);
}

CTxOut MintOutput(const zerocoin::PublicCoin& coin)
{
    return CTxOut(ZerocoinDenominationToAmount(coin.GetDenomination()), zzelq::ZerocoinMintScript(coin.GetValue()));
}

/** The chain tool's chain up to the block before the public-spend height, built once
 *  (before any block index: the tool runs a node of its own). */
const std::vector<CBlock>& ChainBeforePublicSpends()
{
    EnsureCurveContexts();
    SelectParams(CBaseChainParams::REGTEST);
    static const std::vector<CBlock> vBlocks = BuildRegtestChain(Params().ZerocoinPublicSpendHeight() - 1);
    return vBlocks;
}

/** The zerocoin chain state in its seams for the holder's lifetime. */
struct ZerocoinChainStateInstalled {
    ZerocoinChainStateInstalled()
    {
        ChainBeforePublicSpends();
        zzelq::InstallZerocoinChainState();
    }
    ~ZerocoinChainStateInstalled() { zzelq::RemoveZerocoinChainState(); }
};

/** A node holding that chain; the zerocoin chain state is installed before its block
 *  index loads. */
class NodeBeforePublicSpends
{
public:
    ZerocoinChainStateInstalled installed;
    BenchChainState chain;

    NodeBeforePublicSpends()
    {
        for (const CBlock& block : ChainBeforePublicSpends()) {
            CValidationState state;
            if (!ProcessNewBlock(state, nullptr, &block)) {
                std::fprintf(stderr, "block %s refused: %s\n", block.GetHash().ToString().c_str(),
                             state.GetRejectReason().c_str());
                std::abort();
            }
        }
    }
};

/** Mint outputs of distinct values (each chain coin's value moved by an even step), the
 *  size of a coin, as many as nOutputs. */
std::vector<CTxOut> JunkMints(size_t nOutputs)
{
    std::vector<CTxOut> vout;
    const std::vector<zerocoin::PrivateCoin>& coins = ChainCoins();
    for (size_t i = 0; i < nOutputs; ++i) {
        const zerocoin::PublicCoin& coin = coins[i % coins.size()].GetPublicCoin();
        const CBigNum bnValue = coin.GetValue() + CBigNum(static_cast<int>(2 * (i / coins.size())));
        vout.push_back(CTxOut(ZerocoinDenominationToAmount(coin.GetDenomination()), zzelq::ZerocoinMintScript(bnValue)));
    }
    return vout;
}

// A block of nearly 2 MB of distinct mint outputs on the tip, at the public-spend height:
// refused by its height before any coin value is tested.
void ZzelqJunkMintBlockRefused(benchmark::State& state)
{
    NodeBeforePublicSpends node;
    CBlock block;
    {
        LOCK(cs_main);
        block.nVersion = 5;
        block.hashPrevBlock = chainActive.Tip()->GetBlockHash();
        block.nTime = chainActive.Tip()->nTime + 60;
        block.nBits = chainActive.Tip()->nBits;
    }
    CMutableTransaction coinbase;
    coinbase.vin.resize(1);
    coinbase.vin[0].scriptSig = CScript() << CScriptNum(Params().ZerocoinPublicSpendHeight()) << OP_0;
    coinbase.vout.emplace_back(0, CScript());
    block.vtx.push_back(CTransaction(coinbase));
    CMutableTransaction tx;
    tx.vin.push_back(CTxIn(uint256(0x5eed), 0));
    tx.vout = JunkMints(13900);
    block.vtx.push_back(CTransaction(tx));
    block.hashMerkleRoot = block.BuildMerkleTree();
    for (auto _ : state) {
        CValidationState validation;
        if (ProcessNewBlock(validation, nullptr, &block) || validation.GetRejectReason() != "bad-txns-invalid-zzelq")
            state.SkipWithError("the block must be refused for its mints");
    }
    state.counters["bytes"] = static_cast<double>(block.GetSerializeSize(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));
}
BENCHMARK(ZzelqJunkMintBlockRefused)->Unit(benchmark::kMillisecond)->Iterations(10);

// A loose transaction of 1,000 mints when the next block is at the public-spend height.
void ZzelqThousandMintPoolTxRefused(benchmark::State& state)
{
    NodeBeforePublicSpends node;
    CMutableTransaction mtx;
    mtx.vin.push_back(CTxIn(uint256(0x5eed), 0));
    mtx.vout = JunkMints(1000);
    const CTransaction tx(mtx);
    for (auto _ : state) {
        LOCK(cs_main);
        CValidationState validation;
        if (AcceptToMemoryPool(mempool, validation, tx, false, nullptr) ||
            validation.GetRejectReason() != "bad-txns-invalid-zzelq")
            state.SkipWithError("the transaction must be refused for its mints");
    }
}
BENCHMARK(ZzelqThousandMintPoolTxRefused)->Unit(benchmark::kMillisecond)->Iterations(10);

/** A public spend of the first chain coin, parsed from its input, re-signed with
 *  nExtraBits more bits of randomness (the same value modulo the group order). */
PublicCoinSpend PublicSpend(unsigned int nExtraBits)
{
    EnsureCurveContexts();
    SelectParams(CBaseChainParams::REGTEST);
    const zerocoin::PrivateCoin& coin = ChainCoins()[0];
    CMutableTransaction txMint;
    txMint.vin.push_back(CTxIn(uint256(0xabc), 0));
    txMint.vout.push_back(MintOutput(coin.GetPublicCoin()));
    const CZerocoinMint mint = MintRecordOf(coin, txMint.GetHash(), 0);
    CMutableTransaction txSpend;
    txSpend.vout.push_back(CTxOut(ZerocoinDenominationToAmount(mint.GetDenomination()), CScript() << OP_TRUE));
    CTxIn in;
    if (!zzelq::createInput(in, mint, txSpend.GetHash()))
        std::abort();
    txSpend.vin.push_back(in);
    PublicCoinSpend spend(ParamsV2());
    if (!zzelq::parseCoinSpend(in, CTransaction(txSpend), txMint.vout[0], spend))
        std::abort();
    if (nExtraBits > 0) {
        spend.randomness += ParamsV2()->coinCommitmentGroup.groupOrder * (CBigNum(1) << nExtraBits);
        CKey key;
        if (!mint.GetKeyPair(key) || !key.Sign(spend.GetSignatureHash(), spend.vchSig))
            std::abort();
    }
    if (!spend.validate())
        std::abort();
    return spend;
}

void ZzelqPublicSpendHonest(benchmark::State& state)
{
    const PublicCoinSpend spend = PublicSpend(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(spend.validate());
}
BENCHMARK(ZzelqPublicSpendHonest)->Unit(benchmark::kMillisecond);

// About 150 KB of randomness: reduced before the commitment's exponentiation.
void ZzelqPublicSpendHugeRandomness(benchmark::State& state)
{
    const PublicCoinSpend spend = PublicSpend(150 * 1024 * 8);
    for (auto _ : state)
        benchmark::DoNotOptimize(spend.validate());
    state.counters["randomness_bytes"] = static_cast<double>(spend.randomness.GetByteVector().size());
}
BENCHMARK(ZzelqPublicSpendHugeRandomness)->Unit(benchmark::kMillisecond);

/** Ten serialized blocks of ten mint outputs each: the window of the checkpoint at 20
 *  blocks above the zerocoin start. */
struct CheckpointWindow {
    int nHeight = 0;
    std::vector<std::vector<char>> vBlockBytes;
    std::vector<CBigNum> vCoinValues;
    std::vector<ZerocoinDenomination> vDenominations;

    CheckpointWindow()
    {
        EnsureCurveContexts();
        SelectParams(CBaseChainParams::REGTEST);
        nHeight = Params().ZerocoinStartHeight() + 20;
        const std::vector<zerocoin::PrivateCoin>& coins = ChainCoins();
        for (int b = 0; b < 10; ++b) {
            CBlock block;
            CMutableTransaction tx;
            tx.vin.push_back(CTxIn(uint256(static_cast<uint64_t>(b + 1)), 0));
            for (int i = 0; i < 10; ++i) {
                const zerocoin::PublicCoin& coin = coins[(b * 10 + i) % coins.size()].GetPublicCoin();
                tx.vout.push_back(MintOutput(coin));
                vCoinValues.push_back(coin.GetValue());
                vDenominations.push_back(coin.GetDenomination());
            }
            block.vtx.push_back(CTransaction(tx));
            CDataStream ss(SER_TYPE_DISK, 0);
            ss << block;
            vBlockBytes.emplace_back(ss.begin(), ss.end());
        }
    }

    bool Read(int h, CBlock& block) const
    {
        CDataStream ss(vBlockBytes.at(static_cast<size_t>(h - Params().ZerocoinStartHeight())), SER_TYPE_DISK, 0);
        ss >> block;
        return true;
    }
};

const CheckpointWindow& Window()
{
    static const CheckpointWindow window;
    return window;
}

void ZzelqCheckpointHundredMints(benchmark::State& state)
{
    const CheckpointWindow& window = Window();
    AccumulatorMap map(ParamsV2());
    for (auto _ : state) {
        map.Reset();
        int nMints = 0;
        if (!zzelq::AccumulateCheckpointWindow(window.nHeight, window.nHeight,
                                               [&window](int h, CBlock& block) { return window.Read(h, block); },
                                               false, map, nMints) ||
            nMints != 100)
            state.SkipWithError("the window must hold 100 mints");
        benchmark::DoNotOptimize(map.GetCheckpoint());
    }
}
BENCHMARK(ZzelqCheckpointHundredMints)->Unit(benchmark::kMillisecond);

// The floor: the same block reads and the 100 exponentiations modulo the accumulator
// modulus, one accumulator per denomination, and the eight checksums.
void ZzelqCheckpointRawPowm(benchmark::State& state)
{
    const CheckpointWindow& window = Window();
    const CBigNum& N = ParamsV2()->accumulatorParams.accumulatorModulus;
    const CBigNum& base = ParamsV2()->accumulatorParams.accumulatorBase;
    for (auto _ : state) {
        for (int h = Params().ZerocoinStartHeight(); h < window.nHeight - 10; ++h) {
            CBlock block;
            window.Read(h, block);
            benchmark::DoNotOptimize(block);
        }
        std::map<ZerocoinDenomination, CBigNum> mapValues;
        for (size_t i = 0; i < window.vCoinValues.size(); ++i) {
            CBigNum& value = mapValues.emplace(window.vDenominations[i], base).first->second;
            mpz_powm(value.bn, value.bn, window.vCoinValues[i].bn, N.bn);
        }
        for (const auto& entry : mapValues)
            benchmark::DoNotOptimize(GetChecksum(entry.second));
    }
}
BENCHMARK(ZzelqCheckpointRawPowm)->Unit(benchmark::kMillisecond);

} // namespace
