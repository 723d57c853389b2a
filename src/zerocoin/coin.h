#ifndef ZELQUENT_ZEROCOIN_COIN_H
#define ZELQUENT_ZEROCOIN_COIN_H

#include "key.h"
#include "pubkey.h"
#include "uint256.h"
#include "zerocoin/bignum.h"
#include "zerocoin/denominations.h"
#include "zerocoin/params.h"

#include <cstdint>
#include <vector>

namespace zerocoin
{
/**
 * A minted coin as the chain sees it: the commitment value g^serial * h^randomness mod p
 * in the coin commitment group, and its denomination (ZQ_ERROR only in a default-built
 * coin). Equal when values, parameter pointers and denominations are.
 */
class PublicCoin
{
public:
    /** Value 0, denomination 0; throws "Params are not initialized". */
    explicit PublicCoin(const ZerocoinParams* p);
    /** Throws "Params are not initialized", or "Denomination does not exist" for ZQ_ERROR. */
    PublicCoin(const ZerocoinParams* p, const CBigNum& coin, const ZerocoinDenomination d);

    const CBigNum& GetValue() const { return value; }
    ZerocoinDenomination GetDenomination() const { return denomination; }
    const ZerocoinParams* GetParams() const { return params; }

    /** Above coinValueLowerBound, at most coinValueUpperBound and a probable prime with
     *  proofRounds rounds; logs why not. The denomination is not examined. */
    bool validate() const;

    bool operator==(const PublicCoin& rhs) const
    {
        return value == rhs.value && params == rhs.params && denomination == rhs.denomination;
    }
    bool operator!=(const PublicCoin& rhs) const { return !(*this == rhs); }

private:
    const ZerocoinParams* params;
    CBigNum value;
    ZerocoinDenomination denomination;
};

/**
 * The owner's secrets of a coin: serial, commitment randomness and, for a version-2 coin,
 * the DER private key the serial is derived from (locked and wiped memory). Version 1 for
 * a coin rebuilt from a given serial and randomness, 2 for one made by the minting
 * constructor, minted or not. Every field can be read and set: the deterministic wallet
 * builds a coin unminted and fills it.
 */
class PrivateCoin
{
public:
    /** An empty version-2 coin (serial, randomness and public value 0, denomination 0),
     *  minted at once when fMintNow; throws "Params are not initialized". */
    PrivateCoin(const ZerocoinParams* p, const ZerocoinDenomination denomination, bool fMintNow = true);
    /** A version-1 coin rebuilt from its secrets; no range or primality check. */
    PrivateCoin(const ZerocoinParams* p, const ZerocoinDenomination denomination, const CBigNum& bnSerial,
                const CBigNum& bnRandomness);

    const ZerocoinParams* GetParams() const { return params; }
    const PublicCoin& GetPublicCoin() const { return publicCoin; }
    const CBigNum& GetSerialNumber() const { return serialNumber; }
    const CBigNum& GetRandomness() const { return randomness; }
    uint8_t GetVersion() const { return version; }
    const CPrivKey& GetPrivKey() const { return privateKey; }

    void SetPublicCoin(const PublicCoin& p) { publicCoin = p; }
    void SetRandomness(const CBigNum& n) { randomness = n; }
    void SetSerialNumber(const CBigNum& n) { serialNumber = n; }
    void SetVersion(uint8_t nVersion) { version = nVersion; }
    void SetPrivKey(const CPrivKey& privkey) { privateKey = privkey; }

    /** Fills the coin with a new version-2 coin: a fresh key and serial, then randomness
     *  moved until the value is a prime in range. Throws "Unable to mint a new Zerocoin
     *  (too many attempts)" after 10,000 candidates. */
    void Mint(const ZerocoinDenomination denomination);

    /** A valid serial and a valid public coin; logs why not. */
    bool IsValid() const;

    /** The public key of privateKey; an invalid key when it holds no valid key. */
    CPubKey GetPubKey() const;
    /** The deterministic DER signature of the hash with privateKey; false without a key. */
    bool SignHash(const uint256& hash, std::vector<unsigned char>& vchSig) const;

private:
    const ZerocoinParams* params;
    PublicCoin publicCoin;
    CBigNum randomness;
    CBigNum serialNumber;
    uint8_t version = 1;
    CPrivKey privateKey;
};

} // namespace zerocoin

#endif // ZELQUENT_ZEROCOIN_COIN_H
