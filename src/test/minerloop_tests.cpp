// The staking and mining loop: its decision before each stake template, its waits on the
// staking thread, the submission of a found block, the miner threads and the hash meter.

#include "minerloop.h"

#include "chainlocks.h"
#include "chainstate.h"
#include "kernel.h"
#include "miner.h"
#include "stakingstatus.h"
#include "sync.h"
#include "utiltime.h"
#include "rpc/mining.h"
#include "validationinterface.h"
#include "wallet/rpcstakingstatus.h"
#include "wallet/stakeblocker.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/walletseam.h"

#include "test/rpccalls.h"
#include "test/util/outputcapture.h"
#include "test/util/seams.h"
#include "test/minerlooptest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

/** The nice values of this process's threads of that name, as ps and top show them. */
std::vector<int> NiceValuesOfThreads(const std::string& strName)
{
    std::vector<int> vNice;
    for (const auto& entry : boost::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm((entry.path() / "comm").string());
        std::string strComm;
        if (std::getline(comm, strComm) && strComm == strName)
            vNice.push_back(getpriority(PRIO_PROCESS, static_cast<id_t>(std::stoi(entry.path().filename().string()))));
    }
    return vNice;
}

int CurrentThreadNice()
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

/** Whether a thread of this process may go back up to nice 0 once at 19 (root, or a
 *  nice limit that allows it); without, the return to normal is refused. */
bool MayRaiseThreadPriority()
{
    bool fMay = false;
    std::thread t([&fMay] {
        const id_t tid = static_cast<id_t>(syscall(SYS_gettid));
        setpriority(PRIO_PROCESS, tid, 19);
        fMay = setpriority(PRIO_PROCESS, tid, 0) == 0;
    });
    t.join();
    return fMay;
}

/** The nice value of the thread that announced each found block. */
class FoundBlockNice : public CValidationInterface
{
public:
    std::vector<int> vNice;
    FoundBlockNice() { RegisterValidationInterface(this); }
    ~FoundBlockNice() override { UnregisterValidationInterface(this); }
    void BlockFound(const uint256&) override { vNice.push_back(CurrentThreadNice()); }
};

TEST(StakeTurnTest, TheFirstConditionThatHoldsDecidesThePass)
{
    CStakeConditions ready;
    ready.nTipHeight = 250;
    ready.nLastProofOfWorkHeight = 250;
    ready.fHavePeers = true;
    ready.fHaveMintableCoins = true;
    ready.nBalance = 100;
    ready.nReserveBalance = 0;
    ready.fMasternodeSynced = true;
    ready.nNow = 10000;
    ready.nHashInterval = 22;

    const struct {
        const char* pszCase;
        std::function<void(CStakeConditions&)> change;
        StakeTurn turn;
    } cases[] = {
        {"ready", [](CStakeConditions&) {}, StakeTurn::SEARCH},
        {"below the switch", [](CStakeConditions& c) { c.nTipHeight = 249; }, StakeTurn::BELOW_PROOF_OF_STAKE},
        {"below the switch, nothing else either",
         [](CStakeConditions& c) {
             c.nTipHeight = 0;
             c.fHavePeers = false;
             c.fWalletLocked = true;
         },
         StakeTurn::BELOW_PROOF_OF_STAKE},
        {"no peers before a locked wallet",
         [](CStakeConditions& c) {
             c.fHavePeers = false;
             c.fWalletLocked = true;
         },
         StakeTurn::NO_PEERS},
        {"locked", [](CStakeConditions& c) { c.fWalletLocked = true; }, StakeTurn::WALLET_LOCKED},
        {"nothing mintable", [](CStakeConditions& c) { c.fHaveMintableCoins = false; }, StakeTurn::NO_MINTABLE_COINS},
        {"reserve equal to the balance", [](CStakeConditions& c) { c.nReserveBalance = 100; }, StakeTurn::RESERVE},
        {"reserve one unit below the balance", [](CStakeConditions& c) { c.nReserveBalance = 99; }, StakeTurn::SEARCH},
        {"a zero balance is not held back by the reserve",
         [](CStakeConditions& c) {
             c.nBalance = 0;
             c.nReserveBalance = 100;
         },
         StakeTurn::SEARCH},
        {"sync unfinished", [](CStakeConditions& c) { c.fMasternodeSynced = false; }, StakeTurn::NOT_SYNCED},
        {"searched on the tip 21 s ago",
         [](CStakeConditions& c) {
             c.fSearchedOnTip = true;
             c.nLastSearchTime = c.nNow - 21;
         },
         StakeTurn::TOO_SOON},
        {"searched on the tip 22 s ago",
         [](CStakeConditions& c) {
             c.fSearchedOnTip = true;
             c.nLastSearchTime = c.nNow - 22;
         },
         StakeTurn::SEARCH},
        {"interval 0 acts as 1 s: searched this second",
         [](CStakeConditions& c) {
             c.nHashInterval = 0;
             c.fSearchedOnTip = true;
             c.nLastSearchTime = c.nNow;
         },
         StakeTurn::TOO_SOON},
        {"interval 0 acts as 1 s: searched a second ago",
         [](CStakeConditions& c) {
             c.nHashInterval = 0;
             c.fSearchedOnTip = true;
             c.nLastSearchTime = c.nNow - 1;
         },
         StakeTurn::SEARCH},
        {"searched on the tip this second, a refused block or not",
         [](CStakeConditions& c) {
             c.fSearchedOnTip = true;
             c.nLastSearchTime = c.nNow;
         },
         StakeTurn::TOO_SOON},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        CStakeConditions conditions = ready;
        c.change(conditions);
        EXPECT_EQ(GetStakeTurn(conditions), c.turn);
    }
    // The waits are the ones that zero the search span; the other two only sleep a step.
    for (StakeTurn turn : {StakeTurn::NO_PEERS, StakeTurn::WALLET_LOCKED, StakeTurn::NO_MINTABLE_COINS,
                           StakeTurn::RESERVE, StakeTurn::NOT_SYNCED})
        EXPECT_TRUE(IsStakeWait(turn));
    for (StakeTurn turn : {StakeTurn::BELOW_PROOF_OF_STAKE, StakeTurn::TOO_SOON, StakeTurn::SEARCH})
        EXPECT_FALSE(IsStakeWait(turn));
}

TEST(StakeTurnTest, TheMintableAnswerIsAskedAgainWhenOldOrFromAheadOfTheClock)
{
    const struct {
        int64_t nNow;
        int64_t nCheckTime;
        bool fDue;
    } cases[] = {
        {1000, 0, true},   // never asked
        {1000, 700, false}, // exactly the age
        {1001, 700, true},
        {1000, 1000, false},
        // Asked before the clock was set back by years: asked again at once.
        {1000, 1000 + 5 * 365 * 24 * 3600, true},
        {1000, 1001, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsMintableCheckDue(c.nNow, c.nCheckTime, 300), c.fDue) << c.nNow << " " << c.nCheckTime;
}

TEST(HashMeterTest, TheFirstRunStartsTheMeterAndTheRateFollowsEveryFourSeconds)
{
    ResetBlockProductionState();
    ResetMinerLoopState();
    CountHashes(500);
    const int64_t nStart = nHashMeterStart;
    EXPECT_GT(nStart, 0);
    EXPECT_EQ(dHashesPerSec, 0.0) << "the first run only starts the measurement";
    CountHashes(256);
    EXPECT_EQ(nHashMeterStart, nStart) << "no update within 4 s";
    // 5 s into the measurement, 10,256 hashes: about 2,000 per second.
    nHashMeterStart = GetTimeMilliseconds() - 5000;
    CountHashes(10000);
    EXPECT_NEAR(dHashesPerSec, 2051.0, 30.0);
    EXPECT_GE(nHashMeterStart, GetTimeMilliseconds() - 1000) << "the measurement restarted";
    CountHashes(256);
    EXPECT_NEAR(dHashesPerSec, 2051.0, 30.0);
    ResetBlockProductionState();
    ResetMinerLoopState();
}

TEST_F(MinerLoopTest, WithoutPeersTheStakingLoopWaitsWithTheSearchSpanAtZero)
{
    nLastStakeSearchSpan = 77;
    StartLoop(true);
    EXPECT_TRUE(WaitFor([] { return nLastStakeSearchSpan == 0; }));
    EXPECT_EQ(NiceValuesOfThreads("zelquent-miner"), std::vector<int>{19}) << "the lowest priority while it waits";
    // No template was asked for: the stake search clock never started.
    EXPECT_EQ(nLastStakeSearchTime, 0);
    {
        LOCK(cs_main);
        EXPECT_TRUE(mapKernelSearchTimes.empty());
    }
    // The wait step is an interruption point.
    const int64_t nStopStart = GetTimeMilliseconds();
    StopLoop();
    EXPECT_LT(GetTimeMilliseconds() - nStopStart, STAKE_WAIT_STEP_MS);
}

TEST_F(MinerLoopTest, AStakedTemplateReservesNoKeyAndItsBlockIsSubmittedAndAnnounced)
{
    const unsigned int nPool = wallet->GetKeyPoolSize();
    CNode* pnode = AddPeer();
    CReserveKey reservekey(wallet.get());
    const std::unique_ptr<CNewBlockTemplate> ptemplate = StakedTemplate(reservekey);
    ASSERT_TRUE(ptemplate);
    EXPECT_EQ(wallet->GetKeyPoolSize(), nPool) << "a staked block's coinbase pays nothing: no key";

    const CBlock& block = ptemplate->block;
    ASSERT_TRUE(ProcessBlockFound(&block, *wallet, reservekey));
    EXPECT_EQ(Tip()->GetBlockHash(), block.GetHash());
    EXPECT_EQ(wallet->GetKeyPoolSize(), nPool);
    {
        LOCK(wallet->cs_wallet);
        ASSERT_EQ(wallet->mapRequestCount.count(block.GetHash()), 1u);
        EXPECT_EQ(wallet->mapRequestCount[block.GetHash()], 0);
    }
    {
        LOCK(pnode->cs_inventory);
        ASSERT_EQ(pnode->vInventoryToSend.size(), 1u);
        EXPECT_EQ(pnode->vInventoryToSend[0].ToString(), CInv(MSG_BLOCK, block.GetHash()).ToString());
    }
}

TEST_F(MinerLoopTest, AStaleBlockIsNotSubmittedAndItsKeyStaysReserved)
{
    const unsigned int nPool = wallet->GetKeyPoolSize();
    CReserveKey reservekeyStaked(wallet.get());
    const std::unique_ptr<CNewBlockTemplate> pfirst = StakedTemplate(reservekeyStaked);
    ASSERT_TRUE(pfirst);
    CBlock stale = pfirst->block;
    ASSERT_TRUE(ProcessBlockFound(&pfirst->block, *wallet, reservekeyStaked));

    // The same block again: its tip has moved on.
    stale.nNonce += 1;
    CReserveKey reservekey(wallet.get());
    CPubKey pubkey;
    ASSERT_TRUE(reservekey.GetReservedKey(pubkey));
    ASSERT_EQ(wallet->GetKeyPoolSize(), nPool - 1);
    EXPECT_FALSE(ProcessBlockFound(&stale, *wallet, reservekey));
    {
        LOCK(cs_main);
        EXPECT_EQ(mapBlockIndex.count(stale.GetHash()), 0u) << "not submitted";
    }
    reservekey.ReturnKey();
    EXPECT_EQ(wallet->GetKeyPoolSize(), nPool) << "the key was not kept";
}

TEST_F(MinerLoopTest, StakingStatusFollowsTheLastSearchAndTheWalletsState)
{
    walletSeam.Publish(wallet.get());
    const UniValue noParams(UniValue::VARR);
    const unsigned int nTip = static_cast<unsigned int>(Height());
    SetMockedTime(Tip()->GetBlockTime() + 3700);
    UniValue status = getstakingstatus(noParams, false);
    EXPECT_EQ(status.getKeys(), (std::vector<std::string>{"validtime", "haveconnections", "walletunlocked",
                                                           "mintablecoins", "enoughcoins", "mnsync",
                                                           "staking status"}));
    EXPECT_FALSE(status["haveconnections"].get_bool());
    EXPECT_TRUE(status["walletunlocked"].get_bool());
    EXPECT_TRUE(status["mintablecoins"].get_bool());
    EXPECT_TRUE(status["enoughcoins"].get_bool());
    EXPECT_TRUE(status["mnsync"].get_bool());
    EXPECT_FALSE(status["staking status"].get_bool());

    // A reserve equal to the balance is still enough; one unit more is not.
    const CAmount nBalance = wallet->GetBalance();
    nReserveBalance = nBalance;
    EXPECT_TRUE(getstakingstatus(noParams, false)["enoughcoins"].get_bool());
    nReserveBalance = nBalance + 1;
    EXPECT_FALSE(getstakingstatus(noParams, false)["enoughcoins"].get_bool());
    nReserveBalance = 0;

    // Searched on the tip: active. On the block below: only while the last window was not 0.
    const struct {
        unsigned int nSearchHeight;
        int64_t nSpan;
        bool fActive;
    } cases[] = {{nTip, 0, true}, {nTip - 1, 60, true}, {nTip - 1, 0, false}, {nTip - 2, 60, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(nTip - c.nSearchHeight) + " below, span " + std::to_string(c.nSpan));
        {
            LOCK(cs_main);
            mapKernelSearchTimes.clear();
            mapKernelSearchTimes[c.nSearchHeight] = 1;
        }
        nLastStakeSearchSpan = c.nSpan;
        EXPECT_EQ(IsStakingActive(), c.fActive);
        EXPECT_EQ(getstakingstatus(noParams, false)["staking status"].get_bool(), c.fActive);
    }

    // Without a wallet the wallet's three keys are left out.
    walletSeam.Publish(nullptr);
    status = getstakingstatus(noParams, false);
    EXPECT_EQ(status.getKeys(), (std::vector<std::string>{"validtime", "haveconnections", "mnsync", "staking status"}));
}

/** How often text occurs in strLog. */
size_t CountOf(const std::string& strLog, const std::string& text)
{
    size_t nCount = 0;
    for (size_t nPos = strLog.find(text); nPos != std::string::npos; nPos = strLog.find(text, nPos + 1))
        nCount++;
    return nCount;
}

// What stands in the way of a stake, as `generate` answers it; a wallet ready to stake
// names nothing.
TEST_F(MinerLoopTest, GenerateSaysWhyItStakedNoBlock)
{
    ScopedSeam<CWalletInterface> installWallet(SetWalletInterface, walletSeam);
    SetMockedTime(Tip()->GetBlockTime() + 3700);
    const int nTip = Height();
    EXPECT_EQ(WhyNoStake(*wallet), "");

    // Wallets of the test keys holding the coinbases of the blocks from nFrom on.
    std::vector<std::unique_ptr<CWallet>> vWallets;
    const auto walletFrom = [&](int nFrom) {
        const std::string strFile = "other" + std::to_string(vWallets.size()) + ".dat";
        CWalletDB(strFile, "cr+");
        vWallets.emplace_back(new CWallet(strFile));
        CWallet* pwallet = vWallets.back().get();
        AddRegtestCoinKeys(*pwallet);
        LOCK2(cs_main, pwallet->cs_wallet);
        for (int h = nFrom; h <= nTip; h++) {
            CBlock block;
            EXPECT_TRUE(ReadBlockFromDisk(block, chainActive[h]));
            EXPECT_TRUE(pwallet->AddToWalletIfInvolvingMe(block.vtx[0], &block, true));
        }
        return pwallet;
    };
    const struct {
        const char* pszCase;
        std::function<CWallet*()> setup;
        std::string strReason;
    } cases[] = {
        {"no coin at all", [&] { return walletFrom(nTip + 1); }, "the wallet has no coin to stake"},
        {"only immature coinbases", [&] { return walletFrom(nTip - 4); },
         "no coin is old enough to stake yet"},
        {"a balance not above the reserve",
         [&] {
             nReserveBalance = wallet->GetBalance();
             return wallet.get();
         },
         "the balance is not above the reserve balance"},
        {"encrypted and locked",
         [&] {
             nReserveBalance = 0;
             EXPECT_TRUE(wallet->EncryptWallet(LockedString("pass")));
             return wallet.get();
         },
         "the wallet is locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        CWallet* pwallet = c.setup();
        walletSeam.Publish(pwallet);
        EXPECT_EQ(WhyNoStake(*pwallet), c.strReason);
        EXPECT_EQ(ErrorOf([] { generate(ArrayOf({1}), false); }), "-32603 Couldn't create new block: " + c.strReason);
        EXPECT_EQ(Height(), nTip);
    }
    walletSeam.Publish(nullptr);
}

// The staking thread says once why it waits, not at every step.
TEST_F(MinerLoopTest, TheStakingThreadSaysOnceWhyItWaits)
{
    AddPeer();
    ASSERT_TRUE(wallet->EncryptWallet(LockedString("pass")));
    LogCapture log;
    nLastStakeSearchSpan = 77;
    StartLoop(true);
    ASSERT_TRUE(WaitFor([] { return nLastStakeSearchSpan == 0; }));
    // One more turn of the wait.
    nLastStakeSearchSpan = 77;
    ASSERT_TRUE(WaitFor([] { return nLastStakeSearchSpan == 0; }));
    StopLoop();
    EXPECT_EQ(CountOf(log.TakeLog(), "ZELQuentMiner: staking waits: the wallet is locked\n"), 1u);
}

class MinerThreadsTest : public MinerLoopTest
{
protected:
    int HeightBelowSwitch() const override { return 10; }
};

TEST_F(MinerThreadsTest, OnDemandEachMinerFindsOneBlockAndEnds)
{
    const unsigned int nPool = wallet->GetKeyPoolSize();
    const int nHeight = Height();
    GenerateCoins(true, wallet.get(), 1);
    EXPECT_TRUE(fGenerateBlocks);
    ASSERT_TRUE(WaitFor([nHeight] { return Height() == nHeight + 1; }));
    // The one thread ended after its block: stopping it has nothing to wait for.
    GenerateCoins(false, nullptr, 0);
    EXPECT_FALSE(fGenerateBlocks);
    EXPECT_EQ(Height(), nHeight + 1);
    EXPECT_EQ(wallet->GetKeyPoolSize(), nPool - 1) << "the mined coinbase's key left the pool";
    {
        LOCK(cs_main);
        CBlock block;
        ASSERT_TRUE(ReadBlockFromDisk(block, chainActive.Tip()));
        EXPECT_TRUE(wallet->IsMine(block.vtx[0].vout[0]));
    }
}

TEST_F(MinerThreadsTest, AFoundBlockIsHandledAtNormalPriority)
{
    FoundBlockNice found;
    const int nHeight = Height();
    GenerateCoins(true, wallet.get(), 1);
    ASSERT_TRUE(WaitFor([nHeight] { return Height() == nHeight + 1; }));
    GenerateCoins(false, nullptr, 0);
    ASSERT_EQ(found.vNice.size(), 1u);
    if (MayRaiseThreadPriority())
        EXPECT_EQ(found.vNice[0], 0);
    else
        std::printf("this process may not raise a thread's priority again: the block was handled at %d\n",
                    found.vNice[0]);
}

TEST_F(MinerThreadsTest, AnEmptyKeyPoolMakesTheMinerWaitAndStoppingJoinsIt)
{
    // No key in the pool, and none can be made while the wallet is locked.
    ASSERT_TRUE(wallet->EncryptWallet(LockedString("pass")));
    while (wallet->GetKeyPoolSize() > 0) {
        CReserveKey reservekey(wallet.get());
        CPubKey pubkey;
        ASSERT_TRUE(reservekey.GetReservedKey(pubkey));
        reservekey.KeepKey();
    }
    const int nHeight = Height();
    LogCapture log;
    GenerateCoins(true, wallet.get(), 2);
    boost::this_thread::sleep_for(boost::chrono::milliseconds(300));
    const int64_t nStopStart = GetTimeMilliseconds();
    GenerateCoins(false, nullptr, 0);
    EXPECT_LT(GetTimeMilliseconds() - nStopStart, STAKE_WAIT_STEP_MS) << "interrupted in the wait step";
    EXPECT_EQ(Height(), nHeight);
    const std::string strLog = log.TakeLog();
    // Said once per thread, not once per step.
    EXPECT_EQ(CountOf(strLog, "the key pool is empty"), 2u) << strLog;
    EXPECT_NE(strLog.find("ThreadZELQuentMiner exiting"), std::string::npos);
}

} // namespace
