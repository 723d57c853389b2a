#ifndef ZELQUENT_ZZELQ_ACCUMULATORMAP_H
#define ZELQUENT_ZZELQ_ACCUMULATORMAP_H

// The eight per-denomination accumulators of one parameter set, and the accumulator
// checkpoint they fold into.
//
// Checkpoint layout (the header field nAccumulatorCheckpoint): eight 32-bit checksums in
// the order of zerocoinDenomList, denomination 1 in the most significant word, 5000 in
// the least significant one. Zero means "none". The checksum of a value is the low 32 bits
// (the first four digest bytes, little endian) of the double SHA-256 of the value's
// stream form (compact-size length, then the byte vector).

#include <cstdint>
#include <map>
#include <memory>

#include "uint256.h"
#include "zerocoin/accumulator.h"
#include "zerocoin/bignum.h"
#include "zerocoin/coin.h"
#include "zerocoin/denominations.h"
#include "zerocoin/params.h"

/** The 32-bit checksum of an accumulator value. */
uint32_t GetChecksum(const CBigNum& bnValue);

/** The denomination's checksum cut out of a checkpoint; 0 for one outside the list. */
uint32_t ParseChecksum(const uint256& nCheckpoint, ZerocoinDenomination denomination);

/**
 * One accumulator per listed denomination on one parameter set (not owned). A map built
 * without parameters is empty: it stands for "no accumulator computed" until Reset gives
 * it parameters; its values are then the parameters' base. Not copyable.
 */
class AccumulatorMap
{
public:
    AccumulatorMap() = default;
    explicit AccumulatorMap(const zerocoin::ZerocoinParams* params);
    AccumulatorMap(const AccumulatorMap&) = delete;
    AccumulatorMap& operator=(const AccumulatorMap&) = delete;

    /** Every accumulator back to the base value, on the current or on new parameters. */
    void Reset();
    void Reset(const zerocoin::ZerocoinParams* params);

    /** Sets the eight values stored under the checkpoint's checksums; false (logged) at the
     *  first checksum with no stored value, the earlier denominations already set. */
    bool Load(const uint256& nCheckpoint);
    /** Sets the values of the listed denominations; std::out_of_range ("map::at") for a
     *  denomination the map does not hold. */
    void LoadValues(const std::map<ZerocoinDenomination, CBigNum>& mapValues);
    /** Adds the coin to its denomination's accumulator (raw exponentiation with
     *  fSkipValidation, else Accumulator::Accumulate's checks); false for ZQ_ERROR. */
    bool Accumulate(const zerocoin::PublicCoin& coin, bool fSkipValidation = false);

    /** A copy of the denomination's value; 0 for ZQ_ERROR. */
    CBigNum GetValue(ZerocoinDenomination denomination) const;
    /** An independent accumulator holding that value. */
    zerocoin::Accumulator GetAccumulator(ZerocoinDenomination denomination) const;
    /** The checkpoint of the eight current values. */
    uint256 GetCheckpoint() const;

    /** Back to the empty map: no accumulator computed. */
    void Clear()
    {
        params = nullptr;
        mapAccumulators.clear();
    }
    bool IsEmpty() const { return mapAccumulators.empty(); }
    const zerocoin::ZerocoinParams* GetParams() const { return params; }

private:
    const zerocoin::ZerocoinParams* params = nullptr;
    std::map<ZerocoinDenomination, std::unique_ptr<zerocoin::Accumulator>> mapAccumulators;
};

#endif // ZELQUENT_ZZELQ_ACCUMULATORMAP_H
