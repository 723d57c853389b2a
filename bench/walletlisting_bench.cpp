// The listing's speed goal: listtransactions "*" 100 from a wallet of 10,000 outputs
// at most 1.5 x the same listing from 1,000. The outputs arrive 500 to a transaction, as
// a sendmany pays them, and the newest transaction is such a send from the wallet to
// itself spending 200 of its coins: alone it has ten times the entries of a page.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <univalue.h>

#include "curve_contexts.h"
#include "script/standard.h"
#include "test/util/spendchain.h"
#include "wallet/rpclisting.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/walletseam.h"
#include "walletbenchdir.h"

namespace {

const int OUTPUTS_PER_TX = 500;
const size_t SEND_INPUTS = 200;

/** A wallet over the synthetic chain that received nOutputs coins, published to the commands. */
class ListingWallet
{
public:
    ListingWallet(const std::string& strFile, int nOutputs)
    {
        chain.SetUp();
        CWalletDB(strFile, "cr+");
        pwallet.reset(new CWallet(strFile));
        const CDestination dest = pwallet->GenerateNewKey().GetID();
        pwallet->SetAddressBook(dest, "", "receive");
        const CScript script = GetScriptForDestination(dest);
        CWalletDB walletdb(strFile);
        CMutableTransaction mtxSend;
        for (int i = 0; i < nOutputs - OUTPUTS_PER_TX; i += OUTPUTS_PER_TX) {
            std::vector<CTxOut> vout;
            for (int j = i; j < i + OUTPUTS_PER_TX; j++)
                vout.emplace_back(CENT + j, script);
            const CWalletTx& wtx = chain.AddTx(*pwallet, vout, 10 + i / OUTPUTS_PER_TX, false, &walletdb);
            for (uint32_t n = 0; n < SEND_INPUTS && mtxSend.vin.size() < SEND_INPUTS; n++)
                mtxSend.vin.emplace_back(COutPoint(wtx.GetHash(), n));
        }
        for (int j = 0; j < OUTPUTS_PER_TX; j++)
            mtxSend.vout.emplace_back(CENT / 10, script);
        chain.AddMutableTx(*pwallet, mtxSend, 1, &walletdb);
        walletSeam.Publish(pwallet.get());
    }
    ~ListingWallet()
    {
        walletSeam.Publish(nullptr);
        pwallet.reset();
        chain.TearDown();
    }

    SpendChain chain;
    std::unique_ptr<CWallet> pwallet;
};

/** Milliseconds of one listing of the newest 100 entries of every account. */
double ListNewest100(const UniValue& params)
{
    const auto start = std::chrono::steady_clock::now();
    const UniValue result = listtransactions(params, false);
    const double dMillis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (result.size() != 100)
        throw std::logic_error("listtransactions: not 100 entries");
    return dMillis;
}

/**
 * listtransactions "*" 100 from a wallet of range(0) outputs beside the same listing from
 * 1,000 ("floor_ms", the median of five runs after a first); "ratio_to_floor" is the mean
 * run over the floor.
 */
void ListTransactions100ByWalletSize(benchmark::State& state)
{
    EnsureCurveContexts();
    BenchDir();
    UniValue params(UniValue::VARR);
    params.push_back("*");
    params.push_back(100);
    double dFloor = 0;
    {
        ListingWallet floor("list100-floor.dat", 1000);
        ListNewest100(params);
        std::vector<double> vRuns;
        for (int i = 0; i < 5; i++)
            vRuns.push_back(ListNewest100(params));
        std::sort(vRuns.begin(), vRuns.end());
        dFloor = vRuns[2];
    }
    ListingWallet bench("list100-" + std::to_string(state.range(0)) + ".dat", static_cast<int>(state.range(0)));
    double dTotal = 0;
    int nRuns = 0;
    for (auto _ : state) {
        dTotal += ListNewest100(params);
        nRuns++;
    }
    state.counters["floor_ms"] = dFloor;
    if (nRuns > 0)
        state.counters["ratio_to_floor"] = dTotal / nRuns / dFloor;
}
BENCHMARK(ListTransactions100ByWalletSize)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
