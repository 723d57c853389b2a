#ifndef ZELQUENT_WALLET_WALLETTXMAP_H
#define ZELQUENT_WALLET_WALLETTXMAP_H

// The wallet's transactions by id: a map, with the address of each of its entries also
// in a vector in the map's order. The walks over the whole wallet (balances, the coins
// available) read the vector and ask the memory for the entries a few places ahead while
// they work on one, where stepping through the tree waits for each node in turn. Every
// change of the map goes through this class, so the vector and the list of entries
// inserted since the last walk together list exactly the map's entries: an insertion
// only appends to that list, and the next walk or erasure moves the vector once for all
// of them (a rescan inserts many, in the order of blocks and not of ids: moving it for
// each would cost the square of the wallet's size). An erasure moves the addresses after
// it. An observer hears of every insertion and erasure.

#include "uint256.h"
#include "wallet/wallettx.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

/** Told of the map's insertions and erasures, under the lock that guards the map. */
class CWalletTxMapObserver
{
public:
    virtual ~CWalletTxMapObserver() = default;
    virtual void Inserted(const uint256& hash) = 0;
    /** The entry is still in the map. */
    virtual void Erasing(const CWalletTx& wtx) = 0;
    virtual void Cleared() = 0;
};

class CWalletTxMap
{
public:
    typedef std::map<uint256, CWalletTx> Map;
    typedef Map::value_type value_type;
    typedef Map::iterator iterator;
    typedef Map::const_iterator const_iterator;
    typedef Map::size_type size_type;
    typedef Map::node_type node_type;

    CWalletTxMap() = default;
    // A copy's vector would point into the original.
    CWalletTxMap(const CWalletTxMap&) = delete;
    CWalletTxMap& operator=(const CWalletTxMap&) = delete;

    iterator begin() { return mapTx.begin(); }
    iterator end() { return mapTx.end(); }
    const_iterator begin() const { return mapTx.begin(); }
    const_iterator end() const { return mapTx.end(); }
    iterator find(const uint256& hash) { return mapTx.find(hash); }
    const_iterator find(const uint256& hash) const { return mapTx.find(hash); }
    size_type count(const uint256& hash) const { return mapTx.count(hash); }
    size_type size() const { return mapTx.size(); }
    bool empty() const { return mapTx.empty(); }

    /** The transaction of hash, an empty one inserted when there is none. */
    CWalletTx& operator[](const uint256& hash) { return try_emplace(hash).first->second; }

    template <typename... Args>
    std::pair<iterator, bool> try_emplace(const uint256& hash, Args&&... args)
    {
        const std::pair<iterator, bool> ret = mapTx.try_emplace(hash, std::forward<Args>(args)...);
        if (ret.second) {
            Listed(ret.first);
            if (pobserver != nullptr)
                pobserver->Inserted(hash);
        }
        return ret;
    }

    /** As Map::insert of a node, with the place to look first: nh keeps the node when its
     *  id is in the map already. */
    iterator insert(const_iterator hint, node_type&& nh)
    {
        const size_type nBefore = mapTx.size();
        const iterator it = mapTx.insert(hint, std::move(nh));
        if (mapTx.size() != nBefore) {
            Listed(it);
            if (pobserver != nullptr)
                pobserver->Inserted(it->first);
        }
        return it;
    }

    iterator erase(const_iterator it);
    void clear();
    /** The observer (not owned; null: none) of the changes from now on. */
    void SetObserver(CWalletTxMapObserver* pobserverIn) { pobserver = pobserverIn; }

    /**
     * Calls fn with every entry, in the map's order (by id); fn must not change the map.
     * The memory is asked for the bytes the walks read of an entry FIELDS_AHEAD places
     * ahead of fn: its id and the wallet transaction up to the fields that lead it (see
     * CWalletTx). askPointees is called with the entry POINTEES_AHEAD places ahead, whose
     * own bytes have arrived by then, to ask for what fn will read through its fields.
     */
    template <typename Fn, typename AskPointees>
    void Walk(Fn fn, AskPointees askPointees) const
    {
        MergeInserted();
        const std::size_t nEntries = vEntries.size();
        for (std::size_t i = 0; i < nEntries; i++) {
            if (i + FIELDS_AHEAD < nEntries) {
                const value_type& ahead = *vEntries[i + FIELDS_AHEAD];
                AskFor(&ahead, &ahead.second.mapValue);
            }
            if (i + POINTEES_AHEAD < nEntries)
                askPointees(*vEntries[i + POINTEES_AHEAD]);
            fn(*vEntries[i]);
        }
    }
    template <typename Fn>
    void Walk(Fn fn) const
    {
        Walk(fn, [](const value_type&) {});
    }

    /** Asks the memory for every line that holds a byte of [pBegin, pEnd). */
    static void AskFor(const void* pBegin, const void* pEnd)
    {
        const std::uintptr_t nEnd = reinterpret_cast<std::uintptr_t>(pEnd);
        for (std::uintptr_t nLine = reinterpret_cast<std::uintptr_t>(pBegin) & ~(LINE_BYTES - 1); nLine < nEnd;
             nLine += LINE_BYTES)
            __builtin_prefetch(reinterpret_cast<const void*>(nLine));
    }

    /** Far enough ahead to hide a load from memory behind the work on the entries between
     *  (the best of 4, 8 and 12 on the spend benchmark). */
    static constexpr std::size_t FIELDS_AHEAD = 12;
    static constexpr std::size_t POINTEES_AHEAD = 6;
    static constexpr std::uintptr_t LINE_BYTES = 64;

private:
    /** Notes a new entry's address for the next merge. */
    void Listed(const_iterator it) { vInserted.push_back(&*it); }
    /** Sorts vInserted into vEntries. Const for the walks: the caller holds the lock that
     *  guards the map, as for any change of it. */
    void MergeInserted() const;
    /** The position of hash's entry in vEntries, or of the first after it. */
    std::size_t Position(const uint256& hash) const;

    Map mapTx;
    /** &*it for every it of mapTx but those of vInserted, in the same order. */
    mutable std::vector<const value_type*> vEntries;
    /** &*it for every it inserted since the last merge, in the order of insertion. */
    mutable std::vector<const value_type*> vInserted;
    CWalletTxMapObserver* pobserver = nullptr;
};

#endif // ZELQUENT_WALLET_WALLETTXMAP_H
