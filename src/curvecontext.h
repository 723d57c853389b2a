#ifndef ZELQUENT_CURVECONTEXT_H
#define ZELQUENT_CURVECONTEXT_H

#include "sync.h"
#include "threadsafety.h"

#include <secp256k1.h>

#include <atomic>

/**
 * One process-wide libsecp256k1 context, held by a count of users: the first Acquire
 * creates it (blinded with fresh random bytes when fBlind), the last Release destroys
 * it. While it exists it is never written, so any thread may use Get() at once.
 *
 * The two instances are the signing context of key.cpp (one user, between
 * EllipticCurveStart and EllipticCurveStop) and the verification context of pubkey.cpp
 * (one user per CVerifyContextHandle). Owner of both: start-up acquires them and
 * shutdown releases them (tests: the curve-context environment), while no other thread
 * uses them. The constructor is constant, so the instances exist before main without
 * running any code.
 */
class CCurveContext
{
public:
    constexpr CCurveContext(unsigned int nFlagsIn, bool fBlindIn) : nFlags(nFlagsIn), fBlind(fBlindIn) {}
    CCurveContext(const CCurveContext&) = delete;
    CCurveContext& operator=(const CCurveContext&) = delete;

    /** Adds a user; returns the number of users before this one (0: the context is new). */
    int Acquire();
    /** Drops a user; the last one destroys the context. Without users it does nothing. */
    void Release();
    /** The context; null while it has no user. */
    const secp256k1_context* Get() const { return ctx.load(std::memory_order_acquire); }

private:
    const unsigned int nFlags;
    const bool fBlind;
    // Lock order: doc/lockorder.md.
    CMutex cs;
    int nUsers GUARDED_BY(cs) = 0;
    std::atomic<secp256k1_context*> ctx{nullptr};
};

#endif // ZELQUENT_CURVECONTEXT_H
