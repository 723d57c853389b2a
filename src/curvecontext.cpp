/*
 * Creates the shared secp256k1 context for its first user and destroys it after the last, with cs
 * guarding the count and both transitions.
 */
#include "curvecontext.h"

#include "allocators.h"
#include "random.h"

#include <cassert>

int CCurveContext::Acquire()
{
    LOCK(cs);
    if (nUsers == 0) {
        assert(ctx.load() == nullptr && "context absent before its first user");
        secp256k1_context* pNew = secp256k1_context_create(nFlags);
        assert(pNew != nullptr && "context created");
        if (fBlind) {
            // Blind the context's internal values against side channels.
            LockedByteVector vseed(32);
            GetRandBytes(vseed.data(), 32);
            const int ret = secp256k1_context_randomize(pNew, vseed.data());
            assert(ret);
        }
        // Published only once blinding is done; the release store pairs with the acquire load in
        // Get().
        ctx.store(pNew, std::memory_order_release);
    }
    return nUsers++;
}

void CCurveContext::Release()
{
    LOCK(cs);
    if (nUsers == 0)
        return;
    if (--nUsers == 0) {
        // The pointer is cleared before the context is destroyed, so a later Get() returns null.
        secp256k1_context* pOld = ctx.exchange(nullptr);
        assert(pOld != nullptr && "context present while it has users");
        secp256k1_context_destroy(pOld);
    }
}
