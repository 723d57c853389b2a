#ifndef ZELQUENT_SATURATINGMATH_H
#define ZELQUENT_SATURATINGMATH_H

#include <cfloat>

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

#endif // ZELQUENT_SATURATINGMATH_H
