#include "initwalletdb.h"
#include "noui.h"
#include "ui_interface.h"
#include "wallet/db.h"

#include "test/util/outputcapture.h"
#include "test/util/walletdbsetup.h"

#include <boost/filesystem/operations.hpp>
#include <boost/signals2/connection.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

#include <db_cxx.h>

namespace
{

std::atomic<bool> fAllocationsFail{false};
// Fails as the system's does, with errno ENOMEM.
void* FailingMalloc(size_t nSize)
{
    if (!fAllocationsFail)
        return std::malloc(nSize);
    errno = ENOMEM;
    return nullptr;
}

// The environment's handle is made; its open finds no memory.
void FailTheEnvironmentsOpen(const char* pszPoint)
{
    if (std::string(pszPoint) == "env-open")
        fAllocationsFail = true;
}

class InitWalletDatabaseTest : public WalletDbTestingSetup
{
};

// An environment that cannot be opened for want of memory is no damage: the start ends with
// the out-of-memory error and its log directory stays where it is.
TEST_F(InitWalletDatabaseTest, OutOfMemoryAtTheEnvironmentsOpenSetsNothingAside)
{
    ASSERT_TRUE(walletDbEnv.Open(DataDir()));
    walletDbEnv.Flush(true);
    db_env_set_func_malloc(FailingMalloc);
    SetDbTestHook(FailTheEnvironmentsOpen);
    bool fInit = true;
    boost::signals2::scoped_connection console = uiSignals.MessageBoxRequest.connect(ConsoleMessageBox);
    const auto out = CaptureLogAndStderr([&] { fInit = InitWalletDatabase("wallet.dat"); });
    SetDbTestHook(nullptr);
    fAllocationsFail = false;
    db_env_set_func_malloc(nullptr);
    EXPECT_FALSE(fInit);
    EXPECT_TRUE(walletDbEnv.OpenRanOutOfMemory());
    EXPECT_NE(std::string::npos, out.second.find("Error: Out of memory (the wallet's database environment could not be opened)"))
        << out.second;
    for (boost::filesystem::directory_iterator it(DataDir()), end; it != end; ++it)
        EXPECT_EQ(std::string::npos, it->path().filename().string().find(".bak")) << it->path();
    EXPECT_TRUE(walletDbEnv.Open(DataDir())) << "with memory again";
}

} // namespace
