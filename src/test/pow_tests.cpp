/*
 * Checks the proof-of-work rules against tables of computed values and hand-picked limits. The
 * first two tests walk the rows of those tables, building just enough block index entries for
 * each, and compare the next target, the block proof and the block trust. The last calls
 * CheckProofOfWork directly and also compares the log text. Tests may switch the global network
 * parameters, and the fixture selects the unit-test network again after each one.
 */
#include "chain.h"
#include "chainparams.h"
#include "pow.h"
#include "test/data/pow_cases.h"
#include "test/util/outputcapture.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
class PowTest : public ::testing::Test
{
protected:
    void TearDown() override { SelectParams(CBaseChainParams::UNITTEST); }
};
} // namespace

TEST_F(PowTest, NextWorkRequiredMatchesTheComputedTable)
{
    for (const NextWorkCase& c : nextWorkCases) {
        SCOPED_TRACE(c.comment);
        SelectParams(static_cast<CBaseChainParams::Network>(c.nNetwork));

        // The entries from the previous block back; nothing below the last one given.
        std::deque<CBlockIndex> entries(c.nEntries);
        // Entry 0 is the previous block and each pprev points one index further: with nHeight 100
        // and 3 entries the heights are 100, 99 and 98. The deque is sized beforehand, so the
        // pointers stay valid.
        for (int i = c.nEntries - 1; i >= 0; i--) {
            CBlockIndex& entry = entries[i];
            entry.nHeight = c.nHeight - i;
            entry.nTime = c.nTime[i];
            entry.nBits = c.nBits[i];
            entry.pprev = i + 1 < c.nEntries ? &entries[i + 1] : nullptr;
        }
        // A row without entries asks for the target of the very first block.
        const CBlockIndex* pindexLast = c.nEntries ? &entries[0] : nullptr;
        CBlockHeader header;
        EXPECT_EQ(GetNextWorkRequired(pindexLast, &header), c.nExpected);
    }
}

TEST_F(PowTest, BlockProofAndTrustMatchTheComputedTable)
{
    for (const BlockProofCase& c : blockProofCases) {
        SCOPED_TRACE(c.nBits);
        CBlockIndex entry;
        entry.nBits = c.nBits;
        EXPECT_EQ(GetBlockProof(entry).GetHex(), c.proof);
        EXPECT_EQ(GetBlockTrust(entry).GetHex(), c.trustWork);
        // Marking the entry as proof of stake changes its trust but must leave its proof alone.
        entry.SetProofOfStake();
        EXPECT_EQ(GetBlockProof(entry).GetHex(), c.proof);
        EXPECT_EQ(GetBlockTrust(entry).GetHex(), c.trustStake);
    }
}

TEST_F(PowTest, CheckProofOfWork)
{
    SelectParams(CBaseChainParams::MAIN);
    const uint256 limit = Params().ProofOfWorkLimit();
    const uint32_t nBits = 0x1d00ffff;
    uint256 target;
    target.SetCompact(nBits);

    EXPECT_TRUE(CheckProofOfWork(target, nBits));
    EXPECT_TRUE(CheckProofOfWork(uint256(), nBits));

    std::string strLog = CaptureLog([&] { EXPECT_FALSE(CheckProofOfWork(target + 1, nBits)); });
    EXPECT_EQ(strLog, "ERROR: CheckProofOfWork() : hash doesn't match nBits\n");

    // Negative, zero, overflowing or easier than the limit: refused even for hash 0.
    const uint32_t badTargets[] = {0x04923456, 0, 0x01003456, 0xff123456, uint256(limit + 1).GetCompact()};
    for (uint32_t nBad : badTargets) {
        strLog = CaptureLog([&] { EXPECT_FALSE(CheckProofOfWork(uint256(), nBad)) << nBad; });
        EXPECT_EQ(strLog, "ERROR: CheckProofOfWork() : nBits below minimum work\n");
    }
    EXPECT_TRUE(CheckProofOfWork(uint256(), limit.GetCompact()));

    // Blocks mined on demand: a miss is quiet. Skipping the check: anything passes.
    SelectParams(CBaseChainParams::UNITTEST);
    strLog = CaptureLog([&] { EXPECT_FALSE(CheckProofOfWork(target + 1, nBits)); });
    EXPECT_EQ(strLog, "");
    ModifiableParams()->SetSkipProofOfWorkCheck(true);
    // nBits 0 was refused above. The flag is reset by hand afterwards, as TearDown only selects
    // the network.
    EXPECT_TRUE(CheckProofOfWork(~uint256(), 0));
    ModifiableParams()->SetSkipProofOfWorkCheck(false);
}
