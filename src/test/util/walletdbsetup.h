#ifndef ZELQUENT_TEST_UTIL_WALLETDBSETUP_H
#define ZELQUENT_TEST_UTIL_WALLETDBSETUP_H

// Header-only: the ground of the wallet storage tests. A new data directory (given as
// -datadir) and the curve contexts come from BasicTestingSetup; after each test the
// wallet layer's state is reset (ResetWalletState), so the next test opens the wallet
// database environment afresh in its own directory.

#include "test/util/setup.h"
#include "test/util/walletrecords.h"
#include "util.h"
#include "wallet/db.h"
#include "wallet/walletdb.h"
#include "wallet/walletflush.h"
#include "wallet/zerocoinseedinterface.h"

/** The wallet layer's process-wide state as the process starts it: the database
 *  environment shut down (every handle of the test is gone by then), no test hook, the
 *  idle wait at its default, the flush thread not yet run, no zerocoin wallet installed,
 *  the write and accounting-entry counts at zero. */
inline void ResetWalletState()
{
    if (walletDbEnv.IsOpen())
        walletDbEnv.Flush(true);
    SetDbTestHook(nullptr);
    walletDbEnv.SetIdleWaitLimitMillis(60 * 1000);
    ResetWalletFlushOnceForTests();
    SetZerocoinSeedInterface(nullptr);
    nWalletDBUpdated = 0;
    nAccountingEntryNumber = 0;
}

class WalletDbTestingSetup : public BasicTestingSetup
{
protected:
    WalletDbTestingSetup() { AddProcessStateReset(&ResetWalletState); }

    // Before the data directory goes: the environment keeps its files there.
    void TearDown() override
    {
        ResetWalletState();
        BasicTestingSetup::TearDown();
    }

    /** The network data directory, where the environment keeps its files. */
    static boost::filesystem::path DataDir() { return GetDataDirectory(); }
};

#endif // ZELQUENT_TEST_UTIL_WALLETDBSETUP_H
