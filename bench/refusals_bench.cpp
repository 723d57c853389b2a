#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "blockchecks.h"
#include "blockrefusals.h"
#include "blocktreedb.h"
#include "chainstate.h"
#include "initialblockdownload.h"
#include "masternode/masternodepayments.h"
#include "primitives/block.h"
#include "utiltime.h"
#include "validationbenchstate.h"
#include "validationstate.h"

namespace {

const int FLOOD_BLOCKS = 50000;
const int FLOOD_BATCH = 10000;

/** The rules of a synchronised node that finds no block paying its payee. */
class RefusingPayeeRules : public CMasternodePaymentRules
{
public:
    bool IsBlockValueValid(const CBlock&, CAmount, CAmount) override { return true; }
    bool IsBlockPayeeValid(const CBlock&, int) override { return false; }
    bool IsSynchronised() override { return true; }
};

/** A distinct block on the tip for each n, whose payee only the rules refuse. */
CBlock FloodBlock(const CBlockIndex* pindexTip, uint32_t n)
{
    CBlock block;
    block.nVersion = 3; // the bench chain lies before the zerocoin start
    block.hashPrevBlock = pindexTip->GetBlockHash();
    block.nTime = static_cast<uint32_t>(pindexTip->GetBlockTime() + 1);
    block.nBits = 0x207fffff;
    block.nNonce = n;
    CMutableTransaction coinbase;
    coinbase.vin.resize(1);
    coinbase.vin[0].scriptSig = CScript() << OP_1 << OP_0;
    coinbase.vout.emplace_back(500 * COIN, CScript() << OP_TRUE);
    block.vtx.push_back(CTransaction(coinbase));
    block.hashMerkleRoot = block.BuildMerkleTree();
    return block;
}

// 50,000 blocks refused for their payee, one after the other, as a peer could send them for
// nothing: each is recorded for the spork replay and remembered, with its kept record, and
// the records stay bounded. The cost per block of the last 10,000 against the first 10,000
// ("ratio") says whether it grows with the flood.
void PayeeRefusalFlood(benchmark::State& state)
{
    ValidationBenchState chain;
    RefusingPayeeRules rules;
    SetMasternodePaymentRules(&rules);
    {
        LOCK(cs_main);
        pblocktree = new CBlockTreeDB(1 << 20, true);
    }
    const CBlockIndex* pindexTip;
    {
        LOCK(cs_main);
        pindexTip = chainActive.Tip();
    }
    // A clock just after the tip: the chain has caught up.
    SetMockedTime(pindexTip->GetBlockTime() + 60);
    std::vector<CBlock> vBlocks;
    vBlocks.reserve(FLOOD_BLOCKS);
    for (int i = 0; i < FLOOD_BLOCKS; i++)
        vBlocks.push_back(FloodBlock(pindexTip, static_cast<uint32_t>(i)));
    if (IsInitialBlockDownload())
        state.SkipWithError("the bench chain counts as being downloaded: the payee would not be checked");

    for (auto _ : state) {
        std::vector<double> vMicrosPerBlock;
        for (int nBatch = 0; nBatch < FLOOD_BLOCKS / FLOOD_BATCH; nBatch++) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = nBatch * FLOOD_BATCH; i < (nBatch + 1) * FLOOD_BATCH; i++) {
                CValidationState validation;
                if (CheckBlock(vBlocks[i], validation, false, true) ||
                    validation.GetRejectReason() != "bad-cb-payee") {
                    state.SkipWithError(("a flood block was not refused for its payee: " +
                                         validation.GetRejectReason()).c_str());
                    break;
                }
            }
            const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
            vMicrosPerBlock.push_back(elapsed.count() / FLOOD_BATCH);
        }
        state.counters["first_us"] = vMicrosPerBlock.front();
        state.counters["last_us"] = vMicrosPerBlock.back();
        state.counters["ratio"] = vMicrosPerBlock.back() / vMicrosPerBlock.front();
        LOCK(cs_main);
        state.counters["rejected_kept"] = static_cast<double>(mapRejectedBlocks.size());
        state.counters["refusals_kept"] = static_cast<double>(blockRefusals.size());
        mapRejectedBlocks.clear();
        blockRefusals.clear();
    }

    SetMasternodePaymentRules(nullptr);
    SetMockedTime(0);
    ResetInitialBlockDownloadLatch();
    LOCK(cs_main);
    delete pblocktree;
    pblocktree = nullptr;
}
BENCHMARK(PayeeRefusalFlood)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
