/*
 * Builds, resets and converts the witness state of a mint between its working form, which owns
 * live coin, accumulator and witness objects, and a flat form of plain numbers. Both forms share
 * the CoinWitnessProgress base, which is copied as a whole, while the objects are rebuilt from
 * their values and denominations.
 */
#include "zzelq/coinwitnessdata.h"

#include "chainparams.h"
#include "textformat.h"
#include "wallet/zerocoinmint.h"
#include "zerocoin/serialnumber.h"

namespace
{
const zerocoin::ZerocoinParams* CoinParams(bool isV1)
{
    return Params().GetZerocoinParams(isV1);
}

const zerocoin::ZerocoinParams* WitnessParams()
{
    return Params().GetZerocoinParams(false);
}
} // namespace

CoinWitnessData::CoinWitnessData()
{
    SetNull();
}

// isV1 and denom must be set before the coin is built from them. pAccumulator stays null here, so
// the record cannot be turned into cache data until an accumulator is supplied.
CoinWitnessData::CoinWitnessData(const CZerocoinMint& mint) : CoinWitnessData()
{
    denom = mint.GetDenomination();
    isV1 = GetSerialVersion(mint.GetSerialNumber()) <= 1;
    coin = std::make_unique<zerocoin::PublicCoin>(CoinParams(isV1), mint.GetValue(), denom);
    const zerocoin::Accumulator accumulatorBase(WitnessParams(), denom, CBigNum(0));
    pWitness = std::make_unique<zerocoin::AccumulatorWitness>(WitnessParams(), accumulatorBase, *coin);
    nHeightAccStart = mint.GetHeight();
}

CoinWitnessData::CoinWitnessData(const CoinWitnessCacheData& data) : CoinWitnessData()
{
    // Copies only the shared base and comes first, because isV1 and denom select the parameters
    // below. The heights come along too, so accumulation can continue after nHeightAccEnd.
    static_cast<CoinWitnessProgress&>(*this) = data;
    coin = std::make_unique<zerocoin::PublicCoin>(CoinParams(isV1), data.coinAmount, data.coinDenom);
    pAccumulator = std::make_unique<zerocoin::Accumulator>(WitnessParams(), denom, data.accumulatorAmount);
    // The witness resumes from the stored accumulator value, not from the base value a new mint
    // gets.
    pWitness = std::make_unique<zerocoin::AccumulatorWitness>(WitnessParams(), *pAccumulator, *coin);
}

void CoinWitnessProgress::SetNullProgress()
{
    nHeightCheckpoint = 0;
    nHeightMintAdded = 0;
    nHeightAccStart = 0;
    nHeightAccEnd = 0;
    nMintsAdded = 0;
}

void CoinWitnessData::SetNull()
{
    coin.reset();
    pAccumulator.reset();
    pWitness.reset();
    SetNullProgress();
}

// Height 1234 gives checkpoint 1240 and start 1230, so mints from 1230 on are included. Height
// 1240 gives checkpoint 1250 and start 1240: a mint on a multiple of 10 waits for the next one.
void CoinWitnessData::SetHeightMintAdded(int nHeight)
{
    nHeightMintAdded = nHeight;
    nHeightCheckpoint = nHeight / 10 * 10 + 10;
    nHeightAccStart = nHeight - nHeight % 10;
}

std::string CoinWitnessData::ToString() const
{
    return FormatToString("Mints Added: %d\nHeight Mint added: %d\nHeight Checkpoint: %d\nHeight Acc Start: %d\n"
                     "Height Acc End: %d\nAmount: %s\nDemon: %d\n",
                     nMintsAdded, nHeightMintAdded, nHeightCheckpoint, nHeightAccStart, nHeightAccEnd,
                     coin->GetValue().GetHex(), ZerocoinDenominationToInt(coin->GetDenomination()));
}

CoinWitnessCacheData::CoinWitnessCacheData()
{
    SetNull();
}

// Dereferences both the coin and the accumulator, and saves values, not pointers, so the copy does
// not depend on the source's lifetime.
CoinWitnessCacheData::CoinWitnessCacheData(const CoinWitnessData& data) : CoinWitnessCacheData()
{
    static_cast<CoinWitnessProgress&>(*this) = data;
    coinAmount = data.coin->GetValue();
    coinDenom = data.coin->GetDenomination();
    accumulatorAmount = data.pAccumulator->GetValue();
    accumulatorDenom = data.pAccumulator->GetDenomination();
}

void CoinWitnessCacheData::SetNull()
{
    SetNullProgress();
    coinDenom = ZQ_ERROR;
    accumulatorDenom = ZQ_ERROR;
    coinAmount = CBigNum(0);
    accumulatorAmount = CBigNum(0);
}
