#ifndef ZELQUENT_WALLET_WALLETCOINS_H
#define ZELQUENT_WALLET_WALLETCOINS_H

// What the walks over the whole wallet used to work out on every call, kept between
// calls: one record per owned output that no confirmed wallet transaction spends, in the
// walk's order (by txid, then index), with its value, ownership class and the depth class
// of its transaction, and the spendable and watch-only sums of the outputs whose answer
// cannot change until the chain reorganises or the wallet changes.
//
// A transaction is settled when it lies in a block of the active chain (its merkle branch
// verified), is final at any height and time, has every output value within the money
// range and, for a coinbase or coinstake, is mature: none of its answers then depends on
// the tip's height, the clock or the memory pool, and its depth is the tip's height less
// its block's, plus one. Every other transaction is live: the readers ask it what the
// walk asked it. An output of a settled transaction that only unconfirmed transactions
// spend is pending: whether it is spent is asked at each read. The records of settled and
// of live transactions are kept apart: a send changes a settled output's state where it
// stands, and adds and drops only records of live transactions, which are few.
//
// Kept current by notes, not by walks: the wallet's map tells which transactions entered,
// changed or left it; the key store's counters tell an ownership change (a key the wallet
// generated owns nothing it holds, and is left out); the tip seen last
// tells a reorganisation (when it has left the active chain) and a new block (after which
// the live transactions are looked at again, as they may have settled). A note is taken
// up by the next read; a change too large, or one to ownership or the chain's history,
// rebuilds the whole from a walk.
//
// Beside them, for coin selection, the settled records by value; and the amounts that
// the balances of "*" and of the accounts add up (walletamounts.h), which the notes taken
// up here keep current.
//
// The object belongs to one wallet and is read and changed under its cs_wallet and
// cs_main.

#include "amount.h"
#include "uint256.h"
#include "wallet/ismine.h"
#include "wallet/walletamounts.h"
#include "wallet/wallettx.h"
#include "wallet/wallettxmap.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

class CWallet;
class CWalletTx;

class CWalletCoins : public CWalletTxMapObserver
{
public:
    enum Class : uint8_t { SETTLED, LIVE };
    enum State : uint8_t { UNSPENT, PENDING };

    /** One owned output no confirmed wallet transaction spends. */
    struct Record {
        /** The txid's most significant 64 bits: the order's first key. */
        uint64_t nKey;
        const CWalletTx* tx;
        CAmount nValue;
        /** The height of the transaction's block (settled), else -1. */
        int32_t nHeight;
        uint32_t n;
        uint8_t nMine;
        uint8_t nState;
        uint8_t nClass;
        /** 1 or 0: whether the transaction spends the wallet's outputs; -1 not known. */
        int8_t nFromMe;
        bool fZerocoinMint;
    };

    /** A live transaction with its id, which the kept lists are searched by: an erased
     *  transaction's entry stays until the next read, and must not be read through. */
    struct LiveTx {
        uint256 hash;
        const CWalletTx* tx;
    };

    /** The sums of the unspent outputs of settled transactions, by ownership class. */
    struct SettledSums {
        CAmount nSpendable = 0;
        CAmount nWatchOnly = 0;
        /** A sum left the money range: a balance that adds it fails as the walk did. */
        bool fSpendableOutOfRange = false;
        bool fWatchOnlyOutOfRange = false;
    };

    CWalletCoins() = default;
    CWalletCoins(const CWalletCoins&) = delete;
    CWalletCoins& operator=(const CWalletCoins&) = delete;

    /** Takes up the notes since the last read (or rebuilds); then the readers below are
     *  current. The caller holds cs_main and the wallet's cs_wallet. */
    void Update(const CWallet& wallet);

    /** Calls fn with every record, in the walk's order. */
    template <typename Fn>
    void ForEachRecord(Fn fn) const
    {
        size_t nSettled = 0;
        size_t nLive = 0;
        while (nSettled < vSettled.size() || nLive < vLiveRecords.size()) {
            if (nLive == vLiveRecords.size() ||
                (nSettled < vSettled.size() && Before(vSettled[nSettled], vLiveRecords[nLive])))
                fn(vSettled[nSettled++]);
            else
                fn(vLiveRecords[nLive++]);
        }
    }
    size_t RecordCount() const { return vSettled.size() + vLiveRecords.size(); }

    /** A settled record's place in the order of values. */
    struct ValueEntry {
        CAmount nValue;
        uint32_t nPos;
    };
    /** The positions in Settled() by value, then position, in two parts: the records
     *  nDepth deep (at the tip's height given) or of transactions spending the wallet's
     *  outputs, and the others. Where coin selection finds the outputs near its target
     *  without reading the rest. Sorted whole at the first read after a rebuild of the
     *  settled records or a change of a record's debit, and at a read of another depth or
     *  at a lower tip; a merge of the settled records and blocks on the tip move its
     *  entries, in their order, and a change in place keeps it (a record keeps its value
     *  and its place). */
    struct ValueIndex {
        std::vector<ValueEntry> vDeep;
        std::vector<ValueEntry> vShallow;
    };
    const ValueIndex& ByValue(int nTipHeight, int nDepth) const;
    /** How many settled records do not know whether their transaction spends the
     *  wallet's outputs. */
    size_t UnknownFromMe() const { return nUnknownFromMe; }
    /** The records of settled transactions, by txid. */
    const std::vector<Record>& Settled() const { return vSettled; }
    /** The positions in Settled() of its pending outputs. */
    const std::vector<size_t>& Pending() const { return vPending; }
    /** The records of live transactions, by txid. */
    const std::vector<Record>& LiveRecords() const { return vLiveRecords; }
    /** The live transactions, by txid. */
    const std::vector<LiveTx>& Live() const { return vLive; }
    /** The entry of Live() of that id, or null. */
    const LiveTx* FindLive(const uint256& hash) const;
    const SettledSums& Sums() const { return sums; }
    /** The balances of received and sent amounts, kept of the settled transactions (read
     *  after Update, which passes it its notes). A read works out what its notes changed. */
    CWalletAmounts& Amounts() { return amounts; }

    /** Whether a comes before b in the walk's order: the key first, the ids (read through
     *  the transactions) only where the keys tie, then the index. */
    static bool Before(const Record& a, const Record& b)
    {
        if (a.nKey != b.nKey)
            return a.nKey < b.nKey;
        if (a.tx != b.tx)
            return a.tx->GetHash() < b.tx->GetHash();
        return a.n < b.n;
    }

    /** The transaction of hash changed (its content, block or caches). */
    void Changed(const uint256& hash);
    /** Everything must be worked out again (the caches of every transaction were cleared). */
    void Invalidate() { fRebuild = true; }

    // CWalletTxMapObserver
    void Inserted(const uint256& hash) override { Changed(hash); }
    void Erasing(const CWalletTx& wtx) override;
    void Cleared() override { fRebuild = true; }

    /** The order's key of a txid. */
    static uint64_t KeyOf(const uint256& hash);

private:
    void Rebuild(const CWallet& wallet);
    /** Appends the records of wtx to vSettledOut or (live) vLiveOut, and wtx itself to
     *  vLiveTxOut when live. */
    void Build(const CWallet& wallet, const CWalletTx& wtx, std::vector<Record>& vSettledOut,
               std::vector<Record>& vLiveOut, std::vector<LiveTx>& vLiveTxOut) const;
    /** vRecords without the records of erased transactions and of those in setBuild, with
     *  vAdded (the records of setBuild's transactions, in order) in their places; where
     *  given, the new place of each old record (NO_PLACE: left) and of each added one. */
    std::vector<Record> Merged(const std::vector<Record>& vRecords, const std::set<uint256>& setBuild,
                               const std::vector<Record>& vAdded, std::vector<uint32_t>* pvNewPlaces = nullptr,
                               std::vector<uint32_t>* pvAddedPlaces = nullptr) const;
    /** The index by value after a merge of the settled records, from the new places. */
    void MoveIndex(const std::vector<uint32_t>& vNewPlaces, const std::vector<uint32_t>& vAddedPlaces);
    /** Whether a record is in the index's deep part at that tip and depth. */
    static bool InDeepPart(const Record& record, int nTipHeight, int nDepth)
    {
        return nTipHeight - record.nHeight + 1 >= nDepth || record.nFromMe == 1;
    }
    static constexpr uint32_t NO_PLACE = 0xFFFFFFFFU;
    /** Puts the settled records of setBuild's transactions in the places of their old ones
     *  where each transaction keeps the same outputs, the sums and vPending adjusted; false
     *  (nothing changed) where one does not. */
    bool ReplaceSettledInPlace(const std::set<uint256>& setBuild, const std::vector<Record>& vAdded);
    /** Adds (nSign 1) or takes out (-1) what the settled record at position i counts for. */
    void Count(const Record& record, size_t i, int nSign);
    /** Works out vPending and the settled sums from vSettled. */
    void Summarise();
    /** More notes than this: one walk is cheaper than taking them up one by one. */
    size_t MaxNotes() const;

    std::vector<Record> vSettled;
    std::vector<Record> vLiveRecords;
    std::vector<size_t> vPending;
    std::vector<LiveTx> vLive;
    SettledSums sums;
    CWalletAmounts amounts;
    size_t nUnknownFromMe = 0;
    mutable ValueIndex byValue;
    mutable bool fByValueStale = true;
    mutable int nByValueTip = -1;
    mutable int nByValueDepth = 0;

    bool fRebuild = true;
    /** Changed transactions by id, and the addresses of those that left the map with the
     *  ids of the transactions their inputs spend from. */
    std::set<uint256> setChanged;
    std::set<const CWalletTx*> setErased;
    /** An erased transaction was not live when erased: its records may be settled ones. */
    bool fErasedSettled = false;

    uint64_t nOwnershipChanges = 0;
    uint64_t nOwnershipAdditions = 0;
    /** The tip seen last: its height and hash (not its index entry, which an unload frees). */
    int nTipHeight = -1;
    uint256 hashTip;

};

#endif // ZELQUENT_WALLET_WALLETCOINS_H
