/*
 * Builds, reads and verifies zerocoin spends that reveal the coin's serial and randomness.
 * createInput signs a wallet mint's data and packs it into an input script; parseCoinSpend
 * reverses this, taking from the script only what it carries and the rest from the transaction and
 * the previous output. validate then recomputes the commitment from the revealed numbers and
 * checks the signature. It needs the pubCoin that parseCoinSpend fills in, so parsing has to come
 * first.
 */
#include "zzelq/publiccoinspend.h"

#include <stdexcept>

#include <gmp.h>
#include <vector>

#include "blockrecords.h"
#include "chainparams.h"
#include "hashwriter.h"
#include "key.h"
#include "logging.h"
#include "script/script.h"
#include "streams.h"
#include "validationstate.h"
#include "version.h"
#include "wallet/zerocoinmint.h"
#include "zerocoin/commitment.h"
#include "zzelq/zerocoinlookups.h"
#include "zzelq/zerocoinrecords.h"

PublicCoinSpend::PublicCoinSpend(const zerocoin::ZerocoinParams* params) : pubCoin(params)
{
    // These two members come from the base class and so cannot stand in the initializer list.
    paramsCoin = params;
    paramsAcc = params;
}

uint256 PublicCoinSpend::GetSignatureHash() const
{
    CHashWriter h(0, 0);
    // The order and width of these fields are part of the signed message, so a change to either
    // invalidates existing signatures. Hashing txOutHash, txHash and outputIndex ties the
    // signature to one set of outputs and one spent outpoint.
    h << txOutHash << ZerocoinDenominationToInt(denomination) << serial << randomness << txHash << outputIndex
      << static_cast<uint8_t>(spendType);
    return h.GetHash();
}

bool PublicCoinSpend::Verify(const zerocoin::Accumulator&, bool) const
{
    return validate();
}

namespace
{
/**
 * n mod m (m positive), from the most significant end a block of limbs at a time: each
 * step divides a number a little longer than a block, where one division of all of n
 * would write a quotient as long as n.
 */
CBigNum ReduceInBlocks(const CBigNum& n, const CBigNum& m)
{
    const size_t BLOCK_LIMBS = 64;
    const size_t nLimbs = mpz_size(n.bn);
    if (nLimbs <= BLOCK_LIMBS)
        return n % m;
    const mp_limb_t* pLimbs = mpz_limbs_read(n.bn);
    CBigNum r;
    // Before each pass r is the part of the magnitude from limb nTop upwards, reduced mod m. A
    // number of 150 limbs is taken as limbs 86 to 149, then 22 to 85, then 0 to 21.
    for (size_t nTop = nLimbs; nTop > 0;) {
        const size_t nLow = nTop > BLOCK_LIMBS ? nTop - BLOCK_LIMBS : 0;
        mpz_t block;
        // A read-only view of n's own limbs: nothing is copied, so it must not be cleared and n
        // must stay unchanged while it is in use.
        mpz_roinit_n(block, pLimbs + nLow, static_cast<mp_size_t>(nTop - nLow));
        // Makes room for the block by shifting the remainder up by exactly the block's width,
        // which is shorter for the last one.
        mpz_mul_2exp(r.bn, r.bn, (nTop - nLow) * GMP_NUMB_BITS);
        mpz_add(r.bn, r.bn, block);
        mpz_fdiv_r(r.bn, r.bn, m.bn);
        nTop = nLow;
    }
    // The limbs hold only the magnitude, so a negative n needs its remainder mirrored: for -7 mod
    // 5 the loop gives 2 and the result is 5 - 2 = 3. A zero remainder stays zero, as m - 0 would
    // fall outside the range below m.
    if (mpz_sgn(n.bn) < 0 && mpz_sgn(r.bn) != 0)
        mpz_sub(r.bn, m.bn, r.bn);
    return r;
}
} // namespace

bool PublicCoinSpend::validate() const
{
    const zerocoin::IntegerGroupParams& group = Params().GetZerocoinParams(false)->coinCommitmentGroup;
    // g and h have order q, so exponents reduced mod q commit to the same value; the
    // reduction keeps a huge revealed number from costing a huge exponentiation.
    const CBigNum bnSerial = ReduceInBlocks(serial, group.groupOrder);
    const CBigNum bnRandomness = ReduceInBlocks(randomness, group.groupOrder);
    const zerocoin::Commitment commitment(&group, bnSerial, bnRandomness);
    // Equality shows that the revealed numbers open the coin that was minted.
    if (commitment.GetValue() != pubCoin.GetValue())
        return LogError("%s: commitments values are not equal\n", "validate");
    if (!HasValidSignature())
        return LogError("%s: signature invalid\n", "validate");
    return true;
}

namespace zzelq
{

bool createInput(CTxIn& in, const CZerocoinMint& mint, const uint256& hashTxOut)
{
    CKey key;
    if (mint.GetVersion() < 2 || !mint.GetKeyPair(key))
        return LogError("%s: failed to set zZELQ privkey mint version=%d\n", "createInput",
                        static_cast<int>(mint.GetVersion()));
    PublicCoinSpend spend(Params().GetZerocoinParams(false));
    spend.serial = mint.GetSerialNumber();
    spend.randomness = mint.GetRandomness();
    spend.spendType = zerocoin::SPEND;
    spend.version = 3;
    spend.pubkey = key.GetPubKey();
    spend.txOutHash = hashTxOut;
    spend.txHash = mint.GetTxHash();
    spend.outputIndex = mint.GetOutputIndex();
    spend.denomination = mint.GetDenomination();
    std::vector<unsigned char> vchSig;
    // Every field that GetSignatureHash reads must be set by this point; changing one afterwards
    // would break the signature.
    if (!key.Sign(spend.GetSignatureHash(), vchSig))
        throw std::runtime_error("ZZELQModule failed to sign signatureHash\n");
    spend.vchSig = vchSig;

    CDataStream ser(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    spend.SerializePayload(ser);
    CScript script;
    script << OP_ZEROCOINPUBLICSPEND;
    // For a payload of 128 to 32767 bytes this push takes three bytes, which with the opcode makes
    // the four that the reader skips. A length of 300 is written as 02 2C 01.
    script.PushInt64(static_cast<int64_t>(ser.size()));
    // Inserted raw, without a push opcode, since the reader takes everything after the prefix as
    // payload.
    script.insert(script.end(), ser.begin(), ser.end());

    in = CTxIn(mint.GetTxHash(), static_cast<uint32_t>(mint.GetOutputIndex()), script,
               static_cast<uint32_t>(ZerocoinDenominationToInt(mint.GetDenomination())));
    return true;
}

bool parseCoinSpend(const CTxIn& in, const CTransaction& tx, const CTxOut& prevOut, PublicCoinSpend& publicCoinSpend)
{
    if (!in.IsZerocoinPublicSpend() || !prevOut.IsZerocoinMint())
        return LogError("%s: invalid argument/s\n", "parseCoinSpend");
    // Throws where the check above returns false; validateInput and ParseZerocoinPublicSpend do
    // not catch it, so their callers must expect it.
    if (in.scriptSig.size() < ZEROCOIN_SPEND_PREFIX_SIZE)
        throw std::ios_base::failure("public spend script too short");
    const std::vector<char> vchPayload(in.scriptSig.begin() + ZEROCOIN_SPEND_PREFIX_SIZE, in.scriptSig.end());
    CDataStream ss(vchPayload, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    PublicCoinSpend spend(Params().GetZerocoinParams(false));
    spend.UnserializePayload(ss);
    // The payload does not carry the outpoint or the spend type, yet both are signed, so they are
    // restored here before the signature can be checked.
    spend.outputIndex = static_cast<int32_t>(in.prevout.n);
    spend.spendType = zerocoin::SPEND;
    spend.txHash = in.prevout.hash;
    CMutableTransaction txCopy(tx);
    // The inputs hold the signature itself and so cannot be part of what it signs. The hashTxOut
    // given to createInput must likewise be the hash of the transaction with no inputs.
    txCopy.vin.clear();
    spend.txOutHash = txCopy.GetHash();
    CValidationState state;
    if (!TxOutToPublicCoin(prevOut, spend.pubCoin, state))
        return LogError("%s: cannot get mint from output\n", "parseCoinSpend");
    spend.denomination = spend.pubCoin.GetDenomination();
    // Assigned only once everything has been read, so a failure leaves the caller's object as it
    // was.
    publicCoinSpend = spend;
    return true;
}

bool validateInput(const CTxIn& in, const CTxOut& prevOut, const CTransaction& tx, PublicCoinSpend& publicSpend)
{
    if (!parseCoinSpend(in, tx, prevOut, publicSpend))
        return false;
    // validate does not look at the sequence, so it is compared here. By now publicSpend is
    // filled, and it stays so even if this or the next check fails.
    if (ZerocoinDenominationToAmount(ZerocoinDenominationFromInt(in.nSequence)) != prevOut.nValue)
        return LogError("PublicCoinSpend validateInput :: input nSequence different to prevout value\n");
    return publicSpend.validate();
}

bool ParseZerocoinPublicSpend(const CTxIn& txIn, const CTransaction& tx, CValidationState& state,
                              PublicCoinSpend& publicSpend)
{
    CTxOut prevOut;
    if (!GetOutput(txIn.prevout.hash, txIn.prevout.n, state, prevOut))
        return state.DoSUntold(100,
                               LogError("%s: public zerocoin spend prev output not found, prevTx %s, index %d\n",
                                        "ParseZerocoinPublicSpend", txIn.prevout.hash.GetHex(),
                                        static_cast<int>(txIn.prevout.n)),
                               "public zerocoin spend prev output not found");
    if (!parseCoinSpend(txIn, tx, prevOut, publicSpend))
        return state.Invalid(LogError("%s: invalid public coin spend parse %s\n", "ParseZerocoinPublicSpend",
                                      tx.GetHash().GetHex()),
                             REJECT_INVALID, "bad-txns-invalid-zzelq");
    // True means that the spend was read, not verified: neither validate nor the sequence
    // comparison runs here.
    return true;
}

} // namespace zzelq
