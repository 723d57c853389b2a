/*
 * Looks up checkpoints in the selected network's height-to-hash map and estimates how far
 * verification has come. The three lookups test fCheckpointsEnabled first; the estimate ignores
 * that switch. The shorter GuessVerificationProgress only supplies the network's record and the
 * current time to the longer one, which does the arithmetic.
 */
#include "checkpoints.h"

#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "utiltime.h"

std::atomic<bool> fCheckpointsEnabled{true};

namespace
{
// Work per transaction with signature checks, against 1 for one without.
const double SIGCHECK_VERIFICATION_FACTOR = 5.0;
} // namespace

bool CheckBlockAgainstCheckpoints(int nHeight, const uint256& hash, bool fMatchesCheckpoint)
{
    if (!fCheckpointsEnabled)
        return true;

    const MapCheckpoints& checkpoints = *Params().GetCheckpointData().mapCheckpoints;
    MapCheckpoints::const_iterator i = checkpoints.find(nHeight);
    if (i == checkpoints.end())
        return !fMatchesCheckpoint;
    return hash == i->second;
}

int GetLastCheckpointHeight()
{
    if (!fCheckpointsEnabled)
        return 0;
    const MapCheckpoints& checkpoints = *Params().GetCheckpointData().mapCheckpoints;
    // The map is ordered by height, so its last entry is the highest; it must hold at least one.
    return checkpoints.rbegin()->first;
}

CBlockIndex* GetLastCheckpointIndex()
{
    if (!fCheckpointsEnabled)
        return nullptr;
    const MapCheckpoints& checkpoints = *Params().GetCheckpointData().mapCheckpoints;
    // Highest first: with checkpoints at 100, 200 and 300 and only the first two in the index, the
    // entry for 200 is returned.
    for (MapCheckpoints::const_reverse_iterator i = checkpoints.rbegin(); i != checkpoints.rend(); ++i) {
        if (CBlockIndex* pindex = LookupBlockIndex(i->second))
            return pindex;
    }
    return nullptr;
}

double GuessVerificationProgress(const CBlockIndex* pindex, bool fSigchecks)
{
    return GuessVerificationProgress(Params().GetCheckpointData(), pindex, fSigchecks, GetTimeOrMock());
}

double GuessVerificationProgress(const CCheckpointData& data, const CBlockIndex* pindex, bool fSigchecks,
                                 int64_t nNow)
{
    if (pindex == nullptr)
        return 0.0;

    const double fSigcheckVerificationFactor = fSigchecks ? SIGCHECK_VERIFICATION_FACTOR : 1.0;

    double fWorkBefore = 0.0;
    double fWorkAfter = 0.0;
    // With 1000 transactions to the checkpoint two days ago, 100 a day, nChainTx 400 and signature
    // checks: 400 / (400 + 600 + 200 * 5) = 0.2.
    if (pindex->nChainTx <= data.nTransactionsLastCheckpoint) {
        const double nCheapBefore = pindex->nChainTx;
        const double nCheapAfter = data.nTransactionsLastCheckpoint - pindex->nChainTx;
        const double nExpensiveAfter = (nNow - data.nTimeLastCheckpoint) / 86400.0 * data.fTransactionsPerDay;
        fWorkBefore = nCheapBefore;
        fWorkAfter = nCheapAfter + nExpensiveAfter * fSigcheckVerificationFactor;
    } else {
        // Same record, nChainTx 1200, block one day old: (1000 + 200 * 5) / (2000 + 100 * 5) =
        // 0.8.
        const double nCheapBefore = data.nTransactionsLastCheckpoint;
        const double nExpensiveBefore = pindex->nChainTx - data.nTransactionsLastCheckpoint;
        const double nExpensiveAfter = (nNow - pindex->GetBlockTime()) / 86400.0 * data.fTransactionsPerDay;
        fWorkBefore = nCheapBefore + nExpensiveBefore * fSigcheckVerificationFactor;
        fWorkAfter = nExpensiveAfter * fSigcheckVerificationFactor;
    }
    return fWorkBefore / (fWorkBefore + fWorkAfter);
}
