#ifndef ZELQUENT_MASTERNODE_CAPPEDMAP_H
#define ZELQUENT_MASTERNODE_CAPPEDMAP_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

/**
 * An ordered map that remembers the order in which its keys were inserted, so that its
 * owner can drop the oldest entry first when it reaches its bound. Eviction is the owner's
 * step (Oldest, then erase): an entry may take other state with it. Takes no lock.
 */
template <typename K, typename V>
class CCappedMap
{
    struct Entry {
        V value;
        uint64_t nSequence;
    };

public:
    explicit CCappedMap(size_t nMaxSizeIn) : nMaxSize(nMaxSizeIn) {}

    size_t size() const { return mapEntries.size(); }
    size_t max_size() const { return nMaxSize; }
    bool full() const { return mapEntries.size() >= nMaxSize; }
    bool count(const K& key) const { return mapEntries.count(key) != 0; }

    /** The value of the key, or null. */
    const V* find(const K& key) const
    {
        const auto it = mapEntries.find(key);
        return it == mapEntries.end() ? nullptr : &it->second.value;
    }
    V* find(const K& key)
    {
        const auto it = mapEntries.find(key);
        return it == mapEntries.end() ? nullptr : &it->second.value;
    }

    /** Adds the entry unless the key is present (the stored value then stays); true when
     *  it was added. The bound is the owner's to keep. */
    bool insert(const K& key, const V& value)
    {
        const auto ret = mapEntries.emplace(key, Entry{value, nNextSequence});
        if (!ret.second)
            return false;
        mapOrder.emplace(nNextSequence++, key);
        return true;
    }

    void erase(const K& key)
    {
        const auto it = mapEntries.find(key);
        if (it == mapEntries.end())
            return;
        mapOrder.erase(it->second.nSequence);
        mapEntries.erase(it);
    }

    /** The key inserted first of those present. */
    std::optional<K> Oldest() const
    {
        if (mapOrder.empty())
            return std::nullopt;
        return mapOrder.begin()->second;
    }

    void clear()
    {
        mapEntries.clear();
        mapOrder.clear();
    }

    /** Calls fn(key, value) for every entry in key order. */
    template <typename Fn>
    void ForEach(Fn fn) const
    {
        for (const auto& entry : mapEntries)
            fn(entry.first, entry.second.value);
    }

private:
    size_t nMaxSize;
    uint64_t nNextSequence = 0;
    std::map<K, Entry> mapEntries;
    std::map<uint64_t, K> mapOrder;
};

#endif // ZELQUENT_MASTERNODE_CAPPEDMAP_H
