#ifndef ZELQUENT_SATURATINGMATH_H
#define ZELQUENT_SATURATINGMATH_H

#include <cfloat>
#include <cstdint>
#include <limits>

/** a + b, or DBL_MAX where the sum would reach it (priorities are never negative). */
inline double SaturatingAdd(double a, double b)
{
    return b < DBL_MAX - a ? a + b : DBL_MAX;
}

/** a * b, or DBL_MAX where the product would reach it. */
inline double SaturatingMultiply(double a, double b)
{
    return b < DBL_MAX / a ? a * b : DBL_MAX;
}

/** a + b, held at the int64 range's ends instead of wrapping (times from options or peers). */
inline int64_t SaturatingAddInt64(int64_t a, int64_t b)
{
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b)
        return std::numeric_limits<int64_t>::max();
    if (b < 0 && a < std::numeric_limits<int64_t>::min() - b)
        return std::numeric_limits<int64_t>::min();
    return a + b;
}

#endif // ZELQUENT_SATURATINGMATH_H
