#include "chainstate.h"
#include "feerate.h"
#include "sync.h"
#include "txmempool.h"

#include <gtest/gtest.h>

namespace {

// The order test/build/lockorder_inversion.cpp takes against doc/lockorder.md, which the
// lock analysis refuses; here it runs, with the analysis off for this function only.
void TakeMainThenPoolThenInverted(CTxMemPool& pool) NO_THREAD_SAFETY_ANALYSIS
{
    {
        LOCK(cs_main);
        LOCK(pool.cs);
    }
    LOCK(pool.cs);
    LOCK(cs_main);
}

} // namespace

// The run-time checker catches the same inversion: it is on in the sanitizer build and is
// switched on here (in the child process only) for every other build.
TEST(LockOrderDeathTest, PoolLockBeforeMainAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CTxMemPool pool{CFeeRate(DEFAULT_MIN_RELAY_TX_FEE)};
    EXPECT_DEATH(
        {
            lockorder::SetChecking(true);
            TakeMainThenPoolThenInverted(pool);
        },
        "POTENTIAL DEADLOCK DETECTED\nPrevious lock order was:\n cs_main  .*lockorder_tests.cpp:[0-9]+\n pool.cs  .*\n"
        "Current lock order is:\n pool.cs  .*\n cs_main  .*lockorder_tests.cpp:[0-9]+\n");
}
