/*
 * Gives outpoints, inputs, outputs and transactions their hashes, texts, sums and classification.
 * A mutable transaction hashes itself on every call, while CTransaction stores the hash that
 * UpdateHash computes. The coinbase, coin-stake and spent-value methods rest on zerocoin tests of
 * single inputs, because a zerocoin spend has a null outpoint, like a coinbase, and keeps its
 * denomination in nSequence.
 */
#include "primitives/transaction.h"

#include <algorithm>
#include <stdexcept>

#include "hashwriter.h"
#include "textformat.h"
#include "utilstrencodings.h"

// Covers the index as well as the transaction hash, so two outputs of one transaction differ.
uint256 COutPoint::GetHash() const
{
    return HashSerialized(*this);
}

bool COutPoint::IsMasternodeRewardOutput(const CTransaction& tx) const
{
    // A coin stake has at least two outputs, so output 1 exists.
    if (!tx.IsCoinStake()) return false;
    // With two outputs the last one is output 1 itself, so a reward needs at least three. The
    // outpoint's hash is not compared with tx: the caller must pass the transaction it names.
    return n == tx.vout.size() - 1 && tx.vout[n].scriptPubKey != tx.vout[1].scriptPubKey;
}

std::string COutPoint::ToString() const
{
    return FormatToString("COutPoint(%s, %u)", hash.ToString(), n);
}

std::string COutPoint::ToStringShort() const
{
    return FormatToString("%s-%u", hash.ToString(), n);
}

CTxIn::CTxIn(COutPoint prevoutIn, CScript scriptSigIn, uint32_t nSequenceIn)
    : prevout(prevoutIn), scriptSig(std::move(scriptSigIn)), nSequence(nSequenceIn)
{
}

CTxIn::CTxIn(uint256 hashPrevTx, uint32_t nOut, CScript scriptSigIn, uint32_t nSequenceIn)
    : prevout(hashPrevTx, nOut), scriptSig(std::move(scriptSigIn)), nSequence(nSequenceIn)
{
}

// Leaves the script as opcode, length, then the raw bytes with no push opcode of their own.
// pchSpend must not point into this scriptSig, which is cleared before the bytes are read.
void CTxIn::SetZerocoinSpend(const unsigned char* pchSpend, size_t nLen, int nDenomination)
{
    scriptSig.clear();
    scriptSig << OP_ZEROCOINSPEND;
    scriptSig.PushInt64(static_cast<int64_t>(nLen));
    scriptSig.insert(scriptSig.end(), pchSpend, pchSpend + nLen);
    prevout.SetNull();
    // GetZerocoinSpent multiplies this by COIN: 50 stands for 50 coins.
    nSequence = static_cast<uint32_t>(nDenomination);
}

std::string CTxIn::ToString() const
{
    std::string str = "CTxIn(";
    str += prevout.ToString();
    if (prevout.IsNull()) {
        if (IsZerocoinSpend())
            str += FormatToString(", zerocoinspend %s...", BytesToHex(scriptSig).substr(0, 25));
        else
            str += FormatToString(", coinbase %s", BytesToHex(scriptSig));
    } else {
        str += FormatToString(", scriptSig=%s", scriptSig.ToString().substr(0, 24));
    }
    // For a zerocoin spend this prints the denomination.
    if (nSequence != 0xFFFFFFFF) str += FormatToString(", nSequence=%u", nSequence);
    str += ")";
    return str;
}

std::string CTxOut::ToString() const
{
    return FormatToString("CTxOut(nValue=%d.%08d, scriptPubKey=%s)", nValue / COIN, nValue % COIN,
                          scriptPubKey.ToString().substr(0, 30));
}

CMutableTransaction::CMutableTransaction() : nVersion(CTransaction::CURRENT_VERSION), nLockTime(0) {}

CMutableTransaction::CMutableTransaction(const CTransaction& tx)
    : nVersion(tx.nVersion), vin(tx.vin), vout(tx.vout), nLockTime(tx.nLockTime)
{
}

uint256 CMutableTransaction::GetHash() const
{
    return HashSerialized(*this);
}

namespace {
template <typename Tx>
std::string InputAndOutputLines(const Tx& tx)
{
    std::string str;
    for (const CTxIn& txin : tx.vin)
        str += "    " + txin.ToString() + "\n";
    for (const CTxOut& txout : tx.vout)
        str += "    " + txout.ToString() + "\n";
    return str;
}
} // namespace

std::string CMutableTransaction::ToString() const
{
    return FormatToString("CMutableTransaction(ver=%d, vin.size=%u, vout.size=%u, nLockTime=%u)\n", nVersion,
                          vin.size(), vout.size(), nLockTime) +
           InputAndOutputLines(*this);
}

// The hash stays zero until UpdateHash runs.
CTransaction::CTransaction() : hash(), nVersion(CURRENT_VERSION), nLockTime(0) {}

CTransaction::CTransaction(const CMutableTransaction& tx)
    : nVersion(tx.nVersion), vin(tx.vin), vout(tx.vout), nLockTime(tx.nLockTime)
{
    UpdateHash();
}

// The stored hash does not follow later changes to the fields; code that changes them must call
// this again.
void CTransaction::UpdateHash()
{
    hash = HashSerialized(*this);
}

CAmount CTransaction::GetValueOut() const
{
    CAmount nValueOut = 0;
    for (const CTxOut& txout : vout) {
        // Tested for each output, so 5 and -5 throw instead of cancelling to 0. No upper money
        // limit is checked here, only int64_t overflow.
        if (txout.nValue < 0)
            throw std::runtime_error("CTransaction::GetValueOut() : value out of range : less than 0");
        if (__builtin_add_overflow(nValueOut, txout.nValue, &nValueOut))
            throw std::runtime_error("CTransaction::GetValueOut() : value out of range : wraps the int64_t boundary");
    }
    return nValueOut;
}

CAmount CTransaction::GetZerocoinSpent() const
{
    CAmount nTotal = 0;
    for (const CTxIn& txin : vin) {
        // Public spends are not asked for here, unlike in HasZerocoinSpendInputs.
        if (!txin.IsZerocoinSpend()) continue;
        // At most 2^32 - 1 coins per input, so the product fits; the sum may not.
        const CAmount nValue = static_cast<CAmount>(txin.nSequence) * COIN;
        if (__builtin_add_overflow(nTotal, nValue, &nTotal))
            throw std::runtime_error("CTransaction::GetZerocoinSpent() : value out of range : wraps the int64_t boundary");
    }
    return nTotal;
}

int CTransaction::CountZerocoinMintOutputs() const
{
    return static_cast<int>(std::count_if(vout.begin(), vout.end(), [](const CTxOut& out) { return out.IsZerocoinMint(); }));
}

bool CTransaction::HasZerocoinSpendInputs() const
{
    return std::any_of(vin.begin(), vin.end(),
                       [](const CTxIn& in) { return in.IsZerocoinSpend() || in.IsZerocoinPublicSpend(); });
}

bool CTransaction::HasZerocoinPublicSpendInputs() const
{
    return std::any_of(vin.begin(), vin.end(), [](const CTxIn& in) { return in.IsZerocoinPublicSpend(); });
}

bool CTransaction::HasZerocoinMintOutputs() const
{
    return std::any_of(vout.begin(), vout.end(), [](const CTxOut& out) { return out.IsZerocoinMint(); });
}

// A lone zerocoin spend also has one input with a null outpoint; the zerocoin tests keep it from
// counting as a coinbase. A minting output rules a coinbase out as well.
bool CTransaction::IsCoinBase() const
{
    return vin.size() == 1 && vin[0].prevout.IsNull() && !HasZerocoinSpendInputs() &&
           !HasZerocoinPublicSpendInputs() && !HasZerocoinMintOutputs();
}

bool CTransaction::IsCoinStake() const
{
    if (vin.empty()) return false;
    // A zerocoin spend (whose outpoint is null) may open a coin stake.
    if (vin[0].prevout.IsNull() && !vin[0].IsZerocoinSpend()) return false;
    // The size test comes first, so vout[0] exists here and vout[1] exists for callers that got
    // true.
    return vout.size() >= 2 && vout[0].IsEmpty();
}

// Takes the inputs' bulk out of the size; 0 asks for the serialized size. With 226 bytes and one
// 107-byte script, 41 + 107 = 148 comes off and 78 remain; a 300-byte script takes off only 151.
unsigned int CTransaction::GetModifiedSize(unsigned int nTxSize) const
{
    if (nTxSize == 0) nTxSize = static_cast<unsigned int>(::GetSerializeSize(*this, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));
    for (const CTxIn& txin : vin) {
        const unsigned int nOffset = 41U + static_cast<unsigned int>(std::min<size_t>(110U, txin.scriptSig.size()));
        // Skipping an input that would use up the rest keeps the unsigned size from wrapping.
        if (nTxSize > nOffset) nTxSize -= nOffset;
    }
    return nTxSize;
}

// Dividing by the reduced size makes up for the bytes that inputs add: a dPriorityInputs of 7800
// in the 226-byte example gives 7800 / 78 = 100, not about 35.
double CTransaction::ComputePriority(double dPriorityInputs, unsigned int nTxSize) const
{
    nTxSize = GetModifiedSize(nTxSize);
    if (nTxSize == 0) return 0.0;
    return dPriorityInputs / nTxSize;
}

std::string CTransaction::ToString() const
{
    return FormatToString("CTransaction(hash=%s, ver=%d, vin.size=%u, vout.size=%u, nLockTime=%u)\n",
                          GetHash().ToString().substr(0, 10), nVersion, vin.size(), vout.size(), nLockTime) +
           InputAndOutputLines(*this);
}
