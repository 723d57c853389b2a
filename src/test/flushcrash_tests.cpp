// Crash safety of the chain-state flush: a child process stores and connects blocks and
// flushes after every few of them; it is killed with SIGKILL at a random point, and the
// state it left must be consistent: the coins' best block is an indexed block whose block
// and undo data read back (and so are those of all its ancestors), the coins are exactly
// those of that block, and everything a flush reported as completed is there.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "blockrecords.h"
#include "blocktree.h"
#include "blocktreedb.h"
#include "blockundo.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "coinsviewdb.h"
#include "test/util/options.h"
#include "test/util/tempdir.h"
#include "util.h"

namespace fs = boost::filesystem;

namespace {

const int nRuns = 30;
const int nChildBlocks = 600;

struct Flushed {
    int nHeight;
    std::string strHash;
};

// What one killed run left behind, for the summary.
struct Outcome {
    int nReportedHeight = -1;
    int nBestHeight = -1;
    bool fIndexAhead = false;   // index records beyond the coins' best block
    bool fExitedItself = false; // the child finished before the kill
};

class ChildRun
{
public:
    pid_t pid = -1;
    int fd = -1;
    std::string strBuffer;
    std::vector<Flushed> vFlushed;
    bool fDone = false;

    ChildRun(const fs::path& pathDataDir, unsigned int nSeed)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            const std::string strBlocks = std::to_string(nChildBlocks);
            const std::string strSeed = std::to_string(nSeed);
            execl(ZELQ_FLUSHCRASH_CHILD, ZELQ_FLUSHCRASH_CHILD, pathDataDir.string().c_str(), strBlocks.c_str(),
                  strSeed.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        fd = fds[0];
    }

    ~ChildRun()
    {
        if (fd >= 0)
            close(fd);
    }

    // Reads what the child wrote; false at the end of its output.
    bool ReadSome(int nTimeoutMs)
    {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, nTimeoutMs) <= 0)
            return true;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof(buf));
        if (n <= 0)
            return false;
        strBuffer.append(buf, static_cast<size_t>(n));
        size_t nEnd;
        while ((nEnd = strBuffer.find('\n')) != std::string::npos) {
            const std::string strLine = strBuffer.substr(0, nEnd);
            strBuffer.erase(0, nEnd + 1);
            std::istringstream ss(strLine);
            std::string strWord;
            ss >> strWord;
            if (strWord == "flushed") {
                Flushed f;
                ss >> f.nHeight >> f.strHash;
                vFlushed.push_back(f);
            } else if (strWord == "done") {
                fDone = true;
            }
        }
        return true;
    }

    // Kills the child and reads everything it reported before it died; its exit status.
    int KillAndCollect()
    {
        kill(pid, SIGKILL);
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        while (ReadSome(1000)) {
        }
        return nStatus;
    }
};

// Opens what the child left and checks it; fills the outcome.
void CheckState(const fs::path& pathDataDir, const std::vector<Flushed>& vFlushed, Outcome& outcome)
{
    ParseArgs({"-datadir=" + pathDataDir.string()});
    SelectParams(CBaseChainParams::REGTEST);
    ResetDataDirectoryCache();

    CBlockTreeDB tree(1 << 20);
    CCoinsViewDB coins(1 << 20);
    LOCK(cs_main);
    ASSERT_TRUE(tree.LoadBlockIndexGuts());
    const uint256 hashBest = coins.GetBestBlock();
    // Every entry has a record of its own: one created only because a child's record names
    // it would be a parent whose record the flush never wrote.
    for (const auto& entry : mapBlockIndex) {
        ASSERT_TRUE(entry.second->nStatus & BLOCK_HAVE_DATA)
            << "block " << entry.first.GetHex() << " is named by a child but has no record";
    }

    if (!vFlushed.empty()) {
        ASSERT_NE(hashBest, uint256()) << "a completed flush left no best block";
        outcome.nReportedHeight = vFlushed.back().nHeight;
    }
    if (hashBest == uint256()) {
        // Nothing flushed completely: no coin may be there either.
        for (const auto& entry : mapBlockIndex) {
            CBlock block;
            if (entry.second->nStatus & BLOCK_HAVE_DATA && ReadBlockFromDisk(block, entry.second)) {
                EXPECT_FALSE(coins.HaveCoins(block.vtx[0].GetHash()));
            }
        }
        return;
    }

    const auto itBest = mapBlockIndex.find(hashBest);
    ASSERT_NE(itBest, mapBlockIndex.end()) << "the coins' best block is not indexed";
    const CBlockIndex* pindexBest = itBest->second;
    outcome.nBestHeight = pindexBest->nHeight;

    // The best chain, read back block by block with its undo data.
    std::vector<const CBlockIndex*> vChain(pindexBest->nHeight + 1, nullptr);
    for (const CBlockIndex* pindex = pindexBest; pindex != nullptr; pindex = pindex->pprev) {
        ASSERT_GE(pindex->nHeight, 0);
        ASSERT_EQ(pindex->pprev == nullptr, pindex->nHeight == 0);
        vChain[pindex->nHeight] = pindex;
    }
    for (const CBlockIndex* pindex : vChain) {
        ASSERT_NE(pindex, nullptr) << "the best chain has a gap";
        ASSERT_TRUE(pindex->nStatus & BLOCK_HAVE_DATA) << "height " << pindex->nHeight;
        CBlock block;
        ASSERT_TRUE(ReadBlockFromDisk(block, pindex)) << "height " << pindex->nHeight;
        CBlockFileInfo info;
        ASSERT_TRUE(tree.ReadBlockFileInfo(pindex->nFile, info));
        EXPECT_LE(pindex->nDataPos + block.GetSerializeSize(SER_TYPE_DISK, nClientVersionNumber), info.nSize);
        if (pindex->nHeight > 0) {
            ASSERT_TRUE(pindex->nStatus & BLOCK_HAVE_UNDO) << "height " << pindex->nHeight;
            CBlockUndo undo;
            ASSERT_TRUE(undo.ReadFromDisk(pindex->GetUndoPos(), pindex->pprev->GetBlockHash()))
                << "height " << pindex->nHeight;
            EXPECT_EQ(undo.vtxundo.size(), block.vtx.size() - 1);
            EXPECT_LE(pindex->nUndoPos, info.nUndoSize);
        }

        // The coins are those of the best block: output 1 of a coinbase is spent by the
        // next block, from height 2 on.
        CCoins coinbase;
        ASSERT_TRUE(coins.GetCoins(block.vtx[0].GetHash(), coinbase)) << "height " << pindex->nHeight;
        EXPECT_TRUE(coinbase.IsAvailable(0));
        const bool fSpentLater = pindex->nHeight >= 1 && pindex->nHeight < pindexBest->nHeight;
        EXPECT_EQ(coinbase.IsAvailable(1), !fSpentLater) << "height " << pindex->nHeight;
        for (size_t i = 1; i < block.vtx.size(); ++i)
            EXPECT_TRUE(coins.HaveCoins(block.vtx[i].GetHash()));
    }

    // Every completed flush is there, on the best chain.
    for (const Flushed& f : vFlushed) {
        ASSERT_LE(f.nHeight, pindexBest->nHeight);
        EXPECT_EQ(vChain[f.nHeight]->GetBlockHash().GetHex(), f.strHash);
    }

    // Index records beyond the best block (a flush cut off after the index was synced)
    // point at readable blocks, whose coins are not there.
    for (const auto& entry : mapBlockIndex) {
        const CBlockIndex* pindex = entry.second;
        if (pindex->nHeight <= pindexBest->nHeight || !(pindex->nStatus & BLOCK_HAVE_DATA))
            continue;
        outcome.fIndexAhead = true;
        CBlock block;
        ASSERT_TRUE(ReadBlockFromDisk(block, pindex));
        EXPECT_FALSE(coins.HaveCoins(block.vtx[0].GetHash())) << "height " << pindex->nHeight;
    }
}

TEST(FlushCrashTest, KilledFlushesLeaveAConsistentState)
{
    std::mt19937 rng(20240611);
    std::vector<Outcome> vOutcomes;
    for (int nRun = 0; nRun < nRuns; ++nRun) {
        auto dataDir = std::make_unique<TemporaryDirectory>("zelq-flushcrash");
        const fs::path pathDataDir = dataDir->Path();
        // Killed after a random number of reported flushes and a random delay, so that the
        // kill lands anywhere in the cycle of writing, flushing and reporting.
        const int nWaitFlushes = static_cast<int>(rng() % 60);
        const int nDelayMicros = static_cast<int>(rng() % 15000);

        Outcome outcome;
        {
            ChildRun child(pathDataDir, rng());
            ASSERT_GT(child.pid, 0);
            while (static_cast<int>(child.vFlushed.size()) < nWaitFlushes && !child.fDone && child.ReadSome(10000)) {
            }
            usleep(static_cast<useconds_t>(nDelayMicros));
            const int nStatus = child.KillAndCollect();
            outcome.fExitedItself = child.fDone;
            if (!child.fDone) {
                ASSERT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL)
                    << "the child ended on its own with status " << nStatus;
            }
            CheckState(pathDataDir, child.vFlushed, outcome);
        }
        UnloadBlockIndex();
        ResetDataDirectoryCache();
        dataDir.reset();
        vOutcomes.push_back(outcome);
        if (HasFatalFailure())
            return;
    }

    int nAhead = 0, nUnreported = 0, nNothing = 0, nExited = 0;
    std::ostringstream ss;
    for (const Outcome& o : vOutcomes) {
        nAhead += o.fIndexAhead;
        nUnreported += o.nBestHeight > o.nReportedHeight;
        nNothing += o.nBestHeight < 0;
        nExited += o.fExitedItself;
        ss << " " << o.nReportedHeight << "/" << o.nBestHeight;
    }
    std::cout << nRuns << " runs killed (reported/best height):" << ss.str() << "\n"
              << "  best block past the last reported flush: " << nUnreported
              << ", index ahead of the coins: " << nAhead << ", nothing flushed: " << nNothing
              << ", finished before the kill: " << nExited << std::endl;
}

} // namespace
