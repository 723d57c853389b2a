#ifndef ZELQUENT_ZEROCOIN_COINSPEND_H
#define ZELQUENT_ZEROCOIN_COINSPEND_H

#include "pubkey.h"
#include "serialize.h"
#include "streams.h"
#include "uint256.h"
#include "zerocoin/accumulator.h"
#include "zerocoin/accumulatorproof.h"
#include "zerocoin/bignum.h"
#include "zerocoin/coin.h"
#include "zerocoin/commitment.h"
#include "zerocoin/denominations.h"
#include "zerocoin/params.h"
#include "zerocoin/serialnumber.h"
#include "zerocoin/serialsignature.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace zerocoin
{
/** Thrown only by CoinSpend::HasValidSignature, for a serial longer than 256 bits. */
class InvalidSerialException : public std::exception
{
public:
    explicit InvalidSerialException(const std::string& strMessage) : message(strMessage) {}
    std::string message;
};

/** The kind of a coin spend. */
enum SpendType : uint8_t {
    SPEND = 0,  // in an ordinary transaction
    STAKE = 1,  // inside a coin stake
};

/**
 * The spend of one zerocoin: the revealed serial, denomination and accumulator checksum,
 * two commitments to the hidden coin (serial group, accumulator internal group) and three
 * proofs (the commitments are equal; the coin is in the accumulator; the spender knows
 * the coin's secrets, bound to the signature hash); from version 2 a public key hashing
 * to the serial and its signature over the signature hash.
 *
 * Serialized form (the bytes of a spend input), no header of its own:
 *   denomination (int32, face value), txOutHash (32), accumulatorChecksum (uint32),
 *   accumulatorCommitment, serialCommitment, serial, accumulatorProof (21 numbers),
 *   serialSignature (sexp, sprime, hash), commitmentProof (4 numbers),
 *   then the optional tail: version (1 byte), pubkey, vchSig, spendType (1 byte).
 * A tail that is cut or malformed anywhere parses as version 1, with the fields before
 * the break kept. Errors in the first nine fields propagate.
 *
 * Proof bindings: the membership proof and the commitment proof's group B always use the
 * accumulator parameters; the signature of knowledge and group A use the coin
 * parameters, or the accumulator parameters for a parsed version-2 serial.
 */
class CoinSpend
{
public:
    /** A placeholder to assign to: version 1, spend type 0, zero numbers and checksum,
     *  an invalid key, and proofs bound to no parameters (they verify false). */
    CoinSpend();
    /** Parses; see above. */
    template <typename Stream>
    CoinSpend(const ZerocoinParams* paramsCoin, const ZerocoinParams* paramsAcc, Stream& strm);
    /** Builds and proves; throws "Accumulator witness does not verify", "Coinspend failed
     *  to sign signature hash" or the proofs' errors. */
    CoinSpend(const ZerocoinParams* paramsCoin, const ZerocoinParams* paramsAcc, const PrivateCoin& coin,
              const Accumulator& a, const uint32_t& checksum, const AccumulatorWitness& witness, const uint256& hashTxOut,
              const SpendType& spendTypeIn);
    virtual ~CoinSpend() = default;
    CoinSpend(const CoinSpend&) = default;
    CoinSpend& operator=(const CoinSpend&) = default;

    const CBigNum& GetSerial() const { return serial; }
    ZerocoinDenomination GetDenomination() const { return denomination; }
    uint32_t GetAccumulatorChecksum() const { return accumulatorChecksum; }
    const uint256& GetTxOutHash() const { return txOutHash; }
    uint8_t GetVersion() const { return version; }
    const CPubKey& GetPubKey() const { return pubkey; }
    SpendType GetSpendType() const { return spendType; }

    /** Double SHA-256 of the commitments, the commitment and membership proofs, txOutHash,
     *  the serial, the checksum, the face value and, from version 2, the spend type. */
    virtual uint256 GetSignatureHash() const;
    /** Version and denomination match, and all three proofs verify; never throws. */
    virtual bool Verify(const Accumulator& a, bool fCheckRanges = true) const;
    bool HasValidSerial(const ZerocoinParams* params) const;
    /** True below version 2; else the key hashes to the serial and signs the signature
     *  hash. Throws InvalidSerialException for a serial longer than 256 bits. */
    bool HasValidSignature() const;
    CBigNum ReducedSerial(const ZerocoinParams* params) const;
    std::string ToString() const;

    /** The serial of a serialized spend whose stream stands at its fourth field (40 bytes
     *  in), in canonical byte-vector form. */
    static std::vector<unsigned char> ReadSerialFromStream(CDataStream& s);

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        const int32_t nDenomination = ZerocoinDenominationToInt(denomination);
        const uint8_t nSpendType = spendType;
        s << nDenomination << txOutHash << accumulatorChecksum << accumulatorCommitment << serialCommitment
          << serial << accumulatorProof << serialSignature << commitmentProof << version << pubkey << vchSig
          << nSpendType;
    }

    // Data, public for the parsers, the proofs' tests and the derived public spend.
    const ZerocoinParams* paramsCoin = nullptr;
    const ZerocoinParams* paramsAcc = nullptr;
    ZerocoinDenomination denomination = ZQ_ERROR;
    uint32_t accumulatorChecksum = 0;
    uint256 txOutHash;
    CBigNum accumulatorCommitment;
    CBigNum serialCommitment;
    CBigNum serial;
    AccumulatorProofOfKnowledge accumulatorProof;
    SerialNumberSignatureOfKnowledge serialSignature;
    CommitmentProofOfKnowledge commitmentProof;
    uint8_t version = 1;
    CPubKey pubkey;
    std::vector<unsigned char> vchSig;
    SpendType spendType = SPEND;

private:
    /** Binds the proofs for a serial of the version given (1: coin parameters). */
    void BindProofs(int nSerialVersion);
    template <typename Stream>
    void ReadFields(Stream& s);
};

template <typename Stream>
void CoinSpend::ReadFields(Stream& s)
{
    int32_t nDenomination = 0;
    s >> nDenomination >> txOutHash >> accumulatorChecksum >> accumulatorCommitment >> serialCommitment >>
        serial >> accumulatorProof >> serialSignature >> commitmentProof;
    denomination = ZerocoinDenominationFromInt(nDenomination);
    // The tail (version, key, signature, spend type) was added later: spends written
    // without it, or with a broken one, are version 1.
    try {
        s >> version >> pubkey >> vchSig;
        uint8_t nSpendType = 0;
        s >> nSpendType;
        spendType = static_cast<SpendType>(nSpendType);
    } catch (const std::exception&) {
        version = 1;
    }
}

template <typename Stream>
CoinSpend::CoinSpend(const ZerocoinParams* paramsCoinIn, const ZerocoinParams* paramsAccIn, Stream& strm)
    : paramsCoin(paramsCoinIn),
      paramsAcc(paramsAccIn),
      accumulatorProof(&paramsAccIn->accumulatorParams),
      serialSignature(paramsCoinIn),
      commitmentProof(&paramsCoinIn->serialCommitmentGroup, &paramsAccIn->accumulatorParams.internalCommitmentGroup)
{
    Stream copy(strm);
    ReadFields(strm);
    if (GetSerialVersion(serial) >= 2) {
        // Version-2 serials prove their signature of knowledge under the accumulator set.
        BindProofs(2);
        ReadFields(copy);
    }
}

} // namespace zerocoin

#endif // ZELQUENT_ZEROCOIN_COINSPEND_H
