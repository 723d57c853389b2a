#include <benchmark/benchmark.h>

#include <univalue.h>

#include "megabyteblock.h"
#include "rpc/blockchain.h"

namespace {

/** getblock of a 1 MB block with the verbose form: blocks answered per second. */
void RPCGetBlockVerbose1MB(benchmark::State& state)
{
    // The network every benchmark of this binary runs on.
    SelectParams(CBaseChainParams::UNITTEST);
    StoredMegabyteBlock stored;
    if (!stored.Stored()) {
        state.SkipWithError("the block could not be stored");
        return;
    }
    UniValue params(UniValue::VARR);
    params.push_back(stored.hash.GetHex());
    params.push_back(true);
    for (auto _ : state) {
        UniValue result = getblock(params, false);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stored.nSize));
}
BENCHMARK(RPCGetBlockVerbose1MB)->Unit(benchmark::kMillisecond);

} // namespace
