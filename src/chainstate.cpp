#include "chainstate.h"

// Defined in the order of their declaration. Only empty containers, null pointers,
// numbers and fixed texts: nothing here reads the clock, random numbers or another
// object before main.

BlockMap mapBlockIndex;
CChain chainActive;
CBlockIndex* pindexBestHeader = nullptr;
CBlockIndex* pindexBestInvalid = nullptr;
std::set<CBlockIndex*, CBlockIndexWorkComparator> setBlockIndexCandidates;
std::multimap<CBlockIndex*, CBlockIndex*> mapBlocksUnlinked;
std::set<CBlockIndex*> setDirtyBlockIndex;
std::map<uint256, uint256> mapProofOfStake;
uint32_t nBlockSequenceId = 1;
std::map<uint256, int> mapBlockSource;
limitedmap<uint256, int64_t> mapRejectedBlocks(MAX_REJECTED_BLOCKS);
std::atomic<int64_t> nTimeBestReceived{0};
std::atomic<bool> fLargeWorkForkFound{false};
std::atomic<bool> fLargeWorkInvalidChainFound{false};
CBlockIndex* pindexBestForkTip = nullptr;
CBlockIndex* pindexBestForkBase = nullptr;
int nSyncRequestedPeers = 0;
int nValidatedInFlight = 0;
int nPreferredSources = 0;

CCoinsViewCache* pcoinsTip = nullptr;

CFeeRate minRelayTxFee = CFeeRate(10000);
std::map<uint256, int64_t> mapZerocoinspends;

unsigned int nStakeMinAge = 3600;
std::atomic<int64_t> nReserveBalance{0};

const std::string strMessageMagic = "Nelvoid Signed Message:\n";
const CScript scriptCoinbaseFlags;

std::atomic<bool> fImporting{false};
std::atomic<bool> fReindex{false};
std::atomic<bool> fTxIndex{true};
bool fIsBareMultisigStd = true;
bool fCheckBlockIndex = false;
std::atomic<bool> fVerifyingBlocks{false};
bool fAcceptAlerts = true;
unsigned int nCoinCacheSize = 5000;
int64_t nMaxTipAge = 2147483647;
int nScriptCheckThreads = 0;
std::atomic<bool> fClearSpendCache{false};

CBlockIndex* LookupBlockIndex(const uint256& hash)
{
    const BlockMap::const_iterator it = mapBlockIndex.find(hash);
    return it == mapBlockIndex.end() ? nullptr : it->second;
}

int ActiveChainHeight()
{
    LOCK(cs_main);
    return chainActive.Tip() != nullptr ? chainActive.Height() : -1;
}

namespace
{
/**
 * Frees the block index at exit. Defined after everything above, so its destructor runs
 * before theirs. No other thread touches the chain state by then, and the lock-order
 * checker of another unit may already be gone, so no lock is taken.
 */
struct CChainStateCleanup {
    ~CChainStateCleanup() NO_THREAD_SAFETY_ANALYSIS
    {
        for (BlockMap::value_type& entry : mapBlockIndex)
            delete entry.second;
        mapBlockIndex.clear();
    }
} instanceOfChainStateCleanup;
} // namespace
