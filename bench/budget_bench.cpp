// Goals: "mvote" handling at least 5,000 votes/s on one core with 5,000 masternodes; the
// per-block upkeep's hold of the budget lock with 100 proposals x 5,000 votes at most
// 50 ms; budget.dat of that size written and read in at most 1 s each; the superblock
// payment check at most 100 us.

#include "activeprotocol.h"
#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "curve_contexts.h"
#include "key.h"
#include "masternode/budgetcachefile.h"
#include "masternode/budgetcollateral.h"
#include "masternode/budgetmanager.h"
#include "masternode/budgetmessages.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodesync.h"
#include "net.h"
#include "script/standard.h"
#include "test/util/fakecollateralsource.h"
#include "test/util/tempdir.h"
#include "util.h"
#include "utiltime.h"

#include <benchmark/benchmark.h>

#include <boost/filesystem/operations.hpp>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
const int CHAIN_LENGTH = 1400; // a multiple of 14: the upkeep runs in full
const int64_t NOW = 1700000000;

// A regression-test chain, nMasternodes enabled masternodes with their keys, and
// nProposals proposals held by the manager, their fees confirmed.
class BudgetFixture
{
public:
    // Replaces global state (mocked time, block index, active chain, masternode list, budget
    // manager), so only one fixture may live at a time. At least one masternode is needed when
    // there are proposals, since the first one's key is the payee of them all.
    BudgetFixture(int nMasternodes, int nProposals)
    {
        EnsureCurveContexts();
        SelectParams(CBaseChainParams::REGTEST);
        SetMockedTime(NOW);
        vIndex.resize(CHAIN_LENGTH + 1);
        for (int i = 0; i <= CHAIN_LENGTH; i++) {
            // The shift binds before the OR: 1000 + i sits in the upper half and the height in the
            // lower, so every block hash is distinct.
            vHashes.push_back(uint256(1000 + i) << 128 | uint256(i));
            vIndex[i].nHeight = i;
            // Blocks are a minute apart and the tip falls exactly on the mocked time: block 1399
            // is dated NOW - 60.
            vIndex[i].nTime = static_cast<unsigned int>(NOW - 60 * (CHAIN_LENGTH - i));
            vIndex[i].pprev = i ? &vIndex[i - 1] : nullptr;
            vIndex[i].phashBlock = &vHashes.back();
            // Builds on the predecessors' own skip pointers, so the heights must be filled in
            // ascending order.
            vIndex[i].BuildSkip();
        }
        {
            LOCK(cs_main);
            for (CBlockIndex& index : vIndex)
                mapBlockIndex.emplace(index.GetBlockHash(), &index);
            chainActive.SetTip(&vIndex.back());
        }
        SetBudgetCollateralSource(&source);
        masternodeMan.Clear();
        budgetManager.Clear();
        for (int i = 0; i < nMasternodes; i++) {
            CKey key;
            key.MakeNewKey(true);
            CMasternode mn;
            // Made-up collateral outputs, numbered from 1 so that no hash is zero. The same input
            // goes into vKeys, which lets a benchmark vote for a masternode in the list.
            mn.vin = CTxIn(COutPoint(uint256(i + 1) << 64, 0));
            mn.pubKeyCollateralAddress = key.GetPubKey();
            mn.pubKeyMasternode = key.GetPubKey();
            mn.fSkipCollateralTest = true;
            mn.nProtocolVersion = 70916;
            // Announced 20,000 seconds (over five and a half hours) ago, with a last ping dated at
            // the mocked present.
            mn.sigTime = NOW - 20000;
            mn.lastPing.vin = mn.vin;
            mn.lastPing.blockHash = uint256(1);
            mn.lastPing.sigTime = NOW;
            masternodeMan.Add(mn);
            vKeys.emplace_back(mn.vin, key);
        }
        // The upkeep runs only once the synchronisation is past its budget stage.
        while (!masternodeSync.IsSynced())
            masternodeSync.GetNextAsset();
        masternodeSync.IsBlockchainSynced();
        const int nCycle = Params().BudgetCycleBlocks();
        for (int i = 0; i < nProposals; i++) {
            // The payments start at the first multiple of the cycle above the tip: were the cycle
            // 144 blocks, 1400 - 104 + 144 = 1440. A tip already on a multiple still moves on by a
            // full cycle.
            CBudgetProposalBroadcast p("p" + std::to_string(i), "https://example.org", 3,
                                       GetScriptForDestination(vKeys[0].second.GetPubKey().GetID()), 10 * COIN,
                                       CHAIN_LENGTH - CHAIN_LENGTH % nCycle + nCycle, uint256());
            // The fee transaction commits to the proposal's hash, and the proposal then names the
            // transaction, so nFeeTXHash can only be filled in afterwards. The input differs for
            // each proposal.
            CMutableTransaction mtx;
            mtx.vin.emplace_back(COutPoint(uint256(i + 7), 0));
            mtx.vout.emplace_back(PROPOSAL_FEE_TX, BudgetCommitmentScript(p.GetHash()));
            const CTransaction tx(mtx);
            // The fee is placed in block 1390, which gives it 11 confirmations at the tip of 1400,
            // counting its own block.
            source.mapTxs[tx.GetHash()] = {tx, vIndex[CHAIN_LENGTH - 10].GetBlockHash()};
            p.nFeeTXHash = tx.GetHash();
            LOCK2(cs_main, budgetManager.csBudgets);
            CBudgetProposal proposal(p);
            budgetManager.AddProposal(proposal);
            budgetManager.mapSeenProposalBroadcasts.emplace(p.GetHash(), p);
            vProposals.push_back(p.GetHash());
        }
    }
    // The globals hold pointers to this object's source and index entries, so they are detached
    // here, while the members still exist. The map entries are erased but not deleted, because
    // vIndex owns them.
    ~BudgetFixture()
    {
        budgetManager.Clear();
        masternodeSync.Clear();
        masternodeMan.Clear();
        SetBudgetCollateralSource(nullptr);
        LOCK(cs_main);
        for (CBlockIndex& index : vIndex)
            mapBlockIndex.erase(index.GetBlockHash());
        chainActive.SetTip(nullptr);
        SetMockedTime(0);
    }

    /** Every masternode's unsigned yes vote on every proposal, held directly. */
    void HoldVotes()
    {
        LOCK(budgetManager.csBudgets);
        for (const uint256& nHash : vProposals) {
            CBudgetProposal* pProposal = budgetManager.FindProposal(nHash);
            for (const auto& mn : vKeys) {
                CBudgetVote vote(mn.first, nHash, CBudgetVote::VOTE_YES);
                // Filling the maps directly bypasses message handling and signatures. With 100
                // proposals and 5,000 masternodes the manager ends up with 500,000 seen votes,
                // 5,000 of them in each proposal's own map.
                pProposal->mapVotes.emplace(mn.first.prevout.GetHash(), vote);
                budgetManager.mapSeenProposalVotes.emplace(vote.GetHash(), vote);
            }
        }
    }

    FakeCollateralSource source;
    std::vector<std::pair<CTxIn, CKey>> vKeys;
    std::vector<uint256> vProposals;

private:
    // A deque, because each phashBlock points at an element here: appending to a deque leaves
    // earlier elements in place, where a growing vector would move them.
    std::deque<uint256> vHashes;
    // Sized once before any pointer is taken. The pprev links, mapBlockIndex and the chain tip all
    // point into it, so it must not be resized while the fixture lives.
    std::vector<CBlockIndex> vIndex;
};

void BudgetProposalVotes(benchmark::State& state)
{
    BudgetFixture fixture(static_cast<int>(state.range(0)), 1);
    std::vector<CDataStream> vMessages;
    // Votes are signed and serialized before the clock starts, so the loop times only the
    // receiving side.
    for (const auto& mn : fixture.vKeys) {
        CBudgetVote vote(mn.first, fixture.vProposals[0], CBudgetVote::VOTE_YES);
        vote.Sign(mn.second, mn.second.GetPubKey());
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ss << vote;
        vMessages.push_back(ss);
    }
    CNode peer(INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3.4"), 37020), NODE_NETWORK), "", true);
    for (auto _ : state) {
        for (const CDataStream& message : vMessages) {
            // Reading consumes a stream, so each run works on a copy and the prepared message
            // stays whole for the next.
            CDataStream ss = message;
            budgetHandoff.ProcessMessage(&peer, "mvote", ss);
        }
        state.PauseTiming();
        {
            LOCK(budgetManager.csBudgets);
            // Without this reset every later run would meet votes that the manager already holds.
            // The peer's send queue is emptied too, so it does not grow from run to run.
            budgetManager.mapSeenProposalVotes.clear();
            budgetManager.FindProposal(fixture.vProposals[0])->mapVotes.clear();
        }
        {
            LOCK(peer.cs_inventory);
            peer.vInventoryToSend.clear();
        }
        state.ResumeTiming();
    }
    // Reports votes per second. At 5,000 masternodes one iteration handles 5,000 votes, so the
    // goal is met when it takes no more than a second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(vMessages.size()));
}
BENCHMARK(BudgetProposalVotes)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);

void BudgetNewBlock(benchmark::State& state)
{
    // The arguments are listed as proposals, then masternodes, while the fixture takes them the
    // other way round.
    BudgetFixture fixture(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)));
    fixture.HoldVotes();
    for (auto _ : state)
        budgetManager.NewBlock();
}
BENCHMARK(BudgetNewBlock)->Args({10, 100})->Args({100, 5000})->Iterations(3)->Unit(benchmark::kMillisecond);

// The upkeeps that follow: one untimed upkeep first, then before each timed one a vote
// replaced in every proposal (range 2 = 0), one masternode gone from the list (1), or every
// vote map reached through a mutable iterator, which leaves nothing known (2: as after
// budget.dat is read); range 3 peers connected, each sent a partial sync.
void BudgetNewBlockAfterChange(benchmark::State& state)
{
    BudgetFixture fixture(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)));
    fixture.HoldVotes();
    std::vector<std::unique_ptr<CNode>> vPeers;
    for (int i = 0; i < state.range(3); i++) {
        vPeers.push_back(std::make_unique<CNode>(
            INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3." + std::to_string(i + 1)), 37020), NODE_NETWORK), "", true));
        // No handshake takes place in a benchmark, so the peer's protocol version is set by hand.
        vPeers.back()->nVersion = ActiveProtocol();
    }
    {
        LOCK(cs_vNodes);
        // vNodes only borrows these peers; vPeers owns them, so vNodes has to be emptied before
        // this function returns.
        for (const auto& pPeer : vPeers)
            vNodes.push_back(pPeer.get());
    }
    budgetManager.NewBlock();
    size_t nNext = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& pPeer : vPeers) {
            LOCK(pPeer->cs_inventory);
            // Both sets are emptied so that each timed upkeep starts with peers that know nothing
            // and have nothing queued.
            pPeer->vInventoryToSend.clear();
            pPeer->setInventoryKnown.clear();
        }
        // Takes the next masternode each time, wrapping at the end of the list. The three
        // iterations use the first three, so each removal below hits one still listed.
        const auto& mn = fixture.vKeys[nNext++ % fixture.vKeys.size()];
        if (state.range(2) == 0) {
            LOCK(budgetManager.csBudgets);
            for (const uint256& nHash : fixture.vProposals) {
                CBudgetVote vote(mn.first, nHash, CBudgetVote::VOTE_NO);
                // The mocked clock stands still, so without this step the new vote would be dated
                // no later than the one it replaces.
                vote.nTime += BUDGET_VOTE_UPDATE_MIN;
                std::string strError;
                budgetManager.FindProposal(nHash)->AddOrUpdateVote(vote, strError);
            }
        } else if (state.range(2) == 1) {
            masternodeMan.Remove(mn.first);
        } else {
            LOCK(budgetManager.csBudgets);
            for (const uint256& nHash : fixture.vProposals)
                budgetManager.FindProposal(nHash)->mapVotes.begin();
        }
        state.ResumeTiming();
        budgetManager.NewBlock();
    }
    LOCK(cs_vNodes);
    vNodes.clear();
}
BENCHMARK(BudgetNewBlockAfterChange)
    ->Args({100, 5000, 0, 0})
    ->Args({100, 5000, 0, 8})
    ->Args({100, 5000, 1, 0})
    ->Args({100, 5000, 2, 0})
    ->Args({100, 5000, 2, 8})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

boost::filesystem::path BenchCachePath()
{
    return boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("zelq-budget-bench-%%%%%%%%.dat");
}

void BudgetCacheWrite(benchmark::State& state)
{
    BudgetFixture fixture(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)));
    fixture.HoldVotes();
    CBudgetCacheFile file(BenchCachePath());
    for (auto _ : state)
        file.Write(budgetManager);
    state.counters["bytes"] = static_cast<double>(boost::filesystem::file_size(file.pathCache));
    boost::filesystem::remove(file.pathCache);
}
BENCHMARK(BudgetCacheWrite)->Args({10, 100})->Args({100, 5000})->Iterations(2)->Unit(benchmark::kMillisecond);

void BudgetCacheRead(benchmark::State& state)
{
    BudgetFixture fixture(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)));
    fixture.HoldVotes();
    CBudgetCacheFile file(BenchCachePath());
    file.Write(budgetManager);
    for (auto _ : state) {
        // A new, empty manager for every run, so no read finds entries left by the one before.
        auto read = std::make_unique<CBudgetManager>();
        file.Read(*read, true);
        state.PauseTiming(); // the scratch manager's release is not the read
        read.reset();
        state.ResumeTiming();
    }
    boost::filesystem::remove(file.pathCache);
}
BENCHMARK(BudgetCacheRead)->Args({10, 100})->Args({100, 5000})->Iterations(2)->Unit(benchmark::kMillisecond);

// Start-up: budget.dat read into the live manager, pruned, its sync marks reset and its
// votes checked against the list; the counter is the per-block upkeep that follows.
void BudgetCacheLoad(benchmark::State& state)
{
    BudgetFixture fixture(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)));
    fixture.HoldVotes();
    TemporaryDirectory dir("zelq-bench");
    const std::string strArg = "-datadir=" + dir.Path().string();
    const char* argv[] = {"bench_zelquent", strArg.c_str()};
    ParseCommandLineOptions(2, argv);
    SelectParams(CBaseChainParams::REGTEST);
    ResetDataDirectoryCache();
    // The default path comes from the data directory, so this must follow the reset above;
    // LoadBudgetCache then finds the file there.
    CBudgetCacheFile().Write(budgetManager);
    int64_t nUpkeep = 0;
    for (auto _ : state) {
        state.PauseTiming();
        budgetManager.Clear();
        state.ResumeTiming();
        LoadBudgetCache();
        state.PauseTiming();
        // Taken by hand while the benchmark's clock is paused, which keeps the upkeep out of the
        // load time. The counter shows the last run only, in milliseconds: 2,500 microseconds
        // become 2.5.
        const int64_t nStart = GetTimeMicroseconds();
        budgetManager.NewBlock();
        nUpkeep = GetTimeMicroseconds() - nStart;
        state.ResumeTiming();
    }
    state.counters["upkeep_ms"] = static_cast<double>(nUpkeep) / 1000;
    // Parsing a bare program name drops -datadir, which would otherwise still name the temporary
    // directory after its removal.
    const char* argvNone[] = {"bench_zelquent"};
    ParseCommandLineOptions(1, argvNone);
    ResetDataDirectoryCache();
}
BENCHMARK(BudgetCacheLoad)->Args({100, 5000})->Iterations(2)->Unit(benchmark::kMillisecond);

void BudgetSuperblockCheck(benchmark::State& state)
{
    BudgetFixture fixture(static_cast<int>(state.range(0)), 1);
    // The same formula as for the fixture's proposals, so the budget's first block is the one in
    // which the proposal starts to be paid.
    const int nStart = CHAIN_LENGTH - CHAIN_LENGTH % Params().BudgetCycleBlocks() + Params().BudgetCycleBlocks();
    CFinalizedBudgetBroadcast budget("main", nStart,
                                     {CBudgetPayment(fixture.vProposals[0], GetScriptForDestination(
                                                                                fixture.vKeys[0].second.GetPubKey().GetID()),
                                                     10 * COIN)},
                                     uint256(5));
    // At most 100 votes: every masternode in the small case, 2 percent of them in the large one.
    for (int i = 0; i < 100 && i < static_cast<int>(fixture.vKeys.size()); i++) {
        CFinalizedBudgetVote vote(fixture.vKeys[i].first, budget.GetHash());
        budget.mapVotes.emplace(vote.vin.prevout.GetHash(), vote);
    }
    {
        LOCK(budgetManager.csBudgets);
        budgetManager.mapFinalizedBudgets.emplace(budget.GetHash(), budget);
    }
    CMutableTransaction mtx;
    mtx.vout.emplace_back(500 * COIN, CScript() << OP_TRUE);
    // Repeats the budget's payment exactly, amount and payee, beside an unrelated first output, so
    // the check has a matching output to find.
    mtx.vout.emplace_back(budget.vecBudgetPayments[0].nAmount, budget.vecBudgetPayments[0].payee);
    const CTransaction tx(mtx);
    for (auto _ : state)
        benchmark::DoNotOptimize(budgetManager.IsTransactionValid(tx, nStart));
}
BENCHMARK(BudgetSuperblockCheck)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);
} // namespace
