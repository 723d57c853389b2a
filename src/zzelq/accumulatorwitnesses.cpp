/*
 * Builds the witness needed to spend a coin: an accumulation of the other mints of its
 * denomination, started from a stored checkpoint value and extended with blocks read from disk.
 * Each builder copies the chain data it needs into a WitnessChainSnapshot under cs_main, leaves
 * that locked section to read blocks, and finally asks IsStillActive whether the checkpoint block
 * it used is still in the chain. One form keeps its progress in a CoinWitnessData record and
 * resumes it; the others start afresh and share WalkToCheckpoint. Lookup and read failures travel
 * as exceptions that CatchWitnessErrors turns into false.
 */
#include "zzelq/accumulatorwitnesses.h"

#include <algorithm>
#include <memory>

#include "blockrecords.h"
#include "chainparams.h"
#include "chainstate.h"
#include "logging.h"
#include "sync.h"
#include "textformat.h"
#include "utiltime.h"
#include "zerocoindb.h"
#include "zzelq/accumulatorvalues.h"
#include "zzelq/checkpointcalculation.h"
#include "zzelq/zerocoinlookups.h"

namespace zzelq
{

namespace
{
const char* const NOT_ENOUGH_MINTS = "Less than %d mints added, unable to create spend";

const zerocoin::ZerocoinParams* WitnessParams()
{
    return Params().GetZerocoinParams(false);
}

// Callers filter the list by denomination themselves. A failed extraction throws instead of giving
// a short list, because a mint left out would make the witness disagree with the checkpoint.
std::list<zerocoin::PublicCoin> PubcoinsOf(const CBlock& block, int nHeight)
{
    std::list<zerocoin::PublicCoin> listPubcoins;
    if (!BlockToPubcoinList(block, listPubcoins, true))
        throw GetPubcoinException(
            FormatToString("GetPubcoinFromBlock: failed to get zerocoin mintlist from block %d\n", nHeight));
    return listPubcoins;
}

GetPubcoinException ReadFailure()
{
    return GetPubcoinException("GetPubcoinFromBlock: failed to read block from disk while adding pubcoins to witness");
}

/**
 * The walk both forms of calculateAccumulatedBlocksFor share; addBlock accumulates one
 * block and gives the number of mints it added.
 */
template <typename AddBlock>
int WalkToCheckpoint(int nHeightStop, const WitnessChainSnapshot& chain, int nHeightFirst, CBigNum& bnAccValue,
                     zerocoin::Accumulator& accumulator, int& nHeightCheckpoint, std::string& strError,
                     AddBlock addBlock)
{
    int nMintsAdded = 0;
    bool fRepeated = false;
    const WitnessChainBlock* pblock = chain.At(nHeightFirst);
    while (pblock != nullptr) {
        // The stop block itself is not added. With a stop height of 1230 the last block added is
        // 1229, and the value compared against is the checkpoint of block 1240, since a checkpoint
        // covers the mints below the block ten under it.
        if (pblock->nHeight >= nHeightStop) {
            // No checkpoint value is trusted inside the skipped range: step on to the
            // first block after it.
            if (IsInSkippedCheckpointRange(pblock->nHeight)) {
                pblock = chain.Next(pblock);
                continue;
            }
            bnAccValue = CBigNum(0);
            const WitnessChainBlock* pblockCheckpoint = chain.At(pblock->nHeight + 10);
            // The lookup reports true with 0 for a missing record, so the zero test is what
            // detects a value that is not stored.
            if (pblockCheckpoint != nullptr &&
                LookupAccumulatorValueAt(pblockCheckpoint->nAccumulatorCheckpoint, accumulator.GetDenomination(),
                                         bnAccValue) &&
                !bnAccValue.IsZero()) {
                // This accumulator becomes the target of the comparison. The mints of the walk
                // went into a different one, held by addBlock, so overwriting the value here loses
                // nothing.
                accumulator.SetValue(bnAccValue);
                nHeightCheckpoint = pblockCheckpoint->nHeight;
                break;
            }
            throw ChecksumInDbNotFoundException(
                "calculateAccumulatedBlocksFor : failed to find checksum in database for accumulator");
        }
        nMintsAdded += addBlock(*pblock);
        // The blocks from WALK_REPEAT_FIRST to WALK_REPEAT_LAST are added a second time, and their
        // mints counted again. The flag limits this to one repeat; without it the walk would jump
        // back each time it reached the last of them.
        if (pblock->nHeight == WALK_REPEAT_LAST && !fRepeated) {
            fRepeated = true;
            pblock = chain.At(WALK_REPEAT_FIRST);
        } else {
            pblock = chain.Next(pblock);
        }
    }
    // Counts the mints of this walk alone, not those already inside the starting value. strError
    // belongs to the caller and so keeps its text after the throw; CatchWitnessErrors has no
    // handler naming this exception.
    if (nMintsAdded < MINIMUM_MINTS_ACCUMULATED) {
        strError = FormatToString(NOT_ENOUGH_MINTS, MINIMUM_MINTS_ACCUMULATED);
        throw NotEnoughMintsException(strError);
    }
    LogFormatted("calculateAccumulatedBlocksFor() : nMintsAdded %d", nMintsAdded);
    return nMintsAdded;
}

/** Runs a witness builder, turning the three exceptions it handles into a logged false. */
template <typename Build>
bool CatchWitnessErrors(const char* pszFunc, Build build)
{
    try {
        return build();
    } catch (const searchMintHeightException& e) {
        return LogError("%s: searchMintHeightException: %s", pszFunc, e.message);
    } catch (const ChecksumInDbNotFoundException& e) {
        return LogError("%s: ChecksumInDbNotFoundException: %s", pszFunc, e.message);
    } catch (const GetPubcoinException& e) {
        return LogError("%s: GetPubcoinException: %s", pszFunc, e.message);
    }
}

/** The first block a walk adds: ten below the checkpoint whose value it starts from. The
 *  regression-test network's embedded checkpoint lies at 0 (the base): from genesis then. */
int FirstWalkHeight(int nHeightCheckpoint)
{
    // A checkpoint at 1240 holds the mints up to block 1229, so the walk starts at 1230. Starting
    // lower would add mints twice, starting higher would miss some.
    return std::max(0, nHeightCheckpoint - 10);
}

/** The stop height without a checkpoint entry: the tip's last checkpoint but two. */
int DefaultStopHeight() EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    // A tip at 1237 gives 1230 - 20 = 1210. The checkpoint ten above, 1220, is then 17 blocks
    // deep; for other tips it is 10 to 19 deep.
    return chainActive.Height() / 10 * 10 - 20;
}

/**
 * One pass of the record form: the record advanced to the stop height and its witness
 * checked against the checkpoint ten above; false when it does not verify there (or that
 * block has left the active chain). nMintsBelow: the mints below the accumulation start.
 */
bool AdvanceRecord(CoinWitnessData& w, AccumulatorMap& map, const CBlockIndex* pindexCheckpoint,
                   const WitnessBlockReader& readBlock, int& nMintsBelow)
{
    const char* const FUNC = "GenerateAccumulatorWitness";
    const zerocoin::ZerocoinParams* params = WitnessParams();
    // An end height of 0 marks a record that has accumulated nothing yet, or one its caller reset
    // for a rebuild. Both objects are created anew so that nothing of an earlier run remains in
    // them.
    if (w.nHeightAccEnd == 0) {
        LogFormatted("RESET ACC\n");
        w.pAccumulator = std::make_unique<zerocoin::Accumulator>(params, w.denom);
        w.pWitness = std::make_unique<zerocoin::AccumulatorWitness>(params, *w.pAccumulator, *w.coin);
    }
    WitnessChainSnapshot chain;
    int nHeightStop = 0;
    {
        LOCK(cs_main);
        w.SetHeightMintAdded(searchForMintHeightOf(w.coin->GetValue()));
        // The first value may come from an earlier checkpoint (the embedded one near the
        // version-2 height), which holds only the mints below it: the accumulation starts
        // there, on every call, so that the mints below it are counted once.
        int nHeightValue = w.nHeightCheckpoint;
        CBigNum bnValue;
        // A recent mint can have its checkpoint above the tip, where there is no value to take
        // yet. nHeightValue is passed to the lookup and read again afterwards, because the value
        // may belong to a lower checkpoint.
        const bool fValue = nHeightValue <= chainActive.Height() &&
                            GetAccumulatorValue(nHeightValue, w.coin->GetDenomination(), bnValue);
        if (fValue)
            w.nHeightAccStart = std::min(w.nHeightAccStart, FirstWalkHeight(nHeightValue));
        // Only a record that starts over takes the checkpoint value. A resumed one already
        // contains it along with the mints added since, which setting it again would discard.
        if (w.nHeightAccEnd == 0 && fValue) {
            w.nHeightCheckpoint = nHeightValue;
            w.pAccumulator->SetValue(zerocoin::Accumulator(params, w.coin->GetDenomination(), bnValue).GetValue());
        }
        if (pindexCheckpoint != nullptr) {
            LogIfCategory("zero", "%s: using checkpoint height %d\n", FUNC, pindexCheckpoint->nHeight);
            // Rounds down to a multiple of ten: checkpoint blocks 1240 and 1247 both give 1230, so
            // the witness is checked at block 1240.
            nHeightStop = (pindexCheckpoint->nHeight - 10) / 10 * 10;
        } else {
            nHeightStop = DefaultStopHeight();
        }
        // The snapshot has to reach down to the first block still to be added and also contain
        // block nHeightStop + 10, whose checkpoint is read below. The outer minimum covers a
        // record that is already past that block: with an end of 1260 and a stop of 1230 the copy
        // starts at 1240.
        chain = WitnessChainSnapshot(std::min(std::max(w.nHeightAccEnd + 1, w.nHeightAccStart), nHeightStop + 10));
        nMintsBelow = CountMintsBelowHeight(w.nHeightAccStart, w.coin->GetDenomination());
    }
    // AccumulateRange includes its end height, hence the minus one: the checkpoint at nHeightStop
    // + 10 does not cover the stop block. A record that already ends at nHeightStop - 1 gets an
    // empty range.
    if (w.nHeightAccEnd < nHeightStop)
        AccumulateRange(w, chain, nHeightStop - 1, readBlock);
    if (map.GetParams() == nullptr)
        map.Reset(params);
    // A checkpoint that does not load leaves map as it was: the witness counts as not
    // verifying then.
    const WitnessChainBlock* pblockCheckpoint = chain.At(nHeightStop + 10);
    if (pblockCheckpoint == nullptr || !map.Load(pblockCheckpoint->nAccumulatorCheckpoint))
        return false;
    // The accumulator holds the other mints without this coin, which is what a witness is. It has
    // to be copied over after the accumulation, or the check would run on the value of an earlier
    // pass.
    w.pWitness->ResetValue(*w.pAccumulator, *w.coin);
    // The blocks were read after cs_main was released, so the chain may have changed meanwhile; a
    // witness that verifies against a replaced checkpoint is refused as well.
    return w.pWitness->VerifyWitness(map.GetAccumulator(w.coin->GetDenomination()), *w.coin) &&
           chain.IsStillActive(nHeightStop + 10);
}
} // namespace

bool WitnessChainBlock::HasMintOf(ZerocoinDenomination denomination) const
{
    return std::find(vMintDenominations.begin(), vMintDenominations.end(), denomination) != vMintDenominations.end();
}

// Copies the active chain from the first height to the tip, so cs_main must be held here, while At
// can be used later without it. A first height of 1230 with the tip at 1237 gives 8 entries; one
// above the tip gives an empty snapshot, and the test before reserve keeps a negative count away
// from it.
WitnessChainSnapshot::WitnessChainSnapshot(int nHeightFirstIn)
    : nHeightFirst(std::max(0, nHeightFirstIn)), nHeightTip(chainActive.Height())
{
    if (nHeightTip >= nHeightFirst)
        vBlocks.reserve(nHeightTip - nHeightFirst + 1);
    for (int nHeight = nHeightFirst; nHeight <= nHeightTip; ++nHeight) {
        const CBlockIndex* pindex = chainActive[nHeight];
        WitnessChainBlock block;
        block.pindex = pindex;
        block.hashBlock = pindex->GetBlockHash();
        block.nHeight = nHeight;
        block.vMintDenominations = pindex->vMintDenominationsInBlock;
        block.nAccumulatorCheckpoint = pindex->nAccumulatorCheckpoint;
        // A block without data on disk keeps no position, and ReadWitnessBlock then fails on it
        // instead of reading from an arbitrary place.
        if (pindex->nStatus & BLOCK_HAVE_DATA)
            block.pos = pindex->GetBlockPos();
        vBlocks.push_back(std::move(block));
    }
}

const WitnessChainBlock* WitnessChainSnapshot::At(int nHeight) const
{
    // Heights map to indexes by subtracting the first height: with a first height of 1230, block
    // 1234 is entry 4. The returned pointer points into vBlocks and lives no longer than the
    // snapshot.
    if (nHeight < nHeightFirst || nHeight - nHeightFirst >= static_cast<int>(vBlocks.size()))
        return nullptr;
    return &vBlocks[nHeight - nHeightFirst];
}

bool WitnessChainSnapshot::IsStillActive(int nHeight) const
{
    const WitnessChainBlock* pblock = At(nHeight);
    if (pblock == nullptr)
        return false;
    LOCK(cs_main);
    // Comparing one block is enough for the whole walk below it: a block index entry has a single
    // line of ancestors, so if this one is still active, so are they.
    return chainActive[nHeight] == pblock->pindex;
}

bool ReadWitnessBlock(const WitnessChainBlock& block, CBlock& blockOut)
{
    if (block.pos.IsNull() || !ReadBlockFromDisk(blockOut, block.pos))
        return false;
    // The position was copied earlier and is used without cs_main, so the hash confirms that the
    // block read is the one the snapshot meant.
    return blockOut.GetHash() == block.hashBlock;
}

// Waits until cs_main can be had, for about five seconds at most (100 tries, 50 ms apart). The
// lock is released again on return, so true does not mean that the caller holds it; the builders
// take it themselves afterwards.
bool LockMethod()
{
    for (int nTry = 0; nTry < 100; ++nTry) {
        {
            TRY_LOCK(cs_main, lockMain);
            if (lockMain)
                return true;
        }
        SleepMillis(50);
    }
    return LogError("%s: could not get lock on cs_main", "LockMethod");
}

// Goes from the coin value to its mint transaction id, from there to the transaction, and then to
// the height of its block. Each step that fails throws, so a returned height belongs to a mint in
// the active chain. Both witness builders call it with cs_main held.
int searchForMintHeightOf(const CBigNum& bnValue)
{
    uint256 txid;
    if (zerocoinDB == nullptr || !zerocoinDB->ReadCoinMintByPubcoin(bnValue, txid))
        throw searchMintHeightException("searchForMintHeightOf:: failed to read mint from db");
    CTransaction tx;
    uint256 hashBlock;
    if (!GetTransaction(txid, tx, hashBlock, false))
        throw searchMintHeightException("searchForMintHeightOf:: failed to read tx");
    int nHeightTx = 0;
    if (!IsTransactionInChain(txid, nHeightTx))
        throw searchMintHeightException("searchForMintHeightOf:: mint tx " + txid.GetHex() + " is not in chain");
    return nHeightTx;
}

// Reads through the caller's reader and needs nothing but the snapshot entry, so it works without
// cs_main. An unreadable block throws, because skipping it would silently drop its mints.
std::list<zerocoin::PublicCoin> GetPubcoinFromBlock(const WitnessChainBlock& block,
                                                    const WitnessBlockReader& readBlock)
{
    CBlock blockRead;
    if (!readBlock(block, blockRead))
        throw ReadFailure();
    return PubcoinsOf(blockRead, block.nHeight);
}

std::list<zerocoin::PublicCoin> GetPubcoinFromBlock(const CBlockIndex* pindex)
{
    CBlock block;
    if (!ReadBlockFromDisk(block, pindex))
        throw ReadFailure();
    return PubcoinsOf(block, pindex->nHeight);
}

int AccumulateBlockMints(const zerocoin::PublicCoin& coin, int nHeightMint, const WitnessChainBlock& block,
                         zerocoin::Accumulator& accumulator, const WitnessBlockReader& readBlock)
{
    // The denominations copied from the block index decide this without a disk read, which spares
    // the walk most of its cost when a block has no such mint.
    if (!block.HasMintOf(coin.GetDenomination()))
        return 0;
    int nMintsAdded = 0;
    for (const zerocoin::PublicCoin& pubcoin : GetPubcoinFromBlock(block, readBlock)) {
        if (pubcoin.GetDenomination() != coin.GetDenomination())
            continue;
        // A witness accumulates every mint except the coin it is for. The coin is left out only in
        // the block that minted it; the same value at another height is still added.
        if (block.nHeight == nHeightMint && pubcoin.GetValue() == coin.GetValue())
            continue;
        accumulator.Increment(pubcoin.GetValue());
        ++nMintsAdded;
    }
    return nMintsAdded;
}

int AccumulateBlockMintsFiltered(ZerocoinDenomination denomination, const LightCoinFilter& filter,
                                 const WitnessChainBlock& block, zerocoin::Accumulator& accumulator,
                                 std::list<CBigNum>& listMatched, const WitnessBlockReader& readBlock)
{
    if (!block.HasMintOf(denomination))
        return 0;
    int nMintsAdded = 0;
    for (const zerocoin::PublicCoin& pubcoin : GetPubcoinFromBlock(block, readBlock)) {
        if (pubcoin.GetDenomination() != denomination)
            continue;
        // The filter stands in for the coin that is not known here: a mint it matches is handed
        // back in listMatched and kept out of both the accumulator and the count. The list is
        // appended to, not cleared.
        if (filter(pubcoin.GetValue().GetByteVector())) {
            listMatched.push_back(pubcoin.GetValue());
            continue;
        }
        accumulator.Increment(pubcoin.GetValue());
        ++nMintsAdded;
    }
    return nMintsAdded;
}

void AccumulateRange(CoinWitnessData& w, const WitnessChainSnapshot& chain, int nHeightEnd,
                     const WitnessBlockReader& readBlock)
{
    const int64_t nTimeStart = GetTimeMicroseconds();
    // Continues after the last block added, or at the start height for a new record: an end of
    // 1229 with a start of 1200 gives 1230.
    const int nHeightStart = std::max(w.nHeightAccEnd + 1, w.nHeightAccStart);
    LogIfCategory("zero", "%s: start=%d end=%d\n", "AccumulateRange", nHeightStart, nHeightEnd);
    bool fRepeated = false;
    const WitnessChainBlock* pblock = chain.At(nHeightStart);
    while (pblock != nullptr && pblock->nHeight <= nHeightEnd) {
        // The mints of a block are read completely before the first one is added. A failed read
        // therefore throws with the record still standing at the block before, and a later call
        // can continue from there.
        w.nMintsAdded += AccumulateBlockMints(*w.coin, w.nHeightMintAdded, *pblock, *w.pAccumulator, readBlock);
        w.nHeightAccEnd = pblock->nHeight;
        // Runs the eleven blocks from REACCUMULATION_HEIGHT to REACCUMULATION_HEIGHT + 10 twice,
        // then goes on above them. nHeightAccEnd drops back with the jump and climbs again. A
        // range that ends earlier does not repeat.
        if (pblock->nHeight == REACCUMULATION_HEIGHT + 10 && !fRepeated) {
            fRepeated = true;
            pblock = chain.At(REACCUMULATION_HEIGHT);
        } else {
            pblock = chain.Next(pblock);
        }
    }
    LogIfCategory("bench", "        - Range accumulation completed in %.2fms\n",
                  (GetTimeMicroseconds() - nTimeStart) * 0.001);
}

// Counts from the block index alone, without reading blocks, and excludes nHeightEnd itself: 1230
// counts up to block 1229. The result is 0 while the chain has not reached the zerocoin start
// height. Callers hold cs_main, since it follows chainActive.
int CountMintsBelowHeight(int nHeightEnd, ZerocoinDenomination denomination)
{
    int nMints = 0;
    for (const CBlockIndex* pindex = chainActive[Params().ZerocoinStartHeight()];
         pindex != nullptr && pindex->nHeight < nHeightEnd; pindex = chainActive.Next(pindex))
        nMints += static_cast<int>(std::count(pindex->vMintDenominationsInBlock.begin(),
                                              pindex->vMintDenominationsInBlock.end(), denomination));
    return nMints;
}

bool IsInSkippedCheckpointRange(int nHeight)
{
    // Both bounds lie outside the range, so a walk may still take its checkpoint value at either
    // of them.
    return RECALCULATION_BASE_HEIGHT < nHeight && nHeight < ACCUMULATOR_RECALCULATION_HEIGHT;
}

bool calculateAccumulatedBlocksFor(int nHeightStop, const WitnessChainSnapshot& chain, int nHeightFirst,
                                   CBigNum& bnAccValue, zerocoin::Accumulator& accumulator,
                                   ZerocoinDenomination denomination, const LightCoinFilter& filter,
                                   zerocoin::Accumulator& witnessAccumulator, std::list<CBigNum>& listMatched,
                                   int& nMintsAdded, int& nHeightCheckpoint, std::string& strError,
                                   const WitnessBlockReader& readBlock)
{
    // Assigned only when the walk returns; if it throws, the caller's count stays as it was.
    // Failure is never reported through the result, which is true whenever the function returns.
    nMintsAdded = WalkToCheckpoint(nHeightStop, chain, nHeightFirst, bnAccValue, accumulator, nHeightCheckpoint,
                                   strError, [&](const WitnessChainBlock& block) {
                                       return AccumulateBlockMintsFiltered(denomination, filter, block,
                                                                           witnessAccumulator, listMatched, readBlock);
                                   });
    return true;
}

bool calculateAccumulatedBlocksFor(int nHeightStop, int nHeightMint, const WitnessChainSnapshot& chain,
                                   int nHeightFirst, CBigNum& bnAccValue, zerocoin::Accumulator& accumulator,
                                   zerocoin::Accumulator& witnessAccumulator, const zerocoin::PublicCoin& coin,
                                   int& nMintsAdded, int& nHeightCheckpoint, std::string& strError,
                                   const WitnessBlockReader& readBlock)
{
    nMintsAdded = WalkToCheckpoint(nHeightStop, chain, nHeightFirst, bnAccValue, accumulator, nHeightCheckpoint,
                                   strError, [&](const WitnessChainBlock& block) {
                                       return AccumulateBlockMints(coin, nHeightMint, block, witnessAccumulator,
                                                                   readBlock);
                                   });
    return true;
}

bool GenerateAccumulatorWitness(CoinWitnessData& w, AccumulatorMap& map, const CBlockIndex* pindexCheckpoint,
                                int& nMintsTotal, const WitnessBlockReader& readBlock)
{
    const char* const FUNC = "GenerateAccumulatorWitness";
    LogIfCategory("zero", "%s: generating\n", FUNC);
    if (!w.coin)
        return LogError("%s: the record holds no coin", FUNC);
    if (!LockMethod())
        return false;
    LogIfCategory("zero", "%s: after lock\n", FUNC);
    const int64_t nTimeStart = GetTimeMicroseconds();
    return CatchWitnessErrors(FUNC, [&]() {
        // Remembered before the first pass, which moves nHeightAccEnd. A record that was new has
        // just been built from the start, so a second pass would repeat the same work and is not
        // tried.
        const bool fResumed = w.nHeightAccEnd != 0;
        int nMintsBelow = 0;
        bool fVerified = AdvanceRecord(w, map, pindexCheckpoint, readBlock, nMintsBelow);
        // Each call only adds new blocks, so a record holding blocks a reorganisation
        // replaced would never verify again: start it over once.
        if (!fVerified && fResumed) {
            LogFormatted("%s: witness does not verify, rebuilding it from the mint\n", FUNC);
            w.nHeightAccEnd = 0;
            w.nMintsAdded = 0;
            fVerified = AdvanceRecord(w, map, pindexCheckpoint, readBlock, nMintsBelow);
        }
        if (!fVerified)
            return LogError("%s: failed to verify witness", FUNC);
        // Tests the mints this record added itself. Those below its start are joined to the total
        // afterwards and cannot make up for too few.
        if (w.nMintsAdded < MINIMUM_MINTS_ACCUMULATED)
            return LogError("%s : Less than %d mints added, unable to create spend. %s", FUNC,
                            MINIMUM_MINTS_ACCUMULATED, w.ToString());
        nMintsTotal = w.nMintsAdded + nMintsBelow;
        LogIfCategory("zero", "%s : %d mints added to witness\n", FUNC, nMintsTotal);
        LogIfCategory("bench", "        - Witness generated in %.2fms\n", (GetTimeMicroseconds() - nTimeStart) * 0.001);
        return true;
    });
}

bool GenerateAccumulatorWitness(const zerocoin::PublicCoin& coin, zerocoin::Accumulator& accumulator,
                                zerocoin::AccumulatorWitness& witness, int& nMintsAdded, std::string& strError,
                                const CBlockIndex* pindexCheckpoint, const WitnessBlockReader& readBlock)
{
    const char* const FUNC = "GenerateAccumulatorWitness";
    LogIfCategory("zero", "%s: generating\n", FUNC);
    if (!LockMethod())
        return false;
    LogIfCategory("zero", "%s: after lock\n", FUNC);
    return CatchWitnessErrors(FUNC, [&]() {
        WitnessChainSnapshot chain;
        int nHeightMint = 0;
        int nHeightFirst = 0;
        int nHeightStop = 0;
        int nMintsBelow = 0;
        {
            LOCK(cs_main);
            nHeightMint = searchForMintHeightOf(coin.GetValue());
            // A mint at 1234 gives 1240. That checkpoint covers blocks up to 1229, so the starting
            // value does not contain the coin yet; a later one would, and no witness could be made
            // from it.
            int nHeightCheckpoint = nHeightMint / 10 * 10 + 10;
            CBigNum bnValue;
            if (GetAccumulatorValue(nHeightCheckpoint, coin.GetDenomination(), bnValue)) {
                // Adding a mint raises the value to a power, so an accumulator started at 0 would
                // stay 0.
                if (bnValue.IsZero() && Params().NetworkID() == CBaseChainParams::REGTEST)
                    accumulator.SetInitialValue();
                else
                    accumulator.SetValue(bnValue);
                witness.ResetValue(accumulator, coin);
            }
            // Has to follow the lookup, which can lower nHeightCheckpoint to the checkpoint that
            // supplied the value.
            nHeightFirst = FirstWalkHeight(nHeightCheckpoint);
            nHeightStop = pindexCheckpoint != nullptr ? pindexCheckpoint->nHeight - 10 : DefaultStopHeight();
            chain = WitnessChainSnapshot(nHeightFirst);
            // Below the walk's first block, which lies below the mint's ten-block start
            // when the first value came from an earlier checkpoint.
            nMintsBelow = CountMintsBelowHeight(nHeightFirst, coin.GetDenomination());
        }
        // From here the two differ: the copy collects the mints other than the coin, while the
        // original is overwritten with the checkpoint value the finished witness must match.
        zerocoin::Accumulator witnessAccumulator = accumulator;
        CBigNum bnAccValue;
        // Stays -1 when the snapshot ends before a checkpoint is found. IsStillActive finds no
        // block at that height and gives false, so such a walk cannot succeed.
        int nHeightUsed = -1;
        calculateAccumulatedBlocksFor(nHeightStop, nHeightMint, chain, nHeightFirst, bnAccValue, accumulator,
                                      witnessAccumulator, coin, nMintsAdded, nHeightUsed, strError, readBlock);
        witness.ResetValue(witnessAccumulator, coin);
        if (!witness.VerifyWitness(accumulator, coin) || !chain.IsStillActive(nHeightUsed))
            return LogError("%s: failed to verify witness", FUNC);
        nMintsAdded += nMintsBelow;
        LogIfCategory("zero", "%s : %d mints added to witness\n", FUNC, nMintsAdded);
        return true;
    });
}

bool CalculateAccumulatorWitnessFor(const zerocoin::ZerocoinParams* params, int nStartHeight,
                                    ZerocoinDenomination denomination, const LightCoinFilter& filter,
                                    zerocoin::Accumulator& accumulator, zerocoin::AccumulatorWitness& witness,
                                    int& nMintsAdded, std::string& strError, std::list<CBigNum>& listMatched,
                                    int& nHeightStop, const WitnessBlockReader& readBlock)
{
    const char* const FUNC = "CalculateAccumulatorWitnessFor";
    if (!LockMethod())
        return false;
    return CatchWitnessErrors(FUNC, [&]() {
        // The holder's coin is unknown here, so a coin of value 0 fills the parameter that
        // ResetValue requires. For the same reason this form has no VerifyWitness call: matched
        // mints are missing from the result and are left to the caller.
        const zerocoin::PublicCoin coinZero(params, CBigNum(0), denomination);
        int nHeightCheckpoint = nStartHeight / 10 * 10 + 10;
        WitnessChainSnapshot chain;
        int nHeightFirst = 0;
        int nMintsBelow = 0;
        {
            LOCK(cs_main);
            CBigNum bnValue;
            if (GetAccumulatorValue(nHeightCheckpoint, denomination, bnValue)) {
                accumulator.SetValue(bnValue);
                witness.ResetValue(accumulator, coinZero);
            }
            // An output as well: the caller learns up to which height, exclusive, the witness was
            // meant to run, even if the walk fails later.
            nHeightStop = DefaultStopHeight();
            nHeightFirst = FirstWalkHeight(nHeightCheckpoint);
            chain = WitnessChainSnapshot(nHeightFirst);
            nMintsBelow = CountMintsBelowHeight(nStartHeight, denomination);
        }
        // Starts from the witness, not from the accumulator. If no checkpoint value was found
        // above, the walk continues from whatever value the caller's witness brought along.
        zerocoin::Accumulator witnessAccumulator(params, denomination, witness.GetValue());
        CBigNum bnAccValue;
        int nHeightUsed = -1;
        int nMintsWalked = 0;
        calculateAccumulatedBlocksFor(nHeightStop, chain, nHeightFirst, bnAccValue, accumulator,
                                      denomination, filter, witnessAccumulator, listMatched, nMintsWalked,
                                      nHeightUsed, strError, readBlock);
        witness.ResetValue(witnessAccumulator, coinZero);
        if (!chain.IsStillActive(nHeightUsed))
            return LogError("%s: failed to verify witness", FUNC);
        nMintsAdded = nMintsWalked + nMintsBelow;
        LogIfCategory("zero", "%s : %d mints added to witness\n", FUNC, nMintsAdded);
        return true;
    });
}

// For each denomination, goes down from the newest mature block until enough mints are counted and
// gives the height where that happened. A denomination that never gets there keeps 0, as do all of
// them when the chain is shorter than the maturity depth.
std::map<ZerocoinDenomination, int> GetDenominationMaturityHeights()
{
    std::map<ZerocoinDenomination, int> mapTally;
    std::map<ZerocoinDenomination, int> mapHeights;
    for (ZerocoinDenomination denomination : zerocoinDenomList) {
        mapTally[denomination] = 0;
        mapHeights[denomination] = 0;
    }
    LOCK(cs_main);
    const int nHeightTop = chainActive.Height() - MINT_MATURITY_DEPTH;
    const int nHeightRounded = nHeightTop / 10 * 10;
    const int nHeightStart = Params().ZerocoinStartHeight();
    for (const CBlockIndex* pindex = chainActive[nHeightTop]; pindex != nullptr && pindex->nHeight > nHeightStart;
         pindex = pindex->pprev) {
        // Cleared by a denomination that was still short when this block began, so the loop ends
        // one block after the last of them is satisfied.
        bool fAllReached = true;
        for (ZerocoinDenomination denomination : zerocoinDenomList) {
            int& nTally = mapTally[denomination];
            if (nTally >= MINIMUM_MINTS_ACCUMULATED)
                continue;
            fAllReached = false;
            nTally += static_cast<int>(std::count(pindex->vMintDenominationsInBlock.begin(),
                                                  pindex->vMintDenominationsInBlock.end(), denomination));
            // Capped at the rounded height: with a top of 1237, a count completed at 1234 gives
            // 1230, while one completed at 1205 stays 1205.
            if (nTally >= MINIMUM_MINTS_ACCUMULATED)
                mapHeights[denomination] = std::min(nHeightRounded, pindex->nHeight);
        }
        if (fAllReached)
            break;
    }
    return mapHeights;
}

} // namespace zzelq
