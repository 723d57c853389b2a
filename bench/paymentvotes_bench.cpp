#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "key.h"
#include "masternodebenchlist.h"
#include "masternode/blockpayeerules.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodepaymentstore.h"
#include "masternode/paymentsprotocol.h"
#include "masternode/paymentvotecache.h"
#include "masternode/paymentwinner.h"
#include "masternode/scoreblockhashes.h"
#include "curve_contexts.h"
#include "primitives/block.h"
#include "script/standard.h"
#include "utiltime.h"

#include <benchmark/benchmark.h>

#include <boost/filesystem/operations.hpp>

#include <deque>
#include <vector>

namespace
{
const int CHAIN_LENGTH = 400;

// The benchmarks' chain and list (CMasternodeBenchList) and an empty vote store.
class PaymentsFixture : public CMasternodeBenchList
{
public:
    explicit PaymentsFixture(int nEntries) : CMasternodeBenchList(CHAIN_LENGTH, nEntries) { masternodePayments.Clear(); }
    ~PaymentsFixture() { masternodePayments.Clear(); }

    /** Signed votes of the ten best-ranked masternodes for each of nHeights heights up to
     *  the tip + 20. */
    std::vector<CMasternodePaymentWinner> TopVotes(int nHeights)
    {
        std::vector<CMasternodePaymentWinner> vVotes;
        LOCK(cs_main);
        for (int h = Tip() + 20; h > Tip() + 20 - nHeights; h--) {
            for (int nRank = 1; nRank <= 10; nRank++) {
                const std::optional<CMasternode> mn = masternodeMan.GetByRank(nRank, h - 100, 0, true);
                if (!mn)
                    continue;
                CMasternodePaymentWinner winner(mn->vin);
                winner.nBlockHeight = h;
                winner.payee = GetScriptForDestination(CKeyID(uint160(std::vector<unsigned char>(20, nRank % 3))));
                winner.Sign(key, key.GetPubKey());
                vVotes.push_back(winner);
            }
        }
        return vVotes;
    }

};

// The checks and storing of one "mnw" vote at 5,000 masternodes, as the handler makes
// them: the vote window's count of enabled entries, the seen test, the voter's entry and
// rank, its signature, the one-vote-per-height record, the store and tally. The votes span
// 50 heights, each ranked once per tip. Goal: at least 5,000 votes/s.
void PaymentVoteHandling(benchmark::State& state)
{
    PaymentsFixture fixture(static_cast<int>(state.range(0)));
    const std::vector<CMasternodePaymentWinner> vVotes = fixture.TopVotes(50);
    size_t i = 0;
    for (auto _ : state) {
        if (i == vVotes.size()) {
            state.PauseTiming();
            masternodePayments.Clear();
            i = 0;
            state.ResumeTiming();
        }
        const CMasternodePaymentWinner& winner = vVotes[i++];
        benchmark::DoNotOptimize(masternodeMan.CountEnabled(GetMinPaymentsProtocol()));
        std::string strError;
        LOCK(cs_main);
        if (!masternodePayments.HasVote(winner.GetHash()) && winner.IsValid(nullptr, strError) &&
            winner.CheckSignature() == VoteSignature::Valid &&
            masternodePayments.CanVote(winner.vin.prevout, winner.nBlockHeight))
            benchmark::DoNotOptimize(masternodePayments.AddWinningMasternode(winner));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PaymentVoteHandling)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The first rank asked for at a height after a list change: one ranking of 5,000 entries
// built (what each new height costs while a peer's votes arrive in hash order).
void PaymentVoteRankingBuild(benchmark::State& state)
{
    PaymentsFixture fixture(static_cast<int>(state.range(0)));
    const CTxIn vin = fixture.vVins.front();
    int64_t nDelta = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // A change of a ranked field drops the cached rankings.
        masternodeMan.Modify(vin, [nDelta](CMasternode& mn) { mn.sigTime += nDelta; });
        nDelta = -nDelta;
        state.ResumeTiming();
        LOCK(cs_main);
        benchmark::DoNotOptimize(masternodeMan.GetRank(vin, fixture.Tip() - 100, 0, true));
    }
}
BENCHMARK(PaymentVoteRankingBuild)->Arg(5000)->Unit(benchmark::kMillisecond);

// Both per-block checks of a block whose height has a full tally (ten votes: seven for the
// paid payee, three for another). Goal: at most 50 microseconds.
void PaymentBlockChecks(benchmark::State& state)
{
    PaymentsFixture fixture(100);
    const int nHeight = fixture.Tip();
    for (int n = 0; n < 10; n++) {
        CMasternodePaymentWinner winner(CTxIn(COutPoint(uint256(n + 1), 0)));
        winner.nBlockHeight = nHeight;
        winner.payee = GetScriptForDestination(CKeyID(uint160(std::vector<unsigned char>(20, n < 7 ? 1 : 2))));
        LOCK(cs_main);
        masternodePayments.AddWinningMasternode(winner);
    }
    CBlock block;
    {
        LOCK(cs_main);
        block.hashPrevBlock = chainActive[nHeight - 1]->GetBlockHash();
    }
    CMutableTransaction coinbase, coinstake;
    coinbase.vout.emplace_back(0, CScript());
    coinstake.vout.emplace_back(0, CScript());
    coinstake.vout.emplace_back(400 * COIN, GetScriptForDestination(CKeyID(uint160(std::vector<unsigned char>(20, 9)))));
    coinstake.vout.emplace_back(300 * COIN, GetScriptForDestination(CKeyID(uint160(std::vector<unsigned char>(20, 1)))));
    block.vtx = {CTransaction(coinbase), CTransaction(coinstake)};
    for (auto _ : state) {
        LOCK(cs_main);
        benchmark::DoNotOptimize(masternodeBlockPayeeRules.IsBlockPayeeValid(block, nHeight));
        benchmark::DoNotOptimize(masternodeBlockPayeeRules.IsBlockValueValid(block, 500 * COIN, 500 * COIN));
    }
}
BENCHMARK(PaymentBlockChecks)->Unit(benchmark::kMicrosecond);

// Filling a new block with no votes for the next height: the top-scoring of 5,000 entries
// is paid. Goal: at most 5 ms.
void PaymentFillBlockPayee(benchmark::State& state)
{
    PaymentsFixture fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CMutableTransaction coinbase;
        coinbase.vout.resize(1);
        masternodeBlockPayeeRules.FillBlockPayee(coinbase, 0, false);
        benchmark::DoNotOptimize(coinbase.vout.size());
    }
}
BENCHMARK(PaymentFillBlockPayee)->Arg(5000)->Unit(benchmark::kMillisecond);

// mnpayments.dat with 50,000 votes written, then read back. Goal: at most 1 s each.
void PaymentVoteCacheWriteRead(benchmark::State& state)
{
    PaymentsFixture fixture(10);
    const int nVotes = static_cast<int>(state.range(0));
    for (int n = 0; n < nVotes; n++) {
        CMasternodePaymentWinner winner(CTxIn(COutPoint(uint256(n + 1), 0)));
        winner.nBlockHeight = fixture.Tip() - n % 250;
        winner.payee = GetScriptForDestination(CKeyID(uint160(std::vector<unsigned char>(20, n % 7))));
        winner.vchSig.assign(65, static_cast<unsigned char>(n));
        LOCK(cs_main);
        masternodePayments.AddWinningMasternode(winner);
    }
    const boost::filesystem::path dir = boost::filesystem::temp_directory_path() /
                                        boost::filesystem::unique_path("paymentvotes-bench-%%%%-%%%%");
    boost::filesystem::create_directories(dir);
    const CCacheFile<CMasternodePayments> file(dir / "mnpayments.dat", "mnpayments.dat", "MasternodePayments",
                                               "Invalid masternode payement cache magic message");
    const bool fWrite = state.range(1) == 0;
    if (!fWrite)
        file.Write(masternodePayments);
    for (auto _ : state) {
        if (fWrite) {
            benchmark::DoNotOptimize(file.Write(masternodePayments));
        } else {
            CMasternodePayments loaded;
            benchmark::DoNotOptimize(file.Read(loaded, true));
        }
    }
    boost::system::error_code ec;
    boost::filesystem::remove_all(dir, ec);
}
BENCHMARK(PaymentVoteCacheWriteRead)->Args({50000, 0})->Args({50000, 1})->Unit(benchmark::kMillisecond);
} // namespace
