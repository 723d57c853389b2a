#include "wallet/walletrelock.h"

#include "logging.h"
#include "rpc/timer.h"
#include "utiltime.h"
#include "wallet/wallet.h"
#include "wallet/walletseam.h"

#include <exception>
#include <string>

CCriticalSection cs_nWalletUnlockedUntil;
int64_t nWalletUnlockedUntil = 0;

namespace {

/**
 * Which relock is the live one: every scheduled unlock takes the next number, and a relock
 * (or its retry) of an older number does nothing. Guarded by cs_nWalletUnlockedUntil; the
 * tests between cases reset it.
 */
uint64_t nRelockGeneration GUARDED_BY(cs_nWalletUnlockedUntil) = 0;

void ScheduleRelockRun(const std::string& strName, uint64_t nGeneration, unsigned int nAttempt, int64_t nSeconds)
{
    RPCRunLater(strName, [nGeneration, nAttempt]() { RelockWallet(nGeneration, nAttempt); }, nSeconds);
}

} // namespace

int64_t WalletUnlockedUntil()
{
    LOCK(cs_nWalletUnlockedUntil);
    return nWalletUnlockedUntil;
}

void ScheduleWalletRelock(CWallet& wallet, int64_t nSeconds)
{
    uint64_t nGeneration;
    {
        LOCK(cs_nWalletUnlockedUntil);
        nGeneration = ++nRelockGeneration;
        nWalletUnlockedUntil = GetTimeOrMock() + nSeconds;
    }
    try {
        ScheduleRelockRun("lockwallet", nGeneration, 0, nSeconds);
    } catch (...) {
        LockWalletNow(wallet);
        throw;
    }
}

void RelockWallet(uint64_t nGeneration, unsigned int nAttempt)
{
    CWallet* pwallet = walletSeam.GetWallet();
    if (pwallet == nullptr)
        return;
    TRY_LOCK(pwallet->cs_wallet, lockWallet);
    if (!lockWallet) {
        {
            // A newer unlock has a relock of its own; a retry of this one could only replace
            // that one's retry (same name) and leave the wallet unlocked.
            LOCK(cs_nWalletUnlockedUntil);
            if (nGeneration != nRelockGeneration)
                return;
        }
        // A retry runs under a name of its own, never under the running timer's: replacing
        // the running timer would free it while it runs. Two names take turns, and the
        // names of consecutive unlocks differ, so an older unlock's retry scheduled just as
        // a newer unlock begins cannot replace the newer one's.
        static const char* const RETRY_NAMES[2][2] = {{"lockwallet-retry0", "lockwallet-retry1"},
                                                      {"lockwallet-retry2", "lockwallet-retry3"}};
        try {
            ScheduleRelockRun(RETRY_NAMES[nGeneration % 2][nAttempt % 2], nGeneration, nAttempt + 1, 1);
        } catch (const std::exception& e) {
            LogFormatted("%s: %s\n", "RelockWallet", e.what());
        }
        return;
    }
    LOCK(cs_nWalletUnlockedUntil);
    if (nGeneration != nRelockGeneration)
        return;
    pwallet->fWalletUnlockAnonymizeOnly = false;
    nWalletUnlockedUntil = 0;
    pwallet->Lock();
}

void LockWalletNow(CWallet& wallet)
{
    LOCK2(wallet.cs_wallet, cs_nWalletUnlockedUntil);
    wallet.fWalletUnlockAnonymizeOnly = false;
    nWalletUnlockedUntil = 0;
    wallet.Lock();
}

void ResetWalletUnlockState()
{
    LOCK(cs_nWalletUnlockedUntil);
    nWalletUnlockedUntil = 0;
    nRelockGeneration = 0;
}
