#include "policyestimator.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <stdexcept>
#include <utility>

#include "logging.h"
#include "random.h"
#include "serialize.h"
#include "streams.h"
#include "txmempool.h"

CConfirmBucket::CConfirmBucket() : feeSamples(SAMPLES), prioritySamples(SAMPLES) {}

void CConfirmBucket::AppendFeeSamples(std::vector<CAmount>& vOut) const
{
    vOut.insert(vOut.end(), feeSamples.begin(), feeSamples.end());
}

void CConfirmBucket::AppendPrioritySamples(std::vector<double>& vOut) const
{
    vOut.insert(vOut.end(), prioritySamples.begin(), prioritySamples.end());
}

void CConfirmBucket::Write(CAutoFile& fileout) const
{
    std::vector<CAmount> vFees;
    AppendFeeSamples(vFees);
    fileout << vFees;
    std::vector<double> vPriorities;
    AppendPrioritySamples(vPriorities);
    fileout << vPriorities;
}

void CConfirmBucket::Read(CAutoFile& filein, const CFeeRate& minRelayFee)
{
    std::vector<CAmount> vFees;
    filein >> vFees;
    for (CAmount nFeePerK : vFees)
        if (!CPolicyEstimator::IsSaneFeeRate(nFeePerK, minRelayFee))
            throw std::runtime_error("Corrupt fee value in estimates file.");
    for (CAmount nFeePerK : vFees)
        AddFeeSample(nFeePerK);

    std::vector<double> vPriorities;
    filein >> vPriorities;
    for (double dPriority : vPriorities)
        if (!(dPriority >= 0)) // a NaN fails too
            throw std::runtime_error("Corrupt priority value in estimates file.");
    for (double dPriority : vPriorities)
        AddPrioritySample(dPriority);

    if (FeeSampleCount() + PrioritySampleCount() > 0)
        LogIfCategory("estimatefee", "Read %d fee samples and %d priority samples\n", FeeSampleCount(),
                      PrioritySampleCount());
}

CPolicyEstimator::CPolicyEstimator(size_t nBuckets) : history(nBuckets), nLastSeenHeight(0)
{
    assert(nBuckets > 0);
}

bool CPolicyEstimator::IsSaneFeeRate(CAmount nFeePerK, const CFeeRate& minRelayFee)
{
    return nFeePerK >= 0 && nFeePerK <= MAX_FEE_MULTIPLE * minRelayFee.GetFeePerK();
}

void CPolicyEstimator::SeenTxConfirm(const CFeeRate& feeRate, const CFeeRate& minRelayFee, double dPriority,
                                     int nBlocksAgo)
{
    const int nBlocksTruncated = std::min(nBlocksAgo, static_cast<int>(history.size()) - 1);
    assert(nBlocksTruncated >= 0 && "nBlocksTruncated >= 0");

    const bool fSufficientFee = feeRate > minRelayFee;
    const bool fSufficientPriority = dPriority > FREE_PRIORITY; // false for a NaN
    const char* assignedTo = "unassigned";
    if (fSufficientFee && !fSufficientPriority && IsSaneFeeRate(feeRate.GetFeePerK(), minRelayFee)) {
        history[nBlocksTruncated].AddFeeSample(feeRate.GetFeePerK());
        assignedTo = "fee";
    } else if (fSufficientPriority && !fSufficientFee && dPriority >= 0) {
        history[nBlocksTruncated].AddPrioritySample(dPriority);
        assignedTo = "priority";
    }
    // Either both or neither were enough: the sample says nothing about either.
    LogIfCategory("estimatefee", "Seen TX confirm: %s : %s fee/%g priority, took %d blocks\n", assignedTo,
                  feeRate.ToString(), dPriority, nBlocksAgo);
}

void CPolicyEstimator::SeenBlock(const std::vector<CTxMemPoolEntry>& entries, int nBlockHeight,
                                 const CFeeRate& minRelayFee)
{
    if (nBlockHeight <= nLastSeenHeight)
        return;
    nLastSeenHeight = nBlockHeight;

    const int nBuckets = static_cast<int>(history.size());
    std::vector<std::vector<const CTxMemPoolEntry*>> entriesByConfirmations(history.size());
    for (const CTxMemPoolEntry& entry : entries) {
        const int delta = nBlockHeight - static_cast<int>(entry.GetHeight());
        if (delta <= 0)
            continue;
        entriesByConfirmations[std::min(delta, nBuckets) - 1].push_back(&entry);
    }

    for (size_t i = 0; i < entriesByConfirmations.size(); i++) {
        std::vector<const CTxMemPoolEntry*>& list = entriesByConfirmations[i];
        if (list.size() > MAX_SAMPLES_PER_BLOCK) {
            // A uniform pick of MAX_SAMPLES_PER_BLOCK entries in uniform order: the first
            // steps of a Fisher-Yates shuffle, each draw unbiased.
            for (size_t k = 0; k < MAX_SAMPLES_PER_BLOCK; k++) {
                const size_t j = k + static_cast<size_t>(RandUniform(list.size() - k));
                std::swap(list[k], list[j]);
            }
            list.resize(MAX_SAMPLES_PER_BLOCK);
        }
        for (const CTxMemPoolEntry* entry : list) {
            const CFeeRate feeRate(entry->GetFee(), entry->GetTxSize());
            SeenTxConfirm(feeRate, minRelayFee, entry->GetPriority(entry->GetHeight()), static_cast<int>(i));
        }
    }

    vSortedFees.clear();
    vSortedPriorities.clear();

    for (size_t i = 0; i < history.size(); i++) {
        if (history[i].FeeSampleCount() + history[i].PrioritySampleCount() == 0)
            continue;
        const CFeeRate estimate = EstimateFee(static_cast<int>(i) + 1);
        const double dPriorityEstimate = EstimatePriority(static_cast<int>(i) + 1);
        LogIfCategory("estimatefee",
                      "estimates: for confirming within %d blocks based on %d/%d samples, fee=%s, prio=%g\n", i,
                      history[i].FeeSampleCount(), history[i].PrioritySampleCount(), estimate.ToString(),
                      dPriorityEstimate);
    }
}

namespace {

// The sample at the middle of bucket b in the merged list of all samples, highest
// first, where the samples of the faster buckets are counted in front of it. vSorted is
// rebuilt from the buckets when empty. False when there are too few samples.
template <typename T>
bool PickEstimate(const std::vector<CConfirmBucket>& history, std::vector<T>& vSorted, size_t b,
                  size_t (CConfirmBucket::*count)() const,
                  void (CConfirmBucket::*append)(std::vector<T>&) const, T& result)
{
    if (vSorted.empty()) {
        for (const CConfirmBucket& bucket : history)
            (bucket.*append)(vSorted);
        std::sort(vSorted.begin(), vSorted.end(), std::greater<T>());
    }
    if (vSorted.size() < CPolicyEstimator::MIN_SAMPLES)
        return false;
    size_t nIndex = 0;
    for (size_t i = 0; i < b; i++)
        nIndex += (history[i].*count)();
    nIndex += (history[b].*count)() / 2;
    result = vSorted[std::min(nIndex, vSorted.size() - 1)];
    return true;
}

} // namespace

CFeeRate CPolicyEstimator::EstimateFee(int nBlocksToConfirm)
{
    const int b = nBlocksToConfirm - 1;
    CAmount nFeePerK = 0;
    if (b < 0 || b >= static_cast<int>(history.size()) ||
        !PickEstimate(history, vSortedFees, static_cast<size_t>(b), &CConfirmBucket::FeeSampleCount,
                      &CConfirmBucket::AppendFeeSamples, nFeePerK))
        return CFeeRate(0);
    return CFeeRate(nFeePerK);
}

double CPolicyEstimator::EstimatePriority(int nBlocksToConfirm)
{
    const int b = nBlocksToConfirm - 1;
    double dPriority = -1.0;
    if (b < 0 || b >= static_cast<int>(history.size()) ||
        !PickEstimate(history, vSortedPriorities, static_cast<size_t>(b), &CConfirmBucket::PrioritySampleCount,
                      &CConfirmBucket::AppendPrioritySamples, dPriority))
        return -1.0;
    return dPriority;
}

void CPolicyEstimator::Write(CAutoFile& fileout) const
{
    const int32_t nHeight = nLastSeenHeight;
    const uint64_t nBuckets = history.size();
    fileout << nHeight << nBuckets;
    for (const CConfirmBucket& bucket : history)
        bucket.Write(fileout);
}

void CPolicyEstimator::Read(CAutoFile& filein, const CFeeRate& minRelayFee)
{
    int32_t nFileHeight = 0;
    uint64_t nFileBuckets = 0;
    filein >> nFileHeight >> nFileBuckets;
    if (nFileBuckets == 0 || nFileBuckets > MAX_BUCKETS)
        throw std::runtime_error("Corrupt estimates file. Must have between 1 and 10k entries.");

    std::vector<CConfirmBucket> fileHistory(static_cast<size_t>(nFileBuckets));
    for (CConfirmBucket& bucket : fileHistory)
        bucket.Read(filein, minRelayFee);

    // Nothing above threw: take the file's state whole. The sorted samples of the old
    // state would answer for it, so they go too.
    nLastSeenHeight = nFileHeight;
    history.swap(fileHistory);
    vSortedFees.clear();
    vSortedPriorities.clear();
    assert(history.size() > 0 && "history.size() > 0");
}
