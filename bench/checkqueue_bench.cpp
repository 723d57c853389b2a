/*
 * Verifies the same 10,000 ECDSA signatures in two ways, in a plain loop on the calling thread and
 * through a check queue with worker threads. Keys, hashes and signatures are made once, on first
 * use, and stay in place until the program ends. The checks handed around are only pointers into
 * that set, so copying or swapping one is cheap.
 */
#include "checkqueue.h"
#include "curve_contexts.h"
#include "hash.h"
#include "key.h"
#include "pubkey.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <boost/thread/thread.hpp>

namespace
{
const int SIGNATURE_CHECKS = 10000;

// One ECDSA verification, as a script check does for a signature.
struct SignatureCheck {
    // Borrowed, not owned. A default-constructed check holds three nulls and must be filled before
    // it is called, since the call dereferences them all.
    const CPubKey* pubkey = nullptr;
    const uint256* hash = nullptr;
    const std::vector<unsigned char>* vchSig = nullptr;

    bool operator()() const { return pubkey->Verify(*hash, *vchSig); }
    void swap(SignatureCheck& other)
    {
        std::swap(pubkey, other.pubkey);
        std::swap(hash, other.hash);
        std::swap(vchSig, other.vchSig);
    }
};

// Distinct keys and messages, so no verification repeats another's work.
struct SignedSet {
    std::vector<CPubKey> pubkeys;
    std::vector<uint256> hashes;
    std::vector<std::vector<unsigned char>> sigs;

    SignedSet()
    {
        // Has to come before the first key is made. Both benchmarks get their checks through this
        // constructor, so neither needs its own call.
        EnsureCurveContexts();
        for (int i = 0; i < SIGNATURE_CHECKS; i++) {
            CKey key;
            key.MakeNewKey(true);
            const std::string msg = "check " + std::to_string(i);
            pubkeys.push_back(key.GetPubKey());
            hashes.push_back(Hash(msg.begin(), msg.end()));
            sigs.emplace_back();
            key.Sign(hashes.back(), sigs.back());
        }
    }

    std::vector<SignatureCheck> Checks() const
    {
        std::vector<SignatureCheck> vChecks(SIGNATURE_CHECKS);
        for (int i = 0; i < SIGNATURE_CHECKS; i++) {
            // These addresses stay valid because the vectors no longer grow once the constructor
            // has returned.
            vChecks[i].pubkey = &pubkeys[i];
            vChecks[i].hash = &hashes[i];
            vChecks[i].vchSig = &sigs[i];
        }
        return vChecks;
    }
};

const SignedSet& Signatures()
{
    static const SignedSet set;
    return set;
}

void SignatureChecksInline(benchmark::State& state)
{
    const std::vector<SignatureCheck> vChecks = Signatures().Checks();
    for (auto _ : state) {
        bool fOk = true;
        // The check stands left of && so that it runs even after a failure; the other way round,
        // one bad signature would skip the remaining work.
        for (const SignatureCheck& check : vChecks)
            fOk = check() && fOk;
        if (!fOk)
            state.SkipWithError("a signature failed");
    }
    state.SetItemsProcessed(state.iterations() * SIGNATURE_CHECKS);
}

// The master plus state.range(0) workers, batches of 128 as for block connection.
void SignatureChecksQueued(benchmark::State& state)
{
    const std::vector<SignatureCheck> vTemplate = Signatures().Checks();
    CCheckQueue<SignatureCheck> queue(128);
    boost::thread_group workers;
    for (int i = 0; i < state.range(0); i++)
        workers.create_thread([&queue] { queue.Thread(); });

    for (auto _ : state) {
        // Add gets a fresh copy each round, made while the clock is stopped.
        state.PauseTiming();
        std::vector<SignatureCheck> vChecks = vTemplate;
        state.ResumeTiming();
        CCheckQueueControl<SignatureCheck> control(&queue);
        control.Add(vChecks);
        if (!control.Wait())
            state.SkipWithError("a signature failed");
    }
    state.SetItemsProcessed(state.iterations() * SIGNATURE_CHECKS);

    // The interrupt must precede the join, or the join would wait on workers still looping in the
    // queue. Both must finish before the queue, which the workers hold by reference, is destroyed.
    workers.interrupt_all();
    workers.join_all();
}
} // namespace

BENCHMARK(SignatureChecksInline)->Unit(benchmark::kMillisecond)->UseRealTime();
// Arguments 0 to 15 give 1, 2, 4, 8 and 16 threads with the master. Wall time is used because the
// main thread's CPU time would leave out the workers.
BENCHMARK(SignatureChecksQueued)->Arg(0)->Arg(1)->Arg(3)->Arg(7)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
