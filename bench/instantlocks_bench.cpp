#include "chainlocks.h"
#include "chainstate.h"
#include "coins.h"
#include "masternode/consensusvote.h"
#include "masternode/instantlockmessages.h"
#include "masternode/instantlocks.h"
#include "masternode/instantlockstore.h"
#include "masternode/masternodeman.h"
#include "masternode/spork.h"
#include "masternodebenchlist.h"
#include "net.h"
#include "netbase.h"
#include "primitives/transaction.h"
#include "protocol.h"
#include "streams.h"
#include "version.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{
const int CHAIN_LENGTH = 400;

CDataStream VoteMessage(const CConsensusVote& vote)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << vote;
    return ss;
}

// One "txlvote" through the instant-lock hand-off at 5,000 masternodes: reading it, the
// height gate, the voter's rank (cached per height and tip), its entry and signature, and
// filing it in its lock. The votes are those of the ten best-ranked masternodes at 50
// heights for 20 transactions each. Goal: at least 5,000 votes/s.
void LockVoteHandling(benchmark::State& state)
{
    CMasternodeBenchList fixture(CHAIN_LENGTH, static_cast<int>(state.range(0)));
    instantLockStore.Clear();
    std::vector<CDataStream> vMessages;
    {
        LOCK(cs_main);
        for (int h = fixture.Tip(); h > fixture.Tip() - 50; h--) {
            for (int nRank = 1; nRank <= LOCK_VOTER_RANKS; nRank++) {
                const std::optional<CMasternode> mn = masternodeMan.GetByRank(nRank, h, MIN_LOCK_VOTER_PROTOCOL, true);
                if (!mn)
                    continue;
                for (int t = 0; t < 20; t++) {
                    CConsensusVote vote;
                    vote.vinVoter = mn->vin;
                    vote.txHash = uint256(static_cast<uint64_t>(h * 100 + t)) << 32;
                    vote.nBlockHeight = h;
                    vote.Sign(fixture.key, fixture.key.GetPubKey());
                    vMessages.push_back(VoteMessage(vote));
                }
            }
        }
    }
    CNode peer(INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3.4"), 37020), NODE_NETWORK), "", true);
    size_t i = 0;
    for (auto _ : state) {
        if (i == vMessages.size()) {
            state.PauseTiming();
            instantLockStore.Clear();
            instantLockHandoff.Clear();
            i = 0;
            state.ResumeTiming();
        }
        CDataStream ss = vMessages[i++];
        instantLockHandoff.ProcessMessage(&peer, "txlvote", ss);
    }
    state.SetItemsProcessed(state.iterations());
    if (instantLockStore.GetSizes().nVotes == 0)
        state.SkipWithError("no vote was filed");
    instantLockStore.Clear();
    instantLockHandoff.Clear();
}
BENCHMARK(LockVoteHandling)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The lookup pool acceptance makes for every input: today's seam (no lock store) against
// the store holding 2,000 locked outpoints of 200 complete locks. Goal: the store no more
// than 1 us per input slower than the seam.
void LockedOutpointLookup(benchmark::State& state)
{
    const bool fStore = state.range(0) != 0;
    CMasternodeBenchList fixture(CHAIN_LENGTH, 0);
    CCoinsView viewEmpty;
    CCoinsViewCache coins(&viewEmpty);
    {
        LOCK(cs_main);
        pcoinsTip = &coins;
    }
    instantLockStore.Clear();
    std::vector<COutPoint> vLookups;
    for (uint32_t t = 0; t < 200; t++) {
        CMutableTransaction funding;
        funding.vin.emplace_back(COutPoint(uint256(t + 1) << 96, 0));
        funding.vout.assign(10, CTxOut(COIN, CScript() << OP_TRUE));
        const CTransaction fundingTx(funding);
        CMutableTransaction mtx;
        for (uint32_t n = 0; n < 10; n++)
            mtx.vin.emplace_back(fundingTx.GetHash(), n);
        mtx.vout.emplace_back(10 * COIN - 2000000, CScript() << OP_TRUE);
        const CTransaction tx(mtx);
        {
            LOCK(cs_main);
            coins.ModifyCoins(fundingTx.GetHash())->FromTx(fundingTx, 1);
        }
        instantLockStore.AddLockRequest(tx);
        const int nHeight = instantLockStore.CreateNewLock(tx);
        for (int v = 0; v < 6; v++) {
            CConsensusVote vote;
            vote.vinVoter = CTxIn(COutPoint(uint256(static_cast<uint64_t>(v + 7)) << 160, v));
            vote.txHash = tx.GetHash();
            vote.nBlockHeight = nHeight;
            instantLockStore.FileVote(vote);
        }
        // Half the lookups find a lock, half do not.
        vLookups.push_back(tx.vin[t % 10].prevout);
        vLookups.push_back(COutPoint(fundingTx.GetHash(), 10 + t));
    }
    if (instantLockStore.GetSizes().nLockedOutpoints != 2000)
        state.SkipWithError("the locks did not complete");
    if (fStore)
        SetLockedOutpoints(&instantLockStore);
    size_t i = 0;
    for (auto _ : state) {
        uint256 txid;
        benchmark::DoNotOptimize(FindLockedOutpoint(vLookups[i], txid));
        i = i + 1 == vLookups.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
    SetLockedOutpoints(nullptr);
    instantLockStore.Clear();
    LOCK(cs_main);
    pcoinsTip = nullptr;
}
BENCHMARK(LockedOutpointLookup)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

} // namespace
