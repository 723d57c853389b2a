#ifndef ZELQUENT_POLICYESTIMATOR_H
#define ZELQUENT_POLICYESTIMATOR_H

// Learns from the pool entries each new best block confirms which fee rates and which
// priorities got transactions into a block within n blocks, and answers what confirms
// within n blocks. The memory pool owns one and calls it under its own lock.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <boost/circular_buffer.hpp>

#include "amount.h"
#include "feerate.h"

class CAutoFile;
class CTxMemPoolEntry;

/**
 * The samples of transactions that confirmed the same number of blocks after they
 * entered the pool: fee rates (base units per 1,000 bytes) and priorities, oldest
 * first, at most SAMPLES of each (adding to a full buffer drops the oldest).
 *
 * Stored form (inside fee_estimates.dat):
 *   compact size n, then n int64 fee rates, oldest first
 *   compact size m, then m doubles (IEEE-754, little endian), oldest first
 */
class CConfirmBucket
{
public:
    static constexpr size_t SAMPLES = 100;

    CConfirmBucket();

    void AddFeeSample(CAmount nFeePerK) { feeSamples.push_back(nFeePerK); }
    void AddPrioritySample(double dPriority) { prioritySamples.push_back(dPriority); }

    size_t FeeSampleCount() const { return feeSamples.size(); }
    size_t PrioritySampleCount() const { return prioritySamples.size(); }

    // Appends the samples, oldest first.
    void AppendFeeSamples(std::vector<CAmount>& vOut) const;
    void AppendPrioritySamples(std::vector<double>& vOut) const;

    // Throws the stream's failure on a file error.
    void Write(CAutoFile& fileout) const;
    // Throws std::runtime_error for a fee rate outside [0, 10,000 x minRelayFee] or a
    // priority that is negative or not a number, and the stream's failure on a short file.
    void Read(CAutoFile& filein, const CFeeRate& minRelayFee);

private:
    boost::circular_buffer<CAmount> feeSamples;
    boost::circular_buffer<double> prioritySamples;
};

/**
 * Bucket i of history holds the samples of transactions that confirmed i + 1 blocks
 * after entering the pool; the last bucket also takes every slower one. The sorted
 * vectors cache every sample of every bucket, highest first; empty means stale.
 *
 * Stored form (after the two version words that the pool writes):
 *   int32  nLastSeenHeight
 *   uint64 bucket count (1 to 10,000)
 *   the buckets in history order
 */
class CPolicyEstimator
{
public:
    static constexpr size_t DEFAULT_BUCKETS = 25;
    static constexpr size_t MAX_BUCKETS = 10000;
    // One block contributes at most this many samples to one bucket.
    static constexpr size_t MAX_SAMPLES_PER_BLOCK = 10;
    // An estimate needs more samples than this, over all buckets.
    static constexpr size_t MIN_SAMPLES = 11;
    // The free-transaction priority threshold of the relay rules.
    static constexpr double FREE_PRIORITY = 576000000.0;
    // A fee-rate sample above this multiple of the minimum relay rate is not sane.
    static constexpr CAmount MAX_FEE_MULTIPLE = 10000;

    explicit CPolicyEstimator(size_t nBuckets);

    // The confirmed pool entries of a block at nBlockHeight; a height that does not
    // exceed the last sampled one (side chains, reorganisations) gives no samples.
    void SeenBlock(const std::vector<CTxMemPoolEntry>& entries, int nBlockHeight, const CFeeRate& minRelayFee);

    // Records one confirmation that took nBlocksAgo + 1 blocks, as a fee sample when only
    // the fee rate was enough for relay, as a priority sample when only the priority was.
    void SeenTxConfirm(const CFeeRate& feeRate, const CFeeRate& minRelayFee, double dPriority, int nBlocksAgo);

    // Zero when there is no estimate (n outside 1..bucket count, or too few samples).
    CFeeRate EstimateFee(int nBlocksToConfirm);
    // -1.0 when there is no estimate.
    double EstimatePriority(int nBlocksToConfirm);

    void Write(CAutoFile& fileout) const;
    // Replaces the state only once the whole body was read; throws on any fault.
    void Read(CAutoFile& filein, const CFeeRate& minRelayFee);

    size_t BucketCount() const { return history.size(); }
    int LastSeenHeight() const { return nLastSeenHeight; }
    const CConfirmBucket& Bucket(size_t i) const { return history.at(i); }

    static bool IsSaneFeeRate(CAmount nFeePerK, const CFeeRate& minRelayFee);

private:
    std::vector<CConfirmBucket> history;
    std::vector<CAmount> vSortedFees;
    std::vector<double> vSortedPriorities;
    int nLastSeenHeight;
};

#endif // ZELQUENT_POLICYESTIMATOR_H
