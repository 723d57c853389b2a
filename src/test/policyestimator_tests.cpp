/*
 * Checks how fee and priority estimates are gathered from confirmed transactions, answered for a
 * target number of blocks, and kept in a file. Samples sit in buckets by the blocks a transaction
 * waited: one block goes to bucket 0 and long waits share the last bucket. The first tests feed a
 * CPolicyEstimator directly through FeeBlock or SeenTxConfirm. The file tests go mostly through a
 * CTxMemPool, reading either images laid out by hand with FileImage or files the pool wrote
 * itself. A refused read or a failed write has to leave the earlier estimates, or the earlier
 * file, as they were.
 */
#include "policyestimator.h"

#include "clientversion.h"
#include "feeestimatesfile.h"
#include "streams.h"
#include "test/util/outputcapture.h"
#include "test/util/validationsetup.h"
#include "txmempool.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Handed to the estimator as the floor for fees: a rate has to be above it to count as a fee
// sample, and 10,000 times this rate is the highest accepted.
const CFeeRate MIN_RELAY(DEFAULT_MIN_RELAY_TX_FEE);
const double HIGH_PRIORITY = 1e9;

class PolicyEstimatorTest : public ValidationFixture
{
protected:
    // Grows with every entry made, so no two transactions of a test spend the same outpoint. Equal
    // ones would share a hash, and the pool tests look entries up by hash.
    uint32_t nTx = 0;

    // A pool entry that entered at nHeight with the given fee rate (per 1,000 bytes)
    // and priority.
    CTxMemPoolEntry MakeEntry(CAmount nFeePerK, double dPriority, unsigned int nHeight)
    {
        CMutableTransaction mtx;
        mtx.vin.emplace_back(COutPoint(ArithHash(5000000 + nTx++), 0));
        mtx.vout.emplace_back(COIN, scriptKey);
        const CTransaction tx(mtx);
        const size_t nSize = ::GetSerializeSize(tx, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        // Turns the rate back into an absolute fee, because an entry stores a fee and not a rate:
        // 20000 per 1,000 bytes on a 200-byte transaction gives 4000. The division truncates.
        return CTxMemPoolEntry(tx, nFeePerK * static_cast<CAmount>(nSize) / 1000, 0, dPriority, nHeight);
    }

    // n fee samples (rates nBase, nBase + 1000, ...) confirmed after nBlocks blocks.
    void FeeBlock(CPolicyEstimator& estimator, int nBlockHeight, int n, CAmount nBase, int nBlocks = 1)
    {
        std::vector<CTxMemPoolEntry> entries;
        // The entry height is nBlockHeight - nBlocks, cast to unsigned, so nBlocks must not exceed
        // nBlockHeight. With nBlocks = 0 the entry has the block's own height and does not count
        // as confirmed by it.
        for (int i = 0; i < n; i++)
            entries.push_back(MakeEntry(nBase + 1000 * i, 0.0, static_cast<unsigned int>(nBlockHeight - nBlocks)));
        estimator.SeenBlock(entries, nBlockHeight, MIN_RELAY);
    }

    // Sums over all buckets, so a sample that landed in the wrong one still shows up in the total.
    static size_t FeeSamples(const CPolicyEstimator& estimator)
    {
        size_t n = 0;
        for (size_t i = 0; i < estimator.BucketCount(); i++)
            n += estimator.Bucket(i).FeeSampleCount();
        return n;
    }
};

// The fee rate the estimator records is computed from the entry's fee and size, so the
// rates here are within one unit of the asked ones.
TEST_F(PolicyEstimatorTest, EstimatesNeedElevenSamples)
{
    CPolicyEstimator estimator(CPolicyEstimator::DEFAULT_BUCKETS);
    // Ten blocks with one sample each stop one short of the eleven needed. The heights must rise,
    // since a block at or below the last seen height is ignored.
    for (int h = 1; h <= 10; h++)
        FeeBlock(estimator, h, 1, 20000);
    // Runs past both ends of the valid targets 1 to 25. A zero rate and a priority of -1.0 both
    // mean that there is no estimate.
    for (int n = -1; n <= 26; n++) {
        EXPECT_EQ(estimator.EstimateFee(n), CFeeRate(0)) << n;
        EXPECT_EQ(estimator.EstimatePriority(n), -1.0) << n;
    }
    FeeBlock(estimator, 11, 1, 20000);
    EXPECT_GT(estimator.EstimateFee(1).GetFeePerK(), 19000);
    // Targets outside the buckets stay without an estimate even now that there are enough samples.
    for (int n : {0, -1, 26})
        EXPECT_EQ(estimator.EstimateFee(n), CFeeRate(0)) << n;
}

TEST_F(PolicyEstimatorTest, EstimateIsTheMiddleOfTheFasterSamples)
{
    CPolicyEstimator estimator(CPolicyEstimator::DEFAULT_BUCKETS);
    // Rates of about 20k .. 30k, highest first in the sorted list: index 11 / 2 = 5.
    FeeBlock(estimator, 1, 10, 20000);
    // The eleventh sample needs a block of its own, as one block gives a bucket at most ten.
    // Sorted from the highest, the rates run 30000, 29000, 28000, 27000, 26000, 25000, so index 5
    // is 25000.
    FeeBlock(estimator, 2, 1, 30000);
    const CAmount nEstimate = estimator.EstimateFee(1).GetFeePerK();
    EXPECT_NEAR(static_cast<double>(nEstimate), 25000.0, 100.0);
    // Slower targets never estimate higher.
    CAmount nPrevious = nEstimate;
    for (int n = 2; n <= 25; n++) {
        const CAmount nNext = estimator.EstimateFee(n).GetFeePerK();
        EXPECT_LE(nNext, nPrevious) << n;
        nPrevious = nNext;
    }
}

TEST_F(PolicyEstimatorTest, WhatCountsAsASample)
{
    CPolicyEstimator estimator(CPolicyEstimator::DEFAULT_BUCKETS);
    // One confirmation per row, with the number of fee and priority samples it should leave in
    // bucket 0. A transaction that could have been chosen for either reason counts for neither.
    struct {
        CFeeRate rate;
        double dPriority;
        size_t nFee;
        size_t nPriority;
    } cases[] = {
        {MIN_RELAY, HIGH_PRIORITY, 0, 1},                                    // the minimum is no fee
        {CFeeRate(MIN_RELAY.GetFeePerK() + 1), 0.0, 1, 0},                  // a fee
        {CFeeRate(MIN_RELAY.GetFeePerK() + 1), HIGH_PRIORITY, 0, 0},        // both: unassigned
        {CFeeRate(0), 0.0, 0, 0},                                           // neither
        {CFeeRate(MIN_RELAY.GetFeePerK() * 10000), 0.0, 1, 0},              // the sane bound itself
        {CFeeRate(MIN_RELAY.GetFeePerK() * 10000 + 1), 0.0, 0, 0},          // above it
        {CFeeRate(0), std::numeric_limits<double>::quiet_NaN(), 0, 0},      // a NaN priority
    };
    for (const auto& c : cases) {
        // A new estimator per row, so the counts start at zero and show that row alone.
        CPolicyEstimator one(CPolicyEstimator::DEFAULT_BUCKETS);
        one.SeenTxConfirm(c.rate, MIN_RELAY, c.dPriority, 0);
        EXPECT_EQ(one.Bucket(0).FeeSampleCount(), c.nFee) << c.rate.ToString();
        EXPECT_EQ(one.Bucket(0).PrioritySampleCount(), c.nPriority) << c.rate.ToString();
    }
}

TEST_F(PolicyEstimatorTest, BlocksSampleAtMostTenPerBucketAndOnlyWhenHigher)
{
    CPolicyEstimator estimator(CPolicyEstimator::DEFAULT_BUCKETS);
    FeeBlock(estimator, 50, 25, 20000);
    EXPECT_EQ(estimator.Bucket(0).FeeSampleCount(), 10u);
    // The 15 entries left over are dropped and do not spill into other buckets.
    EXPECT_EQ(FeeSamples(estimator), 10u);
    EXPECT_EQ(estimator.LastSeenHeight(), 50);

    // Side chains and repeated heights: nothing, and nothing logged.
    const std::string strLog = CaptureLog([&] {
        FeeBlock(estimator, 50, 5, 20000);
        FeeBlock(estimator, 49, 5, 20000);
    });
    // Block 50 was already seen, so a second block 50 and a block 49 both add nothing.
    EXPECT_EQ(strLog, "");
    EXPECT_EQ(FeeSamples(estimator), 10u);

    // An entry from the block's own height (or later) is no confirmation.
    FeeBlock(estimator, 51, 3, 20000, 0);
    EXPECT_EQ(FeeSamples(estimator), 10u);

    // Forty blocks of waiting land in the last bucket.
    FeeBlock(estimator, 100, 1, 20000, 40);
    // There are 25 buckets, so index 24 is the last; a wait of 40 blocks would point beyond it and
    // is held there.
    EXPECT_EQ(estimator.Bucket(24).FeeSampleCount(), 1u);
}

TEST_F(PolicyEstimatorTest, TheSampleOfTenIsUniform)
{
    // Of 20 entries each gets into the ten about half the time; a biased pick would favour
    // some positions over many blocks.
    std::vector<int> vPicked(20, 0);
    // Each entry should be picked about 200 times in 400 rounds. The standard deviation is
    // sqrt(400 x 0.5 x 0.5) = 10, so the margin of 60 is six deviations and a fair pick
    // practically never fails.
    const int nBlocks = 400;
    for (int b = 0; b < nBlocks; b++) {
        CPolicyEstimator estimator(CPolicyEstimator::DEFAULT_BUCKETS);
        FeeBlock(estimator, 10, 20, 20000);
        std::vector<CAmount> vFees;
        estimator.Bucket(0).AppendFeeSamples(vFees);
        ASSERT_EQ(vFees.size(), 10u);
        // Maps a rate back to its entry's position. Subtracting 19500 and not 20000 leaves half a
        // step of slack, so a rate one unit low still finds its place: (19999 - 19500) / 1000 = 0
        // and (20999 - 19500) / 1000 = 1.
        for (CAmount nFee : vFees)
            vPicked[static_cast<size_t>((nFee - 19500) / 1000)]++;
    }
    for (int n : vPicked) {
        EXPECT_GT(n, nBlocks / 2 - 60);
        EXPECT_LT(n, nBlocks / 2 + 60);
    }
}

// A file image: the two version words, the height, the bucket count, then per bucket its
// fee and priority samples.
struct FileImage {
    int32_t nVersionNeeded = 120000;
    int32_t nHeight = 77;
    // Written as its own field, apart from the vector below, so the two have to be set together
    // for a well-formed image.
    uint64_t nBuckets = 0;
    std::vector<std::pair<std::vector<CAmount>, std::vector<double>>> buckets;
    bool fTruncate = false;

    // Returns an open temporary file positioned at its start. The caller owns it and has to close
    // it, which the tests do by wrapping it in a CAutoFile.
    FILE* Write() const
    {
        FILE* file = tmpfile();
        CAutoFile fileout(file, SER_TYPE_DISK, nClientVersionNumber);
        const int32_t nWriter = nClientVersionNumber;
        fileout << nVersionNeeded << nWriter << nHeight << nBuckets;
        for (const auto& bucket : buckets)
            fileout << bucket.first << bucket.second;
        // ftruncate works on the descriptor, below the stdio buffer, so the bytes must have
        // reached the file before it is cut.
        fflush(file);
        if (fTruncate) {
            EXPECT_EQ(ftruncate(fileno(file), ftell(file) - 3), 0);
        }
        fseek(file, 0, SEEK_SET);
        // Gives up ownership; otherwise the destructor of fileout would close the file being
        // returned.
        return fileout.release();
    }
};

FileImage Buckets(size_t nBuckets, std::vector<CAmount> vFees = {}, std::vector<double> vPriorities = {})
{
    FileImage image;
    image.nBuckets = nBuckets;
    image.buckets.assign(nBuckets, {});
    // Samples go into bucket 0 and the others stay empty. With no buckets there is no element 0 to
    // fill, and the samples are ignored.
    if (nBuckets > 0)
        image.buckets[0] = {vFees, vPriorities};
    return image;
}

class FeeEstimatesFileTest : public PolicyEstimatorTest
{
protected:
    CTxMemPool pool{MIN_RELAY};

    // A successful read replaces the estimates in the fixture's pool, so a test can also use it to
    // set up a known state.
    bool Read(const FileImage& image)
    {
        CAutoFile filein(image.Write(), SER_TYPE_DISK, nClientVersionNumber);
        return pool.ReadFeeEstimates(filein);
    }
};

TEST_F(FeeEstimatesFileTest, RoundTrip)
{
    // Twelve fee and twelve priority samples over buckets 0 and 2, from two blocks.
    for (int nBlock : {100, 101}) {
        std::vector<CTransaction> vtx;
        for (int i = 0; i < 6; i++) {
            for (const CTxMemPoolEntry& entry : {MakeEntry(20000 + 1000 * i, 0.0, nBlock - 1),
                                                 MakeEntry(0, HIGH_PRIORITY + i, nBlock - 3)}) {
                // The block is given as plain transactions, so the pool must hold the entries
                // beforehand to know their fee, priority and entry height.
                pool.AddUnchecked(entry.GetTx().GetHash(), entry);
                vtx.push_back(entry.GetTx());
            }
        }
        std::list<CTransaction> conflicts;
        // Fee entries waited one block (bucket 0) and priority entries three (bucket 2). Six of
        // each per block over two blocks make twelve, one more than an estimate needs.
        pool.RemoveForBlock(vtx, nBlock, conflicts);
    }
    const CFeeRate fee1 = pool.EstimateFee(1);
    const double dPriority3 = pool.EstimatePriority(3);
    EXPECT_GT(fee1.GetFeePerK(), 0);
    EXPECT_GT(dPriority3, HIGH_PRIORITY);

    FILE* file = tmpfile();
    {
        CAutoFile fileout(file, SER_TYPE_DISK, nClientVersionNumber);
        ASSERT_TRUE(pool.WriteFeeEstimates(fileout));
        // C streams need a flush or a seek between writing and reading. The release that follows
        // keeps the file open beyond this scope for filein to take over.
        fflush(file);
        fseek(file, 0, SEEK_SET);
        file = fileout.release();
    }
    CTxMemPool poolRead(MIN_RELAY);
    CAutoFile filein(file, SER_TYPE_DISK, nClientVersionNumber);
    ASSERT_TRUE(poolRead.ReadFeeEstimates(filein));
    EXPECT_EQ(poolRead.EstimateFee(1), fee1);
    EXPECT_EQ(poolRead.EstimatePriority(3), dPriority3);
    EXPECT_EQ(poolRead.EstimateFee(26), CFeeRate(0));
}

TEST_F(FeeEstimatesFileTest, RefusedFilesLeaveTheEstimatorAlone)
{
    // Give the pool an estimate to lose.
    ASSERT_TRUE(Read(Buckets(3, std::vector<CAmount>(20, 50000))));
    // With twenty equal samples the middle one is 50000 whatever the index, which makes any change
    // to the estimator easy to see.
    ASSERT_EQ(pool.EstimateFee(1), CFeeRate(50000));

    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    FileImage upVersion = Buckets(1, std::vector<CAmount>(20, 1000));
    upVersion.nVersionNeeded = 1000001;
    FileImage shortRead = Buckets(2, std::vector<CAmount>(20, 1000));
    // The last three bytes are the empty priority list of bucket 0 and both empty lists of bucket
    // 1. All twenty fee samples of bucket 0 can thus be read before the data ends, so keeping the
    // old estimate shows that nothing is taken over from a partial read.
    shortRead.fTruncate = true;
    // A null log stands for the general non-fatal message; the version refusal has a text of its
    // own.
    struct {
        const char* name;
        FileImage image;
        const char* log;
    } cases[] = {
        {"up-version", upVersion, "ERROR: CTxMemPool::ReadFeeEstimates() : up-version (1000001) fee estimate file\n"},
        {"no buckets", Buckets(0), nullptr},
        {"10,001 buckets", Buckets(10001), nullptr},
        {"negative fee", Buckets(1, {1000, -1}), nullptr},
        {"fee above 10,000 x the relay rate", Buckets(1, {100000001}), nullptr},
        {"negative priority", Buckets(1, {}, {1.0, -0.5}), nullptr},
        {"NaN priority", Buckets(1, {}, {dNaN}), nullptr},
        {"short read", shortRead, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true so that the check below passes because Read returned false, not because
        // of the initial value.
        bool fRead = true;
        const std::string strLog = CaptureLog([&] { fRead = Read(c.image); });
        EXPECT_FALSE(fRead);
        EXPECT_EQ(strLog, c.log ? c.log
                                : "CTxMemPool::ReadFeeEstimates() : unable to read policy estimator data (non-fatal)\n");
        EXPECT_EQ(pool.EstimateFee(1), CFeeRate(50000));
    }

    // The bound itself is sane.
    EXPECT_TRUE(Read(Buckets(1, std::vector<CAmount>(11, 100000000))));
}

TEST_F(FeeEstimatesFileTest, TheFileSetsTheBucketCount)
{
    CPolicyEstimator estimator(CPolicyEstimator::DEFAULT_BUCKETS);
    CAutoFile filein(Buckets(10, [] {
                         std::vector<CAmount> v;
                         for (int i = 0; i < 150; i++)
                             v.push_back(20000 + i);
                         return v;
                     }())
                         .Write(),
                     SER_TYPE_DISK, nClientVersionNumber);
    int32_t nNeeded = 0, nWriter = 0;
    // The estimator's own Read starts at the height, so the two version words have to be taken off
    // first; ReadFeeEstimates gets the file with them still in place.
    filein >> nNeeded >> nWriter;
    estimator.Read(filein, MIN_RELAY);
    EXPECT_EQ(estimator.BucketCount(), 10u);
    EXPECT_EQ(estimator.LastSeenHeight(), 77);
    // Only the last 100 of 150 samples stay.
    std::vector<CAmount> vFees;
    estimator.Bucket(0).AppendFeeSamples(vFees);
    ASSERT_EQ(vFees.size(), 100u);
    // Samples run from 20000 to 20149, and dropping the 50 oldest leaves 20050 as the first.
    EXPECT_EQ(vFees.front(), 20050);
    EXPECT_EQ(vFees.back(), 20149);

    // Beyond ten buckets there is no estimate, and slow confirmations land in bucket 9.
    EXPECT_EQ(estimator.EstimateFee(11), CFeeRate(0));
    EXPECT_EQ(estimator.EstimatePriority(11), -1.0);
    EXPECT_GT(estimator.EstimateFee(10).GetFeePerK(), 0);
    estimator.SeenTxConfirm(CFeeRate(30000), MIN_RELAY, 0.0, 30);
    EXPECT_EQ(estimator.Bucket(9).FeeSampleCount(), 1u);
}

TEST_F(FeeEstimatesFileTest, WriteFaultsAreReported)
{
    // A CAutoFile without a file makes every write fail, which stands in for a disk fault.
    CAutoFile fileout(nullptr, SER_TYPE_DISK, nClientVersionNumber);
    bool fWritten = true;
    EXPECT_EQ(CaptureLog([&] { fWritten = pool.WriteFeeEstimates(fileout); }),
              "CTxMemPool::WriteFeeEstimates() : unable to write policy estimator data (non-fatal)\n");
    EXPECT_FALSE(fWritten);
}

TEST_F(FeeEstimatesFileTest, TheFileIsReplacedWhole)
{
    const boost::filesystem::path path = GetFeeEstimatesPath();
    EXPECT_EQ(path.parent_path(), GetDataDirectory());
    ASSERT_TRUE(Read(Buckets(3, std::vector<CAmount>(20, 50000))));
    ASSERT_TRUE(WriteFeeEstimatesFile(pool, path));
    // The data is written under the ".new" name and then moved into place, so nothing may be left
    // under that name after a success.
    EXPECT_FALSE(boost::filesystem::exists(path.string() + ".new"));
    const auto nSize = boost::filesystem::file_size(path);

    CTxMemPool poolRead(MIN_RELAY);
    ASSERT_TRUE(ReadFeeEstimatesFile(poolRead, path));
    EXPECT_EQ(poolRead.EstimateFee(1), CFeeRate(50000));

    // When the new file cannot be made the old one stays as it was.
    boost::filesystem::create_directory(path.string() + ".new");
    // A directory now holds the ".new" name, so it cannot be opened as a file. The pool has no
    // samples, so had it been written over the old file the size would have changed.
    CTxMemPool poolEmpty(MIN_RELAY);
    EXPECT_FALSE(WriteFeeEstimatesFile(poolEmpty, path));
    EXPECT_EQ(boost::filesystem::file_size(path), nSize);
    boost::filesystem::remove(path.string() + ".new");

    // A missing file is no error worth a log line; start-up just goes on.
    boost::filesystem::remove(path);
    EXPECT_EQ(CaptureLog([&] { EXPECT_FALSE(ReadFeeEstimatesFile(poolRead, path)); }), "");
}

} // namespace
