#ifndef ZELQUENT_MASTERNODE_SEENMAP_H
#define ZELQUENT_MASTERNODE_SEENMAP_H

// A peer-fed record of objects by hash with the local time each was received. It holds at
// most a fixed number: a new object past the cap pushes out the one received longest ago.
// Pruning goes by the receive time too, never by a time the sender chose, so an object
// dated in the future neither escapes pruning nor outlives its neighbours. Not locked:
// its owner guards it.

#include "uint256.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

template <typename T>
class CSeenMap
{
public:
    explicit CSeenMap(size_t nMaxIn) : nMax(nMaxIn) {}

    /** Stores the object unless the hash is held (then nothing changes); false then. */
    bool Insert(const uint256& hash, const T& value, int64_t nReceived)
    {
        if (mapSeen.count(hash))
            return false;
        while (!setByTime.empty() && mapSeen.size() >= nMax)
            Erase(setByTime.begin()->second);
        mapSeen.emplace(hash, Item{value, nReceived});
        setByTime.emplace(nReceived, hash);
        return true;
    }

    bool Has(const uint256& hash) const { return mapSeen.count(hash) != 0; }

    /** The held object, or null; valid until the map next changes. */
    const T* Get(const uint256& hash) const
    {
        auto it = mapSeen.find(hash);
        return it == mapSeen.end() ? nullptr : &it->second.value;
    }
    T* Get(const uint256& hash)
    {
        auto it = mapSeen.find(hash);
        return it == mapSeen.end() ? nullptr : &it->second.value;
    }

    void Erase(const uint256& hash)
    {
        auto it = mapSeen.find(hash);
        if (it == mapSeen.end())
            return;
        setByTime.erase(std::make_pair(it->second.nReceived, hash));
        mapSeen.erase(it);
    }

    /** Erases every object received before nTime; calls fn(hash, value) for each first. */
    template <typename F>
    void EraseReceivedBefore(int64_t nTime, F fn)
    {
        while (!setByTime.empty() && setByTime.begin()->first < nTime) {
            const uint256 hash = setByTime.begin()->second;
            fn(hash, mapSeen.at(hash).value);
            Erase(hash);
        }
    }

    /** Erases every object for which pred(value) holds; calls fn(hash, value) for each first. */
    template <typename P, typename F>
    void EraseIf(P pred, F fn)
    {
        for (auto it = mapSeen.begin(); it != mapSeen.end();) {
            auto next = std::next(it);
            if (pred(it->second.value)) {
                fn(it->first, it->second.value);
                Erase(it->first);
            }
            it = next;
        }
    }

    template <typename F>
    void ForEach(F fn) const
    {
        for (const auto& item : mapSeen)
            fn(item.first, item.second.value);
    }

    size_t size() const { return mapSeen.size(); }
    void Clear()
    {
        mapSeen.clear();
        setByTime.clear();
    }

private:
    struct Item {
        T value;
        int64_t nReceived;
    };
    size_t nMax;
    std::map<uint256, Item> mapSeen;
    std::set<std::pair<int64_t, uint256>> setByTime;
};

#endif // ZELQUENT_MASTERNODE_SEENMAP_H
