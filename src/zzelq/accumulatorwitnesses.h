#ifndef ZELQUENT_ZZELQ_ACCUMULATORWITNESSES_H
#define ZELQUENT_ZZELQ_ACCUMULATORWITNESSES_H

// Accumulator witnesses built from the chain: a coin's witness holds every other mint of
// its denomination up to a checkpoint, so that adding the coin gives the checkpoint's
// accumulator value. Three forms: over a wallet's CoinWitnessData record (advanced
// incrementally), for a bare public coin (the getaccumulatorwitness command), and for a
// light client, whose filter picks the mints handed back instead of accumulated.
//
// A walk takes a block in a few milliseconds and may take seconds in all, so it does not
// hold cs_main: what it needs of the index (each block's hash, height, minted
// denominations, checkpoint and file position) is copied into a snapshot under cs_main,
// the blocks are read and accumulated outside it, and at the end the block whose
// checkpoint was used must still be on the active chain, else the witness fails as one
// that does not verify.

#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "chain.h"
#include "chainlocks.h"
#include "primitives/block.h"
#include "uint256.h"
#include "zerocoin/accumulator.h"
#include "zerocoin/bignum.h"
#include "zerocoin/coin.h"
#include "zerocoin/denominations.h"
#include "zerocoin/params.h"
#include "zzelq/accumulatormap.h"
#include "zzelq/coinwitnessdata.h"

namespace zzelq
{
// Equal on every network.
/** The least number of mints a witness must hold. */
static const int MINIMUM_MINTS_ACCUMULATED = 1;
/** Depth below the tip where GetDenominationMaturityHeights starts. */
static const int MINT_MATURITY_DEPTH = 20;
/** AccumulateRange adds the blocks from here to ten above a second time (never reached). */
static const int REACCUMULATION_HEIGHT = 999999999;
/** Bounds of the skipped checkpoint range (empty). */
static const int RECALCULATION_BASE_HEIGHT = 999999999;
static const int ACCUMULATOR_RECALCULATION_HEIGHT = 999999999;
/** The block walk of the coin and light forms adds these blocks a second time. */
static const int WALK_REPEAT_FIRST = 1050000;
static const int WALK_REPEAT_LAST = 1050010;

// The four exceptions of witness building; what() stays the base class's, the handlers
// read message.
class WitnessException : public std::exception
{
public:
    explicit WitnessException(const std::string& strMessage) : message(strMessage) {}
    std::string message;
};
class GetPubcoinException : public WitnessException
{
public:
    using WitnessException::WitnessException;
};
class searchMintHeightException : public WitnessException
{
public:
    using WitnessException::WitnessException;
};
class ChecksumInDbNotFoundException : public WitnessException
{
public:
    using WitnessException::WitnessException;
};
class NotEnoughMintsException : public WitnessException
{
public:
    using WitnessException::WitnessException;
};

/** What a walk reads of one active-chain block, copied under cs_main. */
struct WitnessChainBlock {
    const CBlockIndex* pindex = nullptr;
    uint256 hashBlock;
    int nHeight = 0;
    std::vector<ZerocoinDenomination> vMintDenominations;
    uint256 nAccumulatorCheckpoint;
    CDiskBlockPos pos;

    bool HasMintOf(ZerocoinDenomination denomination) const;
};

/** The active chain's blocks from a height to the tip, as they were when taken. */
class WitnessChainSnapshot
{
public:
    WitnessChainSnapshot() = default;
    /** From nHeightFirst (at least 0) to the tip; empty when nHeightFirst is above it. */
    explicit WitnessChainSnapshot(int nHeightFirst) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

    /** The tip's height when taken, -1 for an empty chain. */
    int Height() const { return nHeightTip; }
    /** The block at nHeight; null outside the snapshot. */
    const WitnessChainBlock* At(int nHeight) const;
    const WitnessChainBlock* Next(const WitnessChainBlock* pblock) const { return At(pblock->nHeight + 1); }
    /** Whether the active chain still holds the snapshot's block at nHeight (takes cs_main). */
    bool IsStillActive(int nHeight) const;

private:
    int nHeightFirst = 0;
    int nHeightTip = -1;
    std::vector<WitnessChainBlock> vBlocks;
};

/** Reads a snapshot's block; false when it cannot. Tests count reads through their own. */
typedef std::function<bool(const WitnessChainBlock& block, CBlock& blockOut)> WitnessBlockReader;
/** The block from its file, checked against the snapshot's hash. */
bool ReadWitnessBlock(const WitnessChainBlock& block, CBlock& blockOut);

/** Whether a light client wants a coin (by its value's byte vector) handed back; the
 *  light worker passes its request's CBloomFilter::Contains. */
typedef std::function<bool(const std::vector<unsigned char>& vchCoin)> LightCoinFilter;

/** Waits up to 100 x 50 ms (interruptible) until cs_main is free, and releases it again;
 *  false (logged) when it never was. True at once when the caller holds it. */
bool LockMethod();

/** The height of the active-chain block holding the coin's mint; throws
 *  searchMintHeightException. */
int searchForMintHeightOf(const CBigNum& bnValue) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The block's public coins in block order, the built-in invalid outputs left out;
 *  throws GetPubcoinException. */
std::list<zerocoin::PublicCoin> GetPubcoinFromBlock(const WitnessChainBlock& block,
                                                    const WitnessBlockReader& readBlock = ReadWitnessBlock);
/** The getdata service answers items of type 17 with it (LightReplyBlockCoins). */
std::list<zerocoin::PublicCoin> GetPubcoinFromBlock(const CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Raises the accumulator to the block's mints of the coin's denomination, but the coin
 *  itself in its own block; the number added. A block listing none is not read. */
int AccumulateBlockMints(const zerocoin::PublicCoin& coin, int nHeightMint, const WitnessChainBlock& block,
                         zerocoin::Accumulator& accumulator, const WitnessBlockReader& readBlock = ReadWitnessBlock);
/** The same for a light client: mints the filter matches go to listMatched instead and
 *  are not counted. */
int AccumulateBlockMintsFiltered(ZerocoinDenomination denomination, const LightCoinFilter& filter,
                                 const WitnessChainBlock& block, zerocoin::Accumulator& accumulator,
                                 std::list<CBigNum>& listMatched,
                                 const WitnessBlockReader& readBlock = ReadWitnessBlock);

/** Advances the record's accumulator over the snapshot's blocks from the greater of
 *  nHeightAccEnd + 1 and nHeightAccStart up to nHeightEnd; a GetPubcoinException leaves it
 *  at the last block fully added. */
void AccumulateRange(CoinWitnessData& w, const WitnessChainSnapshot& chain, int nHeightEnd,
                     const WitnessBlockReader& readBlock = ReadWitnessBlock);

/** The mints of the denomination in active-chain blocks from the zerocoin start height to
 *  below nHeightEnd. */
int CountMintsBelowHeight(int nHeightEnd, ZerocoinDenomination denomination) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

bool IsInSkippedCheckpointRange(int nHeight);

/**
 * The walks: from nHeightFirst, each block's mints go into witnessAccumulator until the
 * stop height; there bnAccValue and accumulator take the value of the checkpoint ten
 * blocks higher (ChecksumInDbNotFoundException when it has none), and nHeightCheckpoint
 * that block's height. NotEnoughMintsException (strError set) below the minimum.
 */
bool calculateAccumulatedBlocksFor(int nHeightStop, const WitnessChainSnapshot& chain, int nHeightFirst,
                                   CBigNum& bnAccValue, zerocoin::Accumulator& accumulator,
                                   ZerocoinDenomination denomination, const LightCoinFilter& filter,
                                   zerocoin::Accumulator& witnessAccumulator, std::list<CBigNum>& listMatched,
                                   int& nMintsAdded, int& nHeightCheckpoint, std::string& strError,
                                   const WitnessBlockReader& readBlock = ReadWitnessBlock);
bool calculateAccumulatedBlocksFor(int nHeightStop, int nHeightMint, const WitnessChainSnapshot& chain,
                                   int nHeightFirst, CBigNum& bnAccValue, zerocoin::Accumulator& accumulator,
                                   zerocoin::Accumulator& witnessAccumulator, const zerocoin::PublicCoin& coin,
                                   int& nMintsAdded, int& nHeightCheckpoint, std::string& strError,
                                   const WitnessBlockReader& readBlock = ReadWitnessBlock);

/**
 * Record form: brings the record's accumulator up to the checkpoint of pindexCheckpoint
 * (null: the tip's last checkpoint but two), loads that checkpoint into map and verifies
 * the witness. A record that no longer verifies (its blocks replaced by a
 * reorganisation) is reset and rebuilt once. The record counts the mints it accumulated;
 * nMintsTotal adds the mints below its accumulation start.
 */
bool GenerateAccumulatorWitness(CoinWitnessData& w, AccumulatorMap& map, const CBlockIndex* pindexCheckpoint,
                                int& nMintsTotal, const WitnessBlockReader& readBlock = ReadWitnessBlock);

/** Coin form: accumulator takes the checkpoint value, witness the coin's witness against
 *  it; nMintsAdded counts every other mint of the denomination up to the checkpoint.
 *  NotEnoughMintsException (strError set) when the walk added none. */
bool GenerateAccumulatorWitness(const zerocoin::PublicCoin& coin, zerocoin::Accumulator& accumulator,
                                zerocoin::AccumulatorWitness& witness, int& nMintsAdded, std::string& strError,
                                const CBlockIndex* pindexCheckpoint,
                                const WitnessBlockReader& readBlock = ReadWitnessBlock);

/** Light-client form: witness brought forward from nStartHeight with the mints filter
 *  matches returned in listMatched; nHeightStop is the height the walk stopped at. The
 *  light worker (zzelq/lightworker.h) calls it for each queued "genwit" request. */
bool CalculateAccumulatorWitnessFor(const zerocoin::ZerocoinParams* params, int nStartHeight,
                                    ZerocoinDenomination denomination, const LightCoinFilter& filter,
                                    zerocoin::Accumulator& accumulator, zerocoin::AccumulatorWitness& witness,
                                    int& nMintsAdded, std::string& strError, std::list<CBigNum>& listMatched,
                                    int& nHeightStop, const WitnessBlockReader& readBlock = ReadWitnessBlock);

/** Per denomination, the highest height (below the tip by MINT_MATURITY_DEPTH, rounded to
 *  a checkpoint) at or below which it has MINIMUM_MINTS_ACCUMULATED mints; 0 when it has
 *  not. Takes cs_main. */
std::map<ZerocoinDenomination, int> GetDenominationMaturityHeights();
} // namespace zzelq

#endif // ZELQUENT_ZZELQ_ACCUMULATORWITNESSES_H
