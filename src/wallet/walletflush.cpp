#include "wallet/walletflush.h"

#include "logging.h"
#include "threadname.h"
#include "util.h"
#include "utiltime.h"
#include "wallet/db.h"
#include "wallet/walletdb.h"

#include <atomic>

#include <boost/thread/thread.hpp>

namespace {

/** Set by the first run of the thread; only the tests between cases clear it. */
std::atomic<bool> fFlushThreadStarted{false};

} // namespace

void ResetWalletFlushOnceForTests()
{
    fFlushThreadStarted = false;
}

void ThreadFlushWallet(const std::string& strWalletFile)
{
    SetThreadName("zelquent-wallet");
    if (fFlushThreadStarted.exchange(true))
        return;
    if (!GetArgBool("-flushwallet", true))
        return;
    RunWalletFlushLoop(strWalletFile);
}

void RunWalletFlushLoop(const std::string& strWalletFile)
{
    unsigned int nSeenCount = nWalletDBUpdated;
    unsigned int nFlushedCount = nWalletDBUpdated;
    int64_t nLastChangeTime = GetTimeOrMock();
    while (true) {
        SleepMillis(500);
        boost::this_thread::interruption_point();

        const unsigned int nCount = nWalletDBUpdated;
        if (nSeenCount != nCount) {
            nSeenCount = nCount;
            nLastChangeTime = GetTimeOrMock();
        }
        if (nFlushedCount == nCount || GetTimeOrMock() - nLastChangeTime <= 1)
            continue;
        if (FlushWalletFileIfIdle(strWalletFile))
            nFlushedCount = nCount;
    }
}

bool FlushWalletFileIfIdle(const std::string& strWalletFile)
{
    TRY_LOCK(walletDbEnv.cs_env, lockDb);
    if (!lockDb)
        return false;
    // Only the wallet file's own handles hold it back: another file of the environment
    // (the precompute store) may stay open for the life of its thread.
    if (walletDbEnv.GetUseCountLocked(strWalletFile) != 0)
        return false;
    boost::this_thread::interruption_point();
    if (!walletDbEnv.IsAttachedLocked(strWalletFile))
        return false;
    LogIfCategory("db", "Flushing wallet.dat\n");
    const int64_t nStart = GetTimeMilliseconds();
    // The changed pages alone, and the file stays attached: untying it from the logs
    // rewrites every page of it under cs_env, which every wallet write waits for (near a
    // second at 100 MB). Shutdown, backups and rewrites detach it.
    walletDbEnv.WriteChangesToFiles(strWalletFile);
    LogIfCategory("db", "Flushed wallet.dat %dms\n", GetTimeMilliseconds() - nStart);
    return true;
}
