#ifndef ZELQUENT_MEDIANFILTER_H
#define ZELQUENT_MEDIANFILTER_H

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

/**
 * The median of the last nSize values put in (int64). The mean of the two middle values
 * of an even count is truncated toward zero and computed without overflow, whatever the
 * values.
 */
class CMedianFilter
{
public:
    CMedianFilter(unsigned int nSizeIn, int64_t nInitial) : nSize(nSizeIn)
    {
        vValues.reserve(nSize);
        vValues.push_back(nInitial);
        vSorted = vValues;
    }

    /** Appends the value, dropping the oldest when nSize are held. */
    void input(int64_t nValue)
    {
        if (vValues.size() == nSize)
            vValues.erase(vValues.begin());
        vValues.push_back(nValue);
        vSorted = vValues;
        std::sort(vSorted.begin(), vSorted.end());
    }

    int64_t median() const
    {
        const size_t nCount = vSorted.size();
        assert(nCount > 0);
        if (nCount % 2 == 1)
            return vSorted[nCount / 2];
        return MeanTowardZero(vSorted[nCount / 2 - 1], vSorted[nCount / 2]);
    }

    int size() const { return static_cast<int>(vValues.size()); }
    std::vector<int64_t> sorted() const { return vSorted; }

    /** (a + b) / 2 truncated toward zero, as if in unbounded integers. */
    static int64_t MeanTowardZero(int64_t a, int64_t b)
    {
        // Halves first (each truncated toward zero), then the pair of dropped halves.
        const int64_t nHalves = a / 2 + b / 2;
        const int64_t nRest = a % 2 + b % 2; // -2..2
        // The true sum is 2 * nHalves + nRest; divide it by 2 toward zero.
        if (nRest == 2 || nRest == -2)
            return nHalves + nRest / 2;
        if (nRest == 0)
            return nHalves;
        // nRest is +-1: the sum is odd and its half lies between nHalves and nHalves +- 1.
        if (nHalves > 0 && nRest < 0)
            return nHalves - 1;
        if (nHalves < 0 && nRest > 0)
            return nHalves + 1;
        return nHalves;
    }

private:
    std::vector<int64_t> vValues;
    std::vector<int64_t> vSorted;
    unsigned int nSize;
};

#endif // ZELQUENT_MEDIANFILTER_H
