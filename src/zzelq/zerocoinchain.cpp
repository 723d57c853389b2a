/*
 * Sends proof of stake's reads of zerocoin data to the installed CZerocoinChainSource and supplies
 * the default source that refuses them. The free functions look the source up in the slot on each
 * call, so replacing it needs no change in the callers.
 */
#include "zzelq/zerocoinchain.h"

#include "logging.h"
#include "seam.h"

#include <stdexcept>

namespace
{
CDefaultZerocoinChainSource defaultZerocoinChainSource;
CSeamSlot<CZerocoinChainSource> zerocoinChainSlot(defaultZerocoinChainSource);
} // namespace

bool CDefaultZerocoinChainSource::TxInToZerocoinSpend(const CTxIn&, int, CParsedCoinSpend&) const
{
    // The spend is left as the caller passed it, so its fields mean nothing after false.
    return LogError("%s: zerocoin chain state not available", "TxInToZerocoinSpend");
}

int CDefaultZerocoinChainSource::GetChecksumHeight(uint32_t, ZerocoinDenomination, const CBlockIndex*) const
{
    // -1 keeps "cannot be read" apart from 0, which means that the chain was searched without
    // finding the checksum.
    return -1;
}

bool CDefaultZerocoinChainSource::ParseChecksum(const uint256&, ZerocoinDenomination, uint32_t&) const
{
    return LogError("%s: zerocoin chain state not available", "ParseChecksum");
}

CZerocoinChainSource& GetZerocoinChainSource()
{
    return zerocoinChainSlot.Get();
}

void SetZerocoinChainSource(CZerocoinChainSource* pSource)
{
    zerocoinChainSlot.Set(pSource);
}

bool TxInToZerocoinSpend(const CTxIn& txin, int nHeight, CParsedCoinSpend& spend)
{
    return GetZerocoinChainSource().TxInToZerocoinSpend(txin, nHeight, spend);
}

int GetChecksumHeight(uint32_t nChecksum, ZerocoinDenomination denomination, const CBlockIndex* pindexTip)
{
    return GetZerocoinChainSource().GetChecksumHeight(nChecksum, denomination, pindexTip);
}

bool ParseChecksum(const uint256& nCheckpoint, ZerocoinDenomination denomination, uint32_t& nChecksum)
{
    return GetZerocoinChainSource().ParseChecksum(nCheckpoint, denomination, nChecksum);
}
