#ifndef ZELQUENT_TEST_UTIL_WALLETDBSETUP_H
#define ZELQUENT_TEST_UTIL_WALLETDBSETUP_H

// Header-only: the ground of the wallet storage tests. A new data directory (given as
// -datadir) and the curve contexts come from BasicTestingSetup; after each test the
// wallet database environment is shut down (every handle of the test is gone by then),
// so the next test opens it afresh in its own directory.

#include "test/util/setup.h"
#include "test/util/walletrecords.h"
#include "util.h"
#include "wallet/db.h"

class WalletDbTestingSetup : public BasicTestingSetup
{
protected:
    void TearDown() override
    {
        SetDbTestHook(nullptr);
        walletDbEnv.SetIdleWaitLimitMillis(60 * 1000);
        walletDbEnv.Flush(true);
        BasicTestingSetup::TearDown();
    }

    /** The network data directory, where the environment keeps its files. */
    static boost::filesystem::path DataDir() { return GetDataDirectory(); }
};

#endif // ZELQUENT_TEST_UTIL_WALLETDBSETUP_H
