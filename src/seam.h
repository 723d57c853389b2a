#ifndef ZELQUENT_SEAM_H
#define ZELQUENT_SEAM_H

#include <atomic>

/**
 * The slot through which a lower layer calls up into a higher one: validation into the
 * masternode payment rules, block processing into message handling's peer records, the
 * RPC layer into the daemon's command table, and so on. The lower layer declares the
 * interface and the slot; the higher layer implements it, and start-up installs it
 * (InstallSeams, src/initseams.cpp). The slot answers with the installed implementation,
 * or with its default while none is installed: the state the higher layer starts in, or
 * a refusal. Installing takes no ownership and is meant for start-up and tests, before
 * other threads use the slot; null restores the default. The tests between cases restore
 * every default (ResetSeams, test/util/seams.h, which a new seam joins); tests install
 * fakes through ScopedSeam there.
 */
template <typename Interface>
class CSeamSlot
{
public:
    explicit constexpr CSeamSlot(Interface& defaultIn) : defaultImpl(defaultIn), pInstalled(nullptr) {}

    Interface& Get() const
    {
        Interface* p = pInstalled.load();
        return p != nullptr ? *p : defaultImpl;
    }
    void Set(Interface* p) { pInstalled = p; }

private:
    Interface& defaultImpl;
    std::atomic<Interface*> pInstalled;
};

#endif // ZELQUENT_SEAM_H
