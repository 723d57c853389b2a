#ifndef ZELQUENT_SEAM_H
#define ZELQUENT_SEAM_H

#include <atomic>

/**
 * The slot through which a subsystem that is not built yet is reached: it answers with
 * the installed implementation, or with the default (the subsystem's initial state, or
 * a refusal) while none is installed. Installing takes no ownership and is meant for
 * start-up and tests, before other threads use the slot; null restores the default. The
 * tests between cases restore every default (ResetSeams, test/util/seams.h, which a new
 * seam joins); tests install fakes through ScopedSeam there.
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
