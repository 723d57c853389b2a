// Crash safety of the wallet file: a child writes records one by one, rewrites the file
// and salvages it now and then, with pauses inside the rewrite and the salvage, and is
// killed with SIGKILL at a random moment. Each restart must find a wallet file that
// verifies and holds every record the child reported as written, in every run.

#include "test/util/walletdbsetup.h"
#include "wallet/db.h"
#include "wallet/walletdb.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <set>
#include <string>

namespace fs = boost::filesystem;

namespace {

const int nRuns = 60;

/** Runs the child until the kill; the indexes it acknowledged go into setAcked, and
 *  fInside tells whether its last word was a point inside a rewrite or salvage. */
int RunAndKill(const fs::path& pathDataDir, int nFirst, unsigned int nSeed, int nKillMillis, std::set<int>& setAcked,
               bool& fInside)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        const std::string strFirst = std::to_string(nFirst);
        const std::string strSeed = std::to_string(nSeed);
        execl(ZELQ_WALLETDB_TOOL, ZELQ_WALLETDB_TOOL, "crash", pathDataDir.string().c_str(), strFirst.c_str(),
              strSeed.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string strBuffer;
    int nLast = nFirst - 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nKillMillis);
    auto readAvailable = [&](int nTimeout) {
        pollfd pfd{fds[0], POLLIN, 0};
        if (poll(&pfd, 1, nTimeout) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = read(fds[0], buf, sizeof(buf));
        if (n <= 0)
            return false;
        strBuffer.append(buf, n);
        size_t pos;
        while ((pos = strBuffer.find('\n')) != std::string::npos) {
            const std::string strLine = strBuffer.substr(0, pos);
            strBuffer.erase(0, pos + 1);
            fInside = strLine.compare(0, 3, "in ") == 0;
            if (strLine.compare(0, 4, "ack ") == 0) {
                nLast = std::stoi(strLine.substr(4));
                setAcked.insert(nLast);
            }
        }
        return true;
    };
    while (std::chrono::steady_clock::now() < deadline) {
        const int nLeft = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (!readAvailable(std::max(1, nLeft)) && waitpid(pid, nullptr, WNOHANG) == pid)
            break;
    }
    kill(pid, SIGKILL);
    // What the child wrote before it died was acknowledged before the kill.
    while (readAvailable(200)) {
    }
    close(fds[0]);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    return nLast;
}

class WalletDbCrashTest : public WalletDbTestingSetup
{
};

} // namespace

TEST_F(WalletDbCrashTest, EveryRestartFindsAVerifiedFileWithEveryAcknowledgedRecord)
{
    const fs::path pathDataDir = DataDir();
    std::mt19937 rng(std::random_device{}());
    const unsigned int nBaseSeed = rng();
    SCOPED_TRACE("seed " + std::to_string(nBaseSeed));
    std::set<int> setAcked;
    int nNext = 0;
    int nKilledInside = 0;
    for (int nRun = 0; nRun < nRuns; nRun++) {
        bool fInside = false;
        const int nLast = RunAndKill(pathDataDir, nNext, nBaseSeed + nRun, 30 + rng() % 300, setAcked, fInside);
        nKilledInside += fInside ? 1 : 0;
        nNext = nLast + 1;
        if (setAcked.empty())
            continue;
        // The restart: the environment recovers from the logs the killed child left.
        ASSERT_TRUE(fs::exists(pathDataDir / "wallet.dat")) << "run " << nRun;
        ASSERT_TRUE(walletDbEnv.Open(pathDataDir)) << "run " << nRun;
        ASSERT_EQ(walletDbEnv.VerifyFile("wallet.dat", nullptr), CDBEnv::FILE_OK) << "run " << nRun;
        const std::map<std::string, std::string> mapRecords = ReadAllRecords("wallet.dat");
        int nMissing = 0;
        for (int i : setAcked) {
            if (!mapRecords.count(WalletBytes(std::make_pair(std::string("name"), "address" + std::to_string(i)))))
                nMissing++;
        }
        EXPECT_EQ(nMissing, 0) << "run " << nRun << ", " << setAcked.size() << " acknowledged";
        walletDbEnv.Flush(true);
        ASSERT_FALSE(walletDbEnv.IsOpen());
    }
    EXPECT_GT(setAcked.size(), static_cast<size_t>(nRuns));
    // Most of the child's time goes to the pauses inside rewrites and salvages.
    EXPECT_GE(nKilledInside, 5);
    RecordProperty("killed_inside_rewrite_or_salvage", nKilledInside);
    RecordProperty("acknowledged", static_cast<int>(setAcked.size()));
}
