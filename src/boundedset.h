#ifndef ZELQUENT_BOUNDEDSET_H
#define ZELQUENT_BOUNDEDSET_H

#include <cstddef>
#include <deque>
#include <set>
#include <utility>

/**
 * An ordered set that remembers the order of its insertions and holds at most a bound of
 * elements (0: no bound). A new element pushes out the oldest when the set is full; an
 * element already present changes nothing, not even its age. Takes no lock.
 */
template <typename T>
class CBoundedSet
{
public:
    typedef typename std::set<T>::const_iterator const_iterator;

    explicit CBoundedSet(size_t nMaxSizeIn = 0) : nMaxSize(nMaxSizeIn) {}

    const_iterator begin() const { return set.begin(); }
    const_iterator end() const { return set.end(); }
    size_t size() const { return set.size(); }
    bool empty() const { return set.empty(); }
    size_t count(const T& value) const { return set.count(value); }
    const_iterator find(const T& value) const { return set.find(value); }
    size_t max_size() const { return nMaxSize; }

    /** The element's place and whether it was new. */
    std::pair<const_iterator, bool> insert(const T& value)
    {
        std::pair<const_iterator, bool> ret = set.insert(value);
        if (!ret.second) return ret;
        if (nMaxSize != 0 && order.size() == nMaxSize) {
            set.erase(order.front());
            order.pop_front();
        }
        order.push_back(ret.first);
        return ret;
    }

    /** Forgets the element; linear in the size. */
    void erase(const T& value)
    {
        const const_iterator it = set.find(value);
        if (it == set.end())
            return;
        for (auto itOrder = order.begin(); itOrder != order.end(); ++itOrder) {
            if (*itOrder == it) {
                order.erase(itOrder);
                break;
            }
        }
        set.erase(it);
    }

    void clear()
    {
        set.clear();
        order.clear();
    }

    /** A non-zero bound drops the oldest elements until no more than it remain; 0 lifts it. */
    void max_size(size_t nMaxSizeIn)
    {
        if (nMaxSizeIn != 0) {
            while (order.size() > nMaxSizeIn) {
                set.erase(order.front());
                order.pop_front();
            }
        }
        nMaxSize = nMaxSizeIn;
    }

private:
    std::set<T> set;
    // Iterators into the set stay valid until their own element is erased.
    std::deque<const_iterator> order;
    size_t nMaxSize;
};

#endif // ZELQUENT_BOUNDEDSET_H
