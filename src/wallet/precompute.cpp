#include "wallet/precompute.h"

#include "logging.h"
#include "stakeinput.h"
#include "threadname.h"
#include "utiltime.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"

#include <exception>
#include <list>
#include <memory>

#include <boost/thread/thread.hpp>

std::atomic<bool> fSpendCacheClearRequested{false};
std::atomic<bool> fReleaseSpendCacheLock{false};

void ResetPrecomputeFlags()
{
    fSpendCacheClearRequested = false;
    fReleaseSpendCacheLock = false;
}

void CWallet::PrecomputeSpends()
{
    LogFormatted("Precomputer started\n");
    SetThreadName("zelquent-precomputer");
    // Held for the thread's life: the store is created with its version record.
    CWalletDB walletdb("precomputes.dat", "cr+");
    while (true) {
        fSpendCacheClearRequested = false;
        // This loop never holds the spend cache's lock, so a request to let it go is
        // answered at once.
        fReleaseSpendCacheLock = false;
        std::list<std::unique_ptr<CStakeInput>> listInputs;
        SelectStakeCoins(listInputs, 0, true);
        SleepMillis(5000);
    }
}

void ThreadPrecomputeSpends(CWallet* pwallet)
{
    try {
        boost::this_thread::interruption_point();
        LogFormatted("ThreadPrecomputeSpends started\n");
        pwallet->PrecomputeSpends();
        boost::this_thread::interruption_point();
    } catch (const std::exception& e) {
        LogFormatted("ThreadPrecomputeSpends() exception: %s \n", e.what());
    } catch (...) {
        // Among them the interruption that ends the pause at shutdown.
        LogFormatted("ThreadPrecomputeSpends() error \n");
    }
    LogFormatted("ThreadPrecomputeSpends exiting,\n");
}
