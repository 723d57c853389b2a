/*
 * Builds and resets the record of one coin and hands out its signing key. Both constructors start
 * from SetNull, so each field has a defined value before any argument is copied in.
 */
#include "wallet/zerocoinmint.h"

#include "key.h"
#include "logging.h"
#include "textformat.h"

CZerocoinMint::CZerocoinMint()
{
    SetNull();
}

CZerocoinMint::CZerocoinMint(ZerocoinDenomination denom, const CBigNum& valueIn, const CBigNum& randomnessIn,
                             const CBigNum& serialNumberIn, bool isUsedIn, uint8_t nVersion,
                             const LockedByteVector* pPrivKey)
{
    // Covers the fields that have no argument here: height 0, a zero txid and output index -1.
    SetNull();
    denomination = denom;
    value = valueIn;
    randomness = randomnessIn;
    serialNumber = serialNumberIn;
    isUsed = isUsedIn;
    version = nVersion;
    // A null pointer leaves the key empty, and GetKeyPair then fails even for version 2.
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
    // Version 1 carries no key, so GetKeyPair refuses a freshly reset record.
    version = 1;
    isUsed = false;
}

bool CZerocoinMint::GetKeyPair(CKey& key) const
{
    if (version < 2)
        return LogError("%s: version is %d", "GetKeyPair", static_cast<int>(version));
    if (privkey.empty())
        return LogError("%s: empty privkey %s", "GetKeyPair", "");
    return key.SetPrivKey(privkey, true);
}

std::string CZerocoinMint::ToString() const
{
    return FormatToString("\n  ZerocoinMint:\n   version=%d   \ntxfrom=%s   \nheight=%d \n", static_cast<int>(version),
                          txid.GetHex(), nHeight);
}
