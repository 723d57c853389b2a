#ifndef ZELQUENT_COINS_H
#define ZELQUENT_COINS_H

// The unspent outputs of the chain state, per transaction, and the stacked views through
// which every layer of it (database, error catcher, caches, memory pool) is reached.

#include <cassert>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "amount.h"
#include "compressor.h"
#include "primitives/transaction.h"
#include "random.h"
#include "serialize.h"
#include "uint256.h"
#include "undo.h"

// The outputs of one transaction that are not yet spent. A spent or unspendable output is
// the null output; null outputs at the end are never kept, so a fully spent record has
// an empty vout.
//
// Stored form (the value of a coins record):
//   VarInt  nVersion
//   VarInt  header code: bit 0 coinbase, bit 1 coinstake, bit 2 output 0 unspent,
//           bit 3 output 1 unspent; code / 16 = number of non-zero mask bytes, less one
//           when neither bit 2 nor bit 3 is set
//   mask    bytes up to the last non-zero one; byte b bit i: output 2 + 8b + i unspent
//   outputs the unspent ones in index order, compressed
//   VarInt  nHeight
class CCoins
{
public:
    bool fCoinBase;
    bool fCoinStake;
    std::vector<CTxOut> vout;
    int nHeight;
    int nVersion;

    CCoins() : fCoinBase(false), fCoinStake(false), vout(0), nHeight(0), nVersion(0) {}

    void FromTx(const CTransaction& tx, int nHeightIn);

    // Nulls the outputs that can never be spent (scripts starting with OP_RETURN).
    void ClearUnspendable();
    // Drops null outputs at the end; a record left with none releases its storage.
    void Cleanup();
    void Clear();

    void swap(CCoins& to)
    {
        std::swap(to.fCoinBase, fCoinBase);
        std::swap(to.fCoinStake, fCoinStake);
        to.vout.swap(vout);
        std::swap(to.nHeight, nHeight);
        std::swap(to.nVersion, nVersion);
    }

    // Fully spent records are equal whatever else they hold.
    friend bool operator==(const CCoins& a, const CCoins& b)
    {
        if (a.IsPruned() && b.IsPruned())
            return true;
        return a.fCoinBase == b.fCoinBase && a.fCoinStake == b.fCoinStake && a.nHeight == b.nHeight &&
               a.nVersion == b.nVersion && a.vout == b.vout;
    }
    friend bool operator!=(const CCoins& a, const CCoins& b) { return !(a == b); }

    bool IsCoinBase() const { return fCoinBase; }
    bool IsCoinStake() const { return fCoinStake; }

    // Adds the mask length (bytes up to the last non-zero one) and the number of non-zero
    // mask bytes to the two counters.
    void CalcMaskSize(unsigned int& nBytes, unsigned int& nNonzeroBytes) const;

    // Spends one output, leaving in undo what restoring it needs; false (nothing changed)
    // when the output does not exist or is already spent.
    bool Spend(const COutPoint& out, CTxInUndo& undo);
    bool Spend(uint32_t nPos);

    // Unspent and not a zerocoin mint (mints are never spent as plain outputs).
    bool IsAvailable(unsigned int nPos) const
    {
        return nPos < vout.size() && !vout[nPos].IsNull() && !vout[nPos].IsZerocoinMint();
    }

    bool IsPruned() const
    {
        for (const CTxOut& out : vout)
            if (!out.IsNull())
                return false;
        return true;
    }

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        unsigned int nMaskSize = 0, nMaskCode = 0;
        CalcMaskSize(nMaskSize, nMaskCode);
        const bool fFirst = vout.size() > 0 && !vout[0].IsNull();
        const bool fSecond = vout.size() > 1 && !vout[1].IsNull();
        // Fully spent records are erased, never written.
        assert(fFirst || fSecond || nMaskCode);
        const uint32_t nCode = 16 * (nMaskCode - (fFirst || fSecond ? 0 : 1)) + (fCoinBase ? 1 : 0) +
                               (fCoinStake ? 2 : 0) + (fFirst ? 4 : 0) + (fSecond ? 8 : 0);
        const int32_t nVer = nVersion;
        WriteVarInt(s, nVer);
        WriteVarInt(s, nCode);
        for (unsigned int b = 0; b < nMaskSize; b++) {
            unsigned char chAvail = 0;
            for (unsigned int i = 0; i < 8 && 2 + b * 8 + i < vout.size(); i++)
                if (!vout[2 + b * 8 + i].IsNull())
                    chAvail |= static_cast<unsigned char>(1 << i);
            ::Serialize(s, chAvail);
        }
        for (const CTxOut& out : vout)
            if (!out.IsNull())
                ::Serialize(s, CTxOutCompressor(const_cast<CTxOut&>(out)));
        const int32_t nHgt = nHeight;
        WriteVarInt(s, nHgt);
    }

    template <typename Stream>
    void Unserialize(Stream& s)
    {
        nVersion = ReadVarInt<int32_t>(s);
        const uint32_t nCode = ReadVarInt<uint32_t>(s);
        fCoinBase = (nCode & 1) != 0;
        fCoinStake = (nCode & 2) != 0;
        std::vector<bool> vAvail(2, false);
        vAvail[0] = (nCode & 4) != 0;
        vAvail[1] = (nCode & 8) != 0;
        uint32_t nMaskCode = (nCode / 16) + ((nCode & 12) != 0 ? 0 : 1);
        // Zero bytes before the last non-zero one do not count.
        while (nMaskCode > 0) {
            unsigned char chAvail = 0;
            ::Unserialize(s, chAvail);
            for (unsigned int p = 0; p < 8; p++)
                vAvail.push_back((chAvail & (1 << p)) != 0);
            if (chAvail != 0)
                nMaskCode--;
        }
        vout.assign(vAvail.size(), CTxOut());
        for (size_t i = 0; i < vAvail.size(); i++) {
            if (vAvail[i]) {
                CTxOutCompressor compressor(vout[i]);
                ::Unserialize(s, compressor);
            }
        }
        nHeight = ReadVarInt<int32_t>(s);
        Cleanup();
    }
};

// One entry of a coins cache.
struct CCoinsCacheEntry {
    CCoins coins;
    unsigned char flags;

    enum Flags {
        DIRTY = (1 << 0), // may differ from the view below
        FRESH = (1 << 1), // the view below has no unpruned version: a pruned entry may just be dropped
    };

    CCoinsCacheEntry() : coins(), flags(0) {}
};

// Each map draws its own salt, so peers cannot aim hash collisions at a cache.
class CCoinsKeyHasher : public SaltedUint256Hasher
{
public:
    CCoinsKeyHasher() : SaltedUint256Hasher(GetRandUint256()) {}
};

typedef std::unordered_map<uint256, CCoinsCacheEntry, CCoinsKeyHasher> CCoinsMap;

// Statistics over the whole coins database; filled by the database view only.
struct CCoinsStats {
    int nHeight = 0;
    uint256 hashBlock;
    uint64_t nTransactions = 0;
    uint64_t nTransactionOutputs = 0;
    uint64_t nSerializedSize = 0;
    uint256 hashSerialized;
    CAmount nTotalAmount = 0;
};

// The interface of every coins view; this base holds nothing.
class CCoinsView
{
public:
    // The record of txid; false when the view has none.
    virtual bool GetCoins(const uint256& txid, CCoins& coins) const;
    virtual bool HaveCoins(const uint256& txid) const;
    // The block up to which this view's contents are valid.
    virtual uint256 GetBestBlock() const;
    // Takes the changed entries of a child cache (emptying the map) and the child's best block.
    virtual bool BatchWrite(CCoinsMap& mapCoins, const uint256& hashBlock);
    virtual bool GetStats(CCoinsStats& stats) const;
    virtual ~CCoinsView() {}
};

// Forwards everything to another view, which it does not own.
class CCoinsViewBacked : public CCoinsView
{
protected:
    CCoinsView* base;

public:
    explicit CCoinsViewBacked(CCoinsView* viewIn) : base(viewIn) {}
    bool GetCoins(const uint256& txid, CCoins& coins) const override;
    bool HaveCoins(const uint256& txid) const override;
    uint256 GetBestBlock() const override;
    bool BatchWrite(CCoinsMap& mapCoins, const uint256& hashBlock) override;
    bool GetStats(CCoinsStats& stats) const override;
    void SetBackend(CCoinsView& viewIn) { base = &viewIn; }
};

class CCoinsViewCache;

// Scoped write access to one cache entry. While it lives no other modifier, batch write
// or destruction may touch the cache; when it ends the record is cleaned up, and a FRESH
// record that ended up fully spent leaves the cache without a trace below.
class CCoinsModifier
{
    CCoinsViewCache& cache;
    // A pointer to the element, not an iterator: reads through the cache while the
    // modifier lives may insert and rehash, which moves iterators but not elements.
    CCoinsMap::value_type* pEntry;

    CCoinsModifier(CCoinsViewCache& cacheIn, CCoinsMap::value_type* pEntryIn);

public:
    CCoinsModifier(const CCoinsModifier&) = delete;
    CCoinsModifier& operator=(const CCoinsModifier&) = delete;
    ~CCoinsModifier();

    CCoins* operator->() { return &pEntry->second.coins; }
    CCoins& operator*() { return pEntry->second.coins; }

    friend class CCoinsViewCache;
};

// Collects changes to the view below in memory and hands them down in one BatchWrite.
// Records move between layers by swapping, never by copying.
class CCoinsViewCache : public CCoinsViewBacked
{
protected:
    bool hasModifier;
    // Null until asked: the view below is consulted then.
    mutable uint256 hashBlock;
    mutable CCoinsMap cacheCoins;

    // The entry of txid, pulled from below when not cached; end() when nobody has one.
    CCoinsMap::iterator FetchCoins(const uint256& txid) const;

public:
    explicit CCoinsViewCache(CCoinsView* baseIn);
    ~CCoinsViewCache() override;

    CCoinsViewCache(const CCoinsViewCache&) = delete;
    CCoinsViewCache& operator=(const CCoinsViewCache&) = delete;

    bool GetCoins(const uint256& txid, CCoins& coins) const override;
    // False for a record without outputs, although AccessCoins finds it.
    bool HaveCoins(const uint256& txid) const override;
    uint256 GetBestBlock() const override;
    bool BatchWrite(CCoinsMap& mapCoins, const uint256& hashBlockIn) override;

    void SetBestBlock(const uint256& hashBlockIn) { hashBlock = hashBlockIn; }

    // The cached record, or null; the pointer lasts until the entry is modified or flushed.
    const CCoins* AccessCoins(const uint256& txid) const;
    // Every modify counts as a change (the entry becomes DIRTY).
    CCoinsModifier ModifyCoins(const uint256& txid);

    // Writes everything down and empties the cache whatever the result; the best block stays.
    bool Flush();
    unsigned int GetCacheSize() const { return static_cast<unsigned int>(cacheCoins.size()); }

    // The output an input spends; it must be available (callers have run HaveInputs).
    const CTxOut& GetOutputFor(const CTxIn& input) const;
    CAmount GetValueIn(const CTransaction& tx) const;
    bool HaveInputs(const CTransaction& tx) const;
    // Sum of value times age over the inputs, per modified byte. Every input's previous
    // record must be present; not for zerocoin spends.
    double GetPriority(const CTransaction& tx, int nHeight) const;

    friend class CCoinsModifier;
};

#endif // ZELQUENT_COINS_H
