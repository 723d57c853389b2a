#ifndef ZELQUENT_ZZELQ_COINWITNESSDATA_H
#define ZELQUENT_ZZELQ_COINWITNESSDATA_H

// The working state of one mint's accumulator witness, and its flat copy that the spend
// precomputer stores so that a witness need not be rebuilt from the mint after a restart.
// The coin is on the parameter set its serial version selects; the accumulator and the
// witness are always on the version-2 set.

#include <cstdint>
#include <memory>
#include <string>

#include "serialize.h"
#include "uint256.h"
#include "zerocoin/accumulator.h"
#include "zerocoin/bignum.h"
#include "zerocoin/coin.h"
#include "zerocoin/denominations.h"

class CZerocoinMint;
struct CoinWitnessCacheData;

/** The fields both records carry: the mint's denomination, the heights, the count, the
 *  mint's transaction and the serial version. */
struct CoinWitnessProgress {
    ZerocoinDenomination denom = ZQ_ERROR;
    /** The first checkpoint height after the mint's block. */
    int32_t nHeightCheckpoint = 0;
    /** The height of the block that holds the mint. */
    int32_t nHeightMintAdded = 0;
    /** The first height whose mints are accumulated. */
    int32_t nHeightAccStart = 0;
    /** The last height accumulated so far; 0 for none. */
    int32_t nHeightAccEnd = 0;
    /** The mints accumulated so far. */
    int32_t nMintsAdded = 0;
    uint256 txid;
    /** The coin's serial is of version 1. */
    bool isV1 = false;

    /** The heights and the count back to 0; denom, txid and isV1 stay. */
    void SetNullProgress();
};

/** Witness generation (zzelq/accumulatorwitnesses.h) fills and advances the record; its
 *  AccumulateRange walks a snapshot of the chain. */
struct CoinWitnessData : CoinWitnessProgress {
    std::unique_ptr<zerocoin::PublicCoin> coin;
    std::unique_ptr<zerocoin::Accumulator> pAccumulator;
    std::unique_ptr<zerocoin::AccumulatorWitness> pWitness;

    CoinWitnessData();
    /** A base-value witness of the mint's coin, accumulation starting at its height. */
    explicit CoinWitnessData(const CZerocoinMint& mint);
    /** The state the cache record was made from. */
    explicit CoinWitnessData(const CoinWitnessCacheData& data);

    /** Releases the coin, accumulator and witness and zeroes the heights and the count;
     *  denom, txid and isV1 stay. */
    void SetNull();
    /** The mint's height, the first checkpoint after it and the accumulation start. */
    void SetHeightMintAdded(int nHeight);
    /** Needs a coin. */
    std::string ToString() const;
};

struct CoinWitnessCacheData : CoinWitnessProgress {
    CBigNum coinAmount;
    ZerocoinDenomination coinDenom = ZQ_ERROR;
    CBigNum accumulatorAmount;
    ZerocoinDenomination accumulatorDenom = ZQ_ERROR;

    CoinWitnessCacheData();
    /** The source must hold a coin and an accumulator. */
    explicit CoinWitnessCacheData(const CoinWitnessData& data);

    void SetNull();

    // Stored form: the fields in order, denominations as their 32-bit integer values.
    template <typename Stream>
    void Serialize(Stream& s) const
    {
        ::Serialize(s, ZerocoinDenominationToInt(denom));
        ::Serialize(s, nHeightCheckpoint);
        ::Serialize(s, nHeightMintAdded);
        ::Serialize(s, nHeightAccStart);
        ::Serialize(s, nHeightAccEnd);
        ::Serialize(s, nMintsAdded);
        ::Serialize(s, txid);
        ::Serialize(s, isV1);
        ::Serialize(s, coinAmount);
        ::Serialize(s, ZerocoinDenominationToInt(coinDenom));
        ::Serialize(s, accumulatorAmount);
        ::Serialize(s, ZerocoinDenominationToInt(accumulatorDenom));
    }
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        int32_t nDenom = 0;
        ::Unserialize(s, nDenom);
        denom = ZerocoinDenominationFromInt(nDenom);
        ::Unserialize(s, nHeightCheckpoint);
        ::Unserialize(s, nHeightMintAdded);
        ::Unserialize(s, nHeightAccStart);
        ::Unserialize(s, nHeightAccEnd);
        ::Unserialize(s, nMintsAdded);
        ::Unserialize(s, txid);
        ::Unserialize(s, isV1);
        ::Unserialize(s, coinAmount);
        ::Unserialize(s, nDenom);
        coinDenom = ZerocoinDenominationFromInt(nDenom);
        ::Unserialize(s, accumulatorAmount);
        ::Unserialize(s, nDenom);
        accumulatorDenom = ZerocoinDenominationFromInt(nDenom);
    }
};

#endif // ZELQUENT_ZZELQ_COINWITNESSDATA_H
