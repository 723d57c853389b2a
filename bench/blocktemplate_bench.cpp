// The block template command, with the goal it is held to: a cached answer (same tip,
// within 5 s of the build) for a template of 5,000 transactions in at most 5 ms. The
// first call builds the template; every timed call only refreshes the time and writes
// the reply.

#include "rpc/blocktemplate.h"

#include "keystore.h"
#include "net.h"
#include "nodelist.h"
#include "util.h"
#include "utiltime.h"

#include "benchchainstate.h"
#include "curve_contexts.h"
#include "test/spendpool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

const size_t POOL_SPENDS = 5000;

void BlockTemplateCachedAnswer(benchmark::State& state)
{
    EnsureCurveContexts();
    SelectParams(CBaseChainParams::REGTEST);
    BenchChainState chain;
    CBasicKeyStore keystore;
    AddRegtestCoinKeys(keystore);
    const std::vector<CTransaction> vFanouts = FundSpendPool(keystore, POOL_SPENDS);
    std::vector<CTransaction> vSpends;
    for (size_t i = 0; i < POOL_SPENDS; i++)
        vSpends.push_back(SpendPoolTx(keystore, vFanouts, i, 100000));
    AddToSpendPool(vSpends, true);
    SetArgValue("-blockmaxsize", "1999000");
    {
        LOCK(cs_main);
        SetMockedTime(chainActive.Tip()->GetBlockTime() + 60);
    }
    // The command answers only with a peer.
    CNode* pnode = new CNode(INVALID_SOCKET, CAddress(CService(CNetAddr("10.0.0.1"), 1), NODE_NETWORK));
    {
        LOCK(cs_vNodes);
        vNodes.push_back(pnode);
    }

    const UniValue params(UniValue::VARR);
    if (getblocktemplate(params, false)["transactions"].size() != POOL_SPENDS)
        std::abort();
    for (auto _ : state) {
        UniValue reply = getblocktemplate(params, false);
        benchmark::DoNotOptimize(reply);
    }

    {
        LOCK(cs_vNodes);
        vNodes.clear();
    }
    delete pnode;
    {
        LOCK(cs_main);
        ResetBlockTemplateCache();
    }
    SetMockedTime(0);
}
BENCHMARK(BlockTemplateCachedAnswer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
