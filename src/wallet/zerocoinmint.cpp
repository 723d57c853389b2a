#include "wallet/zerocoinmint.h"

CZerocoinMint::CZerocoinMint()
{
    SetNull();
}

CZerocoinMint::CZerocoinMint(ZerocoinDenomination denom, const CBigNum& valueIn, const CBigNum& randomnessIn,
                             const CBigNum& serialNumberIn, bool isUsedIn, uint8_t nVersion,
                             const LockedByteVector* pPrivKey)
{
    SetNull();
    denomination = denom;
    value = valueIn;
    randomness = randomnessIn;
    serialNumber = serialNumberIn;
    isUsed = isUsedIn;
    version = nVersion;
    if (pPrivKey != nullptr)
        privkey.assign(pPrivKey->begin(), pPrivKey->end());
}

void CZerocoinMint::SetNull()
{
    denomination = ZerocoinDenomination::ZQ_ERROR;
    nHeight = 0;
    value = CBigNum(0);
    randomness = CBigNum(0);
    serialNumber = CBigNum(0);
    txid = uint256();
    outputIndex = -1;
    privkey.clear();
    version = 1;
    isUsed = false;
}
