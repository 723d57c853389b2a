#include "minerloop.h"

#include "blockaccept.h"
#include "blocksignature.h"
#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "compat/threadpriority.h"
#include "kernel.h"
#include "logging.h"
#include "masternode/masternodesyncstate.h"
#include "miner.h"
#include "net.h"
#include "nodelist.h"
#include "protocol.h"
#include "serialize.h"
#include "sync.h"
#include "threadname.h"
#include "txmempool.h"
#include "utilmoneystr.h"
#include "utiltime.h"
#include "validationinterface.h"
#include "validationstate.h"
#include "version.h"
#include "wallet/blockwithkey.h"
#include "wallet/stakeblocker.h"
#include "wallet/wallet.h"
#include "wallet/zzelqtracker.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include <boost/thread/thread.hpp>

std::atomic<bool> fGenerateBlocks{false};

namespace {

const int64_t HASH_METER_PERIOD_MS = 4000;
const int64_t HASH_METER_LOG_SECONDS = 30 * 60;
/** A proof-of-work template is rebuilt after a pool change once it is this old. */
const int64_t TEMPLATE_REFRESH_SECONDS = 60;
/** Past this nonce a proof-of-work template ends (a new one brings a new extra nonce). */
const uint32_t LAST_TEMPLATE_NONCE = 0xFFFEFFFF;

/** Hashes since the start of the current measurement (nHashMeterStart); atomic, shared
 *  by the miner threads. Owner: the miner threads; the tests between cases reset it (ResetMinerLoopState). */
std::atomic<int64_t> nHashMeterCount{0};
/** Time (seconds) of the last hash-rate log line. Same owner; atomic. */
std::atomic<int64_t> nHashMeterLogTime{0};
/** Around the rate update, so that concurrent miners update it once per period. A leaf
 *  lock (doc/lockorder.md). */
CMutex csHashMeter;

/** Around GenerateCoins: the miner threads it started. Taken by start-up, shutdown and
 *  setgenerate; the join under it waits for miner threads, which never take it
 *  (doc/lockorder.md). */
CMutex csMinerThreads;
std::unique_ptr<boost::thread_group> pMinerThreads GUARDED_BY(csMinerThreads);

/** The staking loop's own record across passes; only the staking thread uses it. */
struct CStakeRun {
    int64_t nMintableCheckTime = 0;
    bool fHaveMintableCoins = false;
    /** Why nothing was mintable at the last check (WhyNoStake), empty when something was. */
    std::string strNotMintable;
    /** What the last pass said stood in the way, so that it is logged once. */
    std::string strBlocker;
};

/** Asks for normal priority for the object's life and the loop's lowest again after it: a
 *  found block is handled at once, the searching and the waiting give way to everything
 *  else. Only a daemon allowed to raise its threads' priority (CAP_SYS_NICE, or an
 *  RLIMIT_NICE that admits nice 0) gets normal priority; otherwise the kernel refuses the
 *  raise and the block is handled at the lowest, as it was searched. Lowest again whatever
 *  became of the block: a refused one would otherwise leave the thread searching at normal
 *  priority. */
class CFoundBlockPriority
{
public:
    CFoundBlockPriority() { SetCurrentThreadPriority(THREAD_PRIORITY_NORMAL); }
    ~CFoundBlockPriority() { SetCurrentThreadPriority(THREAD_PRIORITY_LOWEST); }
    CFoundBlockPriority(const CFoundBlockPriority&) = delete;
    CFoundBlockPriority& operator=(const CFoundBlockPriority&) = delete;
};

void WaitStep()
{
    // An interruption point: shutdown and GenerateCoins end the loop here.
    boost::this_thread::sleep_for(boost::chrono::milliseconds(STAKE_WAIT_STEP_MS));
}

void CheckMintableCoins(CWallet& wallet, CStakeRun& run)
{
    run.nMintableCheckTime = GetTimeOrMock();
    run.fHaveMintableCoins = wallet.MintableCoins();
    run.strNotMintable = run.fHaveMintableCoins ? std::string() : WhyNoStake(wallet);
}

/** Logs what stands in the way of staking when it differs from what the last pass said. */
void NoteStakeBlocker(CStakeRun& run, const std::string& strBlocker)
{
    if (!strBlocker.empty() && strBlocker != run.strBlocker)
        LogFormatted("ZELQuentMiner: staking waits: %s\n", strBlocker);
    run.strBlocker = strBlocker;
}

/** The wallet's part in a wait turn, in words; empty for the waits it has no part in. */
std::string WaitBlocker(StakeTurn turn, const CStakeRun& run)
{
    switch (turn) {
    case StakeTurn::WALLET_LOCKED:
        return StakeBlockerText(StakeBlocker::WALLET_LOCKED);
    case StakeTurn::NO_MINTABLE_COINS:
        return run.strNotMintable;
    case StakeTurn::RESERVE:
        return StakeBlockerText(StakeBlocker::RESERVE);
    default:
        return std::string();
    }
}

bool HavePeers()
{
    LOCK(cs_vNodes);
    return !vNodes.empty();
}

/** Reads what the decision of one pass needs. */
CStakeConditions ReadStakeConditions(CWallet& wallet, const CStakeRun& run)
{
    CStakeConditions conditions;
    conditions.nLastProofOfWorkHeight = Params().LastProofOfWorkHeight();
    {
        LOCK(cs_main);
        const CBlockIndex* pindexTip = chainActive.Tip();
        conditions.nTipHeight = pindexTip ? pindexTip->nHeight : -1;
        const auto it = mapKernelSearchTimes.find(static_cast<unsigned int>(conditions.nTipHeight));
        conditions.fSearchedOnTip = pindexTip != nullptr && it != mapKernelSearchTimes.end();
        if (conditions.fSearchedOnTip)
            conditions.nLastSearchTime = it->second;
    }
    conditions.fHavePeers = HavePeers();
    conditions.fWalletLocked = wallet.IsLocked();
    conditions.fHaveMintableCoins = run.fHaveMintableCoins;
    conditions.nBalance = wallet.GetBalance();
    conditions.nReserveBalance = nReserveBalance;
    conditions.fMasternodeSynced = GetMasternodeSyncState().IsSynced();
    {
        LOCK(wallet.cs_wallet);
        conditions.nHashInterval = wallet.nHashInterval;
    }
    conditions.nNow = GetTimeOrMock();
    return conditions;
}

/**
 * Stake mode's part of a pass before the template: true when a search may start now;
 * false after a wait step, and the next pass starts.
 */
bool WaitForStakeTurn(CWallet& wallet, CStakeRun& run)
{
    if (IsMintableCheckDue(GetTimeOrMock(), run.nMintableCheckTime, MINTABLE_RECHECK_SECONDS))
        CheckMintableCoins(wallet, run);
    while (true) {
        const StakeTurn turn = GetStakeTurn(ReadStakeConditions(wallet, run));
        if (turn == StakeTurn::SEARCH)
            return true;
        if (!IsStakeWait(turn)) {
            WaitStep();
            return false;
        }
        const std::string strBlocker = WaitBlocker(turn, run);
        if (!strBlocker.empty())
            NoteStakeBlocker(run, strBlocker);
        nLastStakeSearchSpan = 0;
        if (!run.fHaveMintableCoins &&
            IsMintableCheckDue(GetTimeOrMock(), run.nMintableCheckTime, MINTABLE_RECHECK_WAITING_SECONDS))
            CheckMintableCoins(wallet, run);
        WaitStep();
    }
}

/** Signs the staked template again (the loop's extra nonce changed its merkle root) and
 *  submits it. A refused block gets no retry of its own: the search it came from paces
 *  the next one on the same tip, which would otherwise be built and refused at once, in
 *  a loop. */
void HandleStakedBlock(CBlock& block, CWallet& wallet, CReserveKey& reservekey)
{
    LogFormatted("CPUMiner : proof-of-stake block found %s \n", block.GetHash().ToString());
    if (!SignStakedBlock(block, wallet))
        return;
    LogFormatted("CPUMiner : proof-of-stake block was signed %s \n", block.GetHash().ToString());
    const CFoundBlockPriority priority;
    ProcessBlockFound(&block, wallet, reservekey);
}

/** Hashes a proof-of-work template until it ends: a block found on regtest, the nonce
 *  space used up, a pool change after 60 s, a new tip, or no peer where one is needed. */
void HashTemplate(CBlock& block, CBlockIndex* pindexPrev, CWallet& wallet, CReserveKey& reservekey,
                  unsigned int nTransactionsUpdatedLast)
{
    const CChainParams& params = Params();
    LogFormatted("Running ZELQuentMiner with %u transactions in block (%u bytes)\n", block.vtx.size(),
                 ::GetSerializeSize(block, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));
    const int64_t nStart = GetTimeOrMock();
    uint256 hashTarget;
    hashTarget.SetCompact(block.nBits);
    while (true) {
        int64_t nHashes = 0;
        do {
            const uint256 hash = block.GetHash();
            if (hash <= hashTarget) {
                {
                    const CFoundBlockPriority priority;
                    LogFormatted("ZELQuentMiner:\n");
                    LogFormatted("proof-of-work found  \n  hash: %s  \ntarget: %s\n", hash.GetHex(),
                                 hashTarget.GetHex());
                    ProcessBlockFound(&block, wallet, reservekey);
                }
                // On demand, one block per thread: the thread ends here.
                if (params.MineBlocksOnDemand())
                    throw boost::thread_interrupted();
                break;
            }
            ++block.nNonce;
            ++nHashes;
        } while ((block.nNonce & 0xFF) != 0);
        CountHashes(nHashes);

        boost::this_thread::interruption_point();
        if (params.MiningRequiresPeers() && !HavePeers())
            return;
        if (block.nNonce > LAST_TEMPLATE_NONCE)
            return;
        if (mempool.GetTransactionsUpdated() != nTransactionsUpdatedLast && GetTimeOrMock() - nStart > TEMPLATE_REFRESH_SECONDS)
            return;
        {
            LOCK(cs_main);
            if (chainActive.Tip() != pindexPrev)
                return;
        }
        UpdateTime(&block, pindexPrev);
        if (params.AllowMinDifficultyBlocks())
            hashTarget.SetCompact(block.nBits);
    }
}
} // namespace

StakeTurn GetStakeTurn(const CStakeConditions& c)
{
    if (c.nTipHeight < c.nLastProofOfWorkHeight)
        return StakeTurn::BELOW_PROOF_OF_STAKE;
    if (!c.fHavePeers)
        return StakeTurn::NO_PEERS;
    if (c.fWalletLocked)
        return StakeTurn::WALLET_LOCKED;
    if (!c.fHaveMintableCoins)
        return StakeTurn::NO_MINTABLE_COINS;
    // A zero balance is not held back by the reserve.
    if (c.nBalance > 0 && c.nReserveBalance >= c.nBalance)
        return StakeTurn::RESERVE;
    if (!c.fMasternodeSynced)
        return StakeTurn::NOT_SYNCED;
    const int64_t nInterval = std::max<int64_t>(c.nHashInterval, 1);
    if (c.fSearchedOnTip && c.nNow - c.nLastSearchTime < nInterval)
        return StakeTurn::TOO_SOON;
    return StakeTurn::SEARCH;
}

bool IsStakeWait(StakeTurn turn)
{
    return turn != StakeTurn::BELOW_PROOF_OF_STAKE && turn != StakeTurn::TOO_SOON && turn != StakeTurn::SEARCH;
}

bool IsMintableCheckDue(int64_t nNow, int64_t nCheckTime, int64_t nMaxAge)
{
    // A clock set back (the operator's, or a test's mock time) would otherwise keep an
    // answer of "nothing mintable" until it caught up again.
    return nNow - nCheckTime > nMaxAge || nNow < nCheckTime;
}

void ZELQuentMiner(CWallet* pwallet, bool fProofOfStake)
{
    LogFormatted("ZELQuentMiner started\n");
    SetCurrentThreadPriority(THREAD_PRIORITY_LOWEST);
    SetThreadName("zelquent-miner");
    if (pwallet == nullptr) {
        LogError("%s: no wallet to produce blocks with", "ZELQuentMiner");
        return;
    }
    CReserveKey reservekey(pwallet);
    unsigned int nExtraNonce = 0;
    CStakeRun run;
    bool fKeyPoolEmptyLogged = false;

    while (true) {
        if (!fGenerateBlocks && !fProofOfStake)
            return;
        if (fProofOfStake && !WaitForStakeTurn(*pwallet, run))
            continue;

        const unsigned int nTransactionsUpdatedLast = mempool.GetTransactionsUpdated();
        CBlockIndex* pindexPrev = nullptr;
        {
            LOCK(cs_main);
            pindexPrev = chainActive.Tip();
        }
        if (pindexPrev == nullptr) {
            WaitStep();
            continue;
        }
        if (!fProofOfStake) {
            CPubKey pubkey;
            if (!reservekey.GetReservedKey(pubkey)) {
                if (!fKeyPoolEmptyLogged)
                    LogFormatted("ZELQuentMiner: the key pool is empty: no block can be mined until it is refilled "
                                 "(keypoolrefill, with the wallet unlocked)\n");
                fKeyPoolEmptyLogged = true;
                WaitStep();
                continue;
            }
            fKeyPoolEmptyLogged = false;
        }
        const std::unique_ptr<CNewBlockTemplate> pblocktemplate =
            CreateNewBlockWithKey(reservekey, pwallet, fProofOfStake);
        if (!pblocktemplate) {
            // No stake found, or the validity test failed: the next try on this tip would
            // most likely answer the same, so wait a step rather than spin.
            if (fProofOfStake)
                NoteStakeBlocker(run, WhyNoStake(*pwallet));
            WaitStep();
            continue;
        }
        if (fProofOfStake)
            NoteStakeBlocker(run, std::string());
        CBlock& block = pblocktemplate->block;
        IncrementExtraNonce(&block, pindexPrev, nExtraNonce);

        if (fProofOfStake)
            HandleStakedBlock(block, *pwallet, reservekey);
        else
            HashTemplate(block, pindexPrev, *pwallet, reservekey, nTransactionsUpdatedLast);
    }
}

void ThreadStakeMinter()
{
    boost::this_thread::interruption_point();
    LogFormatted("ThreadStakeMinter started\n");
    CWallet* const pwallet = pwalletMain;
    try {
        ZELQuentMiner(pwallet, true);
        boost::this_thread::interruption_point();
    } catch (const std::exception&) {
        LogFormatted("ThreadStakeMinter() exception \n");
    } catch (...) {
        LogFormatted("ThreadStakeMinter() error \n");
    }
    LogFormatted("ThreadStakeMinter exiting,\n");
}

void ThreadZELQuentMiner(CWallet* pwallet)
{
    boost::this_thread::interruption_point();
    try {
        ZELQuentMiner(pwallet, false);
        boost::this_thread::interruption_point();
    } catch (...) {
        LogFormatted("ThreadZELQuentMiner() exception");
    }
    LogFormatted("ThreadZELQuentMiner exiting\n");
}

void GenerateCoins(bool fGenerate, CWallet* pwallet, int nThreads)
{
    LOCK(csMinerThreads);
    fGenerateBlocks = fGenerate;
    if (nThreads < 0) {
        nThreads = Params().DefaultMinerThreads();
        if (nThreads == 0)
            nThreads = static_cast<int>(boost::thread::hardware_concurrency());
    }
    if (pMinerThreads) {
        // Joined, not dropped: a miner left running could still use the wallet that the
        // caller is about to delete.
        pMinerThreads->interrupt_all();
        pMinerThreads->join_all();
        pMinerThreads.reset();
    }
    if (nThreads == 0 || !fGenerate)
        return;
    pMinerThreads.reset(new boost::thread_group());
    for (int i = 0; i < nThreads; i++)
        pMinerThreads->create_thread([pwallet] { ThreadZELQuentMiner(pwallet); });
}

bool ProcessBlockFound(const CBlock* pblock, CWallet& wallet, CReserveKey& reservekey)
{
    LogFormatted("%s\n", pblock->ToString());
    LogFormatted("generated %s\n", FormatAmount(pblock->vtx[0].vout[0].nValue));
    const uint256 hashBlock = pblock->GetHash();
    {
        LOCK(cs_main);
        const CBlockIndex* pindexTip = chainActive.Tip();
        if (pindexTip == nullptr || pblock->hashPrevBlock != pindexTip->GetBlockHash())
            return LogError("ZELQuentMiner : generated block is stale");
    }
    reservekey.KeepKey();
    {
        LOCK(wallet.cs_wallet);
        wallet.mapRequestCount[hashBlock] = 0;
    }
    GetMainSignals().BlockFound(hashBlock);

    CValidationState state;
    if (!ProcessNewBlock(state, nullptr, pblock)) {
        if (pblock->IsZerocoinStake()) {
            // The staked mint is pending no more: reloaded from the wallet, it can stake again.
            LOCK2(cs_main, wallet.cs_wallet);
            if (wallet.zzelqTracker != nullptr) {
                wallet.zzelqTracker->RemovePendingSpendTx(pblock->vtx[1].GetHash());
                wallet.zzelqTracker->ListMints(true, true, true, false, false);
            }
        }
        return LogError("ZELQuentMiner : ProcessNewBlock, block not accepted");
    }
    const CInv inv(MSG_BLOCK, hashBlock);
    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes)
        pnode->PushInventory(inv);
    return true;
}

void CountHashes(int64_t nHashes)
{
    if (nHashMeterStart == 0) {
        nHashMeterStart = GetTimeMilliseconds();
        nHashMeterCount = 0;
        return;
    }
    nHashMeterCount += nHashes;
    if (GetTimeMilliseconds() - nHashMeterStart <= HASH_METER_PERIOD_MS)
        return;
    LOCK(csHashMeter);
    const int64_t nNowMs = GetTimeMilliseconds();
    if (nNowMs - nHashMeterStart <= HASH_METER_PERIOD_MS)
        return;
    dHashesPerSec = 1000.0 * static_cast<double>(nHashMeterCount) / static_cast<double>(nNowMs - nHashMeterStart);
    nHashMeterStart = nNowMs;
    nHashMeterCount = 0;
    const int64_t nNow = GetTimeOrMock();
    if (nNow - nHashMeterLogTime > HASH_METER_LOG_SECONDS) {
        nHashMeterLogTime = nNow;
        LogFormatted("hashmeter %6.0f khash/s\n", dHashesPerSec / 1000.0);
    }
}

void ResetMinerLoopState()
{
    GenerateCoins(false, nullptr, 0);
    nHashMeterCount = 0;
    nHashMeterLogTime = 0;
}
