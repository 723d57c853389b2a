#ifndef ZELQUENT_WALLET_ZEROCOINMINT_H
#define ZELQUENT_WALLET_ZEROCOINMINT_H

// The wallet's full record of one zerocoin it owns: the public coin value, the secrets
// that open it, the serial's private key (version 2) and where it was minted. Stored
// under "zerocoin" (archived: "zco") with the pubcoin hash of its value. The key bytes
// live in locked memory that each copy owns and wipes.

#include "allocators.h"
#include "serialize.h"
#include "uint256.h"
#include "zerocoin/bignum.h"
#include "zerocoin/denominations.h"

#include <cstdint>
#include <ios>
#include <string>

class CKey;

class CZerocoinMint
{
public:
    static constexpr uint8_t CURRENT_VERSION = 2;

    CZerocoinMint();
    CZerocoinMint(ZerocoinDenomination denom, const CBigNum& value, const CBigNum& randomness,
                  const CBigNum& serialNumber, bool isUsed, uint8_t nVersion, const LockedByteVector* pPrivKey);

    void SetNull();

    /** The coin's key, always compressed; false (logged) below version 2 or without one. */
    bool GetKeyPair(CKey& key) const;
    /** Version, txid and height; never the secrets. */
    std::string ToString() const;

    ZerocoinDenomination GetDenomination() const { return denomination; }
    int GetHeight() const { return nHeight; }
    const CBigNum& GetValue() const { return value; }
    const CBigNum& GetRandomness() const { return randomness; }
    const CBigNum& GetSerialNumber() const { return serialNumber; }
    const uint256& GetTxHash() const { return txid; }
    int GetOutputIndex() const { return outputIndex; }
    const LockedByteVector& GetPrivKey() const { return privkey; }
    uint8_t GetVersion() const { return version; }
    bool IsUsed() const { return isUsed; }

    void SetDenomination(ZerocoinDenomination d) { denomination = d; }
    void SetHeight(int n) { nHeight = n; }
    void SetValue(const CBigNum& bn) { value = bn; }
    void SetRandomness(const CBigNum& bn) { randomness = bn; }
    void SetSerialNumber(const CBigNum& bn) { serialNumber = bn; }
    void SetTxHash(const uint256& h) { txid = h; }
    void SetOutputIndex(int n) { outputIndex = n; }
    void SetPrivKey(const LockedByteVector& vch) { privkey.assign(vch.begin(), vch.end()); }
    void SetVersion(uint8_t n) { version = n; }
    void SetUsed(bool f) { isUsed = f; }

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        // A version above 2 stores no key and reads back as version 1.
        if (version > CURRENT_VERSION)
            const_cast<CZerocoinMint*>(this)->version = 1;
        ::Serialize(s, isUsed);
        ::Serialize(s, randomness);
        ::Serialize(s, serialNumber);
        ::Serialize(s, value);
        ::Serialize(s, ZerocoinDenominationToInt(denomination));
        ::Serialize(s, nHeight);
        ::Serialize(s, txid);
        ::Serialize(s, version);
        if (version <= CURRENT_VERSION)
            ::Serialize(s, privkey);
    }

    template <typename Stream>
    void Unserialize(Stream& s)
    {
        uint8_t nUsed;
        ::Unserialize(s, nUsed);
        isUsed = nUsed != 0;
        ::Unserialize(s, randomness);
        ::Unserialize(s, serialNumber);
        ::Unserialize(s, value);
        int32_t nDenom;
        ::Unserialize(s, nDenom);
        denomination = ZerocoinDenominationFromInt(nDenom);
        ::Unserialize(s, nHeight);
        ::Unserialize(s, txid);
        // Records of the oldest form end here.
        uint8_t nVersion;
        try {
            ::Unserialize(s, nVersion);
        } catch (const std::ios_base::failure&) {
            if (version > CURRENT_VERSION)
                version = 1;
            return;
        }
        if (nVersion > CURRENT_VERSION) {
            version = 1;
            return;
        }
        version = nVersion;
        ::Unserialize(s, privkey);
    }

private:
    ZerocoinDenomination denomination;
    int32_t nHeight;
    CBigNum value;
    CBigNum randomness;
    CBigNum serialNumber;
    uint256 txid;
    int32_t outputIndex; // not stored: -1 until looked up
    LockedByteVector privkey;
    uint8_t version;
    bool isUsed;
};

#endif // ZELQUENT_WALLET_ZEROCOINMINT_H
