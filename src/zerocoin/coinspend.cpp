/*
 * Builds, hashes and checks the spend of one coin. The proving constructor commits to the coin
 * value in two groups, proves the commitments equal and the second one accumulated, then hashes
 * these results and signs the hash. Verify recomputes the hash from the stored fields, so altering
 * a hashed field afterwards invalidates the signatures. Verify does not check the key signature;
 * HasValidSignature does that separately.
 */
#include "zerocoin/coinspend.h"

#include "hash.h"
#include "hashwriter.h"
#include "textformat.h"

#include <stdexcept>

namespace zerocoin
{
CoinSpend::CoinSpend() : accumulatorProof(nullptr), serialSignature(nullptr), commitmentProof(nullptr, nullptr)
{
}

void CoinSpend::BindProofs(int nSerialVersion)
{
    // Only parameter pointers change here, not the numbers in the proofs; the parsing constructor
    // reads the fields again after this call.
    const ZerocoinParams* paramsSignature = nSerialVersion >= 2 ? paramsAcc : paramsCoin;
    accumulatorProof.params = &paramsAcc->accumulatorParams;
    serialSignature.params = paramsSignature;
    commitmentProof.groupA = &paramsSignature->serialCommitmentGroup;
    commitmentProof.groupB = &paramsAcc->accumulatorParams.internalCommitmentGroup;
}

CoinSpend::CoinSpend(const ZerocoinParams* paramsCoinIn, const ZerocoinParams* paramsAccIn, const PrivateCoin& coin,
                     const Accumulator& a, const uint32_t& checksum, const AccumulatorWitness& witness,
                     const uint256& hashTxOut, const SpendType& spendTypeIn)
    : paramsCoin(paramsCoinIn),
      paramsAcc(paramsAccIn),
      accumulatorChecksum(checksum),
      txOutHash(hashTxOut),
      serial(coin.GetSerialNumber()),
      accumulatorProof(&paramsAccIn->accumulatorParams),
      serialSignature(paramsCoinIn),
      commitmentProof(&paramsCoinIn->serialCommitmentGroup, &paramsAccIn->accumulatorParams.internalCommitmentGroup),
      spendType(spendTypeIn)
{
    denomination = coin.GetPublicCoin().GetDenomination();
    version = coin.GetVersion() == 0 ? 1 : coin.GetVersion();

    // Checked before any proof is built, so a witness that does not fit the accumulator ends
    // construction here.
    if (!witness.VerifyWitness(a, coin.GetPublicCoin())) throw std::runtime_error("Accumulator witness does not verify");

    const CBigNum& coinValue = coin.GetPublicCoin().GetValue();
    // Each commitment draws its own randomness, so the two values differ although they hide the
    // same number. The serial-group one feeds the signature of knowledge, the internal-group one
    // the membership proof, and the equality proof ties them together.
    const Commitment commitmentSerialGroup(&paramsCoin->serialCommitmentGroup, coinValue);
    serialCommitment = commitmentSerialGroup.GetValue();
    const Commitment commitmentInternalGroup(&paramsAcc->accumulatorParams.internalCommitmentGroup, coinValue);
    accumulatorCommitment = commitmentInternalGroup.GetValue();

    commitmentProof = CommitmentProofOfKnowledge(&paramsCoin->serialCommitmentGroup,
                                                 &paramsAcc->accumulatorParams.internalCommitmentGroup,
                                                 commitmentSerialGroup, commitmentInternalGroup);
    accumulatorProof = AccumulatorProofOfKnowledge(&paramsAcc->accumulatorParams, commitmentInternalGroup, witness);

    // This class's own hash: a derived class signs its own form elsewhere.
    const uint256 hashSig = CoinSpend::GetSignatureHash();
    // The hash reads both commitments, both proofs, the denomination and the version, so all of
    // them must be final before this point.
    serialSignature = SerialNumberSignatureOfKnowledge(paramsCoin, coin, commitmentSerialGroup, hashSig);

    if (version >= 2) {
        pubkey = coin.GetPubKey();
        if (!coin.SignHash(hashSig, vchSig)) throw std::runtime_error("Coinspend failed to sign signature hash");
    }
}

uint256 CoinSpend::GetSignatureHash() const
{
    CHashWriter hasher(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    const int32_t nDenomination = ZerocoinDenominationToInt(denomination);
    hasher << serialCommitment << accumulatorCommitment << commitmentProof << accumulatorProof << txOutHash << serial
           << accumulatorChecksum << nDenomination;
    // A version-1 hash leaves the spend type out, so it is the same for SPEND and STAKE.
    if (version >= 2) {
        const uint8_t nSpendType = spendType;
        hasher << nSpendType;
    }
    return hasher.GetHash();
}

bool CoinSpend::Verify(const Accumulator& a, bool fCheckRanges) const
{
    // A version-2 serial whose tail failed to parse carries version 1 and is rejected here.
    if (GetSerialVersion(serial) != version) return false;
    if (a.GetDenomination() != denomination) return false;
    if (!commitmentProof.Verify(serialCommitment, accumulatorCommitment)) return false;
    if (!accumulatorProof.Verify(a, accumulatorCommitment)) return false;
    // GetSignatureHash is virtual, so a derived class is checked against its own hash.
    // fCheckRanges affects this proof only.
    return serialSignature.Verify(serial, serialCommitment, GetSignatureHash(), fCheckRanges);
}

bool CoinSpend::HasValidSerial(const ZerocoinParams* params) const
{
    return IsValidSerial(params, serial);
}

bool CoinSpend::HasValidSignature() const
{
    if (version < 2) return true;

    // The shift drops the four lowest bits, leaving at most 252 to compare with the serial once
    // its marker is removed.
    const uint256 hashPubKey = Hash(pubkey.begin(), pubkey.end()) >> 4;
    if (serial.BitSize() > 256) throw InvalidSerialException("Serial longer than 256 bits");
    if (hashPubKey != SerialWithoutMarker(serial).GetUint256()) return false;
    return pubkey.Verify(GetSignatureHash(), vchSig);
}

CBigNum CoinSpend::ReducedSerial(const ZerocoinParams* params) const
{
    // Multiplying by one serves purely as a reduction: with group order 11, serial 25 becomes 3.
    return serial.MulMod(CBigNum(1), params->coinCommitmentGroup.groupOrder);
}

std::string CoinSpend::ToString() const
{
    return FormatToString("CoinSpend:\n version=%d signatureHash=%s spendtype=%d\n", static_cast<int>(version),
                          GetSignatureHash().GetHex(), static_cast<int>(spendType));
}

std::vector<unsigned char> CoinSpend::ReadSerialFromStream(CDataStream& s)
{
    std::vector<unsigned char> vch;
    // Each read overwrites vch, so the first two only move the stream forward and the third leaves
    // the serial's bytes.
    s >> vch; // accumulatorCommitment
    s >> vch; // serialCommitment
    s >> vch; // serial
    return CBigNum(vch).GetByteVector();
}

} // namespace zerocoin
