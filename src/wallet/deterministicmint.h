#ifndef ZELQUENT_WALLET_DETERMINISTICMINT_H
#define ZELQUENT_WALLET_DETERMINISTICMINT_H

// The wallet's record of one zerocoin mint derived from the deterministic seed: the
// count it was derived with and the hashes that identify it; no secret. Stored as 174
// bytes under "dzzelq" (archived: "dzco") with its pubcoin hash.

#include "serialize.h"
#include "uint256.h"
#include "zerocoin/denominations.h"

#include <cstdint>
#include <string>

class CDeterministicMint
{
public:
    CDeterministicMint();
    /** Note the order: the pubcoin hash comes before the stake hash here, after it in
     *  the stored form. */
    CDeterministicMint(uint8_t nVersion, const uint32_t& nCount, const uint256& hashSeed, const uint256& hashSerial,
                       const uint256& hashPubcoin, const uint256& hashStake);

    void SetNull();
    std::string ToString() const;

    uint8_t GetVersion() const { return nVersion; }
    uint32_t GetCount() const { return nCount; }
    const uint256& GetSeedHash() const { return hashSeed; }
    const uint256& GetSerialHash() const { return hashSerial; }
    const uint256& GetStakeHash() const { return hashStake; }
    const uint256& GetPubcoinHash() const { return hashPubcoin; }
    const uint256& GetTxHash() const { return txid; }
    int GetHeight() const { return nHeight; }
    ZerocoinDenomination GetDenomination() const { return denom; }
    bool IsUsed() const { return isUsed; }

    void SetVersion(uint8_t n) { nVersion = n; }
    void SetStakeHash(const uint256& h) { hashStake = h; }
    void SetPubcoinHash(const uint256& h) { hashPubcoin = h; }
    void SetTxHash(const uint256& h) { txid = h; }
    void SetHeight(int n) { nHeight = n; }
    void SetDenomination(ZerocoinDenomination d) { denom = d; }
    void SetUsed(bool f) { isUsed = f; }

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        ::Serialize(s, nVersion);
        ::Serialize(s, nCount);
        ::Serialize(s, hashSeed);
        ::Serialize(s, hashSerial);
        ::Serialize(s, hashStake);
        ::Serialize(s, hashPubcoin);
        ::Serialize(s, txid);
        ::Serialize(s, nHeight);
        ::Serialize(s, ZerocoinDenominationToInt(denom));
        ::Serialize(s, isUsed);
    }

    template <typename Stream>
    void Unserialize(Stream& s)
    {
        ::Unserialize(s, nVersion);
        ::Unserialize(s, nCount);
        ::Unserialize(s, hashSeed);
        ::Unserialize(s, hashSerial);
        ::Unserialize(s, hashStake);
        ::Unserialize(s, hashPubcoin);
        ::Unserialize(s, txid);
        ::Unserialize(s, nHeight);
        int32_t nDenom;
        ::Unserialize(s, nDenom);
        denom = ZerocoinDenominationFromInt(nDenom);
        uint8_t nUsed;
        ::Unserialize(s, nUsed);
        isUsed = nUsed != 0;
    }

private:
    uint8_t nVersion;
    uint32_t nCount;
    uint256 hashSeed;
    uint256 hashSerial;
    uint256 hashStake;
    uint256 hashPubcoin;
    uint256 txid;
    int32_t nHeight;
    ZerocoinDenomination denom;
    bool isUsed;
};

#endif // ZELQUENT_WALLET_DETERMINISTICMINT_H
