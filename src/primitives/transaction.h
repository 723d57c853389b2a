#ifndef ZELQUENT_PRIMITIVES_TRANSACTION_H
#define ZELQUENT_PRIMITIVES_TRANSACTION_H

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "amount.h"
#include "script/script.h"
#include "serialize.h"
#include "uint256.h"
#include "version.h"

class CTransaction;

// A reference to one output of a transaction.
class COutPoint
{
public:
    uint256 hash;
    uint32_t n;

    COutPoint() { SetNull(); }
    COutPoint(const uint256& hashIn, uint32_t nIn) : hash(hashIn), n(nIn) {}

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(hash, n);
    }

    void SetNull()
    {
        hash = uint256();
        n = 0xFFFFFFFF;
    }
    bool IsNull() const { return hash == 0 && n == 0xFFFFFFFF; }

    friend bool operator<(const COutPoint& a, const COutPoint& b)
    {
        const int cmp = a.hash.CompareTo(b.hash);
        return cmp < 0 || (cmp == 0 && a.n < b.n);
    }
    friend bool operator==(const COutPoint& a, const COutPoint& b) { return a.hash == b.hash && a.n == b.n; }
    friend bool operator!=(const COutPoint& a, const COutPoint& b) { return !(a == b); }

    // Double SHA-256 of the 36 serialized bytes.
    uint256 GetHash() const;
    // The last output of a coin stake paying a script other than the staker's (output 1).
    bool IsMasternodeRewardOutput(const CTransaction& tx) const;
    std::string ToString() const;
    std::string ToStringShort() const;
};

// A transaction input: the output it spends, the signature script and a sequence number
// (the denomination, in a zerocoin spend input).
class CTxIn
{
public:
    COutPoint prevout;
    CScript scriptSig;
    uint32_t nSequence;
    // Memory only: the script of the output being spent, for the mixing pool. Neither
    // serialized nor compared.
    CScript prevPubKey;

    CTxIn() : nSequence(0xFFFFFFFF) {}
    explicit CTxIn(COutPoint prevoutIn, CScript scriptSigIn = CScript(), uint32_t nSequenceIn = 0xFFFFFFFF);
    CTxIn(uint256 hashPrevTx, uint32_t nOut, CScript scriptSigIn = CScript(), uint32_t nSequenceIn = 0xFFFFFFFF);

    // The input that carries a zerocoin spend: OP_ZEROCOINSPEND, the spend's length L as a
    // pushed number, then the L bytes of its network serialization appended raw; a null
    // outpoint; the denomination as the sequence.
    template <typename Spend, typename std::enable_if<!serdetail::IsBaseUint<Spend>::value, int>::type = 0>
    CTxIn(const Spend& spend, int nDenomination)
    {
        std::vector<unsigned char> vchSpend;
        CVectorWriter(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION, vchSpend) << spend;
        SetZerocoinSpend(vchSpend.data(), vchSpend.size(), nDenomination);
    }

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(prevout, scriptSig, nSequence);
    }

    bool IsZerocoinSpend() const { return prevout.hash == 0 && scriptSig.IsZerocoinSpend(); }
    bool IsZerocoinPublicSpend() const { return scriptSig.IsZerocoinPublicSpend(); }

    friend bool operator==(const CTxIn& a, const CTxIn& b)
    {
        return a.prevout == b.prevout && a.scriptSig == b.scriptSig && a.nSequence == b.nSequence;
    }
    friend bool operator!=(const CTxIn& a, const CTxIn& b) { return !(a == b); }

    std::string ToString() const;

private:
    void SetZerocoinSpend(const unsigned char* pchSpend, size_t nLen, int nDenomination);
};

// A transaction output: a value and the script that locks it.
class CTxOut
{
public:
    CAmount nValue;
    CScript scriptPubKey;
    // Memory only: mixing rounds this output has been through; -10 until counted.
    int nRounds;

    CTxOut() { SetNull(); }
    CTxOut(const CAmount& nValueIn, CScript scriptPubKeyIn)
        : nValue(nValueIn), scriptPubKey(std::move(scriptPubKeyIn)), nRounds(-10) {}

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(nValue, scriptPubKey);
    }

    void SetNull()
    {
        nValue = -1;
        scriptPubKey.clear();
        nRounds = -10;
    }
    bool IsNull() const { return nValue == -1; }

    void SetEmpty()
    {
        nValue = 0;
        scriptPubKey.clear();
    }
    // The first output of a coin stake is empty.
    bool IsEmpty() const { return nValue == 0 && scriptPubKey.empty(); }

    bool IsZerocoinMint() const { return scriptPubKey.IsZerocoinMint(); }

    friend bool operator==(const CTxOut& a, const CTxOut& b)
    {
        return a.nValue == b.nValue && a.scriptPubKey == b.scriptPubKey;
    }
    friend bool operator!=(const CTxOut& a, const CTxOut& b) { return !(a == b); }

    std::string ToString() const;
};

struct CMutableTransaction;

// A transaction with its cached id, the double SHA-256 of its serialization. It is not
// edited after construction (the id would no longer match): edit a CMutableTransaction
// and build a new CTransaction from it.
class CTransaction
{
    uint256 hash;

public:
    static const int32_t CURRENT_VERSION = 1;

    int32_t nVersion;
    std::vector<CTxIn> vin;
    std::vector<CTxOut> vout;
    uint32_t nLockTime;

    CTransaction();
    CTransaction(const CMutableTransaction& tx);

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(nVersion, vin, vout, nLockTime);
        if (ser_action.ForRead()) UpdateHash();
    }

    const uint256& GetHash() const { return hash; }
    void UpdateHash();

    // Sum of the output values; throws std::runtime_error on a negative value or when the
    // sum would wrap. No upper bound: the money range is the callers' check.
    CAmount GetValueOut() const;
    // Denomination times COIN over the zerocoin spend inputs; throws on wrapping.
    CAmount GetZerocoinSpent() const;
    int CountZerocoinMintOutputs() const;

    bool HasZerocoinSpendInputs() const;
    bool HasZerocoinPublicSpendInputs() const;
    bool HasZerocoinMintOutputs() const;

    bool IsCoinBase() const;
    bool IsCoinStake() const;

    // The size priority is measured against: nTxSize (or the serialized size when 0)
    // less a per-input allowance for the signature script.
    unsigned int GetModifiedSize(unsigned int nTxSize = 0) const;
    double ComputePriority(double dPriorityInputs, unsigned int nTxSize = 0) const;

    std::string ToString() const;
};

// The editable form of a transaction.
struct CMutableTransaction {
    int32_t nVersion;
    std::vector<CTxIn> vin;
    std::vector<CTxOut> vout;
    uint32_t nLockTime;

    CMutableTransaction();
    CMutableTransaction(const CTransaction& tx);

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(nVersion, vin, vout, nLockTime);
    }

    // Computed afresh on every call: the id the transaction will have.
    uint256 GetHash() const;
    std::string ToString() const;
};

#endif // ZELQUENT_PRIMITIVES_TRANSACTION_H
