// The height of an accumulator checksum on a chain: the first of its checkpoints that
// carries it, on the chain that ends at a given tip, whichever chain is active.

#include <gtest/gtest.h>

#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "sync.h"
#include "test/util/chainsetup.h"
#include "uint256.h"
#include "zzelq/checkpointcalculation.h"

namespace
{
/** A checkpoint whose denomination-1 word (the leading one) is nChecksum. */
uint256 CheckpointOfOne(uint32_t nChecksum)
{
    return uint256(nChecksum) << 224;
}
} // namespace

class ChecksumHeightTest : public BlockTreeTest
{
};

TEST_F(ChecksumHeightTest, TheFirstCheckpointOfTheTipsOwnChain)
{
    LOCK(cs_main);
    // A: 40 blocks, checksum 1 up to height 29, then 7. B forks at 20: 9 from 30, 7 from 40.
    CBlockIndex* pindexFork = AddHeaders(AddHeader(nullptr), 20);
    CBlockIndex* pindexTipA = AddHeaders(pindexFork, 20);
    CBlockIndex* pindexTipB = AddHeaders(pindexFork, 20);
    for (CBlockIndex* pindexTip : {pindexTipA, pindexTipB}) {
        for (CBlockIndex* pindex = pindexTip; pindex != nullptr; pindex = pindex->pprev) {
            uint32_t nChecksum = pindex->nHeight < 30 ? 1 : 7;
            if (pindexTip == pindexTipB && pindex->nHeight >= 30 && pindex->nHeight < 40)
                nChecksum = 9;
            pindex->nAccumulatorCheckpoint = CheckpointOfOne(nChecksum);
        }
    }
    chainActive.SetTip(pindexTipA);

    struct Case {
        uint32_t nChecksum;
        const CBlockIndex* pindexTip;
        int nHeight; // 0: none
    };
    const Case vCases[] = {
        {7, pindexTipA, 30}, {7, pindexTipB, 40}, {9, pindexTipB, 30}, {9, pindexTipA, 0}, {8, pindexTipB, 0},
    };
    for (const Case& c : vCases)
        EXPECT_EQ(zzelq::GetChecksumHeight(c.nChecksum, ZQ_ONE, c.pindexTip), c.nHeight)
            << c.nChecksum << " on " << (c.pindexTip == pindexTipA ? "A" : "B");
    // The active chain's form.
    EXPECT_EQ(zzelq::GetChecksumHeight(7, ZQ_ONE), 30);
}
