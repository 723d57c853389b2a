#ifndef ZELQUENT_ZZELQ_PUBLICCOINSPEND_H
#define ZELQUENT_ZZELQ_PUBLICCOINSPEND_H

// A zerocoin spend that reveals its coin: the serial and randomness in the clear, the
// minted output named as the input's previous outpoint, signed with the coin's version-2
// key.
//
// Payload (network serialization, protocol 70916): version (1 byte), serial, randomness
// (each a compact size and the CBigNum byte vector), the public key (compact size n and
// n bytes; for n of 66 or more the bytes are consumed and the key left invalid), vchSig
// (compact size and DER bytes). Input script: OP_ZEROCOINPUBLICSPEND, the payload length
// as a script number (0x02 and two little-endian bytes), the payload as raw bytes; the
// reader skips four bytes. The input's sequence is the denomination's value.
//
// Signature hash: double SHA-256 of txOutHash (32 bytes), the denomination's value (int32
// LE), serial, randomness, txHash (32 bytes), outputIndex (int32 LE), spendType (1 byte).

#include <cstdint>

#include "primitives/transaction.h"
#include "serialize.h"
#include "uint256.h"
#include "zerocoin/bignum.h"
#include "zerocoin/coin.h"
#include "zerocoin/coinspend.h"
#include "zerocoin/params.h"

class CValidationState;
class CZerocoinMint;

class PublicCoinSpend : public zerocoin::CoinSpend
{
public:
    explicit PublicCoinSpend(const zerocoin::ZerocoinParams* params);

    uint256 GetSignatureHash() const override;
    /** The accumulator and the flag are not consulted: the result of validate. */
    bool Verify(const zerocoin::Accumulator& a, bool fCheckRanges = true) const override;
    /**
     * The revealed serial and randomness commit to the minted coin value, and the key
     * signs the spend. Throws zerocoin::InvalidSerialException for a serial over 256 bits.
     */
    bool validate() const;

    template <typename Stream>
    void SerializePayload(Stream& s) const
    {
        s << version << serial << randomness << pubkey << vchSig;
    }
    template <typename Stream>
    void UnserializePayload(Stream& s);

    CBigNum randomness;
    uint256 txHash;
    int32_t outputIndex = -1;
    zerocoin::PublicCoin pubCoin;
};

template <typename Stream>
void PublicCoinSpend::UnserializePayload(Stream& s)
{
    s >> version >> serial >> randomness;
    // The key as written: the bytes its header byte claims, taken from a length up to 65.
    const uint64_t nLen = ReadCompactSize(s);
    std::vector<unsigned char> vchKey(static_cast<size_t>(nLen));
    if (nLen > 0)
        s.read(reinterpret_cast<char*>(vchKey.data()), static_cast<size_t>(nLen));
    pubkey = CPubKey();
    if (nLen > 0 && nLen < 66) {
        const unsigned char chHeader = vchKey[0];
        const size_t nKeyLen = (chHeader == 2 || chHeader == 3) ? 33 : (chHeader == 4 || chHeader == 6 || chHeader == 7) ? 65 : 0;
        if (nKeyLen != 0 && nKeyLen <= nLen)
            pubkey = CPubKey(vchKey.begin(), vchKey.begin() + nKeyLen);
    }
    s >> vchSig;
}

namespace zzelq
{
/**
 * Fills the input with a public spend of the wallet's version-2 mint, committing to
 * hashTxOut; false (logged) for a mint below version 2 or without its key. Throws
 * std::runtime_error when signing fails.
 */
bool createInput(CTxIn& in, const CZerocoinMint& mint, const uint256& hashTxOut);
/** Reads the public spend of the input; false (logged) for an input that is not one, or
 *  a previous output that is no mint. A payload cut short throws the stream's failure. */
bool parseCoinSpend(const CTxIn& in, const CTransaction& tx, const CTxOut& prevOut, PublicCoinSpend& publicCoinSpend);
/** parseCoinSpend, the sequence's denomination equal to the previous output's value, and
 *  validate. */
bool validateInput(const CTxIn& in, const CTxOut& prevOut, const CTransaction& tx, PublicCoinSpend& publicSpend);
/** parseCoinSpend on the previous output the chain holds: score 100 when that output is
 *  unknown, reject code 16 "bad-txns-invalid-zzelq" (no score) when it does not parse. */
bool ParseZerocoinPublicSpend(const CTxIn& txIn, const CTransaction& tx, CValidationState& state,
                              PublicCoinSpend& publicSpend);
} // namespace zzelq

#endif // ZELQUENT_ZZELQ_PUBLICCOINSPEND_H
