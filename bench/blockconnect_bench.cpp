#include <benchmark/benchmark.h>

#include <boost/thread/thread.hpp>

#include <memory>
#include <vector>

#include "blockconnect.h"
#include "blockreward.h"
#include "blocktree.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "coins.h"
#include "curve_contexts.h"
#include "key.h"
#include "keystore.h"
#include "primitives/block.h"
#include "script/sign.h"
#include "script/standard.h"
#include "scriptcheck.h"
#include "validationstate.h"

namespace {

const int INPUTS_PER_TX = 100;
const int SPEND_TXS = 10;

// A block of 1,000 signed inputs (ten transactions of 100) on top of an entry of its own,
// over coins that fund them, built once. Connecting it only checks (nothing is stored),
// and block connection never stores signatures in the cache, so every run verifies all
// 1,000 of them. Its predecessor enters the block index only for the run of a benchmark
// (PredecessorEntry), so benchmarks that empty the index find nothing of it.
struct ThousandInputBlock {
    CCoinsView viewEmpty;
    std::unique_ptr<CCoinsViewCache> funded;
    CBlock block;
    uint256 hashPrev;
    static constexpr int PREV_HEIGHT = 100;
    static constexpr unsigned int PREV_TIME = 1623100000;

    ThousandInputBlock(const ThousandInputBlock&) = delete;
    ThousandInputBlock& operator=(const ThousandInputBlock&) = delete;

    ThousandInputBlock()
    {
        EnsureCurveContexts();
        SelectParams(CBaseChainParams::UNITTEST);
        CBasicKeyStore keystore;
        CKey key;
        key.MakeNewKey(true);
        keystore.AddKey(key);
        const CScript script = GetScriptForDestination(key.GetPubKey().GetID());

        *hashPrev.begin() = 0xcb;
        *(hashPrev.begin() + 31) = 0xbe;

        funded.reset(new CCoinsViewCache(&viewEmpty));
        funded->SetBestBlock(hashPrev);
        std::vector<CTransaction> vtx;
        CAmount nFees = 0;
        for (int t = 0; t < SPEND_TXS; t++) {
            CMutableTransaction funding;
            funding.vin.push_back(CTxIn(COutPoint(hashPrev, static_cast<uint32_t>(t))));
            funding.vout.assign(INPUTS_PER_TX, CTxOut(COIN, script));
            const CTransaction txFunding(funding);
            funded->ModifyCoins(txFunding.GetHash())->FromTx(txFunding, 1);

            CMutableTransaction spend;
            for (int i = 0; i < INPUTS_PER_TX; i++)
                spend.vin.push_back(CTxIn(txFunding.GetHash(), static_cast<uint32_t>(i)));
            spend.vout.push_back(CTxOut(INPUTS_PER_TX * COIN - 10000, script));
            for (int i = 0; i < INPUTS_PER_TX; i++)
                SignSignature(keystore, txFunding, spend, static_cast<unsigned int>(i));
            vtx.push_back(CTransaction(spend));
            nFees += 10000;
        }

        CMutableTransaction coinbase;
        coinbase.vin.resize(1);
        coinbase.vin[0].scriptSig = CScript().PushInt64(101) << OP_0;
        coinbase.vout.push_back(CTxOut(GetBlockValue(100) + nFees, script));
        block.nVersion = 5;
        block.hashPrevBlock = hashPrev;
        block.nTime = PREV_TIME + 60;
        block.nBits = 0x207fffff;
        block.vtx.push_back(CTransaction(coinbase));
        block.vtx.insert(block.vtx.end(), vtx.begin(), vtx.end());
        block.hashMerkleRoot = block.BuildMerkleTree();
    }
};

const ThousandInputBlock& Block()
{
    static const ThousandInputBlock block;
    return block;
}

/** The fixture block's predecessor in the block index while it lives: connection looks
 *  the coins' best block up there. */
class PredecessorEntry
{
    const uint256 hash;
    CBlockIndex* pindex;

public:
    explicit PredecessorEntry(const ThousandInputBlock& fixture) : hash(fixture.hashPrev)
    {
        LOCK(cs_main);
        pindex = InsertBlockIndex(hash);
        pindex->nHeight = ThousandInputBlock::PREV_HEIGHT;
        pindex->nVersion = 5;
        pindex->nTime = ThousandInputBlock::PREV_TIME;
    }
    ~PredecessorEntry()
    {
        LOCK(cs_main);
        mapBlockIndex.erase(hash);
        delete pindex;
    }
    PredecessorEntry(const PredecessorEntry&) = delete;
    PredecessorEntry& operator=(const PredecessorEntry&) = delete;

    CBlockIndex* Get() const { return pindex; }
};

void ConnectThousandInputs(benchmark::State& state, int nThreads)
{
    const ThousandInputBlock& fixture = Block();
    SelectParams(CBaseChainParams::UNITTEST);
    const PredecessorEntry prev(fixture);
    nScriptCheckThreads = nThreads > 1 ? nThreads : 0;
    boost::thread_group workers;
    for (int i = 1; i < nThreads; i++)
        workers.create_thread(&ThreadScriptCheck);
    {
        LOCK(cs_main);
        for (auto _ : state) {
            CCoinsViewCache view(fixture.funded.get());
            CBlockIndex index(static_cast<const CBlockHeader&>(fixture.block));
            index.pprev = prev.Get();
            index.nHeight = ThousandInputBlock::PREV_HEIGHT + 1;
            CValidationState validation;
            if (!ConnectBlock(fixture.block, validation, &index, view, true))
                state.SkipWithError(("block refused: " + validation.GetRejectReason()).c_str());
        }
    }
    workers.interrupt_all();
    workers.join_all();
    nScriptCheckThreads = 0;
    state.SetItemsProcessed(state.iterations() * SPEND_TXS * INPUTS_PER_TX);
}

// The connecting thread verifies every script itself.
void ConnectBlockThousandInputsOneWorker(benchmark::State& state) { ConnectThousandInputs(state, 1); }
BENCHMARK(ConnectBlockThousandInputsOneWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

// Eight script-check threads: the connecting thread and seven workers.
void ConnectBlockThousandInputsEightWorkers(benchmark::State& state) { ConnectThousandInputs(state, 8); }
BENCHMARK(ConnectBlockThousandInputsEightWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
