/*
 * Keeps one accumulator per denomination and converts between their values and a 256-bit
 * checkpoint. GetCheckpoint packs a checksum of each value; Load goes the other way, cutting the
 * checksums out and fetching the full values from the installed accumulator service, since a
 * checksum alone cannot give its value back.
 */
#include "zzelq/accumulatormap.h"

#include <cassert>

#include "crypto/byteorder.h"
#include "hashwriter.h"
#include "logging.h"
#include "serialize.h"
#include "zzelq/accumulators.h"

uint32_t GetChecksum(const CBigNum& bnValue)
{
    CHashWriter ss(SER_TYPE_HASH, 0);
    ss << bnValue;
    const uint256 hash = ss.GetHash();
    return ReadLE32(hash.begin());
}

uint32_t ParseChecksum(const uint256& nCheckpoint, ZerocoinDenomination denomination)
{
    for (size_t i = 0; i < zerocoinDenomList.size(); ++i) {
        if (zerocoinDenomList[i] != denomination)
            continue;
        // Moves the wanted word to the bottom: with eight denominations, index 0 shifts by 224
        // bits, index 2 by 160 and index 7 by 0.
        const uint256 nShifted = nCheckpoint >> static_cast<unsigned int>(32 * (zerocoinDenomList.size() - 1 - i));
        return ReadLE32(nShifted.begin());
    }
    return 0;
}

AccumulatorMap::AccumulatorMap(const zerocoin::ZerocoinParams* paramsIn)
{
    Reset(paramsIn);
}

void AccumulatorMap::Reset()
{
    Reset(params);
}

void AccumulatorMap::Reset(const zerocoin::ZerocoinParams* paramsIn)
{
    // Set before the loop, which builds the new accumulators from the member.
    params = paramsIn;
    mapAccumulators.clear();
    for (ZerocoinDenomination denomination : zerocoinDenomList)
        mapAccumulators[denomination] = std::make_unique<zerocoin::Accumulator>(params, denomination);
}

bool AccumulatorMap::Load(const uint256& nCheckpoint)
{
    for (ZerocoinDenomination denomination : zerocoinDenomList) {
        const uint32_t nChecksum = ParseChecksum(nCheckpoint, denomination);
        CBigNum bnValue;
        if (!ReadStoredAccumulatorValue(nChecksum, bnValue))
            return LogError("%s : cannot find checksum %d", "Load", nChecksum);
        mapAccumulators.at(denomination)->SetValue(bnValue);
    }
    return true;
}

void AccumulatorMap::LoadValues(const std::map<ZerocoinDenomination, CBigNum>& mapValues)
{
    // Denominations missing from mapValues keep the value they had.
    for (const auto& entry : mapValues)
        mapAccumulators.at(entry.first)->SetValue(entry.second);
}

bool AccumulatorMap::Accumulate(const zerocoin::PublicCoin& coin, bool fSkipValidation)
{
    const ZerocoinDenomination denomination = coin.GetDenomination();
    // ZQ_ERROR has no accumulator, and at() would throw for it.
    if (denomination == ZQ_ERROR)
        return false;
    zerocoin::Accumulator& accumulator = *mapAccumulators.at(denomination);
    if (fSkipValidation)
        accumulator.Increment(coin.GetValue());
    else
        accumulator.Accumulate(coin);
    return true;
}

CBigNum AccumulatorMap::GetValue(ZerocoinDenomination denomination) const
{
    if (denomination == ZQ_ERROR)
        return CBigNum(0);
    return mapAccumulators.at(denomination)->GetValue();
}

zerocoin::Accumulator AccumulatorMap::GetAccumulator(ZerocoinDenomination denomination) const
{
    return zerocoin::Accumulator(params, denomination, GetValue(denomination));
}

uint256 AccumulatorMap::GetCheckpoint() const
{
    // Each checksum takes one 32-bit word of the 256-bit value.
    assert(zerocoinDenomList.size() == 8);
    uint256 nCheckpoint;
    for (ZerocoinDenomination denomination : zerocoinDenomList) {
        // The shift clears the low word for the next checksum. The first denomination's is moved
        // seven more times, 224 bits in all, which is where ParseChecksum looks for it.
        nCheckpoint <<= 32;
        nCheckpoint |= uint256(GetChecksum(mapAccumulators.at(denomination)->GetValue()));
    }
    return nCheckpoint;
}
