#ifndef ZELQUENT_TEST_UTIL_WALLETSETUP_H
#define ZELQUENT_TEST_UTIL_WALLETSETUP_H

// Header-only: the ground of the wallet command tests. A wallet on its own file in the
// test's data directory, published through the wallet seam as start-up publishes it, the
// before-command hook of start-up connected and a timer factory that runs timers by hand.

#include "init.h"
#include "rpc/server.h"
#include "rpc/timer.h"
#include "test/util/rpcsetup.h"
#include "test/util/seams.h"
#include "test/util/walletdbsetup.h"
#include "wallet/wallet.h"
#include "wallet/walletrelock.h"
#include "wallet/walletseam.h"
#include "wallet/walletsettings.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

/** The wallet commands' process-wide state as the process starts it: no unlock deadline
 *  or relock, the settings at their defaults, no wallet published. */
inline void ResetWalletCommandState()
{
    walletSeam.Publish(nullptr);
    walletSeam.SetEnabled(false);
    ResetWalletUnlockState();
    ResetWalletSettings();
}

/** Timers that fire only when a test runs them, by name. */
class ManualRPCTimers : public RPCTimerInterface
{
public:
    struct Timer : public RPCTimerBase {
        Timer(ManualRPCTimers& ownerIn, std::function<void()>& funcIn, int64_t nMillisIn)
            : owner(ownerIn), func(funcIn), nMillis(nMillisIn)
        {
            owner.setAlive.insert(this);
        }
        ~Timer() override { owner.setAlive.erase(this); }
        ManualRPCTimers& owner;
        std::function<void()> func;
        int64_t nMillis;
    };

    const char* Name() override { return "manual"; }
    RPCTimerBase* NewTimer(std::function<void()>& func, int64_t nMillis) override
    {
        Timer* ptimer = new Timer(*this, func, nMillis);
        pLast = ptimer;
        return ptimer;
    }

    /** Fires the timer made last (if it is still scheduled) and gives its delay. */
    int64_t FireLast()
    {
        if (pLast == nullptr || setAlive.count(pLast) == 0)
            return -1;
        Timer* ptimer = pLast;
        pLast = nullptr;
        ptimer->func();
        return ptimer->nMillis;
    }

    bool AnyScheduledSince(const Timer* pBefore) const { return pLast != nullptr && pLast != pBefore; }

    Timer* pLast = nullptr;
    std::set<Timer*> setAlive;
};

class WalletRPCTestingSetup : public WalletDbTestingSetup
{
protected:
    WalletRPCTestingSetup()
    {
        AddRPCStateResets();
        AddProcessStateReset(&ResetWalletCommandState);
    }

    void SetUp() override
    {
        WalletDbTestingSetup::SetUp();
        CWalletDB("wallet.dat", "cr+");
        wallet.reset(new CWallet("wallet.dat"));
        // As start-up gives a new wallet its default key: a key store without keys
        // cannot be unlocked.
        wallet->GenerateNewKey();
        walletSeam.SetEnabled(true);
        walletSeam.Publish(wallet.get());
        installWallet.reset(new ScopedSeam<CWalletInterface>(SetWalletInterface, walletSeam));
        preCommand = OnRPCPreCommand(HandleRPCPreCommand);
        SetRPCTimerFactory(&timers);
    }

    void TearDown() override
    {
        SetRPCTimerFactory(nullptr);
        DeleteAllRPCTimers();
        preCommand.disconnect();
        installWallet.reset();
        walletSeam.Publish(nullptr);
        wallet.reset();
        WalletDbTestingSetup::TearDown();
    }

    /** A small key pool keeps encryption quick. */
    std::vector<std::string> ExtraArgs() const override { return {"-keypool=3"}; }

    std::unique_ptr<CWallet> wallet;
    ManualRPCTimers timers;

private:
    std::unique_ptr<ScopedSeam<CWalletInterface>> installWallet;
    boost::signals2::connection preCommand;
};

#endif // ZELQUENT_TEST_UTIL_WALLETSETUP_H
