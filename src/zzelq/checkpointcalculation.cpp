/*
 * Computes the accumulator checkpoint for a block height, checks the one a block carries, and
 * answers lookups by height or checksum. Validation runs the calculation, which has
 * InitializeAccumulators put starting values into the caller's map and then raises that map
 * through a window of older blocks. The map is both working state and result: once a computed
 * checkpoint validates, values still in it belong to a new checkpoint, while a cleared map means
 * there is nothing new. Parent checkpoints are read through chainActive, so the parent must
 * already be on the active chain.
 */
#include "zzelq/checkpointcalculation.h"

#include <list>

#include "blockrecords.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "logging.h"
#include "shutdown.h"
#include "zerocoin/accumulator.h"
#include "zzelq/accumulatorcheckpoints.h"
#include "zzelq/accumulatorvalues.h"
#include "zzelq/zerocoinlookups.h"

namespace zzelq
{

namespace
{

// Serves both as the spacing of checkpoints and as the gap between the window's end and the target
// height, so changing it also changes which mints a checkpoint covers.
const int CHECKPOINT_PERIOD = 10;

const char* const CALCULATE = "CalculateAccumulatorCheckpoint";

} // namespace

// Works in place: on failure, map and nMints keep what earlier blocks added, so the caller must
// discard them. nMints is added to and never zeroed here.
bool AccumulateCheckpointWindow(int nHeight, int nHeightStart, const BlockAtHeightReader& readBlock, bool fFilter,
                                AccumulatorMap& map, int& nMints)
{
    const int nZerocoinStart = Params().ZerocoinStartHeight();
    // With nHeight and nHeightStart both 1000 this visits 980 to 989. A start of 980 for the same
    // target widens it to 960 to 989.
    for (int h = nHeightStart - 20; h < nHeight - CHECKPOINT_PERIOD; ++h) {
        if (ShutdownRequested())
            return false;
        // Early windows can reach below the zerocoin start. With a start height of 200, target 210
        // covers 190 to 199 and reads nothing, while target 220 reads 200 to 209.
        if (h < nZerocoinStart)
            continue;
        CBlock block;
        if (!readBlock(h, block))
            return LogError("%s: failed to read block from disk", CALCULATE);
        std::list<zerocoin::PublicCoin> listPubcoins;
        if (!BlockToPubcoinList(block, listPubcoins, fFilter))
            return LogError("%s: failed to get zerocoin mintlist from block %d", CALCULATE, h);
        nMints += static_cast<int>(listPubcoins.size());
        LogIfCategory("zero", "%s found %d mints\n", CALCULATE, static_cast<int>(listPubcoins.size()));
        for (const zerocoin::PublicCoin& pubCoin : listPubcoins)
            if (!map.Accumulate(pubCoin, true))
                return LogError("%s: failed to add pubcoin to accumulator at height %d", CALCULATE, h);
    }
    return true;
}

// Chooses among three starting points: the last good checkpoint at the recalculation height, an
// embedded table entry just after the version-2 height, or otherwise the parent's checkpoint.
// nHeightStart is set only on success.
bool InitializeAccumulators(int nHeight, int& nHeightStart, AccumulatorMap& map)
{
    const char* const FUNC = "InitializeAccumulators";
    const CChainParams& params = Params();
    const bool fRegtest = params.NetworkID() == CBaseChainParams::REGTEST;
    if (nHeight < params.ZerocoinStartHeight())
        return LogError("%s: height is below zerocoin activated", FUNC);

    // This applies at exactly one height. Stored checkpoints from just above the last good one
    // through nHeight are erased, and the lower nHeightStart makes the window span all the blocks
    // since, not the usual ten.
    if (nHeight == params.ZerocoinRecalculationHeight() && !fRegtest) {
        map.Reset();
        const CBlockIndex* pindexBase = chainActive[params.ZerocoinLastGoodCheckpointHeight()];
        if (pindexBase == nullptr || !map.Load(pindexBase->nAccumulatorCheckpoint))
            return LogError("%s: failed to reset to previous checkpoint when recalculating accumulators", FUNC);
        if (!EraseCheckpoints(params.ZerocoinLastGoodCheckpointHeight() + 1, nHeight))
            return LogError("%s : failed to erase Checkpoints while recalculating checkpoints", FUNC);
        nHeightStart = params.ZerocoinLastGoodCheckpointHeight();
        return true;
    }

    if (nHeight >= params.ZerocoinV2Height()) {
        map.Reset(params.GetZerocoinParams(false));
        // With a version-2 height of 1000, heights 1000 to 1020 start from the table and 1030 is
        // the first multiple of 10 to build on its parent. Regtest always builds on the parent.
        if (nHeight <= params.ZerocoinV2Height() + 20 && !fRegtest) {
            int nHeightCheckpoint = -1;
            const AccumulatorCheckpoints::HardCheckpoint checkpoint =
                AccumulatorCheckpoints::FindHardCheckpoint(nHeight, nHeightCheckpoint);
            // The height stays at -1 when the table has no entry for nHeight, so it must be tested
            // before the returned values are used.
            if (nHeightCheckpoint < 0)
                return LogError("%s: failed to load hard-checkpoint for block %s", FUNC, nHeight);
            map.LoadValues(checkpoint);
            nHeightStart = nHeightCheckpoint;
            return true;
        }
    }

    const CBlockIndex* pindexPrev = chainActive[nHeight - 1];
    const uint256 nCheckpointPrev = pindexPrev != nullptr ? pindexPrev->nAccumulatorCheckpoint : uint256();
    // A zero checkpoint stands for no accumulated mints, so there are no stored values to load and
    // the accumulators begin from their reset state.
    if (nCheckpointPrev == uint256()) {
        map.Reset();
    } else if (!map.Load(nCheckpointPrev)) {
        // The values are this node's to recompute: start-up recomputes the queue.
        QueueMissingCheckpoint(nCheckpointPrev);
        return LogError("%s: failed to reset to previous checkpoint", FUNC);
    }
    nHeightStart = nHeight;
    return true;
}

// Only a multiple of 10 at or above the version-2 height touches map; the two early returns leave
// it as the caller passed it.
bool CalculateAccumulatorCheckpoint(int nHeight, uint256& nCheckpoint, AccumulatorMap& map)
{
    const CChainParams& params = Params();
    if (nHeight < params.ZerocoinV2Height()) {
        nCheckpoint = uint256();
        return true;
    }
    const CBlockIndex* pindexPrev = chainActive[nHeight - 1];
    const uint256 nCheckpointPrev = pindexPrev != nullptr ? pindexPrev->nAccumulatorCheckpoint : uint256();
    if (nHeight % CHECKPOINT_PERIOD != 0) {
        nCheckpoint = nCheckpointPrev;
        return true;
    }
    if (map.IsEmpty())
        map.Reset(params.GetZerocoinParams(false));
    else
        map.Reset();
    // InitializeAccumulators lowers this when it starts from an older checkpoint, which lengthens
    // the window below.
    int nHeightStart = nHeight;
    if (!InitializeAccumulators(nHeight, nHeightStart, map))
        return LogError("%s: failed to initialize accumulators", CALCULATE);
    const bool fFilter = nHeight >= params.ZerocoinRecalculationHeight();
    const BlockAtHeightReader readBlock = [](int h, CBlock& block) EXCLUSIVE_LOCKS_REQUIRED(cs_main) {
        const CBlockIndex* pindex = chainActive[h];
        return pindex != nullptr && ReadBlockFromDisk(block, pindex);
    };
    int nMints = 0;
    if (!AccumulateCheckpointWindow(nHeight, nHeightStart, readBlock, fFilter, map, nMints))
        return false;
    // Without mints the parent's checkpoint is repeated, even if map was started from other values
    // such as a table entry. The repeat is what lets validation recognise that no new values need
    // storing.
    nCheckpoint = nMints == 0 ? nCheckpointPrev : map.GetCheckpoint();
    LogIfCategory("zero", "%s checkpoint=%s\n", CALCULATE, nCheckpoint.GetHex());
    return true;
}

// Keeps a wrong checkpoint apart from one that could not be computed: an unreadable block, missing
// parent values or a shutdown during the window gives UNAVAILABLE, so a local failure is not
// reported as the block's mismatch.
AccumulatorCheckpointCheck ValidateAccumulatorCheckpoint(const CBlock& block, const CBlockIndex* pindex,
                                                         AccumulatorMap& map)
{
    const char* const FUNC = "ValidateAccumulatorCheckpoint";
    const CChainParams& params = Params();
    // Returns without computing or clearing anything, so map keeps its earlier content.
    if (pindex->nHeight < params.ZerocoinV2Height() || fVerifyingBlocks)
        return AccumulatorCheckpointCheck::VALID;
    if (pindex->nHeight % CHECKPOINT_PERIOD != 0) {
        if (block.nAccumulatorCheckpoint != pindex->pprev->nAccumulatorCheckpoint) {
            LogError("%s : new accumulator checkpoint generated on a block that is not multiple of 10", FUNC);
            return AccumulatorCheckpointCheck::MISMATCH;
        }
        // The parent's checkpoint again: no new value to store.
        map.Clear();
        return AccumulatorCheckpointCheck::VALID;
    }
    uint256 nCalculated;
    if (!zzelq::CalculateAccumulatorCheckpoint(pindex->nHeight, nCalculated, map)) {
        LogError("%s : failed to calculate accumulator checkpoint", FUNC);
        return AccumulatorCheckpointCheck::UNAVAILABLE;
    }
    if (nCalculated != block.nAccumulatorCheckpoint) {
        LogFormatted("%s: block=%d calculated: %s\n block: %s\n", FUNC, pindex->nHeight, nCalculated.GetHex(),
                     block.nAccumulatorCheckpoint.GetHex());
        LogError("%s : accumulator does not match calculated value", FUNC);
        return AccumulatorCheckpointCheck::MISMATCH;
    }
    // Values are stored for the checkpoints the chain carries and for nothing else, so
    // that disconnecting the block that introduced a checkpoint leaves none behind.
    if (nCalculated == pindex->pprev->nAccumulatorCheckpoint)
        map.Clear();
    return AccumulatorCheckpointCheck::VALID;
}

// nHeight is both input and output: on the table path it is moved to the height the value belongs
// to, so callers must not assume it still holds what they asked for.
bool GetAccumulatorValue(int& nHeight, ZerocoinDenomination denomination, CBigNum& bnValue)
{
    const CChainParams& params = Params();
    if (denomination == ZQ_ERROR)
        return LogError("%s: no such denomination", "GetAccumulatorValue");
    // These two bounds ensure that chainActive[nHeight] below yields an entry before it is
    // dereferenced.
    if (nHeight > chainActive.Height())
        return LogError("%s: height %d is more than active chain height", "GetAccumulatorValue", nHeight);
    if (nHeight < 0)
        return LogError("%s: height %d is below zero", "GetAccumulatorValue", nHeight);
    if (nHeight > params.ZerocoinV2Height() + 20)
        return LookupAccumulatorValueAt(chainActive[nHeight]->nAccumulatorCheckpoint, denomination, bnValue);
    int nHeightCheckpoint = -1;
    const AccumulatorCheckpoints::HardCheckpoint checkpoint =
        AccumulatorCheckpoints::FindHardCheckpoint(nHeight, nHeightCheckpoint);
    // With no table entry, the answer is the value of a newly built accumulator, and the reported
    // height is ten above the zerocoin start.
    if (nHeightCheckpoint < 0) {
        bnValue = zerocoin::Accumulator(params.GetZerocoinParams(false), denomination).GetValue();
        nHeight = params.ZerocoinStartHeight() + 10;
    } else {
        nHeight = nHeightCheckpoint;
        bnValue = checkpoint.at(denomination);
    }
    return true;
}

// Scans upward, so the lowest matching height is returned. A null tip gives 0, the same answer as
// a checksum that is not found.
int GetChecksumHeight(uint32_t nChecksum, ZerocoinDenomination denomination, const CBlockIndex* pindexTip)
{
    if (pindexTip == nullptr)
        return 0;
    // Up to its fork with the active chain the chain's entries are found at once.
    const CBlockIndex* pindexFork = chainActive.FindFork(pindexTip);
    const int nHeightFork = pindexFork != nullptr ? pindexFork->nHeight : -1;
    // Above the fork, active-chain entries would belong to another branch, so those heights are
    // resolved as ancestors of pindexTip.
    const auto At = [&](int nHeight) EXCLUSIVE_LOCKS_REQUIRED(cs_main) {
        return nHeight <= nHeightFork ? chainActive[nHeight] : pindexTip->GetAncestor(nHeight);
    };
    const CBlockIndex* pindex = At(Params().ZerocoinStartHeight());
    while (pindex != nullptr) {
        if (ParseChecksum(pindex->nAccumulatorCheckpoint, denomination) == nChecksum)
            return pindex->nHeight;
        // Single steps are needed only to reach the first multiple of 10. From a start of 203 the
        // scan visits 203 to 210, then 220, 230 and so on; blocks in between repeat a checkpoint
        // already compared.
        if (pindex->nHeight % CHECKPOINT_PERIOD != 0) {
            pindex = At(pindex->nHeight + 1);
            continue;
        }
        // At height 230 with a tip at 239 the next checkpoint height, 240, is not on this chain
        // yet, so the search ends.
        if (pindex->nHeight + CHECKPOINT_PERIOD > pindexTip->nHeight)
            return 0;
        pindex = At(pindex->nHeight + CHECKPOINT_PERIOD);
    }
    return 0;
}

int GetChecksumHeight(uint32_t nChecksum, ZerocoinDenomination denomination)
{
    return GetChecksumHeight(nChecksum, denomination, chainActive.Tip());
}

} // namespace zzelq
