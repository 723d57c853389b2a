/*
 * Builds, resets and prints the record of one deterministic mint. Both constructors start from the
 * reset state. The count, seed hash and serial hash have no setters, so they change only through
 * construction, reset or deserialization.
 */
#include "wallet/deterministicmint.h"

#include "textformat.h"

CDeterministicMint::CDeterministicMint()
{
    SetNull();
}

CDeterministicMint::CDeterministicMint(uint8_t nVersionIn, const uint32_t& nCountIn, const uint256& hashSeedIn,
                                       const uint256& hashSerialIn, const uint256& hashPubcoinIn,
                                       const uint256& hashStakeIn)
{
    // Gives the fields that have no parameter (transaction hash, height, denomination, used flag)
    // their defaults; the caller sets them later.
    SetNull();
    nVersion = nVersionIn;
    nCount = nCountIn;
    hashSeed = hashSeedIn;
    hashSerial = hashSerialIn;
    hashPubcoin = hashPubcoinIn;
    hashStake = hashStakeIn;
}

void CDeterministicMint::SetNull()
{
    nVersion = 2;
    nCount = 0;
    hashSeed = uint256();
    hashSerial = uint256();
    hashStake = uint256();
    hashPubcoin = uint256();
    txid = uint256();
    nHeight = 0;
    // Marks the denomination as not yet known, until SetDenomination or Unserialize replaces it.
    denom = ZerocoinDenomination::ZQ_ERROR;
    isUsed = false;
}

std::string CDeterministicMint::ToString() const
{
    return FormatToString(" DeterministicMint:\n   version=%d\n   count=%d\n   hashseed=%s\n   hashSerial=%s\n   "
                          "hashStake=%s\n   hashPubcoin=%s\n   txid=%s\n   height=%d\n   denom=%d\n   isUsed=%d\n",
                          static_cast<int>(nVersion), nCount, hashSeed.GetHex(), hashSerial.GetHex(),
                          hashStake.GetHex(), hashPubcoin.GetHex(), txid.GetHex(), nHeight,
                          ZerocoinDenominationToInt(denom), static_cast<int>(isUsed));
}
