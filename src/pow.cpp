/*
 * Chooses the next block's target, checks a hash against a target and converts a target into work.
 * GetNextWorkRequired picks the rule by network and height, and its guards give the two averaging
 * functions the ancestors they walk. Both multiply before they divide, so that no fraction is lost
 * early, then cap and encode the result.
 */
#include "pow.h"

#include "chain.h"
#include "chainparams.h"
#include "logging.h"
#include "primitives/block.h"

namespace
{
// Proof of stake: an exponential moving average over 40 blocks toward one block every
// 60 seconds. Fixed by the rule, independent of the network's target spacing.
const int64_t POS_TARGET_SPACING = 60;
const int64_t POS_INTERVAL = 40;

// Proof of work: a running average over the last 24 targets.
const int POW_AVERAGING_WINDOW = 24;

// Needs a parent, which the height check in GetNextWorkRequired ensures. A spacing of 60 gives
// 2460 / 2460 and keeps the target; 120 gives 2580 / 2460, about 5% easier.
uint32_t NextProofOfStakeTarget(const CBlockIndex* pindexLast)
{
    const uint256 bnTargetLimit = ~uint256() >> 24;

    int64_t nActualSpacing = pindexLast->GetBlockTime() - pindexLast->pprev->GetBlockTime();
    if (nActualSpacing < 0)
        nActualSpacing = 1;

    // (39 * 60 + 2 * spacing) / (41 * 60), the factor taken modulo 2^32.
    uint256 bnNew;
    bnNew.SetCompact(pindexLast->nBits);
    bnNew *= static_cast<uint32_t>((POS_INTERVAL - 1) * POS_TARGET_SPACING + nActualSpacing + nActualSpacing);
    bnNew /= uint256(static_cast<uint64_t>((POS_INTERVAL + 1) * POS_TARGET_SPACING));

    // A zero target, for which GetBlockProof reports no work, becomes the limit too.
    if (bnNew == 0 || bnNew > bnTargetLimit)
        bnNew = bnTargetLimit;
    return bnNew.GetCompact();
}

uint32_t NextProofOfWorkTarget(const CBlockIndex* pindexLast, const CChainParams& params)
{
    const CBlockIndex* pindex = pindexLast;
    uint256 bnAverage;
    int64_t nActualTimespan = 0;
    int64_t nLastBlockTime = 0;
    uint32_t nCount = 0;
    // The genesis block is never visited.
    while (pindex && pindex->nHeight > 0 && nCount < POW_AVERAGING_WINDOW) {
        nCount++;
        uint256 bnTarget;
        bnTarget.SetCompact(pindex->nBits);
        // The newest target counts twice: 100 followed by 40 gives (100 * 2 + 40) / 3 = 80, not
        // the mean 70.
        if (nCount == 1)
            bnAverage = bnTarget;
        else
            bnAverage = (bnAverage * nCount + bnTarget) / uint256(static_cast<uint64_t>(nCount + 1));

        // Summed step by step: the time of pindexLast minus that of the last entry visited.
        if (nCount > 1)
            nActualTimespan += nLastBlockTime - pindex->GetBlockTime();
        nLastBlockTime = pindex->GetBlockTime();
        pindex = pindex->pprev;
    }

    const int64_t nTargetTimespan = static_cast<int64_t>(nCount) * params.TargetSpacing();
    // With a target spacing of 60 the timespan is held between 480 and 4320. The lower bound also
    // keeps a negative timespan, from block times out of order, away from the unsigned cast below.
    if (nActualTimespan < nTargetTimespan / 3)
        nActualTimespan = nTargetTimespan / 3;
    if (nActualTimespan > nTargetTimespan * 3)
        nActualTimespan = nTargetTimespan * 3;

    uint256 bnNew = bnAverage;
    bnNew *= static_cast<uint32_t>(nActualTimespan);
    bnNew /= uint256(static_cast<uint64_t>(nTargetTimespan));

    if (bnNew > params.ProofOfWorkLimit())
        bnNew = params.ProofOfWorkLimit();
    return bnNew.GetCompact();
}
} // namespace

uint32_t GetNextWorkRequired(const CBlockIndex* pindexLast, const CBlockHeader* /*pblock*/)
{
    const CChainParams& params = Params();

    if (params.NetworkID() == CBaseChainParams::REGTEST && pindexLast != nullptr)
        return pindexLast->nBits;

    // Height 24 is the first with a full window: the walk covers entries 24 down to 1 and leaves
    // out genesis.
    if (pindexLast == nullptr || pindexLast->nHeight < POW_AVERAGING_WINDOW)
        return params.ProofOfWorkLimit().GetCompact();

    // The parent's height decides: with a last proof-of-work height of 200, block 201 still gets
    // the proof-of-work average and block 202 the first stake target.
    if (pindexLast->nHeight > params.LastProofOfWorkHeight())
        return NextProofOfStakeTarget(pindexLast);

    return NextProofOfWorkTarget(pindexLast, params);
}

bool CheckProofOfWork(const uint256& hash, uint32_t nBits)
{
    const CChainParams& params = Params();
    if (params.SkipProofOfWorkCheck())
        return true;

    bool fNegative;
    bool fOverflow;
    uint256 bnTarget;
    bnTarget.SetCompact(nBits, &fNegative, &fOverflow);

    if (fNegative || bnTarget == 0 || fOverflow || bnTarget > params.ProofOfWorkLimit())
        return LogError("CheckProofOfWork() : nBits below minimum work");

    if (hash > bnTarget) {
        if (params.MineBlocksOnDemand())
            return false;
        return LogError("CheckProofOfWork() : hash doesn't match nBits");
    }
    return true;
}

// For a target of 3 this is (2^256 - 4) / 4 + 1 = 2^254. A compact target has at most 23
// significant bits, so target + 1 cannot wrap to zero.
uint256 GetBlockProof(const CBlockIndex& block)
{
    bool fNegative;
    bool fOverflow;
    uint256 bnTarget;
    bnTarget.SetCompact(block.nBits, &fNegative, &fOverflow);
    if (fNegative || fOverflow || bnTarget == 0)
        return uint256();
    // 2^256 / (target + 1) without a 257-bit number: that is ~target / (target + 1) + 1.
    return (~bnTarget / (bnTarget + 1)) + 1;
}
