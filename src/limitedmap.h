// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#ifndef ZELQUENT_LIMITEDMAP_H
#define ZELQUENT_LIMITEDMAP_H

#include <cstdio>
#include <cstdlib>
#include <map>

/** An ordered map that stays below a maximum size: when an insert would fill it, the
 *  entry with the smallest value (the earliest filed among equal values) is dropped.
 *  An index ordered by value finds that entry without a scan. Takes no lock. */
template <typename K, typename V>
class limitedmap
{
public:
    typedef K key_type;
    typedef V mapped_type;
    typedef std::pair<const key_type, mapped_type> value_type;
    typedef typename std::map<K, V>::const_iterator const_iterator;
    typedef typename std::map<K, V>::size_type size_type;

protected:
    std::map<K, V> map;
    typedef typename std::map<K, V>::iterator iterator;
    // std::multimap files a new item after every item with an equal key, which gives
    // the eviction order among equal values.
    std::multimap<V, iterator> rmap;
    typedef typename std::multimap<V, iterator>::iterator rmap_iterator;
    size_type nMaxSize;

public:
    /** nMaxSizeIn 0 means no limit. */
    explicit limitedmap(size_type nMaxSizeIn = 0) : nMaxSize(nMaxSizeIn) {}

    const_iterator begin() const { return map.begin(); }
    const_iterator end() const { return map.end(); }
    size_type size() const { return map.size(); }
    bool empty() const { return map.empty(); }
    size_type count(const key_type& k) const { return map.count(k); }
    const_iterator find(const key_type& k) const { return map.find(k); }
    size_type max_size() const { return nMaxSize; }

    /** Adds the entry unless the key is present (its value is then kept). */
    void insert(const key_type& k, const mapped_type& v)
    {
        std::pair<iterator, bool> ret = map.insert(value_type(k, v));
        if (!ret.second) return;
        // Evict before filing the new item, so the new entry itself is never the victim.
        // With a maximum of 1 the index is still empty at the first insert; ">=" then
        // keeps later inserts bounded (for larger maxima it is the same as "==").
        if (nMaxSize != 0 && map.size() >= nMaxSize && !rmap.empty()) {
            rmap_iterator itFirst = rmap.begin();
            map.erase(itFirst->second);
            rmap.erase(itFirst);
        }
        rmap.insert(std::make_pair(v, ret.first));
    }

    void clear()
    {
        map.clear();
        rmap.clear();
    }

    void erase(const key_type& k)
    {
        iterator itTarget = map.find(k);
        if (itTarget == map.end()) return;
        rmap.erase(FindIndexItem(itTarget));
        map.erase(itTarget);
    }

    /** Gives an entry found by find() a new value; it moves behind the items of equal value. */
    void set_value(const_iterator itIn, const mapped_type& v)
    {
        if (itIn == map.end()) Die("limitedmap: set_value on the end");
        // The map is ours, so a const_iterator into it may become a mutable one.
        iterator itTarget = map.erase(itIn, itIn);
        rmap.erase(FindIndexItem(itTarget));
        itTarget->second = v;
        rmap.insert(std::make_pair(v, itTarget));
    }

private:
    // A broken invariant stops the program (also under NDEBUG) rather than corrupt the trees.
    [[noreturn]] static void Die(const char* pszWhat)
    {
        std::fputs(pszWhat, stderr);
        std::fputc('\n', stderr);
        std::abort();
    }

    // The item of an entry sits among the items that share its value.
    rmap_iterator FindIndexItem(iterator itTarget)
    {
        std::pair<rmap_iterator, rmap_iterator> range = rmap.equal_range(itTarget->second);
        for (rmap_iterator it = range.first; it != range.second; ++it) {
            if (it->second == itTarget) return it;
        }
        Die("limitedmap: value index out of step with the entries");
    }
};

#endif // ZELQUENT_LIMITEDMAP_H
