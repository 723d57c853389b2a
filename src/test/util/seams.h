#ifndef ZELQUENT_TEST_UTIL_SEAMS_H
#define ZELQUENT_TEST_UTIL_SEAMS_H

// Installing fakes in the seams of the subsystems not built yet (zelq_services) for a
// scope, and the reset that puts every one of those seams back to its default.

#include "alertstore.h"
#include "masternode/blockhooks.h"
#include "masternode/blockpayee.h"
#include "masternode/budgetpayments.h"
#include "masternode/instantlocks.h"
#include "masternode/lockrequests.h"
#include "masternode/masternodepayments.h"
#include "masternode/masternodesyncstate.h"
#include "masternode/mixingbroadcasts.h"
#include "masternode/spork.h"
#include "networkclock.h"
#include "peernetwork.h"
#include "peerstate.h"
#include "test/util/processstate.h"
#include "wallet/walletinterface.h"
#include "zzelq/accumulators.h"
#include "zzelq/stakespendchecks.h"
#include "zzelq/zerocoinblockstate.h"
#include "zzelq/zerocoinchain.h"
#include "zzelq/zerocoinchecks.h"
#include "zzelq/zerocoinstartup.h"

/** Every seam of zelq_services back to its default (the subsystem's initial state). A new
 *  seam joins here. */
inline void ResetSeams()
{
    SetAlertStore(nullptr);
    SetMasternodeBlockHooks(nullptr);
    SetBlockPayeeFiller(nullptr);
    SetBudgetPayments(nullptr);
    SetLockedOutpoints(nullptr);
    SetLockRequestService(nullptr);
    SetMasternodePaymentRules(nullptr);
    SetMasternodeSyncState(nullptr);
    SetMixingBroadcasts(nullptr);
    SetSporkSource(nullptr);
    SetPeerNetwork(nullptr);
    SetPeerStates(nullptr);
    SetNetworkTimeSource(nullptr);
    SetWalletInterface(nullptr);
    SetAccumulatorService(nullptr);
    SetStakeSpendChecks(nullptr);
    SetZerocoinBlockState(nullptr);
    SetZerocoinChainSource(nullptr);
    SetZerocoinChecks(nullptr);
    SetZerocoinStartup(nullptr);
}

template <typename T>
struct SeamImplementationOf {
    using type = T;
};

/**
 * Installs an implementation in a seam (through the seam's installer, SetPeerNetwork and
 * the like) for the life of this object, then puts back what was installed before it by
 * another ScopedSeam of the same interface, or the default. Scopes of one interface nest
 * (each interface has one seam); the implementation must outlive the scope. The seams go
 * back to their defaults between test cases too (ResetSeams), whatever a test left.
 *
 *     FakeSporkSource sporks;
 *     ScopedSeam<CSporkSource> installSporks{SetSporkSource, sporks};
 */
template <typename Interface>
class ScopedSeam
{
public:
    using Installer = void (*)(Interface*);

    ScopedSeam(Installer fnInstallIn, typename SeamImplementationOf<Interface>::type& impl)
        : fnInstall(fnInstallIn), pOuter(Innermost())
    {
        AddProcessStateReset(&ResetSeams);
        Innermost() = &impl;
        fnInstall(&impl);
    }

    ~ScopedSeam()
    {
        Innermost() = pOuter;
        fnInstall(pOuter);
    }

    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

private:
    // The implementation the innermost live scope of this interface installed.
    static Interface*& Innermost()
    {
        static Interface* p = nullptr;
        return p;
    }

    const Installer fnInstall;
    Interface* const pOuter;
};

#endif // ZELQUENT_TEST_UTIL_SEAMS_H
