#ifndef ZELQUENT_BENCH_CURVE_CONTEXTS_H
#define ZELQUENT_BENCH_CURVE_CONTEXTS_H

#include "key.h"
#include "pubkey.h"

// The daemon starts the signing context and holds one verification handle for its whole
// run; the benchmarks do the same, once for the whole binary, on first use.
inline void EnsureCurveContexts()
{
    static const bool fStarted = [] {
        EllipticCurveStart();
        static CVerifyContextHandle handle;
        return true;
    }();
    (void)fStarted;
}

#endif // ZELQUENT_BENCH_CURVE_CONTEXTS_H
